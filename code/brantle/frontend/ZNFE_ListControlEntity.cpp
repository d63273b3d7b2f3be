/*
 * Runs a scrolling list of rows in a menu: which row is selected, how far the rows are scrolled,
 * when the two scroll arrows show, and what keys, wheel and mouse do. Initialise fetches the data
 * value and builds the rows; a change of that value rebuilds them through a hook. Input and
 * messages settle a selected row and a target scroll, and Advance then moves the current scroll
 * towards that target in fixed time steps. Selection and scroll are kept both here and in the rows
 * object, so whatever changes one must pass it on to the other.
 */
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The smooth scroll closes this share of the distance each step and snaps under the last.
constexpr float kListControlApproach = 0.12f;
constexpr float kListControlSnap = 0.1f;
// Arrows show once the rows run this far past the window.
constexpr float kListControlArrowSlack = 10.0f;

// Reads the point of a mouse message. It fails for a message of another type and for coordinates
// that are not finite; in the second case x and y have already been written, so use them only
// after true.
bool ListControlPoint(const TaskMessage* message, float* x, float* y)
{
    const auto* point = ZefMessageAs<TwoFloatMessage>(message);
    if (point == nullptr)
        return false;
    point->GetValues(*x, *y);
    return std::isfinite(*x) && std::isfinite(*y);
}

} // namespace

ZNFE_ListControlEntity::ZNFE_ListControlEntity() = default;

ZNFE_ListControlEntity::~ZNFE_ListControlEntity() = default;

// The answer for ZNFE_BaseNavItem changes with the contents: it is false until the rows are built,
// and can turn false again when a rebuild leaves no rows or only decorative ones.
bool ZNFE_ListControlEntity::IsA(const char* className) const
{
    if (className == nullptr)
        return false;
    if (std::strcmp(className, "ZNFE_ListControlEntity") == 0)
        return true;
    // An empty or purely decorative list is no place for the focus.
    if (std::strcmp(className, "ZNFE_BaseNavItem") == 0)
        return m_Elements != nullptr && !m_Elements->IsAllDecorative() && m_Elements->GetRowCount() > 0;
    return ZNFE_BaseNavItem::IsA(className);
}

// A descriptor of another class leaves m_List null while the base still receives it, which is why
// many methods here test m_List before reading the list's settings.
void ZNFE_ListControlEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    const bool isList = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_ListControlDesc::sClass);
    m_List = isList ? static_cast<ZNFE_ListControlDesc*>(descriptor) : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

// Arrows show only on the top layer, so a change of layer has to work them out again.
void ZNFE_ListControlEntity::OnLayerChanged()
{
    ZNFE_BaseNavItem::OnLayerChanged();
    UpdateArrows();
}

// The rows are given IsEnabled() rather than the argument, so they follow the state the base class
// ended up with.
void ZNFE_ListControlEntity::SetEnabled(bool on)
{
    ZNFE_BaseNavItem::SetEnabled(on);
    if (m_Elements != nullptr)
        m_Elements->SetEnabled(IsEnabled());
}

// Returns false, with no messages posted and the rows' focus untouched, when the base class does
// not take the change.
bool ZNFE_ListControlEntity::SetHighlighted(bool on)
{
    if (!ZNFE_BaseNavItem::SetHighlighted(on))
        return false;
    if (on)
        PostHighlightMessages();
    if (m_Elements != nullptr)
        m_Elements->SetFocused(on);
    return true;
}

// Disabled outranks highlighted: a highlighted list that is disabled still gets the disabled
// border.
uint32_t ZNFE_ListControlEntity::GetFrameType() const
{
    if (m_List == nullptr)
        return 0;
    if (!IsEnabled())
        return uint32_t(m_List->m_Border_Disabled);
    return uint32_t(IsHighlighted() ? m_List->m_Border_Highlight : m_List->m_Border_Normal);
}

// Once this has been called, hit tests measure from this centre instead of the descriptor's
// position.
void ZNFE_ListControlEntity::SetScreenPlace(float x, float y)
{
    m_ScreenX = x;
    m_ScreenY = y;
    m_Placed = 1;
}

