#pragma once
// The front end's menus are data: a menu is a ZNFE_MenuDescription kept as a data value, whose
// ChildrenItems hold the descriptors of its items, each of which may hold children of its own.
// The front end builds one item per descriptor, choosing it by the descriptor's class. These are
// the descriptor classes every item shares and the enumerations several descriptors use.
//
// Conventions of the descriptor fields: ItemName names an item within its menu (the Navigate_
// fields and DefaultSelectedItem hold such names); a String field whose name ends in Id or ID
// names a data value or a text, graphical or mesh resource (empty: none); every field named
// Messages or beginning Messages_ is an array of action strings posted in array order when its
// event happens (a message name, optionally followed by one argument introduced by "#" and a
// decimal integer, "$" and a text, "%" and a decimal float, or "^" and two texts separated by a
// further "^"). Resource and file names are resolved inside the mounted data folders by their
// users. These records hold data only: nothing here includes the presentation side.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/records/ZNFE_GradientColours.h"

// clang-format off
#define ZNFE_CONTROL_ANIMS(VALUE)   \
    VALUE(kANIM_None)               \
    VALUE(kANIM_Click)              \
    VALUE(kANIM_Click_Error)        \
    VALUE(kANIM_Highlight)          \
    VALUE(kANIM_In_BigBounce)       \
    VALUE(kANIM_In_Flipy)           \
    VALUE(kANIM_In_Next)            \
    VALUE(kANIM_In_Prev)            \
    VALUE(kANIM_In_ScaleHitXY)      \
    VALUE(kANIM_In_ScaleY)          \
    VALUE(kANIM_In_SlideX)          \
    VALUE(kANIM_In_Speech)          \
    VALUE(kANIM_In_SpringX)         \
    VALUE(kANIM_In_SpringXY)        \
    VALUE(kANIM_In_TitleUnderline)  \
    VALUE(kANIM_In_ToolTip)         \
    VALUE(kANIM_Out_Next)           \
    VALUE(kANIM_Out_Prev)           \
    VALUE(kANIM_Out_ScaleX)         \
    VALUE(kANIM_Out_ScaleXY)        \
    VALUE(kANIM_Out_ScaleY)         \
    VALUE(kANIM_Out_Speech)         \
    VALUE(kANIM_Out_TitleUnderline) \
    VALUE(kANIM_Out_ToolTip)        \
    VALUE(kANIM_Reset)              \
    VALUE(kANIM_Title_Scroll)       \
    VALUE(kANIM_Wide_Highlight)     \
    VALUE(kANIM_In_Chat)            \
    VALUE(kANIM_Out_Chat)           \
    VALUE(kANIM_LAST)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_ControlAnimsEnum, ZNFE_CONTROL_ANIMS)

// clang-format off
#define ZNFE_CONTROL_AUDIO(VALUE)    \
    VALUE(kAUDIO_None)               \
    VALUE(kAUDIO_Cancel)             \
    VALUE(kAUDIO_Click)              \
    VALUE(kAUDIO_Click2)             \
    VALUE(kAUDIO_Click3)             \
    VALUE(kAUDIO_Error)              \
    VALUE(kAUDIO_Grenade)            \
    VALUE(kAUDIO_Highlight)          \
    VALUE(kAUDIO_In_BigBounce)       \
    VALUE(kAUDIO_In_Book)            \
    VALUE(kAUDIO_In_Controller)      \
    VALUE(kAUDIO_In_CrateDice)       \
    VALUE(kAUDIO_In_Custom)          \
    VALUE(kAUDIO_In_Net)             \
    VALUE(kAUDIO_In_Next)            \
    VALUE(kAUDIO_In_Prev)            \
    VALUE(kAUDIO_In_ScaleHitXY)      \
    VALUE(kAUDIO_In_ScaleY)          \
    VALUE(kAUDIO_In_SlideX)          \
    VALUE(kAUDIO_In_SoundVid)        \
    VALUE(kAUDIO_In_Speech)          \
    VALUE(kAUDIO_In_SpringX)         \
    VALUE(kAUDIO_In_WeaponFactory)   \
    VALUE(kAUDIO_In_GribPot)         \
    VALUE(kAUDIO_Out_Book)           \
    VALUE(kAUDIO_Out_Next)           \
    VALUE(kAUDIO_Out_Prev)           \
    VALUE(kAUDIO_Out_Scale)          \
    VALUE(kAUDIO_Out_ScaleXY)        \
    VALUE(kAUDIO_Out_ScaleY)         \
    VALUE(kAUDIO_Typewriter)         \
    VALUE(kAUDIO_GribPot_Button)     \
    VALUE(kAUDIO_GribPot_HandlePull) \
    VALUE(kAUDIO_GribPot_Intro)      \
    VALUE(kAUDIO_GribPot_Nudge)      \
    VALUE(kAUDIO_GribPot_Outro)      \
    VALUE(kAUDIO_GribPot_Spin_Loop)  \
    VALUE(kAUDIO_GribPot_Spin_Start) \
    VALUE(kAUDIO_GribPot_Spin_Stop)  \
    VALUE(kAUDIO_Page_Turn)          \
    VALUE(kAUDIO_Typewriter_Delete)  \
    VALUE(kAUDIO_LAST)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_ControlAudioEnum, ZNFE_CONTROL_AUDIO)

