/*
 * Lays out, clips, hit-tests and runs one row of a list, reading what it shows from a record in a
 * data value. Init and Bind pick the record, take its sizes, borders and animations, and hook the
 * values its columns name. No cell exists until Show, after which LayoutCells rebuilds them all on
 * each change of state. Data callbacks only mark the row dirty, and the next Update does the
 * layout. Cell places are measured from the row's centre, and y grows upward.
 */
#include "code/brantle/frontend/ZNFE_ListRow.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A row taller than the screen is data gone wrong; it is held to this.
constexpr float kListRowTallest = 480.0f;
// Under this many pixels in view a row is not drawn; under this share it is dropped.
constexpr float kListRowLeastVisible = 14.0f;
// The share matters only for rows taller than 70 pixels, since 14 / 70 is 0.2. A row of 100 with
// 18 pixels in view has scale 0.18: not zero, yet low enough to clear m_Used.
constexpr float kListRowLeastScale = 0.2f;

// Hands the record's whole list over in one call; an empty list posts nothing.
void ListRowPost(const MFieldArray<XString>& list)
{
    if (list.GetCount() > 0)
        (void)ZNFE_PostActionMessages(list.GetData(), list.GetCount());
}

// A cell's own actions are plain strings, so they go out one at a time, in list order.
void ListRowPostOwn(const std::vector<std::string>& list)
{
    for (const std::string& action : list)
        (void)ZNFE_PostActionMessage(action.c_str());
}

} // namespace

// Gives null unless the value holds a container whose class is, or derives from,
// ZNFE_ListBoxContents, so callers need only a null test before reading rows.
const ZNFE_ListBoxContents* ZNFE_ListContentsOf(const XDataResource* value)
{
    if (value == nullptr || value->GetKind() != kDRK_Container)
        return nullptr;
    XContainer* record = value->GetContainer();
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass))
        return nullptr;
    // The class test above is what makes this downcast valid.
    return static_cast<const ZNFE_ListBoxContents*>(record);
}

// An index outside the rows gives null, which lets a row outlive a data change that shortened the
// list. The negative test must come before the cast to unsigned.
const ZNFE_ListBoxRows* ZNFE_ListRowRecord(const ZNFE_ListBoxContents* contents, int32_t index)
{
    if (contents == nullptr || index < 0 || uint32_t(index) >= contents->m_Rows.GetCount())
        return nullptr;
    return contents->m_Rows[uint32_t(index)];
}

// Without a record the height is 30, the same default Bind uses. A sum that is negative or not
// finite becomes 0, so 40 with an adjust of -50 gives 0, and 600 is held to 480.
float ZNFE_ListRowHeight(const ZNFE_ListBoxRows* row)
{
    if (row == nullptr)
        return 30.0f;
    const float height = row->m_RowHeight + row->m_BorderHeightAdjust;
    if (!std::isfinite(height) || height < 0.0f)
        return 0.0f;
    return std::min(height, kListRowTallest);
}

ZNFE_ListRow::~ZNFE_ListRow() = default;

// Looks the record up anew on each call instead of keeping a pointer, so a replaced or shortened
// contents record is noticed. Callers must expect null.
const ZNFE_ListBoxRows* ZNFE_ListRow::Record() const
{
    return ZNFE_ListRowRecord(ZNFE_ListContentsOf(m_Contents.Get()), m_Index);
}

void ZNFE_ListRow::Init(XDataResource* contents, int32_t index, int32_t binBase)
{
    m_Contents = contents;
    m_BinBase = binBase;
    // Forced, because the new contents may be bound at the index the row already has, and Bind
    // would then skip reading them.
    Bind(index, true);
}