// Needs the description to be set first; without one it only starts the clock and builds no rows.
// The order matters: the value is fetched before the rows are built from it, and the start row can
// be looked up only in built rows.
void ZNFE_ListControlEntity::Initialise(uint32_t nowMs)
{
    m_LastUpdate = nowMs;
    m_Started = 1;
    if (m_List == nullptr)
        return;
    // The list is never smaller than its frame's margin.
    const float border = std::isfinite(m_List->m_BorderSize) ? m_List->m_BorderSize : 0.0f;
    // The enlarged size is written back to the descriptor, so the rows, the arrows and the hit
    // tests all read the same half sizes.
    m_List->m_Scale.x = std::max(m_List->m_Scale.x, border);
    m_List->m_Scale.y = std::max(m_List->m_Scale.y, border);
    if (!m_List->m_GameDataId.IsEmpty()) {
        const char* name = m_List->m_GameDataId.GetText();
        if (ZNGetDataResource(name, &m_Value) != S_OK || m_Value == nullptr) {
            // A failed fetch does not stop the set-up: the rows are built from a null value and
            // the error text is kept.
            m_Value = nullptr;
            ZefReportErrorF("Failed to create data resource : %.*s\n", kZefReportEchoMax, name);
            m_ErrorText = std::string("ERROR: Could not get game data '") + name + "'";
        } else if (ZNFE_ListContentsOf(m_Value.Get()) != nullptr) {
            (void)ZNRegisterDataUpdateHook(name, &ZNFE_ListControlEntity::OnDataChanged,
                                           reinterpret_cast<uintptr_t>(this), &m_DataHook);
        }
    }
    BuildElements();
    // ScrollTo and RowHit do nothing until this is set, so it has to follow the building of the
    // rows.
    m_Ready = 1;
    const ZNFE_ListBoxContents* contents = m_Elements->GetContents();
    int32_t start = 0;
    const char* indexId = m_List->m_IndexID.GetText();
    if (std::strcmp(indexId, "FORCE_Bottom") == 0) {
        // The flag leaves the start row at 0 here. It takes effect in RebuildOnChange, which then
        // picks the last selectable row while the list is not highlighted.
        m_ForceBottom = 1;
    } else if (indexId[0] != '\0' && contents != nullptr) {
        const char* wanted = nullptr;
        if (ZNGetDataString(indexId, &wanted) == S_OK && wanted != nullptr)
            start = std::max(m_Elements->FindRowByIndex(wanted), 0);
    }
    m_Selected = FindSelectableRow(start, true);
    m_Elements->SetSelected(m_Selected);
    // Target and current scroll are set together so that the list opens in place instead of
    // gliding there.
    m_TargetScroll = m_CurrentScroll = m_Elements->ScrollTarget(m_Selected, true, true);
    const int32_t count = m_Elements->GetRowCount();
    // Only the scroll goes to the last row; the selection stays on the row found above.
    if (m_List->m_AutoScroll && count > 0)
        m_TargetScroll = m_CurrentScroll = m_Elements->ScrollTarget(count - 1, true, true);
    m_Elements->SetScroll(m_CurrentScroll);
    CreateArrows();
    // A looping list starts running when its rows are taller than the window.
    if (m_List->m_LoopContents != 0.0f && m_Elements->VisibleHeight() < m_Elements->GetTotalHeight())
        m_TargetScroll = 1.0f;
}

// The hook is let go before the rows and the value it reports on, and m_Ready falls so that later
// scrolling and row hits are refused.
void ZNFE_ListControlEntity::Shutdown()
{
    m_DataHook = nullptr;
    m_Elements.reset();
    m_Value = nullptr;
    m_Ready = 0;
}