// clang-format off
#define ZNFE_BORDER_TYPES(VALUE)       \
    VALUE(kMT_NoBorder)                \
    VALUE(kMT_FrameBorder)             \
    VALUE(kMT_BasicBorder)             \
    VALUE(kMT_ArmouryBorder)           \
    VALUE(kMT_BlueListBorder)          \
    VALUE(kMT_OrangeListBorder)        \
    VALUE(kMT_TextNormalBorder)        \
    VALUE(kMT_TextDisabledBorder)      \
    VALUE(kMT_TextEditBorder)          \
    VALUE(kMT_TextHighlightBorder)     \
    VALUE(kMT_TextActiveBorder)        \
    VALUE(kMT_TextCharcoalBorder)      \
    VALUE(kMT_ButtonSmallNormal)       \
    VALUE(kMT_ButtonSmallDisabled)     \
    VALUE(kMT_ButtonSmallHighlight)    \
    VALUE(kMT_ButtonBigNormal)         \
    VALUE(kMT_ButtonBigDisabled)       \
    VALUE(kMT_ButtonBigHighlight)      \
    VALUE(kMT_NavStartNormal)          \
    VALUE(kMT_NavStartDisabled)        \
    VALUE(kMT_NavStartHighlight)       \
    VALUE(kMT_NavTickNormal)           \
    VALUE(kMT_NavTickDisabled)         \
    VALUE(kMT_NavTickHighlight)        \
    VALUE(kMT_NavBackNormal)           \
    VALUE(kMT_NavBackDisabled)         \
    VALUE(kMT_NavBackHighlight)        \
    VALUE(kMT_NavCrossNormal)          \
    VALUE(kMT_NavCrossDisabled)        \
    VALUE(kMT_NavCrossHighlight)       \
    VALUE(kMT_NavArrowLeftNorm)        \
    VALUE(kMT_NavArrowLeftHighlight)   \
    VALUE(kMT_NavArrowLeftDisabled)    \
    VALUE(kMT_NavArrowRightNorm)       \
    VALUE(kMT_NavArrowRightHighlight)  \
    VALUE(kMT_NavArrowRightDisabled)   \
    VALUE(kMT_BubbleBorder)            \
    VALUE(kMT_BubbleBorderNoPointer)   \
    VALUE(kMT_PaperBorder)             \
    VALUE(kMT_BorderNamePlate)         \
    VALUE(kMT_ComPanelBorder)          \
    VALUE(kMT_PaperNormalBorder)       \
    VALUE(kMT_PaperShadowBorder)       \
    VALUE(kMT_MemoryNormalBorder)      \
    VALUE(kMT_MemoryHighlightBorder)   \
    VALUE(kMT_MemoryHighlightDisabled) \
    VALUE(kMT_ComPanelBorderTrans)     \
    VALUE(kMT_LAST)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_BorderTypeEnum, ZNFE_BORDER_TYPES)

// clang-format off
#define ZNFE_BACKGROUND_COLOURS(VALUE) \
    VALUE(kBC_Invalid)                 \
    VALUE(kBC_Blank)                   \
    VALUE(kBC_Black)                   \
    VALUE(kBC_White)                   \
    VALUE(kBC_Dark)                    \
    VALUE(kBC_ScrollText)              \
    VALUE(kBC_ControllerUndefined)     \
    VALUE(kBC_LAST_Dont_Use)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_BackgroundColours, ZNFE_BACKGROUND_COLOURS)

// clang-format off
#define ZNFE_TEXT_ANIMATIONS(VALUE) \
    VALUE(kTA_None)                 \
    VALUE(kTA_LargeWobble)          \
    VALUE(kTA_SmallWobble)          \
    VALUE(kTA_TitleRandom)          \
    VALUE(kTA_MediumWobble)         \
    VALUE(kTA_LAST_DontUse)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_TextAnimationEnum, ZNFE_TEXT_ANIMATIONS)

// clang-format off
#define ZNFE_POSITIONS(VALUE) \
    VALUE(kPO_Top)            \
    VALUE(kPO_Middle)         \
    VALUE(kPO_Bottom)         \
    VALUE(kPO_LAST_DontUse)
// clang-format on
ZN_DECLARE_RECORD_ENUM(ZNFE_PositionalEnum, ZNFE_POSITIONS)

// clang-format off
#define ZNFE_EDGE_JUSTIFICATIONS(VALUE) \
    VALUE(kEdgeJustifyTopLeft)          \
    VALUE(kEdgeJustifyTopCentre)        \
    VALUE(kEdgeJustifyTopRight)         \
    VALUE(kEdgeJustifyCentreLeft)       \
    VALUE(kEdgeJustifyCentreCentre)     \
    VALUE(kEdgeJustifyCentreRight)      \
    VALUE(kEdgeJustifyBottomLeft)       \
    VALUE(kEdgeJustifyBottomCentre)     \
    VALUE(kEdgeJustifyBottomRight)
