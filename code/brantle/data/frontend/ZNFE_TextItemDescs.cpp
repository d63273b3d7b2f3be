/*
 * Implements the text item records and fills the on-screen keyboard's parameters from a text entry
 * box. FillFrom assigns the plain fields itself and hands the two message arrays to CopyTexts.
 */
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"

ZN_IMPLEMENT_RECORD(ZNFE_TextBoxDesc, ZNFE_BaseInputItemDesc, ZNFE_TEXT_BOX_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_TextEditBoxDesc, ZNFE_TextBoxDesc, ZNFE_TEXT_EDIT_BOX_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_BriefingDesc, ZNFE_BaseInputItemDesc, ZNFE_BRIEFING_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_TitleControlDesc, ZNFE_BaseGfxItemDesc, ZNFE_TITLE_CONTROL_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_ScrollingTextDesc, ZNFE_BaseGfxItemDesc, ZNFE_SCROLLING_TEXT_DESC_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_SoftwareKeyBoardData, XContainer, ZNFE_SOFTWARE_KEY_BOARD_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(ZNFE_SoftwareKeyBoardDesc, ZNFE_BaseInputItemDesc, ZNFE_SOFTWARE_KEY_BOARD_DESC_FIELDS)

namespace {

void CopyTexts(MFieldArray<XString>* to, const MFieldArray<XString>& from)
{
    const uint32_t count = from.GetCount();
    // Edit is asked for exactly the source's count, and the loop copies nothing if it answers
    // null.
    XString* texts = to->Edit(count);
    for (uint32_t i = 0; texts != nullptr && i < count; ++i)
        texts[i] = from[i];
}

} // namespace

void ZNFE_SoftwareKeyBoardData::FillFrom(const ZNFE_TextEditBoxDesc& box, float fontSize, bool firstUse)
{
    // FillFrom writes to each of the record's ten fields, because the record is reused: a field
    // added to the list needs a line here, or it keeps the previous box's value.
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