// Replaces the rows object with a new one made from m_Value and works out the first and last
// selectable rows, which UpdateArrows compares with the selection. It needs m_List. Selection,
// scroll and focus are not carried over to the new object; the caller has to set them again, as
// RebuildOnChange does.
void ZNFE_ListControlEntity::BuildElements()
{
    m_Elements = std::make_unique<ZNFE_ListBoxElementsEntity>();
    m_Elements->SetMeasure(m_Measure);
    m_Elements->SetJustifyHeightOnly(std::strstr(GetItemName(), "JustY") != nullptr);
    if (m_List->m_SortContents && m_Value != nullptr)
        if (const ZNFE_ListBoxContents* contents = ZNFE_ListContentsOf(m_Value.Get())) {
            // The rows are put in order in the value itself; the hook must not rebuild meanwhile.
            m_Rebuilding = 1;
            const std::vector<uint32_t> order = ZNFE_SortedRowOrder(*contents);
            // All rows are gathered before any slot is overwritten. With the order 2, 0, 1,
            // writing row 2 into slot 0 straight away would lose row 0 before it could be put into
            // slot 1.
            std::vector<ZefPtr<ZNFE_ListBoxRows>> rows;
            for (uint32_t i : order)
                rows.emplace_back(contents->m_Rows[i]);
            auto* editable = const_cast<ZNFE_ListBoxContents*>(contents);
            for (uint32_t i = 0; i < rows.size(); ++i)
                (void)editable->m_Rows.Set(i, rows[i].Get());
            m_Rebuilding = 0;
        }
    m_Elements->SetContents(m_Value.Get(), GetLayer());
    m_Elements->SetBinBase(GetDepth());
    m_Elements->SetEnabled(IsEnabled());
    m_Elements->SetSize(m_List->m_Scale.x, m_List->m_Scale.y);
    if (m_List->m_LoopContents != 0.0f && m_Elements->VisibleHeight() < m_Elements->GetTotalHeight())
        m_Elements->SetWrap(true);
    m_Elements->Refresh();
    m_FirstSelectable = FindSelectableRow(0, true);
    m_LastSelectable = FindSelectableRow(m_Elements->GetRowCount() - 1, false);
}

// The hook's user value is the list's own address, as given in Initialise. Changes that arrive
// while BuildElements is sorting are ignored, since the sort itself writes to the value and would
// otherwise start a rebuild inside a rebuild.
int32_t ZNFE_ListControlEntity::OnDataChanged(XDataResource*, uintptr_t user)
{
    auto* list = reinterpret_cast<ZNFE_ListControlEntity*>(user);
    if (list->m_Rebuilding == 0 && list->m_List != nullptr && list->m_Elements != nullptr)
        list->RebuildOnChange();
    return 0;
}

// Leaves no row selected and the rows at the top. The arrows come last because they are worked out
// from the scroll and the selection. The rows must exist.
void ZNFE_ListControlEntity::ClearSelection()
{
    m_CurrentScroll = m_TargetScroll = 0.0f;
    m_Elements->SetSelected(-1);
    m_Elements->SetScroll(0.0f);
    m_Selected = -1;
    UpdateArrows();
}

// Keeps the selection by row number, not by content: after the rebuild the same number is
// selected, or the nearest selectable row found by searching upwards from it first. The scroll
// jumps rather than glides, and when nothing can be selected the selection is cleared.
void ZNFE_ListControlEntity::RebuildOnChange()
{
    const int32_t old = m_Selected;
    BuildElements();
    m_Elements->SetFocused(IsHighlighted());
    m_Elements->SetScroll(m_CurrentScroll);
    m_TargetScroll = m_CurrentScroll;
    const int32_t count = m_Elements->GetRowCount();
    bool selected = false;
    if (count > 0 && !m_Elements->IsAllDecorative()) {
        // With row 7 selected and only 5 rows left, the search starts at row 4 and goes up. A list
        // forced to the bottom takes the same path, but not while highlighted, so the user's place
        // is kept.
        if (old >= count || (m_ForceBottom != 0 && !IsHighlighted())) {
            m_CurrentScroll = m_TargetScroll = 0.0f;
            m_Elements->SetScroll(0.0f);
            m_Selected = FindSelectableRow(count - 1, false);
            m_Elements->SetSelected(m_Selected);
            if (m_Ready != 0) {
                m_TargetScroll = m_CurrentScroll = m_Elements->ScrollTarget(m_Selected, true, true);
                UpdateArrows();
            }
            selected = m_Selected >= 0;
        } else {
            m_Selected = FindSelectableRow(std::max(old, 0), false);
            if (m_Selected >= 0) {
                m_Elements->SetSelected(m_Selected);
                ScrollTo(m_Selected, true, true);
                selected = true;
            }
        }
    }
    // Mouse moves are ignored until Advance has run a whole step, so a pointer moving over the new
    // rows does not change the selection before then.
    m_RefreshPending = 1;
    if (!selected)
        ClearSelection();
}