// Resets the row to defaults and then overlays the record's values, so a row whose record is
// missing keeps a height of 30, a gap of 2 and no border. Highlight, list enabling and position
// are left as they are.
void ZNFE_ListRow::Bind(int32_t index, bool force)
{
    m_EnableHook = nullptr;
    m_EnableValue = nullptr;
    m_DataEnabled = 1;
    m_Inverted = 0;
    m_Used = 1;
    if (m_Contents == nullptr || (index == m_Index && !force))
        return;
    m_Index = index;
    // The old record's hooks go before new ones are made; otherwise values this row no longer
    // shows would still mark it dirty.
    m_ValueHooks.clear();
    m_RowHeight = 30.0f;
    m_BorderWidthAdjust = 0.0f;
    m_Gap = 2.0f;
    m_BorderNormal = m_BorderHighlight = m_BorderDisabled = 0;
    m_BorderFitsContents = 0;
    m_Decorative = 0;
    m_AnimHighlight = 0;
    m_AnimClicked = 0;
    m_Clicking.Stop();
    if (const ZNFE_ListBoxRows* row = Record()) {
        BindEnable(row->m_Enable.GetText());
        BindValues(row);
        m_BorderNormal = uint32_t(row->m_Border_Normal);
        m_BorderHighlight = uint32_t(row->m_Border_Highlight);
        m_BorderDisabled = uint32_t(row->m_Border_Disabled);
        m_RowHeight = ZNFE_ListRowHeight(row);
        // One NaN here would spread through every later width sum, so values that are not finite
        // count as 0.
        m_BorderWidthAdjust = std::isfinite(row->m_BorderWidthAdjust) ? row->m_BorderWidthAdjust : 0.0f;
        m_Gap = std::isfinite(row->m_GapBetweenItems) ? row->m_GapBetweenItems : 0.0f;
        m_BorderFitsContents = row->m_BorderFitContents ? 1 : 0;
        m_AnimHighlight = uint32_t(row->m_Anim_Highlight);
        m_AnimClicked = uint32_t(row->m_Anim_Clicked);
        m_Decorative = row->m_Decorative ? 1 : 0;
    }
    // Comes last because it needs the height, gap and enable state set above. For a row not yet
    // shown it only empties the cells.
    LayoutCells();
}

// Reads an enable text: an optional leading "!" sets m_Inverted, then comes the word "false" or
// the name of a data value. An empty text or an unknown name leaves m_DataEnabled at the 1 Bind
// gave it. The inversion is kept apart, so m_DataEnabled holds the plain value: "!false" gives
// m_DataEnabled 0 with m_Inverted 1.
void ZNFE_ListRow::BindEnable(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    if (text[0] == '!') {
        m_Inverted = 1;
        ++text;
    }
    if (std::strcmp(text, "false") == 0) {
        m_DataEnabled = 0;
        return;
    }
    if (ZNGetDataResource(text, &m_EnableValue) != S_OK || m_EnableValue == nullptr) {
        m_EnableValue = nullptr;
        return;
    }
    (void)ZNRegisterDataUpdateHook(text, &ZNFE_ListRow::OnEnableChanged, reinterpret_cast<uintptr_t>(this),
                                   &m_EnableHook);
    // Evaluated at once, so the state is right before the value first changes.
    EvaluateEnable();
}

// Hooks the data value each column depends on, so that a change leads to a new layout. String
// columns count only with m_CallBack set, and other column classes than the four tested here get
// no hook. The hooks carry this row's address, so the row must not move while they are live.
void ZNFE_ListRow::BindValues(const ZNFE_ListBoxRows* row)
{
    const uint32_t columns = row->m_Columns.GetCount();
    for (uint32_t i = 0; i < columns; ++i) {
        XContainer* column = row->m_Columns[i];
        if (column == nullptr)
            continue;
        const char* name = nullptr;
        if (column->GetClass()->IsDerivedFrom(&ZNFE_StringTableColumns::sClass)) {
            const auto* text = static_cast<const ZNFE_StringTableColumns*>(column);
            if (text->m_CallBack)
                name = text->m_Text.GetText();
        } else if (column->GetClass()->IsDerivedFrom(&ZNFE_PowerColumns::sClass)) {
            name = static_cast<const ZNFE_PowerColumns*>(column)->m_PowerResource.GetText();
        } else if (column->GetClass()->IsDerivedFrom(&ZNFE_TallyColumns::sClass)) {
            name = static_cast<const ZNFE_TallyColumns*>(column)->m_TallyResource.GetText();
        } else if (column->GetClass()->IsDerivedFrom(&ZNFE_IconColumns::sClass)) {
            // An icon named by a text value changes with it.
            name = static_cast<const ZNFE_IconColumns*>(column)->m_IconName.GetText();
            DataResourceKind kind = kDRK_Undefined;
            // An icon name may be a plain icon rather than a data value, so it is hooked only if
            // it resolves to a value of string kind.
            if (name[0] == '\0' || ZNGetDataType(name, &kind) != S_OK || kind != kDRK_String)
                name = nullptr;
        }
        if (name == nullptr || name[0] == '\0')
            continue;
        ZefPtr<DataUpdateHook> hook;
        if (ZNRegisterDataUpdateHook(name, &ZNFE_ListRow::OnValueChanged, reinterpret_cast<uintptr_t>(this), &hook) ==
                S_OK &&
            hook != nullptr)
            m_ValueHooks.push_back(hook);
    }
}

