#pragma once
// The front-end items that show text: text boxes, text entry boxes, the mission briefing box,
// menu titles and scrolling lines, and the on-screen keyboard with the parameter record that a
// text entry box hands to it (the data value "ZNFE.KeyboardTemplate").
//
// A text entry box with PassWord set never puts what is typed into a stored value: the front
// end keeps the typed text in a ZNFE_SecretText, which a bank stores without its text, and
// clears it after use.
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"

// ZNFE_TextBoxDesc: a box showing the text of a data value.
#define ZNFE_TEXT_BOX_DESC_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(27, FontName, XString, "FE.Font", "FE.Font")                                                                 \
    FIELD(28, TextGameDataId, XString, "", "")                                                                         \
    FIELD(29, Border_Normal, ZNFE_BorderTypeEnum, kMT_TextNormalBorder, kMT_TextNormalBorder)                          \
    FIELD(30, Border_Disabled, ZNFE_BorderTypeEnum, kMT_TextDisabledBorder, kMT_TextDisabledBorder)                    \
    FIELD(31, Border_Highlight, ZNFE_BorderTypeEnum, kMT_TextHighlightBorder, kMT_TextHighlightBorder)                 \
    FIELD(32, Border_Active, ZNFE_BorderTypeEnum, kMT_TextActiveBorder, kMT_TextActiveBorder)                          \
    FIELD(33, Justification, EdgeJustificationEnum, kEdgeJustifyCentreCentre, kEdgeJustifyCentreCentre)                \
    FIELD(34, BorderSize, float, 0.0f, 0.0f)                                                                           \
    FIELD(35, AutoScrollSpeed, float, 0.0f, 0.0f)                                                                      \
    FIELD(36, AutoScrollDelay, uint32_t, 2000, 2000)                                                                   \
    FIELD(37, AutoScale, bool, false, false)                                                                           \
    FIELD(38, Colour_Front, ZNFE_GradientColours, kGC_Solid_White, kGC_Solid_White)                                    \
    FIELD(39, Colour_Front_Edit, ZNFE_GradientColours, kGC_Solid_White, kGC_Solid_White)                               \
    FIELD(40, Colour_Front_Highlight, ZNFE_GradientColours, kGC_Solid_White, kGC_Solid_White)                          \
    FIELD(41, Colour_Front_Disabled, ZNFE_GradientColours, kGC_Disabled_Grey, kGC_Disabled_Grey)                       \
    FIELD(42, Colour_Back_Highlight, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                     \
    FIELD(43, Colour_Back_Disabled, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                      \
    FIELD(44, Colour_Back_Edit, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                          \
    FIELD(45, Colour_Back, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                               \
    FIELD(46, TextAnim, ZNFE_TextAnimationEnum, kTA_None, kTA_None)                                                    \
    FIELD(47, TextAnimSeed, uint32_t, 0, 0)

class ZNFE_TextBoxDesc : public ZNFE_BaseInputItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_TextBoxDesc, ZNFE_BaseInputItemDesc, "{4A3CDCFF-A548-4298-833F-9A5537968442}",
                      ZNFE_TEXT_BOX_DESC_FIELDS)
};

// ZNFE_TextEditBoxDesc: a text box whose text the player edits; the edited text goes to the data value
// TextGameDataId.
#define ZNFE_TEXT_EDIT_BOX_DESC_FIELDS(FIELD, ARRAY)                                                                   \
    ARRAY(48, Messages_Highlighted, XString)                                                                           \
    ARRAY(49, Messages_Selected, XString)                                                                              \
    ARRAY(50, Messages_Edited, XString)                                                                                \
    ARRAY(51, Messages_NewChar, XString)                                                                               \
    FIELD(52, MaxTextWidthChars, uint32_t, 0, 0)                                                                       \
    FIELD(53, MaxTextWidthPixels, uint32_t, 0, 0)                                                                      \
    FIELD(54, PassWord, bool, false, false)                                                                            \
    FIELD(55, InvalidChars, XString, "", "")                                                                           \
    FIELD(56, AutoActive, bool, false, false)                                                                          \
    FIELD(57, NumbersOnly, bool, false, false)                                                                         \
    FIELD(58, SoftwareKeyboardTitleID, XString, "", "")

class ZNFE_TextEditBoxDesc : public ZNFE_TextBoxDesc
{
    ZN_DECLARE_RECORD(ZNFE_TextEditBoxDesc, ZNFE_TextBoxDesc, "{5FE05D5A-5CA5-4721-9EF9-2CFC137EFF89}",
                      ZNFE_TEXT_EDIT_BOX_DESC_FIELDS)
};

// ZNFE_BriefingDesc: the mission briefing box: a text, a continue prompt, a border and an optional
// icon.
#define ZNFE_BRIEFING_DESC_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(27, Briefing_Font, XString, "FE.Font", "FE.Font")                                                            \
    FIELD(28, Briefing_DataId, XString, "", "")                                                                        \
    FIELD(29, Briefing_FontSize, float, 20.0f, 20.0f)                                                                  \
    FIELD(30, Briefing_Colour_Front, ZNFE_GradientColours, kGC_PopUp_Brown, kGC_PopUp_Brown)                           \
    FIELD(31, Briefing_Colour_Back, ZNFE_BackgroundColours, kBC_White, kBC_White)                                      \
    FIELD(32, Briefing_TextAnim, ZNFE_TextAnimationEnum, kTA_None, kTA_None)                                           \
    FIELD(33, Continue_Font, XString, "FE.Font", "FE.Font")                                                            \
    FIELD(34, Continue_DataId, XString, "", "")                                                                        \
    FIELD(35, Continue_FontSize, float, 20.0f, 20.0f)                                                                  \
    FIELD(36, Continue_Colour_Front, ZNFE_GradientColours, kGC_PopUp_Brown, kGC_PopUp_Brown)                           \
    FIELD(37, Continue_Colour_Back, ZNFE_BackgroundColours, kBC_White, kBC_White)                                      \
    FIELD(38, Continue_TextAnim, ZNFE_TextAnimationEnum, kTA_None, kTA_None)                                           \
    FIELD(39, Border_Type, ZNFE_BorderTypeEnum, kMT_TextNormalBorder, kMT_TextNormalBorder)                            \
    FIELD(40, Border_Size, float, 0.0f, 0.0f)                                                                          \
    ARRAY(41, Messages_Selected, XString)                                                                              \
    FIELD(42, MaximumHeight, float, 100.0f, 100.0f)                                                                    \
    FIELD(43, Icon_Id, XString, "", "")                                                                                \
    FIELD(44, Icon_OnTheLeft, bool, true, true)                                                                        \
    FIELD(45, Icon_Scale_X, float, 20.0f, 20.0f)                                                                       \
    FIELD(46, Icon_Scale_Y, float, 20.0f, 20.0f)                                                                       \
    FIELD(47, ControlPositionAdjustment, ZNFE_PositionalEnum, kPO_Middle, kPO_Middle)

class ZNFE_BriefingDesc : public ZNFE_BaseInputItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_BriefingDesc, ZNFE_BaseInputItemDesc, "{B78D9C3F-A758-4A76-91DF-22A42CD0B734}",
                      ZNFE_BRIEFING_DESC_FIELDS)
};