// clang-format on
ZN_DECLARE_RECORD_ENUM(EdgeJustificationEnum, ZNFE_EDGE_JUSTIFICATIONS)

// ZNFE_BaseItemDesc: root of every item descriptor.
#define ZNFE_BASE_ITEM_DESC_FIELDS(FIELD, ARRAY)                                                                       \
    FIELD(0, ItemName, XString, "", "")                                                                                \
    FIELD(1, EnableId, XString, "", "")                                                                                \
    FIELD(2, ControllerId, XString, "255", "255")                                                                      \
    ARRAY(3, ChildrenItems, ZNFE_BaseItemDesc*)

class ZNFE_BaseItemDesc : public XContainer
{
    ZN_DECLARE_RECORD(ZNFE_BaseItemDesc, XContainer, "{E04AAD39-5951-444A-B2AE-D9B385F321A8}",
                      ZNFE_BASE_ITEM_DESC_FIELDS)
};

// ZNFE_BaseGfxItemDesc: every item that has a graphical presence.
#define ZNFE_BASE_GFX_ITEM_DESC_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(4, Position, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                           \
    FIELD(5, Scale, XVector3, (XVector3{50.0f, 50.0f, 1.0f}), (XVector3{50.0f, 50.0f, 1.0f}))                          \
    FIELD(6, Orientation, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                        \
    FIELD(7, Anim_Incoming, ZNFE_ControlAnimsEnum, kANIM_None, kANIM_None)                                             \
    FIELD(8, Anim_Outgoing, ZNFE_ControlAnimsEnum, kANIM_None, kANIM_None)                                             \
    FIELD(9, Anim_Spot, XString, "", "")                                                                               \
    FIELD(10, Audio_Incoming, ZNFE_ControlAudioEnum, kAUDIO_None, kAUDIO_None)                                         \
    FIELD(11, Audio_Outgoing, ZNFE_ControlAudioEnum, kAUDIO_None, kAUDIO_None)                                         \
    FIELD(12, Audio_Spot, XString, "", "")                                                                             \
    FIELD(13, Delay_Incoming, uint32_t, 0, 0)                                                                          \
    FIELD(14, Delay_Outgoing, uint32_t, 0, 0)                                                                          \
    FIELD(15, FontSizeOverride, float, 0.0f, 0.0f)                                                                     \
    FIELD(16, LayerOffset, int32_t, 0, 0)                                                                              \
    FIELD(17, LOCKED, bool, false, false)

class ZNFE_BaseGfxItemDesc : public ZNFE_BaseItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_BaseGfxItemDesc, ZNFE_BaseItemDesc, "{7B35FE75-83C0-42B3-8723-760F80D319F2}",
                      ZNFE_BASE_GFX_ITEM_DESC_FIELDS)
};

// ZNFE_BaseInputItemDesc: every item that can be highlighted and activated.
#define ZNFE_BASE_INPUT_ITEM_DESC_FIELDS(FIELD, ARRAY)                                                                 \
    FIELD(18, ToolTipId, XString, "", "")                                                                              \
    FIELD(19, Navigate_Left, XString, "", "")                                                                          \
    FIELD(20, Navigate_Right, XString, "", "")                                                                         \
    FIELD(21, Navigate_Up, XString, "", "")                                                                            \
    FIELD(22, Navigate_Down, XString, "", "")                                                                          \
    FIELD(23, Anim_Activated, ZNFE_ControlAnimsEnum, kANIM_Click, kANIM_Click)                                         \
    FIELD(24, Anim_Highlighted, ZNFE_ControlAnimsEnum, kANIM_Highlight, kANIM_Highlight)                               \
    FIELD(25, Audio_Activated, ZNFE_ControlAudioEnum, kAUDIO_None, kAUDIO_None)                                        \
    FIELD(26, Audio_Highlighted, ZNFE_ControlAudioEnum, kAUDIO_None, kAUDIO_None)

class ZNFE_BaseInputItemDesc : public ZNFE_BaseGfxItemDesc
{
    ZN_DECLARE_RECORD(ZNFE_BaseInputItemDesc, ZNFE_BaseGfxItemDesc, "{95D6084D-848B-4B6C-A00B-B066C08CE00D}",
                      ZNFE_BASE_INPUT_ITEM_DESC_FIELDS)
};

// The animation clip of an item's animation set that a value plays ("click", "highlight2"...);
// empty for kANIM_None, kANIM_LAST and values beyond.
const char* ZNFE_ControlAnimClip(uint32_t anim);
// The sound that a value plays ("Click", "A.Error"...); empty for kAUDIO_None, kAUDIO_LAST and
// values beyond.
const char* ZNFE_ControlAudioSound(uint32_t audio);