int32_t ZNFE_ListRow::OnValueChanged(XDataResource*, uintptr_t user)
{
    // Only the flag is set, so several changes between two updates cost one layout.
    reinterpret_cast<ZNFE_ListRow*>(user)->m_Dirty = 1;
    return 0;
}

// Turns the hooked value into m_DataEnabled: numbers count as on when not zero, strings by the
// test below. Other kinds leave the last state standing.
void ZNFE_ListRow::EvaluateEnable()
{
    if (m_EnableValue == nullptr)
        return;
    switch (m_EnableValue->GetKind()) {
    case kDRK_Int32:
    case kDRK_Uint32:
        m_DataEnabled = m_EnableValue->GetInt() != 0 ? 1 : 0;
        break;
    case kDRK_String: {
        // A name of at least three letters, not begun with a blank.
        const auto* value = static_cast<const XString*>(m_EnableValue->GetValuePtr());
        const char* text = value != nullptr ? value->GetText() : "";
        size_t letters = 0;
        // Blanks are skipped but do not end the count, so "ab c" passes with three letters, while
        // "ab" and " abc" fail.
        for (const char* c = text; *c != '\0' && letters < 3; ++c)
            if (*c != ' ')
                ++letters;
        m_DataEnabled = (letters >= 3 && text[0] != ' ') ? 1 : 0;
        break;
    }
    default:
        break;
    }
}

int32_t ZNFE_ListRow::OnEnableChanged(XDataResource*, uintptr_t user)
{
    auto* row = reinterpret_cast<ZNFE_ListRow*>(user);
    row->EvaluateEnable();
    row->m_Dirty = 1;
    return 0;
}

// Takes the window's edges and the row width; a negative or non-finite width becomes 0. Only the
// clip is redone here, so the cells keep their old width until the next LayoutCells.
void ZNFE_ListRow::SetClip(float top, float bottom, float width, int32_t layer)
{
    m_ClipTop = top;
    m_ClipBottom = bottom;
    m_Width = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
    m_Layer = layer;
    Clip();
}

// Finds how much of the row lies inside the window, as a scale of its height and a shift of its
// centre. With height 30, y 100 and a clip top of 105, the top edge at 115 is 10 over: 20 pixels
// stay, the scale is 0.67 and the shift -5, which centres the strip from 85 to 105.
void ZNFE_ListRow::Clip()
{
    const float h = m_RowHeight;
    const float over = (m_Y + h / 2.0f) - m_ClipTop;
    const float under = m_ClipBottom - (m_Y - h / 2.0f);
    float visible = h;
    float shift = 0.0f;
    if (over > 0.0f) {
        visible -= over;
        // Cutting one edge moves the centre of what is left by half the cut, down for the top and
        // up for the bottom.
        shift -= over / 2.0f;
    }
    if (under > 0.0f) {
        visible -= under;
        shift += under / 2.0f;
    }
    const float scale = (visible > kListRowLeastVisible && h > 0.0f) ? visible / h : 0.0f;
    if (scale != m_ClipScale) {
        m_ClipScale = scale;
        if (scale < kListRowLeastScale)
            m_Used = 0;
    }
    m_ClipShift = shift;
}

// Returns true only when the place really changed, and then renews the clip, which depends on y.
bool ZNFE_ListRow::SetPosition(float x, float y)
{
    if (x == m_X && y == m_Y) {
        m_Used = 1;
        return false;
    }
    m_X = x;
    m_Y = y;
    Clip();
    return true;
}

void ZNFE_ListRow::Show()
{
    Clip();
    // Must be set before LayoutCells, which makes no cells for a row that is not shown.
    m_Shown = 1;
    LayoutCells();
}

void ZNFE_ListRow::SetEnabled(bool on)
{
    const uint8_t value = on ? 1 : 0;
    if (value == m_ListEnabled)
        return;
    m_ListEnabled = value;
    LayoutCells();
}

