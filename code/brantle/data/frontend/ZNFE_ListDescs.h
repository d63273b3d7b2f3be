/*
 * Declares the data behind front-end lists as nested records, with no drawing code, plus one
 * function that works out a sorted row order. A row points at its cells through their common base
 * class, so one row can mix cell kinds in a single array. Derived records go on counting field
 * numbers where their base stopped, which ties a class's numbering to its ancestors. The
 * SortContents flag sits on the list item and the sort keys on the rows, while ZNFE_SortedRowOrder
 * sees only the contents, so its caller has to check the flag.
 */
#pragma once
// A front-end list is three layers of records: the list item (ZNFE_ListControlDesc) in a menu;
// the contents it shows (ZNFE_ListBoxContents, held by the data value that GameDataId names and
// filled by the game); each row (ZNFE_ListBoxRows) a list of cells, each cell one of the
// ZNFE_Columns kinds (text, text-table entry, flashing text, icon, tally of icons, power bar,
// gap or mesh).
#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"

#include <vector>

// The list is expanded twice, by the declaration below and by ZN_IMPLEMENT_RECORD_ENUM in the
// source file, so a style added here reaches both. kPCS_LAST closes the list, and a new style
// belongs before it.
#define ZNFE_POWER_COLUMN_STYLES(VALUE)                                                                                \
    VALUE(kPCS_Normal) VALUE(kPCS_Grow) VALUE(kPCS_NormalZeroDisable) VALUE(kPCS_GrowZeroDisable) VALUE(kPCS_LAST)
// ZNFE_PowerColumns uses this enum for its Style field, which starts as kPCS_Normal; the
// ZeroDisable styles apply only where the data asks for them.
ZN_DECLARE_RECORD_ENUM(PowerColumnStyleEnum, ZNFE_POWER_COLUMN_STYLES)

#define ZNFE_GAP_TYPES(VALUE) VALUE(kGAP_Normal) VALUE(kGAP_Dots) VALUE(kGAP_Line) VALUE(kGAP_LAST)
ZN_DECLARE_RECORD_ENUM(GapTypeEnum, ZNFE_GAP_TYPES)

// ZNFE_Columns: the base of every cell kind of a list row; it declares no fields.
#define ZNFE_COLUMNS_FIELDS(FIELD, ARRAY)

class ZNFE_Columns : public XContainer
{
    // The empty list still has to exist and take FIELD and ARRAY, because the record macros expect
    // a list of that shape. With no numbers used up here, each cell kind derived directly from
    // this class starts its own fields at 0.
    ZN_DECLARE_RECORD(ZNFE_Columns, XContainer, "{4D5E3E49-7DB9-4A94-B7D9-FA604A27A91D}", ZNFE_COLUMNS_FIELDS)
};

