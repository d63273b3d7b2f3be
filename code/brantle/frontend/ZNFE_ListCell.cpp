/*
 * Turns one column record of a list row into a cell: where it stands, what it draws and in which
 * colours. ZNFE_MakeListCell picks a maker by the column's class, and the makers read the free
 * space from the row state; nothing here takes used space off it, so that is left to the caller
 * between cells. Most text takes two passes: the first only notes a left edge, and
 * ZNFE_SettleTextCell later gives it width and wording. A result of false means the column yields
 * no cell. A finished cell is then driven by its flash timer and by the end of its entry clip.
 */
#include "code/brantle/frontend/ZNFE_ListCell.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/frontend/ZNFE_GfxTables.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const ZNFE_MonospaceMeasure s_ListCellMonospace;

// Tallies: a unit is 1/31 of the height; widths of the mark kinds in units.
constexpr float kListCellMarkUnits[] = {8.0f, 8.0f, 8.0f, 8.0f, 36.0f, 24.0f, 8.0f};
constexpr float kListCellFiveBarGap = 4.0f;
// Messages a cell carries of its own, at most.
constexpr uint32_t kListCellMostMessages = 10;

void ListCellLogError(const char* name, const char* what)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "ERROR: Data resource '" << name << "'" << what << "\n";
}

const ZNFE_TextMeasure& ListCellMeasure(const ZNFE_CellRowState& row)
{
    return row.Measure != nullptr ? *row.Measure : s_ListCellMonospace;
}

// Tests the class before the cast and gives null on a mismatch or a null column. A derived class
// passes as its base, so special cases must be asked for separately, as the makers do for
// highlight icons and mesh attachments.
template <class Record> Record* ListCellAs(ZNFE_Columns* column)
{
    return column != nullptr && column->GetClass()->IsDerivedFrom(&Record::sClass) ? static_cast<Record*>(column)
                                                                                   : nullptr;
}

void ListCellCopyMessages(const MFieldArray<XString>& list, ZNFE_ListCell* cell)
{
    const uint32_t count = std::min(list.GetCount(), kListCellMostMessages);
    for (uint32_t i = 0; i < count; ++i)
        cell->Messages.emplace_back(list[i].GetText());
}

// Places a cell at the start of the free space, with x = 0 in the middle of the row. In a row 200
// wide with 150 remaining, 50 are taken, so Left is 100 - 150 = -50; a width of 40 puts Right at
// -10 and Centre at -30.
void ListCellPlaceFixed(const ZNFE_CellRowState& row, float width, ZNFE_ListCell* cell)
{
    cell->Placement = ZNFE_CellPlacementKind::Fixed;
    cell->Left = row.RowWidth / 2.0f - row.Remaining;
    cell->Width = width;
    cell->Right = cell->Left + width;
    cell->Centre = cell->Left + width / 2.0f;
    cell->ExtentLeft = cell->Left;
    cell->ExtentRight = cell->Right;
    cell->DrawX = cell->Centre;
}

const Color4ub& ListCellStateColour(const ZNFE_CellRowState& row, const Color4ub& normal, const Color4ub& highlight,
                                    const Color4ub& disabled)
{
    // Disabled wins over highlighted. The result refers to one of the arguments, so it lives only
    // as long as the column record behind it.
    if (!row.Enabled)
        return disabled;
    return row.Highlighted ? highlight : normal;
}

// The text a text cell shows before its tag is read.
std::string ListCellSourceText(ZNFE_StringColumns* text)
{
    // In a table column the text is the name of a data value, and the value is shown. An empty
    // name shows the same marks that ZNFE_FormatCellValue puts round a name it can't resolve.
    if (text->GetClass()->IsDerivedFrom(&ZNFE_StringTableColumns::sClass)) {
        const char* name = text->m_Text.GetText();
        if (name[0] == '\0')
            return "><";
        return ZNFE_FormatCellValue(name);
    }
    return text->m_Text.GetText();
}