// Finds the selectable row nearest to start in the given direction, turning round once at an end.
// With 5 rows of which only row 1 is selectable, a forward search from 3 looks at 3 and 4, turns,
// and comes back to 1. It returns -1 when no row qualifies, 0 for an empty list, and start
// unchanged when there are no rows built or all are decorative. Callers that care about direction
// must check the result, as MoveSelection does.
int32_t ZNFE_ListControlEntity::FindSelectableRow(int32_t start, bool forward) const
{
    if (m_Elements == nullptr || m_Elements->IsAllDecorative())
        return m_Elements != nullptr && m_Elements->GetRowCount() == 0 ? 0 : start;
    const int32_t count = m_Elements->GetRowCount();
    if (count == 0)
        return 0;
    int32_t row = std::clamp(start, 0, count - 1);
    if (m_Elements->IsSelectable(row))
        return row;
    int32_t step = forward ? 1 : -1;
    bool turned = false;
    // Each row is looked at at most twice: the walk ends.
    for (int32_t guard = 0; guard < 2 * count + 2; ++guard) {
        row += step;
        if (row < 0 || row >= count) {
            if (turned)
                return -1;
            turned = true;
            step = -step;
            // Turning at the top resumes at row 1, since row 0 has just been tried; in a one-row
            // list that is already past the end, so the search fails.
            row = row < 0 ? 1 : count - 1;
            if (row >= count)
                return -1;
        }
        if (m_Elements->IsSelectable(row))
            return row;
    }
    return -1;
}

// An immediate scroll also moves the current position; otherwise only the target changes and
// Advance closes the distance over the following steps.
void ZNFE_ListControlEntity::ScrollTo(int32_t row, bool immediate, bool centred)
{
    if (m_Ready == 0 || m_Elements == nullptr)
        return;
    m_TargetScroll = m_Elements->ScrollTarget(row, immediate, centred);
    if (immediate)
        m_CurrentScroll = m_TargetScroll;
    UpdateArrows();
}

// Sound and log entry depend on comparing with the old row, so they must come before m_Selected is
// overwritten. The rows must exist and the row must already be known to be selectable.
void ZNFE_ListControlEntity::SelectAt(int32_t row, bool sound)
{
    if (sound && row != m_Selected)
        PlayHighlight();
    // The drive tests press the next key once the row they expect is logged.
    if (row != m_Selected)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "List " << GetItemName() << " selects row " << row << "\n";
    m_Selected = row;
    if (m_Ready != 0) {
        m_TargetScroll = m_Elements->ScrollTarget(row, false, true);
        UpdateArrows();
    }
    m_Elements->SetSelected(row);
}

// Moves one selectable row up or down, without wrapping. Returns 0 when the selection moved and 1
// when it could not, which HandleInput passes on for the keys and the wheel.
int32_t ZNFE_ListControlEntity::MoveSelection(bool down)
{
    if (m_Elements == nullptr)
        return 1;
    const int32_t count = m_Elements->GetRowCount();
    if (down && m_Selected >= count - 1)
        return 1;
    if (!down && m_Selected <= 0)
        return 1;
    const int32_t candidate = down ? m_Selected + 1 : m_Selected - 1;
    // With 6 rows, row 3 selected and rows 4 and 5 not selectable, a move down searches from 4,
    // turns at the end and comes back to 3. As 3 is less than 4, the move is refused.
    const int32_t r = FindSelectableRow(candidate, down);
    // A row found only by turning round lies against the travel.
    if (r < 0 || (down && r < candidate) || (!down && r > candidate))
        return 1;
    SelectAt(r, true);
    return 0;
}