// ZNFE_StringColumns: a text cell.
#define ZNFE_STRING_COLUMNS_FIELDS(FIELD, ARRAY)                                                                       \
    FIELD(0, Text, XString, "", "")                                                                                    \
    FIELD(1, Font, XString, "FE.Font", "FE.Font")                                                                      \
    FIELD(2, FontSize, float, 15.0f, 15.0f)                                                                            \
    FIELD(3, Width, float, 100.0f, 100.0f)                                                                             \
    FIELD(4, WidthIsInPercent, bool, true, true)                                                                       \
    FIELD(5, ScaleTextToFit, bool, true, true)                                                                         \
    FIELD(6, KeepWhiteSpace, bool, true, true)                                                                         \
    FIELD(7, Justification, EdgeJustificationEnum, kEdgeJustifyCentreLeft, kEdgeJustifyCentreLeft)                     \
    FIELD(8, ColourFRONT_Normal, ZNFE_GradientColours, kGC_Solid_White, kGC_Solid_White)                               \
    FIELD(9, ColourFRONT_Highlight, ZNFE_GradientColours, kGC_Solid_White, kGC_Solid_White)                            \
    FIELD(10, ColourFRONT_Disabled, ZNFE_GradientColours, kGC_Disabled_Grey, kGC_Disabled_Grey)                        \
    FIELD(11, ColourBACK_Normal, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                         \
    FIELD(12, ColourBACK_Highlight, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                      \
    FIELD(13, ColourBACK_Disabled, ZNFE_BackgroundColours, kBC_Black, kBC_Black)                                       \
    FIELD(14, TextAnim, ZNFE_TextAnimationEnum, kTA_None, kTA_None)                                                    \
    FIELD(15, TextAnimSeed, uint32_t, 0, 0)                                                                            \
    FIELD(16, KeepJustification, bool, false, false)

// Width and WidthIsInPercent have to be read together: the defaults mean 100 percent, and clearing
// the flag turns the same 100 into a plain width. Front and back colours come in a set of three
// for the normal, highlighted and disabled states. By default the normal and highlighted sets are
// equal, white on black, so only a disabled cell differs in colour until the data says otherwise.
class ZNFE_StringColumns : public ZNFE_Columns
{
    // The fields here fill numbers 0 to 16, and both classes derived from this one begin at 17. A
    // new field added here would need a number that collides with neither of them.
    ZN_DECLARE_RECORD(ZNFE_StringColumns, ZNFE_Columns, "{271D7D0C-DD19-481B-96A5-5D9A247DB648}",
                      ZNFE_STRING_COLUMNS_FIELDS)
};

// ZNFE_StringTableColumns: a text cell of the text-table kind.
#define ZNFE_STRING_TABLE_COLUMNS_FIELDS(FIELD, ARRAY) FIELD(17, CallBack, bool, false, false)

// CallBack takes number 17, which ZNFE_FlashStringColumns uses for FlashOn. A field number
// therefore has a meaning only together with its class.
class ZNFE_StringTableColumns : public ZNFE_StringColumns
{
    // Code that handles a ZNFE_StringColumns also accepts this cell, so where the two kinds need
    // different treatment the derived class has to be tested first.
    ZN_DECLARE_RECORD(ZNFE_StringTableColumns, ZNFE_StringColumns, "{D045FA22-4C0E-4E4C-8591-E3AE04A380A1}",
                      ZNFE_STRING_TABLE_COLUMNS_FIELDS)
};

// ZNFE_FlashStringColumns: a flashing text cell.
#define ZNFE_FLASH_STRING_COLUMNS_FIELDS(FIELD, ARRAY)                                                                 \
    FIELD(17, FlashOn, uint32_t, 500, 500)                                                                             \
    FIELD(18, FlashOff, uint32_t, 250, 250)

// FlashOn and FlashOff are separate lengths, so the flashing need not be even. With the defaults
// of 500 and 250 the first is twice the second, and a full cycle is 750.
class ZNFE_FlashStringColumns : public ZNFE_StringColumns
{
    // This class and ZNFE_StringTableColumns are siblings under ZNFE_StringColumns, so a cast from
    // one to the other is not valid.
    ZN_DECLARE_RECORD(ZNFE_FlashStringColumns, ZNFE_StringColumns, "{B97CAE85-3251-4BD0-BEF8-AE76B69A6B5F}",
                      ZNFE_FLASH_STRING_COLUMNS_FIELDS)
};

// ZNFE_FlashStringTableColumns: a flashing text-table cell; fields 0 to 17 as
// ZNFE_StringTableColumns, then:
#define ZNFE_FLASH_STRING_TABLE_COLUMNS_FIELDS(FIELD, ARRAY)                                                           \
    FIELD(18, FlashOn, uint32_t, 500, 500)                                                                             \
    FIELD(19, FlashOff, uint32_t, 250, 250)

// The base is ZNFE_StringTableColumns and not ZNFE_FlashStringColumns, so the flash fields are
// declared again instead of inherited. Code that looks for flashing cells through
// ZNFE_FlashStringColumns does not find this class and has to test for both.
class ZNFE_FlashStringTableColumns : public ZNFE_StringTableColumns
{
    // FlashOn and FlashOff sit one number higher than in ZNFE_FlashStringColumns because CallBack
    // already holds 17. The defaults are the same in both lists, and a change to one has to be
    // made in the other to keep them alike.
    ZN_DECLARE_RECORD(ZNFE_FlashStringTableColumns, ZNFE_StringTableColumns, "{1FA092D7-0DA6-48FA-95B9-4BC6161B37C3}",
                      ZNFE_FLASH_STRING_TABLE_COLUMNS_FIELDS)
};

// ZNFE_IconColumns: an icon cell.
#define ZNFE_ICON_COLUMNS_FIELDS(FIELD, ARRAY)                                                                         \
    FIELD(0, IconName, XString, "", "")                                                                                \
    FIELD(1, ScaleX, float, 10.0f, 10.0f)                                                                              \
    FIELD(2, ScaleY, float, 10.0f, 10.0f)                                                                              \
    FIELD(3, AutoScale, bool, true, true)                                                                              \
    FIELD(4, WidthAdjust, float, 0.0f, 0.0f)                                                                           \
    FIELD(5, InvisibleToBorder, bool, false, false)                                                                    \
    FIELD(6, Colour_Normal, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))                  \
    FIELD(7, Colour_Highlight, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))               \
    FIELD(8, Colour_Disabled, Color4ub, (Color4ub{128, 128, 128, 255}), (Color4ub{128, 128, 128, 255}))                \
    ARRAY(9, Messages, XString)