// Does the real work for text: wording, colours, font size, cut and placement from the given left
// edge. The cell's column must already be known to be a string column, as the cast is unchecked.
// It can run again on the same cell, since it assigns its results and appends nothing.
bool ListCellBuildText(const ZNFE_CellRowState& row, float left, ZNFE_ListCell* cell)
{
    auto* text = static_cast<ZNFE_StringColumns*>(cell->Column.Get());
    std::string shown = ListCellSourceText(text);
    // A leading tag overrides the row's look.
    enum class TagLook
    {
        Row,
        Error,
        Disabled,
        Highlighted,
        Normal,
    } look = TagLook::Row;
    // A tag is exactly six characters and case counts: " <DIs>Locked" shows "Locked" in the
    // disabled colours even on an enabled row. An unknown tag stays in the text.
    if (shown.size() >= 6 && shown[0] == ' ' && shown[1] == '<' && shown[5] == '>') {
        const std::string tag = shown.substr(0, 6);
        if (tag == " <REd>")
            look = TagLook::Error;
        else if (tag == " <DIs>")
            look = TagLook::Disabled;
        else if (tag == " <HIg>")
            look = TagLook::Highlighted;
        else if (tag == " <NOr>")
            look = TagLook::Normal;
        if (look != TagLook::Row)
            shown.erase(0, 6);
    }
    if (look == TagLook::Row)
        look = !row.Enabled ? TagLook::Disabled : (row.Highlighted ? TagLook::Highlighted : TagLook::Normal);

    float w = text->m_Width;
    if (text->m_WidthIsInPercent) {
        // A measured share replaces the column's own percentage, and zero means there is none. In
        // a row 400 wide with a gap of 4, a share of 25 gives 100 - 4 = 96, still limited by the
        // space remaining.
        const float share = cell->MeasuredShare != 0.0f ? cell->MeasuredShare : text->m_Width;
        w = row.RowWidth * share / 100.0f - row.Gap;
    }
    w = std::min(w, row.Remaining);
    // Less than 3 of width gives no cell; the negated test also turns NaN away.
    if (!(w >= 3.0f))
        return false;

    switch (look) {
    case TagLook::Error:
        cell->FrontColour = kGC_ControllerUndefined;
        cell->BackColour = kBC_ControllerUndefined;
        break;
    case TagLook::Disabled:
        cell->FrontColour = uint32_t(text->m_ColourFRONT_Disabled);
        cell->BackColour = uint32_t(text->m_ColourBACK_Disabled);
        break;
    case TagLook::Highlighted:
        cell->FrontColour = uint32_t(text->m_ColourFRONT_Highlight);
        cell->BackColour = uint32_t(text->m_ColourBACK_Highlight);
        break;
    default:
        cell->FrontColour = uint32_t(text->m_ColourFRONT_Normal);
        cell->BackColour = uint32_t(text->m_ColourBACK_Normal);
        break;
    }

    const ZNFE_TextMeasure& measure = ListCellMeasure(row);
    float size = text->m_FontSize;
    // The width at size 1 tells the fit how the text grows with size, and the row height caps the
    // result. Taking 0.1 off leaves a little slack and can push a tiny size below zero, which the
    // next check catches.
    if (text->m_ScaleTextToFit)
        size = ZNFE_FitFontSize(measure.TextWidth(shown.c_str(), 1.0f), w, std::min(size, row.RowHeight)) - 0.1f;
    if (!std::isfinite(size) || size < 0.0f)
        size = 0.0f;
    cell->Size = size;

    if (text->m_KeepWhiteSpace)
        cell->Placement = ZNFE_CellPlacementKind::Fixed;
    cell->Left = left;
    const size_t fit = measure.FitText(shown.c_str(), shown.size(), size, w);
    // With nothing to show or no room for one character the cell still exists, but takes no width
    // and draws nothing.
    if (fit == 0) {
        cell->Width = 0.0f;
        cell->Right = cell->Centre = cell->ExtentLeft = cell->ExtentRight = cell->DrawX = left;
        cell->Text.clear();
        cell->HasGraphic = false;
        return true;
    }
    if (fit < shown.size()) {
        // The dots are paid for out of the width: with 100 offered and dots 12 wide, the text is
        // cut to fit 88. If that leaves no characters, the text is cut without dots.
        const float room = w - measure.TextWidth("...", size);
        const size_t part = room > 0.0f ? measure.FitText(shown.c_str(), shown.size(), size, room) : 0;
        shown = part > 0 ? shown.substr(0, part) + "..." : shown.substr(0, fit);
    }
    const float sw = measure.TextWidth(shown.c_str(), size);
    // Kept white space claims the whole width offered, other text only its own width after the
    // cut.
    cell->Width = text->m_KeepWhiteSpace ? w : sw;
    cell->Right = left + cell->Width;
    cell->Centre = left + cell->Width / 2.0f;
    // A kept layout, and a text whose column keeps its justification however the text is sized,
    // use the column's justification within the width offered; the others centre.
    const uint32_t justify = text->m_KeepWhiteSpace || text->m_KeepJustification ? uint32_t(text->m_Justification)
                                                                                 : kEdgeJustifyCentreCentre;
    // Justifications below 9 run in threes: remainder 0 is left, 1 centre, 2 right, and higher
    // values centre. With left -100, 80 offered and a text 30 wide, DrawX is -85, -60 or -35.
    const uint32_t horizontal = justify < 9 ? justify % 3 : 1;
    float x = left + w / 2.0f;
    if (horizontal == 2)
        x = left + w - sw / 2.0f;
    else if (horizontal == 0)
        x = left + sw / 2.0f;
    cell->DrawX = x;
    if (!text->m_KeepWhiteSpace) {
        cell->ExtentLeft = x - sw / 2.0f;
        cell->ExtentRight = x + sw / 2.0f;
    } else {
        cell->ExtentLeft = left;
        cell->ExtentRight = cell->Right;
    }
    cell->Text = shown;
    cell->HasGraphic = true;
    return true;
}

