#include "code/brantle/rules/GameOverLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefRandom.h"

ZEF_IMPLEMENT_CLASS(GameOverLogicEntity, LogicEntity)

namespace {

MessageNameHandle sKillAllPopUp("ZNMsg.KillAllPopUp", MessageNameHandle::kStatic);
MessageNameHandle sDeleteMouse("FE.DeleteMouse", MessageNameHandle::kStatic);
MessageNameHandle sCutSceneStart("EFMV.Start", MessageNameHandle::kStatic);
MessageNameHandle sGotoFrontEnd("GameLogic.GotoFrontEnd", MessageNameHandle::kStatic);
MessageNameHandle sSomeInput("Input.SomeInputFrom", MessageNameHandle::kStatic);

uint32_t Now()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

} // namespace

ZefResult GameOverLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_InputInterest = nullptr;
    else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sSomeInput) && m_State == kOrbiting)
        m_Elapsed = kOrbitMs;
    return LogicEntity::HandleMessage(message);
}

void GameOverLogicEntity::StartUp()
{
    ZNBroadcastMessage<TaskMessage>(sKillAllPopUp);
    ZNBroadcastMessage<TaskMessage>(sDeleteMouse);
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        const int16_t input = sSomeInput.GetId(true);
        if (input != -1) {
            const uint16_t interest = uint16_t(input);
            (void)registry->RegisterInterest(this, &interest,
                                             &m_InputInterest); // unheard input: the orbit runs its time
        }
    }
    // A level without these values orbits its origin.
    (void)ZNGetDataVector("Land.Center", &m_LandCentre);
    (void)ZNGetDataFloat("Land.MaxHeight", &m_LandHeight);
    (void)ZNGetDataFloat("Land.Radius", &m_LandRadius);
    (void)ZNGetDataFloat("Water.Level", &m_WaterLevel);
    m_Elapsed = 0;
    m_LastFirework = Now();
    ZefGraphicsRandomSeed(123456);
    if (m_Outcome != kOutcomeFailure && m_Outcome != kOutcomeVictory)
        m_Outcome = kOutcomeNeutral;
    // Without a Grib active at the end there is nothing to look at first: orbit at once. The
    // cameras and the victory music and cheer belong to the display and sound, which a match
    // without them goes on without.
    int32_t grib = -1;
    if (ZefFailed(ZNGetDataInt("MostRecentlyActiveGrib", &grib)) || grib == -1)
        m_State = kOrbiting;
    ZNBroadcastMessage<TaskMessage>(sCutSceneStart);
}

void GameOverLogicEntity::LaunchFirework(uint32_t now)
{
    // Graphics draws only: the logic generator must give every peer the same numbers.
    if (now - m_LastFirework <= kFireworkGapMs || ZefGraphicsRandom() % 40 != 0)
        return;
    const float x = ZefGraphicsRandomFloat();
    const float y = ZefGraphicsRandomFloat();
    const float z = ZefGraphicsRandomFloat();
    m_LastFireworkPosition.Set((x - 0.5f) * m_LandRadius + m_LandCentre.x, y * 30.0f + m_LandHeight,
                               (z - 0.5f) * m_LandRadius + m_LandCentre.z);
    (void)(ZefGraphicsRandom() % 5); // which of the five effects; drawn by the display when it exists
    ++m_Fireworks;
    m_LastFirework = now;
}

int32_t GameOverLogicEntity::Update(uint32_t)
{
    m_Elapsed += TaskManager::kTickMs;
    switch (m_State) {
    case kWaiting:
        if (m_Elapsed > kWaitMs) {
            m_State = kOrbiting;
            m_Elapsed = 0;
        }
        break;
    case kOrbiting:
        if (m_Outcome == kOutcomeVictory)
            LaunchFirework(Now());
        if (m_Elapsed > kOrbitMs) {
            m_State = kFading;
            m_Elapsed = 0;
        }
        break;
    default:
        if (m_Elapsed > kFadeMs) {
            ZNBroadcastMessage<TaskMessage>(sGotoFrontEnd);
            (void)RemoveTask(); // the scene ends either way
            return -1;
        }
        break;
    }
    return int32_t(TaskManager::kTickMs);
}