// The normal and highlight colours are both full white, so highlighting alone does not change the
// icon's colour unless the data sets one. The disabled colour halves the first three components to
// 128 and keeps the fourth at 255, which darkens the icon without making it fainter.
class ZNFE_IconColumns : public ZNFE_Columns
{
    // Messages is an ARRAY entry, which takes no default values, unlike the FIELD entries above
    // it. It can hold several strings, so code has to loop over it and allow for none.
    ZN_DECLARE_RECORD(ZNFE_IconColumns, ZNFE_Columns, "{8781559B-037F-4582-A00C-F394014A13F2}",
                      ZNFE_ICON_COLUMNS_FIELDS)
};

// ZNFE_HighlightIconColumns: an icon shown only while its row is highlighted.
#define ZNFE_HIGHLIGHT_ICON_COLUMNS_FIELDS(FIELD, ARRAY) FIELD(10, TakeUpSpaceWhenNotHighlight, bool, false, false)

// TakeUpSpaceWhenNotHighlight starts false; a list whose cells must keep their places as the
// highlight moves has to set it. It takes number 10, straight after the inherited Messages.
class ZNFE_HighlightIconColumns : public ZNFE_IconColumns
{
    // The scales, colours and messages are inherited from the plain icon cell, so a change to a
    // default there changes this kind too.
    ZN_DECLARE_RECORD(ZNFE_HighlightIconColumns, ZNFE_IconColumns, "{5CC11512-1B0C-4CA6-B371-D614DC235600}",
                      ZNFE_HIGHLIGHT_ICON_COLUMNS_FIELDS)
};

// ZNFE_TallyColumns: a row of repeated icons counting a number.
#define ZNFE_TALLY_COLUMNS_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, TallyNumber, int32_t, 0, 0)                                                                               \
    FIELD(1, TallyResource, XString, "", "")                                                                           \
    FIELD(2, ScaleY, float, 10.0f, 10.0f)                                                                              \
    FIELD(3, Colour_Normal, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))                  \
    FIELD(4, Colour_Highlight, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))               \
    FIELD(5, Colour_Disabled, Color4ub, (Color4ub{128, 128, 128, 255}), (Color4ub{128, 128, 128, 255}))                \
    ARRAY(6, Messages, XString)                                                                                        \
    FIELD(7, ForceWidth, float, 0.0f, 0.0f)

// TallyNumber is signed, so the record can carry a negative count, and code that repeats the icon
// has to allow for that as well as for 0, the default. Only ScaleY is given, where an icon cell
// has a scale for each axis.
class ZNFE_TallyColumns : public ZNFE_Columns
{
    // This class does not derive from ZNFE_IconColumns, although both have three state colours
    // with the same defaults. Here they are numbers 3 to 5 and there 6 to 8, so the two cannot be
    // read through one class.
    ZN_DECLARE_RECORD(ZNFE_TallyColumns, ZNFE_Columns, "{A1663DB0-EE86-4570-B935-F02ED52ABE6F}",
                      ZNFE_TALLY_COLUMNS_FIELDS)
};