// First pass for text. Kept white space is built at once, because its width doesn't wait for other
// cells. Other text only records its left edge with no width, and its placement kind tells how
// ZNFE_SettleTextCell will size it.
bool ListCellMakeText(ZNFE_StringColumns* text, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    cell->Kind = ZNFE_ListCellKind::Text;
    if (auto* flash = ListCellAs<ZNFE_FlashStringTableColumns>(text)) {
        cell->FlashOn = flash->m_FlashOn;
        cell->FlashOff = flash->m_FlashOff;
    } else if (auto* blink = ListCellAs<ZNFE_FlashStringColumns>(text)) {
        cell->FlashOn = blink->m_FlashOn;
        cell->FlashOff = blink->m_FlashOff;
    }
    if (text->m_KeepWhiteSpace)
        return ListCellBuildText(row, row.RowWidth / 2.0f - row.Remaining, cell);
    const float left = row.RowWidth / 2.0f - row.Remaining;
    cell->Left = cell->Right = cell->Centre = cell->ExtentLeft = cell->ExtentRight = cell->DrawX = left;
    cell->Width = 0.0f;
    // Only text scaled into exactly 100 percent shares the row by measure. Until it is settled,
    // MeasuredShare holds the text's width at font size 1; ZNFE_SettleTextCell then overwrites it
    // with a percentage.
    if (text->m_ScaleTextToFit && text->m_WidthIsInPercent && text->m_Width == 100.0f) {
        cell->Placement = ZNFE_CellPlacementKind::Percent;
        cell->MeasuredShare = ListCellMeasure(row).TextWidth(ListCellSourceText(text).c_str(), 1.0f);
    } else {
        cell->Placement = ZNFE_CellPlacementKind::Deferred;
    }
    return true;
}

