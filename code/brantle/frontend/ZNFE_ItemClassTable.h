#pragma once
// Which item entity a descriptor becomes: the first row whose descriptor class is the
// descriptor's class or one of its bases. Derived descriptor classes come before their bases
// (a text edit box is a text box, a shop a Grib control), so the most specific row wins.
#include <cstddef>

class ZNFE_BaseItemDesc;

struct ZNFE_ItemClassRow
{
    const char* DescriptorClass;
    const char* EntityClass;
    const char* EntityGuid;
};

// The rows in their order of testing.
const ZNFE_ItemClassRow* ZNFE_GetItemClassRows(size_t* count);

// The row for a descriptor, or null for none and for a class outside the table.
const ZNFE_ItemClassRow* ZNFE_FindItemClass(const ZNFE_BaseItemDesc* descriptor);