// Posts nothing unless the list has its data value, a selected row and is enabled.
void ZNFE_ListControlEntity::PostHighlightMessages()
{
    if (m_Value != nullptr && m_Selected >= 0 && IsEnabled() && m_List != nullptr &&
        m_List->m_Messages_Highlighted.GetCount() > 0)
        (void)ZNFE_PostActionMessages(m_List->m_Messages_Highlighted.GetData(),
                                      m_List->m_Messages_Highlighted.GetCount());
}

// Places the arrows just beyond the list's top and bottom edges, with y growing upwards. For an
// arrow scale of 20 and a list half height of 100 they sit at 116 and -116, and the drift's period
// is 5.
void ZNFE_ListControlEntity::CreateArrows()
{
    const float scaleY = std::isfinite(m_List->m_Arrow_ScaleY) ? m_List->m_Arrow_ScaleY : 0.0f;
    const float y = scaleY * 0.8f + m_List->m_Scale.y;
    m_ArrowY[0] = y;
    m_ArrowY[1] = -y;
    // This one half size serves both directions of the hit tests, so the area that reacts is a
    // square.
    m_ArrowHalf = scaleY;
    m_BobPeriod = scaleY / 4.0f;
    m_BobPhase = 0.0f;
    UpdateArrows();
}

// Works out colour and visibility of both arrows afresh; call it after any change to scroll,
// selection, hover or layer that should show at once.
void ZNFE_ListControlEntity::UpdateArrows()
{
    for (int i = 0; i < 2; ++i) {
        m_ArrowColour[i] = Color4ub{0, 0, 0, 0};
        m_ArrowShadow[i] = Color4ub{0, 0, 0, 0};
        bool shown = false;
        if (IsEnabled() && m_Elements != nullptr && IsOnTopLayer() && m_List != nullptr) {
            // A hovered arrow stays while there is still a selectable row to reach, even with the
            // scroll already at its end, so repeated clicks can go on to the first or last row.
            if (i == 0)
                shown = m_CurrentScroll > kListControlArrowSlack ||
                        (m_Selected != m_FirstSelectable && m_ArrowHovered[0] != 0);
            else
                shown = m_Elements->GetTotalHeight() - kListControlArrowSlack >
                            m_Elements->VisibleHeight() + m_CurrentScroll ||
                        (m_Selected != m_LastSelectable && m_ArrowHovered[1] != 0);
        }
        if (shown) {
            const bool hovered = m_ArrowHovered[i] != 0;
            m_ArrowColour[i] = hovered ? m_List->m_Arrow_Colour_Highlight : m_List->m_Arrow_Colour_Normal;
            m_ArrowShadow[i] = hovered ? m_List->m_Arrow_Colour_ShadowHighlight : m_List->m_Arrow_Colour_ShadowNormal;
        }
        // Visibility follows the colour's alpha, so a fully transparent arrow colour in the
        // descriptor hides the arrow. A hidden arrow loses its hover, otherwise Select would still
        // act on it.
        m_ArrowVisible[i] = m_ArrowColour[i].a != 0 ? 1 : 0;
        if (m_ArrowVisible[i] == 0)
            m_ArrowHovered[i] = 0;
    }
}