bool ListCellMakeIcon(ZNFE_IconColumns* icon, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    cell->Kind = ZNFE_ListCellKind::Icon;
    float halfHeight = icon->m_ScaleY;
    float halfWidth = icon->m_ScaleX;
    // The scales are half sizes. Auto-scaling fills the row height and keeps the proportions: 8 by
    // 16 in a row 24 high becomes 6 by 12. A zero ScaleY is left alone because it is the divisor.
    if (icon->m_AutoScale && icon->m_ScaleY != 0.0f) {
        halfHeight = row.RowHeight / 2.0f;
        halfWidth = icon->m_ScaleX / icon->m_ScaleY * halfHeight;
    }
    if (!std::isfinite(halfWidth) || !std::isfinite(halfHeight) || halfWidth < 0.0f || halfHeight < 0.0f)
        return false;
    // The adjustment changes the space claimed, not the picture. Half width 10 with -5 needs 15,
    // so Right is Left + 15 while the picture stays 20 wide and overlaps what follows.
    const float need = 2.0f * halfWidth + icon->m_WidthAdjust;
    if (!(need <= row.Remaining))
        return false;
    auto* highlightIcon = ListCellAs<ZNFE_HighlightIconColumns>(icon);
    const bool shown = highlightIcon == nullptr || row.Highlighted;
    // A highlight icon on an unlit row yields no cell unless its column reserves the space; then
    // it keeps its place and its messages but gets no picture.
    if (!shown && !highlightIcon->m_TakeUpSpaceWhenNotHighlight)
        return false;
    ListCellPlaceFixed(row, 2.0f * halfWidth, cell);
    cell->Right = cell->Left + 2.0f * halfWidth + icon->m_WidthAdjust;
    cell->Overlaps = icon->m_WidthAdjust < 0.0f;
    cell->HalfWidth = halfWidth;
    cell->HalfHeight = halfHeight;
    // Collapsing the extents to one point keeps the icon from adding width to them.
    if (icon->m_InvisibleToBorder)
        cell->ExtentLeft = cell->ExtentRight = cell->Centre;
    ListCellCopyMessages(icon->m_Messages, cell);
    if (!shown)
        return true;
    // The icon name may itself name a string data value, whose text is then the picture's name;
    // otherwise it is used as it stands.
    std::string name = icon->m_IconName.GetText();
    const char* valueText = nullptr;
    DataResourceKind kind = kDRK_Undefined;
    if (!name.empty() && ZNGetDataType(name.c_str(), &kind) == S_OK && kind == kDRK_String &&
        ZNGetDataString(name.c_str(), &valueText) == S_OK && valueText != nullptr)
        name = valueText;
    // "name:N" shows frame N of the bitmap.
    if (const size_t colon = name.rfind(':');
        colon != std::string::npos && colon + 1 < name.size() &&
        std::strspn(name.c_str() + colon + 1, "0123456789") == name.size() - colon - 1 &&
        name.size() - colon - 1 <= 6) {
        // "flag:12" becomes picture "flag" with frame 12. The checks above let through one to six
        // digits, so atoi can't overflow; "flag:" and "a:b" stay whole names.
        cell->Frame = std::atoi(name.c_str() + colon + 1);
        name.resize(colon);
    }
    cell->Picture = name;
    cell->Colour = ListCellStateColour(row, icon->m_Colour_Normal, icon->m_Colour_Highlight, icon->m_Colour_Disabled);
    cell->HasGraphic = !name.empty() && !icon->m_InvisibleToBorder;
    return true;
}

bool ListCellMakeGap(ZNFE_GapColumns* gap, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    cell->Kind = ZNFE_ListCellKind::Gap;
    cell->Colour = ListCellStateColour(row, gap->m_Colour_Normal, gap->m_Colour_Highlight, gap->m_Colour_Disabled);
    // An expanding gap starts with no width, and its Fill placement marks it for widening later.
    if (gap->m_ExpandToFitAvailableSpace) {
        ListCellPlaceFixed(row, 0.0f, cell);
        cell->Placement = ZNFE_CellPlacementKind::Fill;
    } else {
        const float width = std::isfinite(gap->m_GapWidth) ? std::max(gap->m_GapWidth, 0.0f) : 0.0f;
        ListCellPlaceFixed(row, width, cell);
    }
    // Only a line draws; types past the table count as plain space.
    cell->HasGraphic = gap->m_GapType == kGAP_Line;
    return true;
}

// found tells whether the name has a data type, not whether a number was read: a string value sets
// it and still returns the fallback. That lets the tally log a missing value and a wrong type
// differently.
int32_t ListCellCount(const char* name, int32_t fallback, bool* found)
{
    *found = false;
    DataResourceKind kind = kDRK_Undefined;
    if (name[0] == '\0' || ZNGetDataType(name, &kind) != S_OK)
        return fallback;
    *found = true;
    ZefPtr<XDataResource> value;
    if (ZNGetDataResource(name, &value) != S_OK || value == nullptr)
        return fallback;
    if (kind == kDRK_Int32 || kind == kDRK_Uint32)
        return value->GetInt();
    return fallback;
}