// ZNFE_TitleControlDesc: a menu title.
#define ZNFE_TITLE_CONTROL_DESC_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(18, TextResourceID, XString, "", "")                                                                         \
    FIELD(19, FrontColour, ZNFE_GradientColours, kGC_Button_Yellow, kGC_Button_Yellow)                                 \
    FIELD(20, BackColour, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                                \
    FIELD(21, TextAnim, ZNFE_TextAnimationEnum, kTA_TitleRandom, kTA_TitleRandom)                                      \
    FIELD(22, TextAnimSeed, uint32_t, 0, 0)

class ZNFE_TitleControlDesc : public ZNFE_BaseGfxItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_TitleControlDesc, ZNFE_BaseGfxItemDesc, "{12DF4AB2-A925-4013-86CC-354DB371F024}",
                      ZNFE_TITLE_CONTROL_DESC_FIELDS)
};

// ZNFE_ScrollingTextDesc: a line of text that scrolls sideways.
#define ZNFE_SCROLLING_TEXT_DESC_FIELDS(FIELD, ARRAY)                                                                  \
    FIELD(18, Border, ZNFE_BorderTypeEnum, kMT_NoBorder, kMT_NoBorder)                                                 \
    FIELD(19, TextResourceID, XString, "", "")                                                                         \
    FIELD(20, Font, XString, "FE.Font", "FE.Font")                                                                     \
    FIELD(21, Colour_Front, ZNFE_GradientColours, kGC_Solid_Black, kGC_Solid_Black)                                    \
    FIELD(22, Colour_Back, ZNFE_BackgroundColours, kBC_White, kBC_White)                                               \
    FIELD(23, Speed, float, 0.5f, 0.5f)                                                                                \
    FIELD(24, Wrap, bool, true, true)                                                                                  \
    FIELD(25, ScrollForward, bool, true, true)                                                                         \
    FIELD(26, AlwaysScroll, bool, false, false)                                                                        \
    FIELD(27, DisplayInvites, bool, false, false)                                                                      \
    FIELD(28, DisplayFriendRequest, bool, false, false)