void ZNFE_ListRow::SetHighlighted(bool on)
{
    const uint8_t value = on ? 1 : 0;
    // Besides saving a layout, this keeps the highlight messages from being posted again while the
    // row stays highlighted.
    if (value == m_Highlighted)
        return;
    m_Highlighted = value;
    LayoutCells();
    if (on)
        if (const ZNFE_ListBoxRows* row = Record())
            ListRowPost(row->m_Messages_Highlighted);
}

// Reads and clears the click mark, so each click is reported once.
bool ZNFE_ListRow::TakeClicked()
{
    const bool clicked = m_Clicked != 0;
    m_Clicked = 0;
    return clicked;
}

// Rebuilds the cells in passes: columns are made in order, deferred texts settle in what is left,
// percent texts split the rest, and fills share what then remains. A last pass moves cells right
// to make room. Old cells are discarded, so cell indices and pointers do not survive a call.
void ZNFE_ListRow::LayoutCells()
{
    m_OverlapCount = 0;
    m_Cells.clear();
    const ZNFE_ListBoxRows* row = Record();
    if (row == nullptr || m_Shown == 0) {
        UpdateBorder();
        return;
    }
    ZNFE_CellRowState state;
    state.RowWidth = m_Width;
    state.RowHeight = m_RowHeight;
    state.Remaining = m_Width;
    state.Gap = m_Gap;
    state.Enabled = IsEnabled();
    state.Highlighted = m_Highlighted != 0;
    state.Measure = m_Measure;
    const auto take = [&state](float width) {
        state.Remaining -= width + state.Gap;
        // A rest of 2 pixels or less counts as none; 50 less a cell of 47 and a gap of 2 leaves 1,
        // which becomes 0 and ends the column loop. Written as a negated test so that NaN also
        // ends at 0.
        if (!(state.Remaining > 2.0f))
            state.Remaining = 0.0f;
    };
    size_t fills = 0;
    float shareSum = 0.0f;
    const uint32_t columns = row->m_Columns.GetCount();
    for (uint32_t i = 0; i < columns && state.Remaining > 0.0f; ++i) {
        ZNFE_ListCell cell;
        if (!ZNFE_MakeListCell(row->m_Columns[i], state, &cell))
            continue;
        // Columns that yield no cell are skipped, so a cell's position in m_Cells can differ from
        // its column number.
        cell.ColumnIndex = int32_t(i);
        take(cell.Right - cell.Left);
        if (cell.Placement == ZNFE_CellPlacementKind::Fill)
            ++fills;
        if (cell.Placement == ZNFE_CellPlacementKind::Percent)
            shareSum += cell.MeasuredShare;
        if (cell.Overlaps && m_OverlapCount < 4)
            ++m_OverlapCount;
        m_Cells.push_back(std::move(cell));
    }
    // Deferred texts take what the fixed cells left, in order.
    for (ZNFE_ListCell& cell : m_Cells)
        if (cell.Placement == ZNFE_CellPlacementKind::Deferred) {
            if (!ZNFE_SettleTextCell(state, 0.0f, &cell)) {
                // The failed text stays in the list with no width: it pushes nothing to the right,
                // and the border passes over it.
                cell.Width = 0.0f;
                cell.HasGraphic = false;
                continue;
            }
            take(cell.Width);
        }
    // Percent texts share the rest by their measured widths.
    if (shareSum > 0.0f && m_Width > 0.0f) {
        // Worked out once, before any percent text takes its part, so the shares do not shrink
        // along the way. With 148 of 200 pixels left, free is 74; texts measuring 30 and 10 are
        // offered 55.5 and 18.5 percent.
        const float free = state.Remaining / m_Width * 100.0f;
        for (ZNFE_ListCell& cell : m_Cells)
            if (cell.Placement == ZNFE_CellPlacementKind::Percent) {
                if (!ZNFE_SettleTextCell(state, cell.MeasuredShare / shareSum * free, &cell)) {
                    cell.Width = 0.0f;
                    cell.HasGraphic = false;
                    continue;
                }
                take(cell.Width);
            }
    }
    // Later cells move right by what the settled texts and the fills took. A moved text that was
    // settled here is drawn at the centre of its new place (between two fills it sits in the
    // middle, not where the width it was offered would have put it), and so is an unmoved one
    // that other cells follow, which start where its place ends; a kept text keeps its
    // justification within its place.
    const float fill = fills > 0 ? state.Remaining / float(fills) : 0.0f;
    // Sums the widths given out so far, left to right. With 90 pixels left and two fills, cells
    // after the first move by 45 and cells after the second by 90.
    float shift = 0.0f;
    for (ZNFE_ListCell& cell : m_Cells) {
        const ZNFE_CellPlacementKind kind = cell.Placement;
        const bool settled = kind == ZNFE_CellPlacementKind::Deferred || kind == ZNFE_CellPlacementKind::Percent;
        if (shift != 0.0f) {
            cell.Left += shift;
            cell.Right += shift;
            cell.Centre += shift;
            cell.ExtentLeft += shift;
            cell.ExtentRight += shift;
            cell.DrawX += shift;
        }
        if (settled && (shift != 0.0f || &cell != &m_Cells.back())) {
            cell.DrawX = cell.Centre;
            cell.ExtentLeft = cell.Left;
            cell.ExtentRight = cell.Right;
        }
        if (settled) {
            shift += cell.Width;
            cell.Placement = ZNFE_CellPlacementKind::Fixed;
        } else if (kind == ZNFE_CellPlacementKind::Fill) {
            cell.Width = fill;
            cell.Right = cell.Left + fill;
            cell.Centre = cell.Left + fill / 2.0f;
            cell.DrawX = cell.Centre;
            cell.ExtentRight += fill;
            cell.Placement = ZNFE_CellPlacementKind::Fixed;
            shift += fill;
        }
    }
    UpdateBorder();
}