bool ListCellMakeTally(ZNFE_TallyColumns* tally, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    cell->Kind = ZNFE_ListCellKind::Tally;
    int32_t n = tally->m_TallyNumber;
    if (!tally->m_TallyResource.IsEmpty()) {
        const char* name = tally->m_TallyResource.GetText();
        XContainer* record = nullptr;
        bool found = false;
        if (ZNGetDataContainer(name, &record) == S_OK && record != nullptr &&
            record->GetClass()->IsDerivedFrom(&WeaponSettingsData::sClass)) {
            const auto* weapon = static_cast<const WeaponSettingsData*>(record);
            // For a weapon record the column's number is no count but chooses the field: 1 takes a
            // tenth of m_Crate, so 45 gives 4, 2 takes m_Delay, and others take m_Ammo.
            n = tally->m_TallyNumber == 1
                    ? int32_t(weapon->m_Crate) / 10
                    : (tally->m_TallyNumber == 2 ? int32_t(weapon->m_Delay) : int32_t(weapon->m_Ammo));
        } else {
            const int32_t own = n;
            n = ListCellCount(name, n, &found);
            DataResourceKind kind = kDRK_Undefined;
            if (!found)
                ListCellLogError(name, " does not exist");
            else if (ZNGetDataType(name, &kind) == S_OK && kind != kDRK_Int32 && kind != kDRK_Uint32) {
                ListCellLogError(name, " is not an int or uint");
                n = own;
            }
        }
    }
    // Only -1 to 10 can be drawn. Zero and -1 each have a mark of their own, and anything outside
    // the range is shown as zero.
    if (n < -1 || n > 10)
        n = 0;
    if (n == 0)
        cell->Marks.push_back(6);
    else if (n == -1)
        cell->Marks.push_back(5);
    // Fives come first, then single strokes: 7 gives one five-bar mark and two strokes. The
    // stroke's shape is random among four kinds of equal width, so the cell's width doesn't depend
    // on the draw.
    while (n > 0) {
        if (n > 4) {
            cell->Marks.push_back(4);
            n -= 5;
        } else {
            cell->Marks.push_back(uint8_t(ZefGraphicsRandom() & 3u));
            n -= 1;
        }
    }
    const float hh = tally->m_ScaleY != 0.0f ? tally->m_ScaleY : row.RowHeight / 2.0f;
    cell->HalfHeight = hh;
    // In a row 31 high with no ScaleY, hh is 15.5 and a unit is 1, so a count of 7 is 36 + 4 + 8 +
    // 8 = 56 wide. The gap follows a five-bar mark only when another mark comes after it.
    const float unit = 2.0f * hh / 31.0f;
    float width = 0.0f;
    for (size_t i = 0; i < cell->Marks.size(); ++i) {
        width += kListCellMarkUnits[cell->Marks[i]] * unit;
        if (cell->Marks[i] == 4 && i + 1 < cell->Marks.size())
            width += kListCellFiveBarGap * unit;
    }
    if (tally->m_ForceWidth != 0.0f)
        width = tally->m_ForceWidth;
    if (!std::isfinite(width) || width < 0.0f)
        return false;
    ListCellPlaceFixed(row, width, cell);
    cell->Colour =
        ListCellStateColour(row, tally->m_Colour_Normal, tally->m_Colour_Highlight, tally->m_Colour_Disabled);
    cell->HasGraphic = true;
    ListCellCopyMessages(tally->m_Messages, cell);
    return true;
}

