/*
 * Shows a single list row through a child elements object and passes the item's input on to that
 * row. SetDescription supplies the descriptor; Initialise then fetches the data value, hooks its
 * changes, measures and builds, and OnDataChanged repeats the measuring and building. m_Elements
 * is the state these methods share: it stays null when there is no row to show, so input, focus
 * and hit tests check it first. Hit tests work around a centre that comes from SetScreenPlace once
 * that has been called, and from the descriptor until then.
 */
#include "code/brantle/frontend/ZNFE_DetailButtonEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstring>

namespace {

// False for a message that carries no point and for NaN or infinite coordinates. In the second
// case x and y have been written all the same.
bool DetailButtonPoint(const TaskMessage* message, float* x, float* y)
{
    const auto* point = ZefMessageAs<TwoFloatMessage>(message);
    if (point == nullptr)
        return false;
    point->GetValues(*x, *y);
    return std::isfinite(*x) && std::isfinite(*y);
}

} // namespace

bool ZNFE_DetailButtonEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_DetailButtonEntity") == 0)
        return true;
    return ZNFE_BaseNavItem::IsA(className);
}

void ZNFE_DetailButtonEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // The class check guards the cast. A descriptor of another class leaves m_Detail null, and
    // Initialise then binds and builds nothing.
    const bool isDetail = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_ListDetailDesc::sClass);
    m_Detail = isDetail ? static_cast<ZNFE_ListDetailDesc*>(descriptor) : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

void ZNFE_DetailButtonEntity::SetScreenPlace(float x, float y)
{
    m_ScreenX = x;
    m_ScreenY = y;
    // A flag marks the place as given because 0, 0 is a valid place and could not be told from the
    // default.
    m_Placed = 1;
}

// Needs m_Detail, which both callers check. The height starts from the descriptor and gives way to
// the row's own when the row exists: a row 30 high gives a half height of 15.
void ZNFE_DetailButtonEntity::Measure()
{
    m_HalfWidth = m_Detail->m_Scale.x;
    m_HalfHeight = m_Detail->m_Scale.y;
    const ZNFE_ListBoxContents* contents = ZNFE_ListContentsOf(m_Value.Get());
    if (const ZNFE_ListBoxRows* row = ZNFE_ListRowRecord(contents, m_Row))
        m_HalfHeight = row->m_RowHeight / 2.0f;
    // An infinite half size would make every point hit and a NaN would make none hit, so both
    // become 0, as does a negative size.
    if (!std::isfinite(m_HalfWidth) || m_HalfWidth < 0.0f)
        m_HalfWidth = 0.0f;
    if (!std::isfinite(m_HalfHeight) || m_HalfHeight < 0.0f)
        m_HalfHeight = 0.0f;
}

void ZNFE_DetailButtonEntity::Initialise()
{
    if (m_Detail == nullptr)
        return;
    m_Row = m_Detail->m_Index;
    if (!m_Detail->m_ListDataId.IsEmpty()) {
        const char* name = m_Detail->m_ListDataId.GetText();
        if (ZNGetDataResource(name, &m_Value) != S_OK || m_Value == nullptr) {
            // Nulled so that the later tests find no value, whatever the failed call left behind.
            // The item still becomes ready, only without a row.
            m_Value = nullptr;
            ZefReportErrorF("Failed to create data resource : %.*s\n", kZefReportEchoMax, name);
            m_ErrorText = std::string("ERROR: Could not get game data '") + name + "'";
        } else if (ZNFE_ListContentsOf(m_Value.Get()) != nullptr) {
            (void)ZNRegisterDataUpdateHook(name, &ZNFE_DetailButtonEntity::OnDataChanged,
                                           reinterpret_cast<uintptr_t>(this), &m_DataHook);
        }
    }
    // Measure goes first because BuildElements hands the half sizes to the new elements.
    Measure();
    BuildElements();
    m_Ready = 1;
}

void ZNFE_DetailButtonEntity::Shutdown()
{
    m_DataHook = nullptr;
    // The elements were given the value's raw pointer, so they go before this item's reference to
    // it.
    m_Elements.reset();
    m_Value = nullptr;
    m_Ready = 0;
}

// An Index past the rows shows nothing rather than whichever row the window starts at.
void ZNFE_DetailButtonEntity::BuildElements()
{
    if (m_Value == nullptr || ZNFE_ListRowRecord(ZNFE_ListContentsOf(m_Value.Get()), m_Row) == nullptr)
        return;
    m_Elements = std::make_unique<ZNFE_ListBoxElementsEntity>();
    m_Elements->SetMeasure(m_Measure);
    m_Elements->SetContents(m_Value.Get(), GetLayer());
    // The half height came from this same row, so the window is one row high and scrolling to
    // m_Row leaves just that row in view.
    m_Elements->SetSize(m_HalfWidth, m_HalfHeight);
    m_Elements->SetBinBase(GetDepth());
    m_Elements->SetEnabled(IsEnabled());
    m_Elements->SetScroll(0.0f);
    (void)m_Elements->ScrollTarget(m_Row, true, false);
    m_Elements->SetSelected(m_Row);
    m_Elements->SetFocused(IsHighlighted());
}