class ZNFE_ScrollingTextDesc : public ZNFE_BaseGfxItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_ScrollingTextDesc, ZNFE_BaseGfxItemDesc, "{9425CB7B-6A24-4AB3-A261-BE9AB1C196BF}",
                      ZNFE_SCROLLING_TEXT_DESC_FIELDS)
};

// ZNFE_SoftwareKeyBoardData: the parameters of one use of the on-screen keyboard. The front end keeps
// one in the data value "ZNFE.KeyboardTemplate"; when the on-screen keyboard mode is on and a text
// entry box is activated, the box fills it from its own descriptor and posts "ZNFE.SoftwareKeyboard".
#define ZNFE_SOFTWARE_KEY_BOARD_DATA_FIELDS(FIELD, ARRAY)                                                              \
    FIELD(0, TextGameDataId, XString, "", "")                                                                          \
    ARRAY(1, Messages_Edited, XString)                                                                                 \
    ARRAY(2, Messages_NewChar, XString)                                                                                \
    FIELD(3, MaxTextWidthChars, uint32_t, 0, 0)                                                                        \
    FIELD(4, MaxTextWidthPixels, uint32_t, 0, 0)                                                                       \
    FIELD(5, InvalidChars, XString, "", "")                                                                            \
    FIELD(6, NumbersOnly, bool, false, false)                                                                          \
    FIELD(7, SoftwareKeyboardTitleID, XString, "", "")                                                                 \
    FIELD(8, FontSize, float, 0.0f, 0.0f)                                                                              \
    FIELD(9, AutoClear, bool, false, false)

class ZNFE_SoftwareKeyBoardData : public XContainer
{
    ZN_DECLARE_RECORD(ZNFE_SoftwareKeyBoardData, XContainer, "{0673906C-A20B-4C44-91DF-9914ECE4851E}",
                      ZNFE_SOFTWARE_KEY_BOARD_DATA_FIELDS)
public:
    // Takes the parameters of one use from a text entry box: its limits, refused characters,
    // digits-only flag, keyboard title and target data value, the font size it shows, whether
    // this is its first use of the keyboard (the text is then cleared when typing starts), and
    // its edited and new-character action strings (the texts shared, not copied).
    void FillFrom(const ZNFE_TextEditBoxDesc& box, float fontSize, bool firstUse);
};

// ZNFE_SoftwareKeyBoardDesc: the on-screen keyboard item.
#define ZNFE_SOFTWARE_KEY_BOARD_DESC_FIELDS(FIELD, ARRAY)                                                              \
    FIELD(27, SoftwareKeyBoardDataID, XString, "", "")                                                                 \
    ARRAY(28, Messages_FinishedUsing, XString)

class ZNFE_SoftwareKeyBoardDesc : public ZNFE_BaseInputItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_SoftwareKeyBoardDesc, ZNFE_BaseInputItemDesc, "{5BFE8595-33B9-4CD9-8AF4-F7BAAEDB7E54}",
                      ZNFE_SOFTWARE_KEY_BOARD_DESC_FIELDS)
};