bool ListCellMakePower(ZNFE_PowerColumns* power, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    cell->Kind = ZNFE_ListCellKind::Power;
    float v = power->m_PowerNumber;
    if (!power->m_PowerResource.IsEmpty()) {
        const char* name = power->m_PowerResource.GetText();
        XContainer* record = nullptr;
        DataResourceKind kind = kDRK_Undefined;
        // Integers and a weapon's m_Crate are read as hundredths, so 45 becomes 0.45, while floats
        // are taken as they are. A name that doesn't exist is logged and leaves the column's own
        // number in force.
        if (ZNGetDataType(name, &kind) != S_OK)
            ListCellLogError(name, " does not exist");
        else if (ZNGetDataContainer(name, &record) == S_OK && record != nullptr &&
                 record->GetClass()->IsDerivedFrom(&WeaponSettingsData::sClass))
            v = float(static_cast<const WeaponSettingsData*>(record)->m_Crate) / 100.0f;
        else if (kind == kDRK_Int32 || kind == kDRK_Uint32) {
            bool found = false;
            v = float(ListCellCount(name, 0, &found)) / 100.0f;
        } else if (kind == kDRK_Float32)
            (void)ZNGetDataFloat(name, &v);
        else
            ListCellLogError(name, " is not an float");
        if (!(v >= 0.0f && v <= 1.0f)) {
            ListCellLogError(name, " value is <0.0f or >1.0f");
            v = 0.0f;
        }
    }
    // Repeated for a number that came from the column itself, which is zeroed without a log line;
    // NaN fails the test too.
    if (!(v >= 0.0f && v <= 1.0f))
        v = 0.0f;
    const bool zeroWhenDisabled = power->m_Style == kPCS_NormalZeroDisable || power->m_Style == kPCS_GrowZeroDisable;
    if (zeroWhenDisabled && !row.Enabled)
        v = 0.0f;
    cell->Lit = 0;
    // Each segment lights once v passes its middle: 0.5 passes 0.45 but not 0.55 and lights five,
    // 0.04 lights none and 1.0 lights all ten.
    for (int32_t i = 0; i < 10; ++i)
        if (float(i) / 10.0f + 0.05f < v)
            cell->Lit = i + 1;
    cell->HalfHeight = power->m_ScaleY != 0.0f ? power->m_ScaleY : row.RowHeight / 2.0f;
    // By default a segment is a third as wide as it is high. A row 24 high gives half sizes 12 and
    // 4, and ten segments of 8 make the cell 80 wide.
    cell->HalfWidth = power->m_ScaleX != 0.0f ? power->m_ScaleX : cell->HalfHeight / 3.0f;
    const float width = 20.0f * cell->HalfWidth;
    if (!std::isfinite(width) || width < 0.0f)
        return false;
    ListCellPlaceFixed(row, width, cell);
    cell->HasGraphic = true;
    ListCellCopyMessages(power->m_Messages, cell);
    return true;
}

bool ListCellMakeMesh(ZNFE_MeshColumns* mesh, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    cell->Kind = ZNFE_ListCellKind::Mesh;
    std::string name = mesh->m_MeshId.GetText();
    if (ListCellAs<ZNFE_MeshAttachmentColumns>(mesh) != nullptr) {
        // MeshId names an accessory record; its front-end mesh is shown, else its own.
        XContainer* record = nullptr;
        if (name.empty() || ZNGetDataContainer(name.c_str(), &record) != S_OK || record == nullptr ||
            !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
            return false;
        const auto* accessory = static_cast<const ZNFE_GribAttachments*>(record);
        name = accessory->m_FrontEndMeshID.IsEmpty() ? accessory->m_MeshID.GetText()
                                                     : accessory->m_FrontEndMeshID.GetText();
    }
    // The negated comparison refuses a NaN width as well as one that doesn't fit.
    if (name.empty() || !(mesh->m_Width <= row.Remaining) || !(mesh->m_Width >= 0.0f))
        return false;
    ListCellPlaceFixed(row, mesh->m_Width, cell);
    cell->Picture = name;
    // An entry clip plays once, then the normal clip loops; without one the normal clip loops.
    if (!mesh->m_AnimIncomming.IsEmpty()) {
        cell->Anim = mesh->m_AnimIncomming.GetText();
        cell->AnimLooping = false;
        cell->AnimNext = mesh->m_AnimNormal.GetText();
    } else {
        cell->Anim = mesh->m_AnimNormal.GetText();
        cell->AnimLooping = !cell->Anim.empty();
    }
    cell->HasGraphic = true;
    return true;
}

} // namespace

void ZNFE_ListCell::AnimFinished()
{
    // A looping clip, or one with nothing queued, stays as it is. Clearing AnimNext makes the
    // change from entry clip to normal clip happen once.
    if (AnimLooping || AnimNext.empty())
        return;
    Anim = AnimNext;
    AnimNext.clear();
    AnimLooping = true;
}

Color4ub ZNFE_PowerSegmentColour(int32_t segment, bool lit)
{
    static constexpr uint8_t kLit[10][3] = {{0, 129, 157}, {0, 168, 147}, {0, 183, 88},  {0, 199, 29}, {127, 224, 15},
                                            {255, 249, 0}, {255, 200, 0}, {255, 150, 0}, {242, 81, 0}, {229, 12, 0}};
    // A segment outside 0 to 9 gets the unlit colour, which keeps the index inside the table.
    if (!lit || segment < 0 || segment > 9)
        return Color4ub{72, 104, 121, 200};
    return Color4ub{kLit[segment][0], kLit[segment][1], kLit[segment][2], 255};
}

