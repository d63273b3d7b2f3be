/*
 * Turns pointer messages into a position and draws the cursor there on a clock of its own. A move
 * only stores and clamps the coordinates in MoveTo; the picture follows when Step next calls
 * Place, so several moves between two steps cost one redraw. Update hands the time to Advance,
 * which runs Step as often as whole steps have passed. Step also swaps the picture through Rebuild
 * when the busy state changes.
 */
#include "code/brantle/frontend/MouseEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/frontend/ZNFE_AppBusy.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/runtime/system/ZefTimer.h"

namespace {

ZNFE_PointerBounds s_PointerBounds;
// Giving a clamped position back posts a new move while one is handled: shared by all pointers.
bool s_PointerGuard = false;

} // namespace

ZNFE_PointerBounds& ZNFE_GetPointerBounds()
{
    return s_PointerBounds;
}

// Works axis by axis. With the default box, x = 400 becomes 320 and the answer is true; x = 100
// stays and the answer is false. The upper limit is tested last, so it wins should a box have Min
// above Max.
bool MouseEntity::Clamp()
{
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        float value = m_Position[i];
        // A position that is no number goes to the box's low corner.
        if (!(value >= s_PointerBounds.Min[i]))
            value = s_PointerBounds.Min[i];
        if (value > s_PointerBounds.Max[i])
            value = s_PointerBounds.Max[i];
        // Compared before the store below, while the old value is still there. A position that is
        // no number differs from everything, so it counts as changed.
        changed = changed || value != m_Position[i];
        m_Position[i] = value;
    }
    return changed;
}

bool MouseEntity::MoveTo(float x, float y)
{
    // A move that comes back from SetMousePosition ends here before it touches m_Position, so the
    // clamped values stand.
    if (s_PointerGuard)
        return false;
    s_PointerGuard = true;
    m_Position[0] = x;
    m_Position[1] = y;
    const bool changed = Clamp();
    if (changed)
        if (InputTranslationService* input = InputTranslationService::GetInstance())
            input->SetMousePosition(m_Position[0], m_Position[1]);
    s_PointerGuard = false;
    return changed;
}

ZefResult MouseEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        // Needed before Rebuild, which scales the new picture by it.
        m_Size = ZNDataFloatOr("FE.MouseSize", 0.0f);
        // The system's cursor is hidden while the game runs: this is the one the player sees.
        Rebuild(false);
        if (const InputTranslationService* input = InputTranslationService::GetInstance()) {
            m_Position[0] = input->GetMouseX();
            m_Position[1] = input->GetMouseY();
        }
        (void)Clamp();
        (void)ZNRegisterInterest(this, "Input.MouseMoved", &m_Moved);
        (void)ZNRegisterInterest(this, "Input.MouseMoved.Captured", &m_MovedCaptured);
        m_LastTick = uint32_t(ZefGetTimeMs());
        Place();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        m_Cursor = nullptr;
    if (ZNIsInterestMessage(message, m_Moved) || ZNIsInterestMessage(message, m_MovedCaptured)) {
        if (const auto* point = ZefMessageAs<TwoFloatMessage>(message)) {
            float x = 0.0f;
            float y = 0.0f;
            point->GetValues(x, y);
            (void)MoveTo(x, y);
        }
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

int32_t MouseEntity::Update(uint32_t)
{
    Advance(uint32_t(ZefGetTimeMs()));
    return kTaskEveryFrame;
}

void MouseEntity::Advance(uint32_t nowMs)
{
    // Unsigned subtraction stays right when the 32-bit clock wraps: from 0xFFFFFFF0 to 0x0000000A
    // gives 26.
    uint32_t elapsed = nowMs - m_LastTick;
    if (elapsed > kLongestFrameMs)
        elapsed = kLongestFrameMs;
    // m_LastTick is left alone here, so short frames add up until a whole step is due.
    if (elapsed < kStepMs)
        return;
    // Carries the remainder over: from 1000 to 1050, two steps run and the tick becomes 1040.
    // After a long stall the capped 100 leaves no remainder, so the lost time is dropped.
    m_LastTick = nowMs - elapsed % kStepMs;
    for (uint32_t i = 0; i < elapsed / kStepMs; ++i)
        Step();
}

void MouseEntity::Step()
{
    const uint8_t busy = ZNFE_IsAppBusy() ? 1 : 0;
    if (busy != m_Busy) {
        m_Busy = busy;
        ++m_Rebuilds;
        Rebuild(busy != 0);
    }
    Place();
    // Counting from 7 down to -1 takes eight steps of 20 ms, which gives the 160 ms a frame. The
    // frame number runs on while not busy too, so the busy picture may start on any of its four
    // frames.
    if (--m_Countdown < 0) {
        m_Countdown = kFrameCountdown;
        m_BusyFrame = uint8_t((m_BusyFrame + 1) & 3u);
        if (m_Busy != 0 && m_Cursor)
            (void)ZNInstanceAs<XBitmapInstance>(m_Cursor)->SetFrame(m_BusyFrame);
    }
}

void MouseEntity::Rebuild(bool busy)
{
    // Let go first, so a failed load leaves no cursor instead of the wrong one.
    m_Cursor = nullptr;
    const char* picture = busy ? kBusyPicture : kPointerPicture;
    if (ZefFailed(
            ZNSetGraphicalInstance(picture, &m_Cursor, busy ? kBusySceneBin : kDefaultSceneBin, kResourceKindBitmap)) ||
        !m_Cursor)
        return; // no display, or the data lacks the picture: nothing is drawn
    if (busy)
        (void)ZNInstanceAs<XBitmapInstance>(m_Cursor)->SetFrame(m_BusyFrame);
    else
        (void)m_Cursor->SetRotation(0.0f, 0.0f, 0.98f, false); // looks only
    (void)m_Cursor->SetScale(m_Size, m_Size, 0.0f, false);     // as above
    Place();
}

void MouseEntity::Place()
{
    if (m_Cursor)
        (void)m_Cursor->SetPosition(m_Position[0] + kTipOffset, m_Position[1] - kTipOffset, m_Position[2],
                                    false); // looks only
}

ZEF_IMPLEMENT_CLASS(MouseEntity, Entity)