// Runs the scroll and the arrows' drift in steps of kStepMs, so their speed does not depend on the
// frame rate. The unsigned subtraction stays right when the millisecond clock wraps, and a long
// pause is cut to kLongestFrameMs.
void ZNFE_ListControlEntity::Advance(uint32_t nowMs)
{
    if (m_Started == 0) {
        m_Started = 1;
        m_LastUpdate = nowMs;
    }
    uint32_t elapsed = nowMs - m_LastUpdate;
    m_LastUpdate = nowMs;
    if (elapsed > kLongestFrameMs)
        elapsed = kLongestFrameMs;
    if (elapsed < kStepMs) {
        // Too little time for a step: it is handed back so that short frames add up. The rows are
        // still updated on each call.
        m_LastUpdate -= elapsed;
        if (m_Elements != nullptr)
            m_Elements->Update(nowMs);
        return;
    }
    const float loop = m_List != nullptr && std::isfinite(m_List->m_LoopContents) ? m_List->m_LoopContents : 0.0f;
    for (uint32_t step = 0; step < elapsed / kStepMs; ++step) {
        m_AutoScrollDelay = std::max(m_AutoScrollDelay - float(kStepMs), 0.0f);
        if (loop == 0.0f || m_Elements == nullptr) {
            if (m_CurrentScroll != m_TargetScroll) {
                if (std::fabs(m_CurrentScroll - m_TargetScroll) < kListControlSnap)
                    m_CurrentScroll = m_TargetScroll;
                else
                    m_CurrentScroll =
                        m_CurrentScroll * (1.0f - kListControlApproach) + m_TargetScroll * kListControlApproach;
            }
            UpdateArrows();
        } else if (m_AutoScrollDelay == 0.0f && m_TargetScroll > 0.0f) {
            // In a looping list the scroll counts rows and the target is the next whole row. With
            // 4 rows and a loop speed of 0.25, the scroll reaches 4.25, drops to 0.25 and the
            // target returns to 1. A target of 0 keeps the list still.
            m_CurrentScroll += loop;
            if (m_CurrentScroll > m_TargetScroll) {
                const float count = float(m_Elements->GetRowCount());
                if (m_CurrentScroll > count) {
                    m_TargetScroll = 1.0f;
                    m_CurrentScroll -= count;
                } else {
                    m_TargetScroll += 1.0f;
                }
            }
        }
        if (m_Elements != nullptr)
            m_Elements->SetScroll(m_CurrentScroll);
        // The phase climbs in twentieths of the period and falls back to 0 once it has passed it.
        m_BobPhase += m_BobPeriod / 20.0f;
        if (m_BobPhase > m_BobPeriod)
            m_BobPhase = 0.0f;
    }
    // The part of a step left over counts towards the next call: were the step 10 ms, 25 ms would
    // run two steps and keep 5.
    m_LastUpdate -= elapsed % kStepMs;
    m_RefreshPending = 0;
    if (m_Elements != nullptr)
        m_Elements->Update(nowMs);
}

// Selects a row by number when the first text names this list. The search runs forward from that
// number, and the list jumps there without a sound. Text that is not a number reads as 0.
void ZNFE_ListControlEntity::OnHighlightListItem(const TaskMessage* message)
{
    std::string first;
    std::string second;
    if (m_List == nullptr || m_Elements == nullptr || !ZNReadTwoTexts(message, &first, &second))
        return;
    if (first != GetItemName() || second.empty())
        return;
    const long wanted = std::strtol(second.c_str(), nullptr, 10);
    // The clamp keeps the number within int32_t; -1 is then raised to row 0 by the search.
    const int32_t start = int32_t(std::clamp<long>(wanted, -1, 1L << 30));
    const int32_t row = FindSelectableRow(start, true);
    if (row >= 0) {
        m_Selected = row;
        m_Elements->SetSelected(row);
        ScrollTo(row, true, true);
    } else {
        ClearSelection();
    }
}

// Turns a screen point into the rows' own space and finds the row and cell there. A hit with cell
// -1 counts as a miss, though row and cell may then have been written.
bool ZNFE_ListControlEntity::RowHit(float x, float y, int32_t* row, int32_t* cell) const
{
    if (m_Ready == 0 || m_Elements == nullptr || IsInTransition())
        return false;
    const float cx = m_Placed != 0 ? m_ScreenX : (m_List != nullptr ? m_List->m_Position.x : 0.0f);
    const float cy = m_Placed != 0 ? m_ScreenY : (m_List != nullptr ? m_List->m_Position.y : 0.0f);
    return m_Elements->HitRow(x - cx, y - cy, row, cell) && *cell != -1;
}