// One timer holds both phases: it counts up from 0 while visible and from -FlashOff while hidden.
// With 500 on, 200 off and steps of 100, the cell hides at 600, the first step past 500, and
// returns at 800. Time left over at a switch is dropped.
void ZNFE_ListCell::Update(uint32_t elapsedMs)
{
    if (FlashOn < 1 || FlashOff < 1 || !HasGraphic)
        return;
    // The limits keep the timer plus one step inside int32_t.
    const int32_t on = int32_t(std::min<uint32_t>(FlashOn, 1u << 30));
    const int32_t off = int32_t(std::min<uint32_t>(FlashOff, 1u << 30));
    const int32_t step = int32_t(std::min<uint32_t>(elapsedMs, 1u << 20));
    if (FlashTimer >= 0) {
        FlashTimer += step;
        if (FlashTimer > on) {
            FlashTimer = -off;
            Visible = false;
        }
    } else {
        FlashTimer += step;
        if (FlashTimer >= 0) {
            FlashTimer = 0;
            Visible = true;
        }
    }
}

// Expects a fresh cell, because messages and tally marks are appended. The column is stored before
// a maker runs, so after false the cell may be partly filled and should be thrown away.
bool ZNFE_MakeListCell(ZNFE_Columns* column, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    if (column == nullptr)
        return false;
    cell->Column = column;
    if (auto* text = ListCellAs<ZNFE_StringColumns>(column))
        return ListCellMakeText(text, row, cell);
    if (auto* mesh = ListCellAs<ZNFE_MeshColumns>(column))
        return ListCellMakeMesh(mesh, row, cell);
    if (auto* gap = ListCellAs<ZNFE_GapColumns>(column))
        return ListCellMakeGap(gap, row, cell);
    if (auto* icon = ListCellAs<ZNFE_IconColumns>(column))
        return ListCellMakeIcon(icon, row, cell);
    if (auto* tally = ListCellAs<ZNFE_TallyColumns>(column))
        return ListCellMakeTally(tally, row, cell);
    if (auto* power = ListCellAs<ZNFE_PowerColumns>(column))
        return ListCellMakePower(power, row, cell);
    return false;
}

// Second pass for text. For a Percent cell share is its percentage of the row width, and 0 falls
// back on the column's own; other text ignores it. row.Remaining must hold the space this text may
// use, since it limits the width.
bool ZNFE_SettleTextCell(const ZNFE_CellRowState& row, float share, ZNFE_ListCell* cell)
{
    if (cell->Kind != ZNFE_ListCellKind::Text || cell->Column == nullptr)
        return false;
    if (cell->Placement == ZNFE_CellPlacementKind::Percent)
        cell->MeasuredShare = share;
    // A settled text stays where the first pass put it; the row moves the cells after it.
    return ListCellBuildText(row, cell->Left, cell);
}

// Shows a data value as text by its kind: -3 as "-3", 0.5 as "0.500". A value that can't be found
// shows its name between marks, such as ">score<", and a kind not handled here gives an empty
// text.
std::string ZNFE_FormatCellValue(const char* name)
{
    ZefPtr<XDataResource> value;
    if (name == nullptr || ZNGetDataResource(name, &value) != S_OK || value == nullptr)
        return std::string(">") + (name != nullptr ? name : "") + "<";
    char number[64];
    switch (value->GetKind()) {
    case kDRK_Int32:
        std::snprintf(number, sizeof(number), "%i", int(value->GetInt()));
        return number;
    case kDRK_Uint32:
        // GetInt is read as signed, and the cast brings back values from 2^31 upwards.
        std::snprintf(number, sizeof(number), "%u", unsigned(value->GetInt()));
        return number;
    case kDRK_Float32: {
        float f = 0.0f;
        (void)ZNGetDataFloat(name, &f);
        std::snprintf(number, sizeof(number), "%0.03f", double(f));
        return number;
    }
    case kDRK_String: {
        const auto* text = static_cast<const XString*>(value->GetValuePtr());
        return text != nullptr ? std::string(text->GetText()) : std::string();
    }
    default:
        return std::string();
    }
}