// Picks the border type, highlight winning over disabled, and works out its centre and half width.
// It runs after the cells are placed, because a fitted border spans the extents of those with a
// graphic.
void ZNFE_ListRow::UpdateBorder()
{
    if (m_Shown == 0)
        return;
    uint32_t wanted = m_BorderNormal;
    if (m_Highlighted != 0)
        wanted = m_BorderHighlight;
    else if (!IsEnabled())
        wanted = m_BorderDisabled;
    m_BorderKind = Record() != nullptr ? wanted : 0;
    float left = -m_Width / 2.0f;
    float right = m_Width / 2.0f;
    if (m_BorderFitsContents != 0) {
        bool any = false;
        float low = 0.0f;
        float high = 0.0f;
        for (const ZNFE_ListCell& cell : m_Cells)
            if (cell.HasGraphic) {
                low = any ? std::min(low, cell.ExtentLeft) : cell.ExtentLeft;
                high = any ? std::max(high, cell.ExtentRight) : cell.ExtentRight;
                any = true;
            }
        // Graphics spanning less than 5 pixels are too narrow to frame, so the border keeps the
        // full row width.
        if (any && high - low >= 5.0f) {
            left = low;
            right = high;
        }
    }
    float half = (right - left) / 2.0f;
    // An adjust strictly between 0 and 1 is a share, and other values are pixels on each side: a
    // half width of 100 becomes 110 with 0.1, 105 with 5 and 95 with -5.
    if (m_BorderWidthAdjust > 0.0f && m_BorderWidthAdjust < 1.0f)
        half *= 1.0f + m_BorderWidthAdjust;
    else
        half += m_BorderWidthAdjust;
    m_BorderHalfWidth = std::max(half, 0.0f);
    m_BorderCentre = (left + right) / 2.0f;
    m_Used = 1;
}

// Tests a point against the part of the row in view, so a clipped row cannot be hit beyond the
// window's edge. Decorative and hidden rows are never hit. On a hit, cell gets an index into
// m_Cells, or -1 when there are none; on a miss it is left untouched.
bool ZNFE_ListRow::HitTest(float x, float y, int32_t* cell) const
{
    if (m_Shown == 0 || m_Decorative != 0 || Record() == nullptr)
        return false;
    float left = -m_Width / 2.0f;
    float right = m_Width / 2.0f;
    if (m_BorderFitsContents != 0) {
        bool any = false;
        for (const ZNFE_ListCell& c : m_Cells)
            if (c.HasGraphic) {
                left = any ? std::min(left, c.ExtentLeft) : c.ExtentLeft;
                right = any ? std::max(right, c.ExtentRight) : c.ExtentRight;
                any = true;
            }
    }
    const float centreY = m_Y + m_ClipShift;
    const float half = m_RowHeight / 2.0f * std::min(m_ClipScale, 1.0f);
    // Cells are placed relative to the row's centre, so x is brought into that space first.
    const float dx = x - m_X;
    if (dx < left || dx > right || y < centreY - half || y > centreY + half)
        return false;
    // A point inside the row but over no cell counts for the last one. Each cell reaches 1 pixel
    // past its sides and the first match wins, so between cells meeting at 10 and 11, a point at
    // 10.5 goes to the left one.
    int32_t found = m_Cells.empty() ? -1 : int32_t(m_Cells.size()) - 1;
    for (size_t i = 0; i < m_Cells.size(); ++i)
        if (dx >= m_Cells[i].Left - 1.0f && dx <= m_Cells[i].Right + 1.0f) {
            found = int32_t(i);
            break;
        }
    if (cell != nullptr)
        *cell = found;
    return true;
}

