#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"

ZN_IMPLEMENT_RECORD(ZNFE_TextBoxDesc, ZNFE_BaseInputItemDesc, "{4A3CDCFF-A548-4298-833F-9A5537968442}",
                    ZNFE_TEXT_BOX_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_TextEditBoxDesc, ZNFE_TextBoxDesc, "{5FE05D5A-5CA5-4721-9EF9-2CFC137EFF89}",
                    ZNFE_TEXT_EDIT_BOX_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_BriefingDesc, ZNFE_BaseInputItemDesc, "{B78D9C3F-A758-4A76-91DF-22A42CD0B734}",
                    ZNFE_BRIEFING_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_TitleControlDesc, ZNFE_BaseGfxItemDesc, "{12DF4AB2-A925-4013-86CC-354DB371F024}",
                    ZNFE_TITLE_CONTROL_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ScrollingTextDesc, ZNFE_BaseGfxItemDesc, "{9425CB7B-6A24-4AB3-A261-BE9AB1C196BF}",
                    ZNFE_SCROLLING_TEXT_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_SoftwareKeyBoardData, XContainer, "{0673906C-A20B-4C44-91DF-9914ECE4851E}",
                    ZNFE_SOFTWARE_KEY_BOARD_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_SoftwareKeyBoardDesc, ZNFE_BaseInputItemDesc, "{5BFE8595-33B9-4CD9-8AF4-F7BAAEDB7E54}",
                    ZNFE_SOFTWARE_KEY_BOARD_DESC_FIELDS)

namespace {

void CopyTexts(MFieldArray<XString>* to, const MFieldArray<XString>& from)
{
    const uint32_t count = from.GetCount();
    XString* texts = to->Edit(count);
    for (uint32_t i = 0; texts != nullptr && i < count; ++i)
        texts[i] = from[i];
}

} // namespace

void ZNFE_SoftwareKeyBoardData::FillFrom(const ZNFE_TextEditBoxDesc& box, float fontSize, bool firstUse)
{
    m_FontSize = fontSize;
    m_InvalidChars = box.m_InvalidChars;
    m_MaxTextWidthChars = box.m_MaxTextWidthChars;
    m_MaxTextWidthPixels = box.m_MaxTextWidthPixels;
    m_NumbersOnly = box.m_NumbersOnly;
    m_SoftwareKeyboardTitleID = box.m_SoftwareKeyboardTitleID;
    m_AutoClear = firstUse;
    m_TextGameDataId = box.m_TextGameDataId;
    CopyTexts(&m_Messages_Edited, box.m_Messages_Edited);
    CopyTexts(&m_Messages_NewChar, box.m_Messages_NewChar);
}