// Sets the hover of both arrows from the point and returns whether either is hit. At most one is
// hovered, and a hidden arrow cannot be. It is const but does change the hover state.
bool ZNFE_ListControlEntity::SetArrowHover(float x, float y) const
{
    const float cx = m_Placed != 0 ? m_ScreenX : (m_List != nullptr ? m_List->m_Position.x : 0.0f);
    const float cy = m_Placed != 0 ? m_ScreenY : (m_List != nullptr ? m_List->m_Position.y : 0.0f);
    bool hit = false;
    for (int i = 0; i < 2; ++i) {
        const bool inside = !hit && m_ArrowVisible[i] != 0 && std::fabs(x - cx) <= m_ArrowHalf &&
                            std::fabs(y - (cy + m_ArrowY[i])) <= m_ArrowHalf;
        m_ArrowHovered[i] = inside ? 1 : 0;
        hit = hit || inside;
    }
    return hit;
}

// Looping and purely decorative lists do not react to the pointer. While the list is not
// highlighted the arrows are only tested, without changing their hover.
bool ZNFE_ListControlEntity::HitTest(float x, float y) const
{
    if (m_List == nullptr || m_Elements == nullptr || m_Elements->IsAllDecorative() || m_List->m_LoopContents != 0.0f)
        return false;
    const float cx = m_Placed != 0 ? m_ScreenX : m_List->m_Position.x;
    const float cy = m_Placed != 0 ? m_ScreenY : m_List->m_Position.y;
    const bool inside = std::fabs(x - cx) <= m_List->m_Scale.x && std::fabs(y - cy) <= m_List->m_Scale.y;
    if (!IsHighlighted()) {
        if (inside)
            return true;
        for (int i = 0; i < 2; ++i)
            if (m_ArrowVisible[i] != 0 && std::fabs(x - cx) <= m_ArrowHalf &&
                std::fabs(y - (cy + m_ArrowY[i])) <= m_ArrowHalf)
                return true;
        return false;
    }
    // SetArrowHover has to come first: with the operands swapped, a point inside the list would
    // skip it and leave an old hover standing.
    return SetArrowHover(x, y) || inside;
}

// Moves the selection by about a window's height, using row positions rather than a row count
// since RowAt finds the row at the new height. The caller must have checked that the rows exist.
int32_t ZNFE_ListControlEntity::PageKey(bool down)
{
    if (m_Selected < 0)
        return 1;
    const int32_t count = m_Elements->GetRowCount();
    int32_t target = 0;
    if (down) {
        const float y = m_Elements->RowTop(m_Selected) + m_Elements->VisibleHeight();
        int32_t r = m_Elements->RowAt(y);
        if (r == -1)
            return 1;
        // If RowAt gives 9, the search starts at 8; for -2 it starts at the last row but one.
        r = r == -2 ? count - 2 : r - 1;
        if (m_Selected >= count - 1)
            return 1;
        target = FindSelectableRow(r, true);
    } else {
        const float y = m_Elements->RowTop(m_Selected, true) - m_Elements->VisibleHeight();
        const int32_t r = std::max(m_Elements->RowAt(y), 1);
        if (m_Selected == 0)
            return 1;
        target = FindSelectableRow(r, false);
    }
    if (target < 0)
        return 1;
    if (target != m_Selected)
        PlayHighlight();
    m_Selected = target;
    ScrollTo(target, false, true);
    m_Elements->SetSelected(target);
    return 0;
}

