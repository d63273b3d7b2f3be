/*
 * Defines the list records and enums and works out the order of sorted rows. Each ZN_IMPLEMENT
 * line repeats the class, base and field list of its declaration, and the two must agree. The sort
 * first gathers one key per row, asking the data values where a key refers to one, then arranges
 * row indexes and leaves the contents untouched.
 */
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"

#include "code/brantle/data/access/ZNDataValues.h"

#include <algorithm>
#include <string>

ZN_IMPLEMENT_RECORD_ENUM(PowerColumnStyleEnum, ZNFE_POWER_COLUMN_STYLES)
ZN_IMPLEMENT_RECORD_ENUM(GapTypeEnum, ZNFE_GAP_TYPES)
ZN_IMPLEMENT_RECORD(ZNFE_Columns, XContainer, ZNFE_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_StringColumns, ZNFE_Columns, ZNFE_STRING_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_StringTableColumns, ZNFE_StringColumns, ZNFE_STRING_TABLE_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_FlashStringColumns, ZNFE_StringColumns, ZNFE_FLASH_STRING_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_FlashStringTableColumns, ZNFE_StringTableColumns, ZNFE_FLASH_STRING_TABLE_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_IconColumns, ZNFE_Columns, ZNFE_ICON_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_HighlightIconColumns, ZNFE_IconColumns, ZNFE_HIGHLIGHT_ICON_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_TallyColumns, ZNFE_Columns, ZNFE_TALLY_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_PowerColumns, ZNFE_Columns, ZNFE_POWER_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_GapColumns, ZNFE_Columns, ZNFE_GAP_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_MeshColumns, ZNFE_Columns, ZNFE_MESH_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_MeshAttachmentColumns, ZNFE_MeshColumns, ZNFE_MESH_ATTACHMENT_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ListBoxRows, XContainer, ZNFE_LIST_BOX_ROWS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ListBoxContents, XContainer, ZNFE_LIST_BOX_CONTENTS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ListControlDesc, ZNFE_BaseInputItemDesc, ZNFE_LIST_CONTROL_DESC_FIELDS)

std::vector<uint32_t> ZNFE_SortedRowOrder(const ZNFE_ListBoxContents& contents)
{
    const uint32_t count = contents.m_Rows.GetCount();
    // Keys stay at their row's index while only the order vector is rearranged, so the comparison
    // can look them up by row index.
    std::vector<std::string> keys(count);
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) {
        order[i] = i;
        // A null row keeps an empty key and its index, so the result still has one index per
        // entry.
        const ZNFE_ListBoxRows* row = contents.m_Rows[i];
        if (row == nullptr)
            continue;
        const char* sort = row->m_Sort.GetText();
        if (sort[0] != '+') {
            keys[i] = sort;
            continue;
        }
        const char* text = nullptr;
        // The pointer is tested as well because building a std::string from null is undefined.
        if (ZNGetDataString(sort + 1, &text) == S_OK && text != nullptr)
            keys[i] = text;
    }
    // Byte order: std::string compares its chars as unsigned bytes.
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    // Keys "b", "" and "a" give 1, 2, 0; "10" comes before "9", since digits compare as text.
    return order;
}
