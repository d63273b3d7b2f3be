#include "code/brantle/data/frontend/ZNFE_ListDescs.h"

#include "code/brantle/data/access/ZNDataValues.h"

#include <algorithm>
#include <string>

ZN_IMPLEMENT_RECORD_ENUM(PowerColumnStyleEnum, ZNFE_POWER_COLUMN_STYLES)
ZN_IMPLEMENT_RECORD_ENUM(GapTypeEnum, ZNFE_GAP_TYPES)
ZN_IMPLEMENT_RECORD(ZNFE_Columns, XContainer, "{4D5E3E49-7DB9-4A94-B7D9-FA604A27A91D}", ZNFE_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_StringColumns, ZNFE_Columns, "{271D7D0C-DD19-481B-96A5-5D9A247DB648}",
                    ZNFE_STRING_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_StringTableColumns, ZNFE_StringColumns, "{D045FA22-4C0E-4E4C-8591-E3AE04A380A1}",
                    ZNFE_STRING_TABLE_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_FlashStringColumns, ZNFE_StringColumns, "{B97CAE85-3251-4BD0-BEF8-AE76B69A6B5F}",
                    ZNFE_FLASH_STRING_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_FlashStringTableColumns, ZNFE_StringTableColumns, "{1FA092D7-0DA6-48FA-95B9-4BC6161B37C3}",
                    ZNFE_FLASH_STRING_TABLE_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_IconColumns, ZNFE_Columns, "{8781559B-037F-4582-A00C-F394014A13F2}", ZNFE_ICON_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_HighlightIconColumns, ZNFE_IconColumns, "{5CC11512-1B0C-4CA6-B371-D614DC235600}",
                    ZNFE_HIGHLIGHT_ICON_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_TallyColumns, ZNFE_Columns, "{A1663DB0-EE86-4570-B935-F02ED52ABE6F}",
                    ZNFE_TALLY_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_PowerColumns, ZNFE_Columns, "{DD34E511-7F87-48A4-AEFE-FA16DB864E3E}",
                    ZNFE_POWER_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_GapColumns, ZNFE_Columns, "{B7C539C6-3F5D-48CF-916D-49BD2B57DE99}", ZNFE_GAP_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_MeshColumns, ZNFE_Columns, "{19837BD4-7D37-45AB-A6D9-F5455F94A3FE}", ZNFE_MESH_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_MeshAttachmentColumns, ZNFE_MeshColumns, "{B428798F-BE4E-4942-984D-B6C0940B7899}",
                    ZNFE_MESH_ATTACHMENT_COLUMNS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ListBoxRows, XContainer, "{0F301358-8484-4CC2-82BC-9D461D33F295}", ZNFE_LIST_BOX_ROWS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ListBoxContents, XContainer, "{D4A0710F-31EF-48AE-8CF5-E698CA2DC61A}",
                    ZNFE_LIST_BOX_CONTENTS_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ListControlDesc, ZNFE_BaseInputItemDesc, "{861CE5C6-040A-4CB4-B613-66173D877279}",
                    ZNFE_LIST_CONTROL_DESC_FIELDS)

std::vector<uint32_t> ZNFE_SortedRowOrder(const ZNFE_ListBoxContents& contents)
{
    const uint32_t count = contents.m_Rows.GetCount();
    std::vector<std::string> keys(count);
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) {
        order[i] = i;
        const ZNFE_ListBoxRows* row = contents.m_Rows[i];
        if (row == nullptr)
            continue;
        const char* sort = row->m_Sort.GetText();
        if (sort[0] != '+') {
            keys[i] = sort;
            continue;
        }
        const char* text = nullptr;
        if (ZNGetDataString(sort + 1, &text) == S_OK && text != nullptr)
            keys[i] = text;
    }
    // Byte order: std::string compares its chars as unsigned bytes.
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}