// Returns 0 when the list has dealt with the message and 1 when it has not, for example when a key
// finds no row to move to. A looping list answers 1 to everything while it is selectable.
int32_t ZNFE_ListControlEntity::HandleInput(const TaskMessage* message)
{
    using M = ZNFE_MenuMessage;
    if (!IsSelectable())
        return ZNFE_BaseNavItem::HandleInput(message);
    if (m_List == nullptr || m_List->m_LoopContents != 0.0f)
        return 1;
    const M kind = ZNFE_ClassifyMenuMessage(message);
    float x = 0.0f;
    float y = 0.0f;
    int32_t row = 0;
    int32_t cell = 0;
    switch (kind) {
    case M::MouseMoved:
        if (m_Ready == 0 || m_RefreshPending != 0 || !ListControlPoint(message, &x, &y))
            return 0;
        if (RowHit(x, y, &row, &cell)) {
            ScrollTo(row, false, false);
            m_Elements->SetSelected(row);
            // Compared before m_Selected changes, so the sound plays once on entering a row and
            // not on each move within it.
            if (row != m_Selected)
                PlayHighlight();
            m_Selected = row;
        }
        return 0;
    case M::LeftMousePressed:
    case M::RightMousePressed: {
        if (!ListControlPoint(message, &x, &y))
            return 0;
        const bool left = kind == M::LeftMousePressed;
        // The first click on a list that is not highlighted only highlights it and selects the row
        // under the pointer; activating a row or stepping with an arrow takes another click.
        if (!IsHighlighted()) {
            (void)SetHighlighted(true);
            if (!SetArrowHover(x, y) && RowHit(x, y, &row, &cell)) {
                if (!IsEnabled())
                    return 1;
                ScrollTo(row, false, false);
                m_Elements->SetSelected(row);
                m_Selected = row;
            }
            return 0;
        }
        (void)SetArrowHover(x, y);
        if (left && m_ArrowHovered[0] != 0) {
            (void)MoveSelection(false);
            return 0;
        }
        if (left && m_ArrowHovered[1] != 0) {
            (void)MoveSelection(true);
            return 0;
        }
        // The hover test keeps a right click on an arrow from falling through to a row behind it.
        if (m_ArrowHovered[0] == 0 && m_ArrowHovered[1] == 0 && RowHit(x, y, &row, &cell)) {
            ScrollTo(row, false, false);
            m_Elements->SetSelected(row);
            m_Selected = row;
            if (left) {
                PlayActivation();
                m_Elements->SelectRow(m_Selected, cell, true);
            } else if (m_Elements->RightClickRow(m_Selected, cell, true)) {
                PlayActivation();
            }
        }
        return 0;
    }
    case M::Up:
    case M::WheelUp:
    case M::Down:
    case M::WheelDown:
        if (!IsHighlighted() || m_Elements == nullptr)
            return 1;
        // Moving by key or wheel drops the arrow hover, so that a following Select acts on the row
        // and not on an arrow the pointer was left over.
        m_ArrowHovered[0] = m_ArrowHovered[1] = 0;
        return MoveSelection(kind == M::Down || kind == M::WheelDown);
    case M::PageDown:
    case M::PageUp:
        if (!IsHighlighted() || m_Elements == nullptr)
            return 1;
        return PageKey(kind == M::PageDown);
    case M::AltSelect:
        if (m_Elements != nullptr && m_Elements->RightClickRow(m_Selected, -1, true))
            PlayActivation();
        return 0;
    case M::Right:
    case M::Left: {
        if (!IsHighlighted() || m_Elements == nullptr)
            return 1;
        const ZNFE_RowMessages which = kind == M::Right ? ZNFE_RowMessages::Right : ZNFE_RowMessages::Left;
        // Rows without messages for this side leave the key unused, and the answer is 1.
        if (!m_Elements->HasRowMessages(which))
            return 1;
        m_Elements->PostRowMessages(which);
        return 0;
    }
    case M::Select:
        if (!IsHighlighted())
            return 1;
        // With the pointer on an arrow, Select steps the selection as a click there would, and the
        // row is not activated.
        if (m_ArrowHovered[0] != 0) {
            (void)MoveSelection(false);
            return 0;
        }
        if (m_ArrowHovered[1] != 0) {
            (void)MoveSelection(true);
            return 0;
        }
        if (m_Selected < 0 || m_Elements == nullptr)
            return 1;
        PlayActivation();
        m_Elements->SelectRow(m_Selected, -1, true);
        return 0;
    default:
        return 1;
    }
}
