/*
 * Runs the closing scene of a match: a look at a Grib, an orbit of the land, then a fade and the
 * message that leaves for the front end. Initialisation sets the scene up, and each update then
 * adds one fixed step to a single elapsed counter that restarts at zero with each new stage. Input
 * during the orbit ends it early through that same counter. Fireworks and the fading cheer belong
 * to a victory alone.
 */
#include "code/brantle/rules/GameOverLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/rules/GameOverPresentation.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefRandom.h"

ZEF_IMPLEMENT_CLASS(GameOverLogicEntity, LogicEntity)

namespace {

MessageNameHandle sGameOverLogicEntityKillAllPopUp("ZNMsg.KillAllPopUp", MessageNameHandle::kStatic);
MessageNameHandle sDeleteMouse("FE.DeleteMouse", MessageNameHandle::kStatic);
MessageNameHandle sCutSceneStart("EFMV.Start", MessageNameHandle::kStatic);
MessageNameHandle sGameOverLogicEntityGotoFrontEnd("GameLogic.GotoFrontEnd", MessageNameHandle::kStatic);
MessageNameHandle sSomeInput("Input.SomeInputFrom", MessageNameHandle::kStatic);

// The views of the end: the camera that followed the last Grib lets go and the orbit takes over.
void SwitchToOrbit()
{
    if (ZNCameraDirector* cameras = ZNGetCameraDirector()) {
        cameras->StopEntityCamera();
        cameras->SetCamera("Orbit");
    }
}

bool IsActiveGrib(int32_t slot)
{
    // The range test comes first, so a slot such as -1 gives false without a lookup.
    const GribDataContainer* grib = slot >= 0 && slot < kGribSlotCount ? ZNGetGribData(slot) : nullptr;
    return grib != nullptr && grib->GetActive();
}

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
        // The base class must initialise first; if it fails, nothing of the scene is started.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_InputInterest = nullptr;
        m_Presentation = nullptr;
        // Filling the counter makes the next update exceed kOrbitMs by one tick and start the
        // fade. Input in the other stages changes nothing.
        m_PresentationTask = nullptr;
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sSomeInput) && m_State == kOrbiting)
        m_Elapsed = kOrbitMs;
    return LogicEntity::HandleMessage(message);
}

void GameOverLogicEntity::StartUp()
{
    ZNBroadcastMessage<TaskMessage>(sGameOverLogicEntityKillAllPopUp);
    ZNBroadcastMessage<TaskMessage>(sDeleteMouse);
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        const int16_t input = sSomeInput.GetId(true);
        // An id of -1 registers no interest, so it must be tested before the cast to unsigned.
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
    // Counting from now holds the first firework back for a full gap.
    m_LastFirework = Now();
    ZefGraphicsRandomSeed(123456);
    // Any other value, a draw included, is treated as neutral.
    if (m_Outcome != kOutcomeFailure && m_Outcome != kOutcomeVictory)
        m_Outcome = kOutcomeNeutral;
    // Without a Grib active at the end there is nothing to look at first: orbit at once.
    // Otherwise the camera follows the last active Grib, or the first one still standing.
    int32_t grib = -1;
    if (ZefFailed(ZNGetDataInt("MostRecentlyActiveGrib", &grib)) || grib == -1) {
        SwitchToOrbit();
        m_State = kOrbiting;
    } else if (ZNCameraDirector* cameras = ZNGetCameraDirector()) {
        // The scan runs only while nobody is watched, so the lowest active slot wins. If none is
        // active, no camera is set here and the waiting stage still passes.
        int32_t watched = IsActiveGrib(grib) ? grib : -1;
        for (int32_t slot = 0; slot < kGribSlotCount && watched == -1; ++slot)
            if (IsActiveGrib(slot))
                watched = slot;
        if (watched != -1)
            cameras->TrackFlyingGrib(watched);
    }
    // The music, the cheer and the fireworks are the presentation's; a match without a display
    // or sound goes on without them.
    m_Presentation = CreateGameOverPresentation(this);
    m_PresentationTask = m_Presentation != nullptr ? m_Presentation->GetPresentationTask() : nullptr;
    if (m_Presentation != nullptr && m_Outcome == kOutcomeVictory)
        m_Presentation->StartVictory();
    ZNBroadcastMessage<TaskMessage>(sCutSceneStart);
}

void GameOverLogicEntity::LaunchFirework(uint32_t now)
{
    // Graphics draws only: the logic generator must give every peer the same numbers.
    if (now - m_LastFirework <= kFireworkGapMs || ZefGraphicsRandom() % 40 != 0)
        return;
    // Separate statements fix the order of the draws; as function arguments their order would be
    // unspecified.
    const float x = ZefGraphicsRandomFloat();
    const float y = ZefGraphicsRandomFloat();
    const float z = ZefGraphicsRandomFloat();
    // A draw of 0.5 lies over the land's centre; with a radius of 1000, a draw of 0.25 lies 250 to
    // one side of it.
    m_LastFireworkPosition.Set((x - 0.5f) * m_LandRadius + m_LandCentre.x, y * 30.0f + m_LandHeight,
                               (z - 0.5f) * m_LandRadius + m_LandCentre.z);
    const uint32_t effect = ZefGraphicsRandom() % 5;
    if (m_Presentation != nullptr)
        m_Presentation->ShowFirework(m_LastFireworkPosition, effect);
    ++m_Fireworks;
    m_LastFirework = now;
}

int32_t GameOverLogicEntity::Update(uint32_t)
{
    // Time advances by the fixed tick, not by the time passed in.
    m_Elapsed += TaskManager::kTickMs;
    switch (m_State) {
    case kWaiting:
        if (m_Elapsed > kWaitMs) {
            SwitchToOrbit();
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
        // Halfway through the fade the cheer is at 0.5. From kFadeMs on it is held at 0, so the
        // last step, which overshoots, cannot go negative.
        if (m_Presentation != nullptr && m_Outcome == kOutcomeVictory)
            m_Presentation->FadeCheer(m_Elapsed < kFadeMs ? 1.0f - float(m_Elapsed) / float(kFadeMs) : 0.0f);
        if (m_Elapsed > kFadeMs) {
            ZNBroadcastMessage<TaskMessage>(sGameOverLogicEntityGotoFrontEnd);
            (void)RemoveTask(); // the scene ends either way
            return -1;
        }
        break;
    }
    return int32_t(TaskManager::kTickMs);
}