int32_t ZNFE_DetailButtonEntity::OnDataChanged(XDataResource*, uintptr_t user)
{
    // The address is the one Initialise registered, so the button must stay alive and in place
    // while the hook can fire.
    auto* button = reinterpret_cast<ZNFE_DetailButtonEntity*>(user);
    if (button->m_Detail == nullptr || button->m_Value == nullptr)
        return 0;
    button->Measure();
    // Dropped before the rebuild because BuildElements returns early when the row no longer
    // exists, and the old row would otherwise stay.
    button->m_Elements.reset();
    button->BuildElements();
    if (button->m_Elements != nullptr)
        button->m_Elements->SetFocused(button->IsHighlighted());
    return 0;
}

void ZNFE_DetailButtonEntity::SetEnabled(bool on)
{
    ZNFE_BaseNavItem::SetEnabled(on);
    // Passes on the base's resulting state rather than the argument.
    if (m_Elements != nullptr)
        m_Elements->SetEnabled(IsEnabled());
}

bool ZNFE_DetailButtonEntity::SetHighlighted(bool on)
{
    if (!ZNFE_BaseNavItem::SetHighlighted(on))
        return false;
    // Messages go out only when the highlight arrives, and only for an enabled item with a value.
    // The value need not contain row m_Row.
    if (on && m_Value != nullptr && IsEnabled() && m_Detail != nullptr &&
        m_Detail->m_Messages_Highlighted.GetCount() > 0)
        (void)ZNFE_PostActionMessages(m_Detail->m_Messages_Highlighted.GetData(),
                                      m_Detail->m_Messages_Highlighted.GetCount());
    if (m_Elements != nullptr)
        m_Elements->SetFocused(on);
    return true;
}

void ZNFE_DetailButtonEntity::Advance(uint32_t nowMs)
{
    if (m_Elements != nullptr)
        m_Elements->Update(nowMs);
}

bool ZNFE_DetailButtonEntity::HitTest(float x, float y) const
{
    if (m_Elements == nullptr || m_Elements->IsAllDecorative() || m_Detail == nullptr)
        return false;
    const float cx = m_Placed != 0 ? m_ScreenX : m_Detail->m_Position.x;
    const float cy = m_Placed != 0 ? m_ScreenY : m_Detail->m_Position.y;
    // The edges count as inside: a centre of 100 and a half width of 40 take x from 60 to 140.
    const bool inside = std::fabs(x - cx) <= m_HalfWidth && std::fabs(y - cy) <= m_HalfHeight;
    // A highlighted item needs only the rectangle. Any other must also have a selectable row, so a
    // plain row cannot be hit afresh.
    if (IsHighlighted())
        return inside;
    return inside && m_Elements->IsSelectable(m_Row);
}

// Stricter than HitTest: it also refuses before Initialise, during a transition and where the
// point meets no cell. HitRow takes offsets from the centre, so a pointer at 130 with the centre
// at 100 passes 30. The row it reports is dropped, since callers act on m_Row.
bool ZNFE_DetailButtonEntity::RowHit(float x, float y, int32_t* cell) const
{
    if (m_Ready == 0 || m_Elements == nullptr || IsInTransition() || m_Detail == nullptr)
        return false;
    const float cx = m_Placed != 0 ? m_ScreenX : m_Detail->m_Position.x;
    const float cy = m_Placed != 0 ? m_ScreenY : m_Detail->m_Position.y;
    int32_t row = 0;
    return m_Elements->HitRow(x - cx, y - cy, &row, cell) && *cell != -1;
}

// Mouse presses and AltSelect return 0 even when they do nothing, while Select, Left and Right
// return 1 without the highlight.
int32_t ZNFE_DetailButtonEntity::HandleInput(const TaskMessage* message)
{
    using M = ZNFE_MenuMessage;
    if (!IsSelectable())
        return ZNFE_BaseNavItem::HandleInput(message);
    const M kind = ZNFE_ClassifyMenuMessage(message);
    float x = 0.0f;
    float y = 0.0f;
    int32_t cell = -1;
    switch (kind) {
    case M::LeftMousePressed:
        // The order of the tests matters: DetailButtonPoint fills x and y before RowHit reads
        // them.
        if (IsHighlighted() && m_Elements != nullptr && DetailButtonPoint(message, &x, &y) && RowHit(x, y, &cell)) {
            PlayActivation();
            m_Elements->SelectRow(m_Row, cell, true);
        }
        return 0;
    case M::RightMousePressed:
        // Here the activation plays only if the row accepts the click; a left press plays it
        // before the row is asked.
        if (IsHighlighted() && m_Elements != nullptr && DetailButtonPoint(message, &x, &y) && RowHit(x, y, &cell) &&
            m_Elements->RightClickRow(m_Row, cell, true))
            PlayActivation();
        return 0;
    case M::Right:
    case M::Left: {
        if (!IsHighlighted() || m_Elements == nullptr)
            return 1;
        const ZNFE_RowMessages which = kind == M::Right ? ZNFE_RowMessages::Right : ZNFE_RowMessages::Left;
        if (!m_Elements->HasRowMessages(which))
            return 1;
        m_Elements->PostRowMessages(which);
        return 0;
    }
    case M::AltSelect:
        // No pointer is involved, so the cell is -1, the value RowHit treats as no cell.
        if (m_Elements != nullptr && m_Elements->RightClickRow(m_Row, -1, true))
            PlayActivation();
        return 0;
    case M::Select:
        if (!IsHighlighted())
            return 1;
        PlayActivation();
        if (m_Elements != nullptr) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "Detail button " << GetItemName() << " chooses row " << m_Row << "\n";
            m_Elements->SelectRow(m_Row, -1, true);
        }
        return 0;
    default:
        return 1;
    }
}