// ZNFE_PowerColumns: a bar showing a value.
#define ZNFE_POWER_COLUMNS_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, PowerNumber, float, 0.0f, 0.0f)                                                                           \
    FIELD(1, PowerResource, XString, "", "")                                                                           \
    FIELD(2, ScaleY, float, 10.0f, 10.0f)                                                                              \
    FIELD(3, ScaleX, float, 0.0f, 0.0f)                                                                                \
    FIELD(4, Style, PowerColumnStyleEnum, kPCS_Normal, kPCS_Normal)                                                    \
    ARRAY(5, Messages, XString)

// PowerNumber is a plain float, and the record sets no limits on it, so the range that fills the
// bar is a matter for the code that draws it. ScaleX starts at 0 while ScaleY starts at 10, unlike
// the icon cell, where both start at 10.
class ZNFE_PowerColumns : public ZNFE_Columns
{
    // ScaleY is number 2 and ScaleX number 3, the reverse of the order in ZNFE_IconColumns. There
    // are no colour fields, so the state of the row cannot change the bar's colour through this
    // record.
    ZN_DECLARE_RECORD(ZNFE_PowerColumns, ZNFE_Columns, "{DD34E511-7F87-48A4-AEFE-FA16DB864E3E}",
                      ZNFE_POWER_COLUMNS_FIELDS)
};

// ZNFE_GapColumns: empty space, dots or a line between cells.
#define ZNFE_GAP_COLUMNS_FIELDS(FIELD, ARRAY)                                                                          \
    FIELD(0, GapWidth, float, 2.0f, 2.0f)                                                                              \
    FIELD(1, ExpandToFitAvailableSpace, bool, true, true)                                                              \
    FIELD(2, GapType, GapTypeEnum, kGAP_Normal, kGAP_Normal)                                                           \
    FIELD(3, Colour_Normal, Color4ub, (Color4ub{255, 255, 255, 200}), (Color4ub{255, 255, 255, 200}))                  \
    FIELD(4, Colour_Highlight, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))               \
    FIELD(5, Colour_Disabled, Color4ub, (Color4ub{255, 255, 255, 100}), (Color4ub{255, 255, 255, 100}))

// ExpandToFitAvailableSpace starts true, so a gap that should keep exactly its GapWidth has to
// clear it. The three colours are all white and differ only in the fourth component: 200 when
// normal, 255 when highlighted and 100 when disabled.
class ZNFE_GapColumns : public ZNFE_Columns
{
    // GapType starts as kGAP_Normal, so dots or a line appear only where the data asks for them.
    ZN_DECLARE_RECORD(ZNFE_GapColumns, ZNFE_Columns, "{B7C539C6-3F5D-48CF-916D-49BD2B57DE99}", ZNFE_GAP_COLUMNS_FIELDS)
};

