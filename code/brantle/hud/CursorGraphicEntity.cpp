#include "code/brantle/hud/CursorGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(CursorGraphicEntity, Entity)

namespace {

constexpr uint8_t kCursorBin = 32;
constexpr uint32_t kCursorDenyTime = 600; // how long the refusal flash lasts

MessageNameHandle gCursorAirstrikeInfo("Airstrike.UpdateInfo", MessageNameHandle::kStatic);
MessageNameHandle gCursorNinjaInfo("NinjaRope.UpdateTargettingInfo", MessageNameHandle::kStatic);
MessageNameHandle gCursorTeleportInfo("Teleport.UpdateTargettingInfo", MessageNameHandle::kStatic);

int32_t CursorCameraKind()
{
    ZNCameraDirector* director = ZNGetCameraDirector();
    return director != nullptr ? director->GetCurrentCameraKind() : -1;
}

} // namespace

Color4ub CursorGraphicEntity::TargetColour(bool hasTarget, bool onWater)
{
    if (!hasTarget)
        return {215, 32, 0, 255};
    return onWater ? Color4ub{98, 168, 255, 255} : Color4ub{255, 255, 255, 255};
}

ZefResult CursorGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        for (MessageInterestHolder* holder : {&m_NotClear, &m_ModeChanged, &m_Delete, &m_Selected})
            holder->Reset();
        for (HudBarPicture& bar : m_Bars)
            bar.Release();
        return Entity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_NotClear)) {
        if (CanDeny() && ShouldShow(CursorCameraKind()))
            m_DenyPending = true; // flashes from the next frame
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ModeChanged))
        return S_OK; // the crosshair has no clips to restart
    if (ZNIsInterestMessage(message, m_Delete)) {
        (void)RemoveTask();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_Selected)) {
        XVector3 target{0.0f, 0.0f, 0.0f};
        (void)ZNGetDataVector("Payload.Target", &target); // missing: the origin
        OnTargetSelected(target);
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void CursorGraphicEntity::Initialise()
{
    for (auto [name, holder] :
         {std::pair{"Weapon.NotClearToFire", &m_NotClear}, std::pair{"Camera.LogicalModeChanged", &m_ModeChanged},
          std::pair{"Weapon.DeleteCursor", &m_Delete}, std::pair{"HUD.Target.Selected", &m_Selected}})
        if (ZefFailed(ZNRegisterInterest(this, name, holder)))
            *holder = MessageInterestHolder(); // the cursor then misses that moment
    for (HudBarPicture& bar : m_Bars)
        (void)bar.Create(kCursorBin, m_Colour); // without a display the cursor keeps its state
}

bool CursorGraphicEntity::RefreshTarget()
{
    return true; // a kind that does not ask shows white
}

void CursorGraphicEntity::OnTargetSelected(const XVector3& point)
{
    m_Target = point;
}

bool CursorGraphicEntity::SendUpdateInfo(bool ninja, bool teleport)
{
    MessageNameHandle& ask = ninja ? gCursorNinjaInfo : teleport ? gCursorTeleportInfo : gCursorAirstrikeInfo;
    (void)ZNBroadcastMessage<TaskMessage>(ask); // no camera manager: the values stay as they are
    uint32_t hasTarget = 0;
    (void)ZNGetDataBool("Airstrike.HasTarget", &hasTarget); // no value: no target
    return hasTarget != 0;
}

int32_t CursorGraphicEntity::Update(uint32_t timeMs)
{
    const TaskManager* tasks = ZefGetTaskManager();
    const bool paused = tasks != nullptr && tasks->IsPaused() && !ZNIsNetworkStalled();
    m_Shown = ShouldShow(CursorCameraKind()) && !paused;
    m_Colour = TargetColour(RefreshTarget(), ZNDataIntOr("Airstrike.WaterTarget", 0) != 0);
    if (m_DenyPending) {
        m_DenyPending = false;
        m_DenyUntil = timeMs + kCursorDenyTime;
        if (m_DenyUntil == 0)
            m_DenyUntil = 1;
    }
    if (m_DenyUntil != 0 && int32_t(timeMs - m_DenyUntil) >= 0)
        m_DenyUntil = 0;
    Draw(m_Shown, timeMs);
    return 0;
}

void CursorGraphicEntity::Draw(bool shown, uint32_t timeMs)
{
    // Four strokes around the middle of the screen; a refusal spreads them and blinks them red.
    const bool deny = m_DenyUntil != 0;
    const float gap = deny ? 14.0f : 8.0f, length = 12.0f, width = 2.5f;
    const Color4ub colour = deny && (timeMs / 100u) % 2u == 0u ? Color4ub{215, 32, 0, 255} : m_Colour;
    const float along = gap + length / 2.0f;
    m_Bars[0].Place(-along, 0.0f, length, width);
    m_Bars[1].Place(along, 0.0f, length, width);
    m_Bars[2].Place(0.0f, along, width, length);
    m_Bars[3].Place(0.0f, -along, width, length);
    for (HudBarPicture& bar : m_Bars) {
        bar.SetColour(colour);
        bar.SetVisible(shown);
    }
}
