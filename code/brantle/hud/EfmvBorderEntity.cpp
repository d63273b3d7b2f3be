/*
 * Runs the cut-scene borders as two timed phases, opening and closing, that share one end time and
 * duration. Initialise announces the start and begins the opening; the end message begins the
 * closing, and Update works out the bar height from the time left in the current phase. Both the
 * normal end and a clean-up pass through Finish, which gives the HUD back once only. The instance
 * pointer follows the border constructed last.
 */
#include "code/brantle/hud/EfmvBorderEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(EfmvBorderEntity, Entity)

namespace {

EfmvBorderEntity* s_EfmvBorder = nullptr;

MessageNameHandle sEfmvBorderReady("EFMV.Ready", MessageNameHandle::kStatic);
MessageNameHandle sEfmvBorderHudHide("HUD.Hide", MessageNameHandle::kStatic);
MessageNameHandle sEfmvBorderHudShow("HUD.Show", MessageNameHandle::kStatic);
MessageNameHandle sEfmvBorderSubtitlesOn("EFMV.Subtitles.On", MessageNameHandle::kStatic);
MessageNameHandle sEfmvBorderSubtitlesOff("EFMV.Subtitles.Off", MessageNameHandle::kStatic);

uint32_t EfmvBorderNow()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

} // namespace

EfmvBorderEntity::EfmvBorderEntity()
{
    const AppData* app = ZNPeekAppData();
    float s = app != nullptr ? app->ShrinkHud : 0.0f;
    s = std::isfinite(s) ? std::fmax(0.0f, std::fmin(1.0f, s)) : 0.0f;
    // A shrink of 0.5 gives a width of 345, a bar y of 252.5 and an offset of 12.5, which is how
    // far the bar's centre lies beyond 240.
    m_Width = (1.0f - s) * 330.0f + s * 360.0f;
    m_BarY = (1.0f - s) * 240.0f + s * 265.0f;
    m_Offset = m_BarY - 240.0f;
    s_EfmvBorder = this;
}

EfmvBorderEntity::~EfmvBorderEntity()
{
    if (s_EfmvBorder == this)
        s_EfmvBorder = nullptr;
}

EfmvBorderEntity* EfmvBorderEntity::GetInstance()
{
    return s_EfmvBorder;
}

ZefResult EfmvBorderEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_End)) {
        ZNBroadcastMessage<TaskMessage>(sEfmvBorderSubtitlesOff);
        m_Closing = true;
        StartPhase(ZNDataIntOr("EFMV.BorderOffTime", 500));
        return S_OK;
    }
    // Finish comes before the bars go, so a border removed in mid-phase still clears the active
    // flag and shows the HUD again; after a normal closing it returns at once.
    if (message->GetId() == kMsgCleanUp) {
        Finish();
        m_Bars[0].Release();
        m_Bars[1].Release();
    }
    return Entity::HandleMessage(message);
}

void EfmvBorderEntity::Initialise()
{
    if (ZefFailed(ZNRegisterInterest(this, "EFMV.End", &m_End)))
        m_End = MessageInterestHolder();
    ZNBroadcastMessage<TaskMessage>(sEfmvBorderHudHide);
    ZNBroadcastMessage<TaskMessage>(sEfmvBorderSubtitlesOn);
    m_Closing = false;
    m_ReadySent = false;
    for (HudQuad& bar : m_Bars) {
        (void)bar.Create(60); // without a display the bars keep their sizes all the same
        bar.SetColour({0, 0, 0, 255});
        bar.SetVisible(true);
    }
    StartPhase(ZNDataIntOr("EFMV.BorderOnTime", 1000));
    m_Height = 0.0f;
    PlaceBars();
    (void)ZNSetDataInt("EFMV.BordersActive", 1);
}

void EfmvBorderEntity::StartPhase(int32_t durationMs)
{
    m_Duration = durationMs;
    m_EndTime = EfmvBorderNow() + uint32_t(durationMs > 0 ? durationMs : 0);
}

int32_t EfmvBorderEntity::Update(uint32_t now)
{
    if (m_Finished)
        return 0;
    // The remaining part of the phase, 1 at its start and 0 once over.
    const int32_t left = int32_t(m_EndTime - now);
    // The signed difference stays right when the millisecond clock wraps. A duration of zero or
    // less gives 0, so the opening is at full height at once.
    const float c = left > 0 && m_Duration > 0 ? std::fmin(1.0f, float(left) / float(m_Duration)) : 0.0f;
    float full = ZNDataFloatOr("EFMV.BorderHeight", 50.0f);
    full = std::isfinite(full) ? std::fmax(0.0f, std::fmin(480.0f, full)) : 0.0f;
    if (!m_Closing) {
        // With 250 of 1000 ms left and a full height of 50, the bar shows 37.5. The offset is
        // added because that much of the half extent lies outside the screen's edge.
        m_Height = full * (1.0f - c) + m_Offset;
        // The test is below zero, so the bars have been placed at full height before the ready
        // message goes out, and m_ReadySent holds it to one for the opening.
        if (left < 0 && !m_ReadySent) {
            ZNBroadcastMessage<TaskMessage>(sEfmvBorderReady);
            m_ReadySent = true;
        }
    } else if (left > 0)
        m_Height = full * c + m_Offset;
    else {
        m_Bars[0].Release();
        m_Bars[1].Release();
        // Finish marks the entity finished before the removal, so a later Update or clean-up does
        // not repeat the messages.
        Finish();
        (void)RemoveTask(); // already going: nothing more to do
        return 0;
    }
    PlaceBars();
    return 0;
}

void EfmvBorderEntity::PlaceBars()
{
    // Sizes are half extents about the bars' centres on the screen's edges: each bar shows its
    // height inside the screen and reaches its width to either side of the middle.
    m_Bars[0].Place(0.0f, m_BarY, m_Width * 2.0f, m_Height * 2.0f);
    m_Bars[1].Place(0.0f, -m_BarY, m_Width * 2.0f, m_Height * 2.0f);
}

void EfmvBorderEntity::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    (void)ZNSetDataInt("EFMV.BordersActive", 0);
    // This goes out whether or not the opening sent its own, so a listener waiting for it is
    // released even when the opening was cut short.
    ZNBroadcastMessage<TaskMessage>(sEfmvBorderReady);
    ZNBroadcastMessage<TaskMessage>(sEfmvBorderHudShow);
    // A newer border may have taken the pointer already, and then it must keep it.
    if (s_EfmvBorder == this)
        s_EfmvBorder = nullptr;
}