// ZNFE_MeshColumns: a 3-D mesh in a cell.
#define ZNFE_MESH_COLUMNS_FIELDS(FIELD, ARRAY)                                                                         \
    FIELD(0, MeshId, XString, "", "")                                                                                  \
    FIELD(1, Scale, XVector3, (XVector3{1.0f, 1.0f, 1.0f}), (XVector3{1.0f, 1.0f, 1.0f}))                              \
    FIELD(2, Orientation, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                        \
    FIELD(3, Width, float, 32.0f, 32.0f)                                                                               \
    FIELD(4, AnimIncomming, XString, "", "")                                                                           \
    FIELD(5, AnimNormal, XString, "", "")                                                                              \
    FIELD(6, MeshLight, bool, true, true)

// Width is a field apart from Scale, so making the mesh larger does not by itself widen the cell:
// with Scale at 2 on each axis, Width still reads 32. The default Scale of 1 and Orientation of 0
// leave the mesh as it was made.
class ZNFE_MeshColumns : public ZNFE_Columns
{
    // Field names become member names, as Rows becomes m_Rows, so the spelling AnimIncomming has
    // to be kept wherever that member is used.
    ZN_DECLARE_RECORD(ZNFE_MeshColumns, ZNFE_Columns, "{19837BD4-7D37-45AB-A6D9-F5455F94A3FE}",
                      ZNFE_MESH_COLUMNS_FIELDS)
};

// ZNFE_MeshAttachmentColumns: a mesh cell showing a Grib accessory; it declares no fields of its own.
#define ZNFE_MESH_ATTACHMENT_COLUMNS_FIELDS(FIELD, ARRAY)

// The class itself is the only difference from its base: it has its own identifier but the same
// fields, so code can tell an accessory cell from a plain mesh cell only by its type. Replacing it
// with ZNFE_MeshColumns would keep the data and lose that distinction.
class ZNFE_MeshAttachmentColumns : public ZNFE_MeshColumns
{
    // The accessory is named through the inherited MeshId string; the record holds no pointer to a
    // ZNFE_GribAttachments.
    ZN_DECLARE_RECORD(ZNFE_MeshAttachmentColumns, ZNFE_MeshColumns, "{B428798F-BE4E-4942-984D-B6C0940B7899}",
                      ZNFE_MESH_ATTACHMENT_COLUMNS_FIELDS)
};

// ZNFE_ListBoxRows: one row of a list.
#define ZNFE_LIST_BOX_ROWS_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, Border_Normal, ZNFE_BorderTypeEnum, kMT_NoBorder, kMT_NoBorder)                                           \
    FIELD(1, Border_Highlight, ZNFE_BorderTypeEnum, kMT_TextCharcoalBorder, kMT_TextCharcoalBorder)                    \
    FIELD(2, Border_Disabled, ZNFE_BorderTypeEnum, kMT_NoBorder, kMT_NoBorder)                                         \
    FIELD(3, BorderFitContents, bool, false, false)                                                                    \
    FIELD(4, Anim_Highlight, ZNFE_ControlAnimsEnum, kANIM_Wide_Highlight, kANIM_Wide_Highlight)                        \
    FIELD(5, Anim_Clicked, ZNFE_ControlAnimsEnum, kANIM_Click, kANIM_Click)                                            \
    ARRAY(6, Messages_Selected, XString)                                                                               \
    ARRAY(7, Messages_RightClick, XString)                                                                             \
    ARRAY(8, Messages_Highlighted, XString)                                                                            \
    ARRAY(9, Messages_Left, XString)                                                                                   \
    ARRAY(10, Messages_Right, XString)                                                                                 \
    FIELD(11, Orientation, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                       \
    FIELD(12, RowHeight, float, 30.0f, 30.0f)                                                                          \
    FIELD(13, BorderHeightAdjust, float, 0.0f, 0.0f)                                                                   \
    FIELD(14, BorderWidthAdjust, float, 0.15f, 0.15f)                                                                  \
    FIELD(15, GapBetweenItems, float, 2.0f, 2.0f)                                                                      \
    FIELD(16, Decorative, bool, false, false)                                                                          \
    FIELD(17, Sort, XString, "", "")                                                                                   \
    FIELD(18, Index, XString, "", "")                                                                                  \
    FIELD(19, Enable, XString, "", "")                                                                                 \
    ARRAY(20, Columns, ZNFE_Columns*)

// Sort is the only field ZNFE_SortedRowOrder reads. Decorative and Enable have no effect on the
// order, so in a sorted list a decorative row with an empty Sort moves to the front, ahead of rows
// whose keys have text. A heading that should stay above its group needs a key that places it
// there.
class ZNFE_ListBoxRows : public XContainer
{
    // Columns holds base pointers, so one row can mix text, icons and gaps, and code has to find
    // the real class of a cell before reading its fields. By default only the highlighted state
    // has a border.
    ZN_DECLARE_RECORD(ZNFE_ListBoxRows, XContainer, "{0F301358-8484-4CC2-82BC-9D461D33F295}", ZNFE_LIST_BOX_ROWS_FIELDS)
};

// ZNFE_ListBoxContents: the content of one list.
#define ZNFE_LIST_BOX_CONTENTS_FIELDS(FIELD, ARRAY) ARRAY(0, Rows, ZNFE_ListBoxRows*)

// An entry of Rows may be null: ZNFE_SortedRowOrder allows for it and still returns its index, so
// code that walks the result has to test each row again.
class ZNFE_ListBoxContents : public XContainer
{
    // The indexes from ZNFE_SortedRowOrder refer to Rows as it stood at the call. After rows are
    // added, removed or given new keys, the order has to be worked out again.
    ZN_DECLARE_RECORD(ZNFE_ListBoxContents, XContainer, "{D4A0710F-31EF-48AE-8CF5-E698CA2DC61A}",
                      ZNFE_LIST_BOX_CONTENTS_FIELDS)
};

// ZNFE_ListControlDesc: a scrolling list with arrows.
#define ZNFE_LIST_CONTROL_DESC_FIELDS(FIELD, ARRAY)                                                                    \
    FIELD(27, GameDataId, XString, "", "")                                                                             \
    ARRAY(28, Messages_Highlighted, XString)                                                                           \
    FIELD(29, BorderSize, float, 0.0f, 0.0f)                                                                           \
    FIELD(30, AutoScroll, bool, false, false)                                                                          \
    FIELD(31, LoopContents, float, 0.0f, 0.0f)                                                                         \
    FIELD(32, SortContents, bool, false, false)                                                                        \
    FIELD(33, Border_Normal, ZNFE_BorderTypeEnum, kMT_TextNormalBorder, kMT_TextNormalBorder)                          \
    FIELD(34, Border_Disabled, ZNFE_BorderTypeEnum, kMT_TextDisabledBorder, kMT_TextDisabledBorder)                    \
    FIELD(35, Border_Highlight, ZNFE_BorderTypeEnum, kMT_TextHighlightBorder, kMT_TextHighlightBorder)                 \
    FIELD(36, Arrow_ScaleX, float, 32.0f, 32.0f)                                                                       \
    FIELD(37, Arrow_ScaleY, float, 16.0f, 16.0f)                                                                       \
    FIELD(38, Arrow_Colour_Normal, Color4ub, (Color4ub{255, 239, 211, 255}), (Color4ub{255, 239, 211, 255}))           \
    FIELD(39, Arrow_Colour_Highlight, Color4ub, (Color4ub{255, 255, 255, 255}), (Color4ub{255, 255, 255, 255}))        \
    FIELD(40, Arrow_Colour_ShadowNormal, Color4ub, (Color4ub{107, 49, 0, 120}), (Color4ub{107, 49, 0, 120}))           \
    FIELD(41, Arrow_Colour_ShadowHighlight, Color4ub, (Color4ub{0, 0, 0, 120}), (Color4ub{0, 0, 0, 120}))              \
    FIELD(42, IndexID, XString, "", "")

// The list item holds no rows, only the name of the data value in GameDataId, so its look can be
// set apart from its content. LoopContents is a float, although AutoScroll and SortContents beside
// it are flags. SortContents starts false, so sorting has to be asked for. Messages_Highlighted
// here is separate from the array of the same name on each row.
class ZNFE_ListControlDesc : public ZNFE_BaseInputItemDesc
{
    // Numbers start at 27 because those below it are left to the base classes. The border fields
    // share their names with those of ZNFE_ListBoxRows but have other numbers and defaults: this
    // record gives a border in all three states.
    ZN_DECLARE_RECORD(ZNFE_ListControlDesc, ZNFE_BaseInputItemDesc, "{861CE5C6-040A-4CB4-B613-66173D877279}",
                      ZNFE_LIST_CONTROL_DESC_FIELDS)
};

// The order in which a list with SortContents shows its rows: ascending byte order of their
// keys, equal keys keeping their order. A row's key is its Sort text or, when that begins with
// "+", the text of the data value named by the rest (empty when there is none). Returns the row
// indexes in display order.
std::vector<uint32_t> ZNFE_SortedRowOrder(const ZNFE_ListBoxContents& contents);