// The result points into the record itself, so it should be used at once and not kept across a
// data change. Null means the record is gone.
const MFieldArray<XString>* ZNFE_ListRow::MessageList(ZNFE_RowMessages kind) const
{
    const ZNFE_ListBoxRows* row = Record();
    if (row == nullptr)
        return nullptr;
    switch (kind) {
    case ZNFE_RowMessages::Highlighted:
        return &row->m_Messages_Highlighted;
    case ZNFE_RowMessages::Selected:
        return &row->m_Messages_Selected;
    case ZNFE_RowMessages::Left:
        return &row->m_Messages_Left;
    case ZNFE_RowMessages::Right:
        return &row->m_Messages_Right;
    case ZNFE_RowMessages::RightClick:
        return &row->m_Messages_RightClick;
    }
    return nullptr;
}

bool ZNFE_ListRow::HasMessages(ZNFE_RowMessages kind, int32_t cell) const
{
    const MFieldArray<XString>* list = MessageList(kind);
    if (list == nullptr)
        return false;
    // For Selected, a cell's own messages replace the row's. PostMessages makes the same choice,
    // and the two tests must stay alike, or a click could be accepted with nothing to post.
    if (kind == ZNFE_RowMessages::Selected && cell >= 0 && size_t(cell) < m_Cells.size() &&
        !m_Cells[size_t(cell)].Messages.empty())
        return true;
    return list->GetCount() > 0;
}

void ZNFE_ListRow::PostMessages(ZNFE_RowMessages kind, int32_t cell)
{
    if (kind == ZNFE_RowMessages::Selected && cell >= 0 && size_t(cell) < m_Cells.size() &&
        !m_Cells[size_t(cell)].Messages.empty()) {
        ListRowPostOwn(m_Cells[size_t(cell)].Messages);
        return;
    }
    if (const MFieldArray<XString>* list = MessageList(kind))
        ListRowPost(*list);
}

// Without a message to post, a click does nothing at all: no mark for TakeClicked and no
// animation.
void ZNFE_ListRow::Select(int32_t cell, bool post)
{
    if (!IsEnabled() || !post || !HasMessages(ZNFE_RowMessages::Selected, cell))
        return;
    m_Clicked = 1;
    m_Clicking.Play(m_AnimClicked, 0, false, false, m_ClickClock);
    PostMessages(ZNFE_RowMessages::Selected, cell);
}

// The cell is ignored, as right-click messages belong to the whole row. True means messages were
// posted.
bool ZNFE_ListRow::RightClick(int32_t, bool post)
{
    if (!IsEnabled() || !post || !HasMessages(ZNFE_RowMessages::RightClick, -1))
        return false;
    m_Clicked = 1;
    m_Clicking.Play(m_AnimClicked, 0, false, false, m_ClickClock);
    PostMessages(ZNFE_RowMessages::RightClick, -1);
    return true;
}

void ZNFE_ListRow::Update(uint32_t elapsedMs)
{
    // The row keeps its own clock of summed frame times. Select and RightClick start the click
    // animation at this clock's time, so it must be advanced by the same one.
    m_ClickClock += elapsedMs;
    (void)m_Clicking.Advance(m_ClickClock);
    for (ZNFE_ListCell& cell : m_Cells)
        cell.Update(elapsedMs);
    // Data changes reported since the last update are laid out here, once.
    if (m_Dirty != 0) {
        m_Dirty = 0;
        LayoutCells();
    }
}
