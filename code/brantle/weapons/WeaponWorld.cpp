/*
 * Gives the weapons one object to ask about the world around them and to send presentation
 * requests to. GetWeaponWorld returns the installed provider or, failing that, the built-in one,
 * which looks up the Grib manager, control groups, cameras and effects afresh on each call and
 * copes with their absence. Graphics, sound, rumble and crate requests are handled in the base
 * class through hooks kept in this file, so a provider inherits them unless it overrides them.
 * Each hook is tested for null before it is called.
 */
#include "code/brantle/weapons/WeaponWorld.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/weapons/DirtBallLogicEntity.h"
#include "code/brantle/weapons/SentryGunLogicEntity.h"
#include "code/brantle/weapons/WeaponShot.h"

namespace {

// Without an installed provider the weapons still reach the Grib manager of the running match;
// with no manager running every answer is the base class's.
class GribManagerWeaponWorld : public WeaponWorld
{
public:
    TaskId GetActiveGribEntityId() override
    {
        // The :: reaches the free function; without it the name would resolve to this method,
        // which would call itself endlessly. The same holds for the two message senders below.
        return ZNGribManagerService::Get() != nullptr ? ::GetActiveGribEntityId() : kNoTask;
    }

    ZefResult SendMessageToActiveGrib(TaskMessage* message) override
    {
        // The free function gives no result to pass on, so the Grib is looked up beforehand. S_OK
        // therefore means that there was a Grib to send to, not that it acted on the message.
        if (message == nullptr || ActiveGrib() == nullptr)
            return E_FAIL;
        ::SendMessageToActiveGrib(message);
        return S_OK;
    }

    bool GetObjectPosition(TaskId task, XVector3* position) override
    {
        // Only the sentry gun's own lookup is consulted, so another kind of object that should
        // report a position has to be added here.
        return NewSentryGunLogicEntity::FindTurretPosition(task, position);
    }

    void CreateDirtBall(const XVector3& position, TaskId grib) override
    {
        ZefPtr<DirtBallLogicEntity> ball(
            static_cast<DirtBallLogicEntity*>(DirtBallLogicEntity::sClass.CreateInstance()));
        // Setup runs before the ball joins the world, so it already has its place and its Grib
        // when it is added.
        ball->Setup(position, grib);
        (void)ZNAddWorldObject(ball.Get()); // refused (logged): the Grib is struck but not nailed
    }

    bool GribHasSupportObject(TaskId task) override
    {
        const ZNGribLogicEntity* grib = GribOfTask(task);
        // False does not prove that the Grib stands on land: a task that is no Grib, or no running
        // manager, gives the same answer.
        return grib != nullptr && grib->HasSupportObject();
    }

    void CountActiveAlliances() override
    {
        if (ZNGribManagerService* manager = ZNGribManagerService::Get())
            (void)manager->CountActiveAlliances(); // it publishes "AllianceCount" itself
    }

    int32_t GetGribSlotOfTask(TaskId task) override
    {
        ZNGribManagerService* manager = ZNGribManagerService::Get();
        return manager != nullptr ? manager->GetGribSlotOfTask(task) : -1;
    }

    void PlayActiveGribAnim(const char* clip, bool play) override
    {
        if (ZNGribLogicEntity* grib = ActiveGrib())
            grib->RequestClip(clip, play);
    }

    void DeactivateActiveGrib() override
    {
        if (ZNGribLogicEntity* grib = ActiveGrib())
            grib->SetActive(false);
    }

    ZefResult SendMessageToGrib(int32_t slot, TaskMessage* message) override
    {
        if (message == nullptr || ::GetGrib(slot) == nullptr)
            return E_FAIL;
        ::SendMessageToGrib(slot, message);
        return S_OK;
    }

    // The team record says who plays it; every peer holds the same records.
    bool IsActiveGribAIControlled() override
    {
        // Goes from "ActiveGribIndex" to the Grib record and from its team index to the team
        // record, without the Grib manager. A gap anywhere along that chain answers false.
        const GribDataContainer* grib = ReadActiveGribRecord();
        const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(grib->GetTeamIndex()) : nullptr;
        return team != nullptr && team->GetIsAIControlled();
    }

    // The input translation's groups; without it the groups follow the weapons' own messages.
    bool IsControlGroupEnabled(const char* name) override
    {
        ZNControlGroups* groups = ZNGetControlGroups();
        // The qualified call runs the base version directly, which answers true, so with no input
        // translation every group counts as enabled.
        return groups != nullptr ? groups->IsControlGroupEnabled(name) : WeaponWorld::IsControlGroupEnabled(name);
    }
    void SetInputOverride(const char* group) override
    {
        if (ZNControlGroups* groups = ZNGetControlGroups())
            groups->SetGirderOverride(group);
    }

    // The camera manager's named cameras.
    int32_t GetCurrentCameraKind() override
    {
        ZNCameraDirector* cameras = ZNGetCameraDirector();
        // The base answer is -1, so a caller comparing with a real kind, such as 3 for the blimp,
        // gets no match when no cameras run.
        return cameras != nullptr ? cameras->GetCurrentCameraKind() : WeaponWorld::GetCurrentCameraKind();
    }
    void StopEntityCamera() override
    {
        if (ZNCameraDirector* cameras = ZNGetCameraDirector())
            cameras->StopEntityCamera();
    }
    void SetCamera(const char* name) override
    {
        if (ZNCameraDirector* cameras = ZNGetCameraDirector())
            cameras->SetCamera(name);
    }
    void RequestTrackCamera(const char* record, TaskId task) override
    {
        if (ZNCameraDirector* cameras = ZNGetCameraDirector())
            cameras->RequestTrackCamera(record, task);
    }
    void StartChaseCamera(const char* record, TaskId task) override
    {
        if (ZNCameraDirector* cameras = ZNGetCameraDirector())
            cameras->StartChaseCamera(record, task);
    }
    void StartSimpleCamera(const char* record, TaskId task) override
    {
        if (ZNCameraDirector* cameras = ZNGetCameraDirector())
            cameras->StartSimpleCamera(record, task);
    }
    bool IsOnWorldScreen(const XVector3& point) override
    {
        ZNCameraDirector* cameras = ZNGetCameraDirector();
        // With no camera director every point counts as off screen.
        return cameras != nullptr && cameras->IsOnWorldScreen(point);
    }

    // The particle effects; the effects service takes no offset, so the effect starts at the place.
    void CreateEffect(const char* name, const XVector3& place, float) override
    {
        if (ZNParticleEffects* effects = ZNGetParticleEffects())
            (void)effects->CreateParticleEffect(place, name, kNoTask); // its id: nothing of the logic keeps it
    }

private:
    // Takes the active slot from the manager, not from "ActiveGribIndex" as the computer-player
    // question does. Null without a manager or an entity, so each caller tests the result.
    static ZNGribLogicEntity* ActiveGrib()
    {
        ZNGribManagerService* manager = ZNGribManagerService::Get();
        return manager != nullptr ? manager->GetGribEntity(manager->GetActiveGribSlot()) : nullptr;
    }
    // Goes in two steps through the same manager, from task to slot and from slot to logic entity.
    static ZNGribLogicEntity* GribOfTask(TaskId task)
    {
        ZNGribManagerService* manager = ZNGribManagerService::Get();
        return manager != nullptr ? manager->GetGribEntity(manager->GetGribSlotOfTask(task)) : nullptr;
    }
};

GribManagerWeaponWorld gGribManagerWorld;
WeaponWorld* gWeaponWorldWorld = nullptr;
WeaponCrateCollector gCrateCollector = nullptr;
// The hook tables start with null entries, so until something is installed the requests that use
// them do nothing.
WeaponRumbleHooks gWeaponRumbleHooks;
WeaponGribGraphicHooks gWeaponGribGraphicHooks;
WeaponSceneCameraFollower gWeaponSceneCameraFollower = nullptr;

} // namespace

void WeaponWorld::SetActiveGribOrientationX(float x)
{
    if (gWeaponGribGraphicHooks.setActiveOrientationX != nullptr)
        gWeaponGribGraphicHooks.setActiveOrientationX(x);
}

void WeaponWorld::SetActiveGribOrientationZ(float z)
{
    if (gWeaponGribGraphicHooks.setActiveOrientationZ != nullptr)
        gWeaponGribGraphicHooks.setActiveOrientationZ(z);
}

void WeaponWorld::SetActiveGribActorFlag(uint8_t bit, bool set)
{
    if (gWeaponGribGraphicHooks.setActiveActorFlag != nullptr)
        gWeaponGribGraphicHooks.setActiveActorFlag(bit, set);
}

void WeaponWorld::SetActiveGribAnimation(const char* clip, float position, float weight)
{
    // A null clip is dropped here, so a hook called from this method or from SetGribAnimation can
    // rely on having a name.
    if (gWeaponGribGraphicHooks.setActiveAnimation != nullptr && clip != nullptr)
        gWeaponGribGraphicHooks.setActiveAnimation(clip, position, weight);
}

void WeaponWorld::SetGribAnimation(int32_t slot, const char* clip, float time, float weight)
{
    if (gWeaponGribGraphicHooks.setAnimation != nullptr && clip != nullptr)
        gWeaponGribGraphicHooks.setAnimation(slot, clip, time, weight);
}

void WeaponWorld::SetGribHideFlags(int32_t slot, int32_t flags)
{
    if (gWeaponGribGraphicHooks.setHideFlags != nullptr)
        gWeaponGribGraphicHooks.setHideFlags(slot, flags);
}

void WeaponWorld::EndGribActing(int32_t slot)
{
    if (gWeaponGribGraphicHooks.endActing != nullptr)
        gWeaponGribGraphicHooks.endActing(slot);
}

void WeaponWorld::ShowGribModel(TaskId grib, bool show)
{
    // With no hook installed the slot is not even looked up. GetGribSlotOfTask is virtual, so an
    // installed provider's override decides which Grib is meant, and its -1 for a task that is no
    // Grib drops the request.
    if (gWeaponGribGraphicHooks.showModel == nullptr || grib == kNoTask)
        return;
    const int32_t slot = GetGribSlotOfTask(grib);
    if (slot >= 0)
        gWeaponGribGraphicHooks.showModel(slot, show);
}

void SetWeaponGribGraphicHooks(const WeaponGribGraphicHooks& hooks)
{
    // Replaces the whole table. To change one hook and keep the rest, copy the table from
    // GetWeaponGribGraphicHooks, alter the copy and install that; a default-made table removes
    // them all.
    gWeaponGribGraphicHooks = hooks;
}

const WeaponGribGraphicHooks& GetWeaponGribGraphicHooks()
{
    return gWeaponGribGraphicHooks;
}

void SetWeaponSceneCameraFollower(WeaponSceneCameraFollower follower)
{
    gWeaponSceneCameraFollower = follower;
}

WeaponSceneCameraFollower GetWeaponSceneCameraFollower()
{
    return gWeaponSceneCameraFollower;
}

void WeaponFollowSceneCamera(TaskId graphic)
{
    if (gWeaponSceneCameraFollower != nullptr && graphic != kNoTask)
        gWeaponSceneCameraFollower(graphic);
}

bool WeaponWorld::CollectCrateByWeapon(TaskId crate)
{
    // Evaluated left to right, so the collector, which may take the crate, runs only once it is
    // known to be installed and the task is a real one.
    return gCrateCollector != nullptr && crate != kNoTask && gCrateCollector(crate);
}

void WeaponWorld::StartLoopingRumble(uint8_t light, uint8_t heavy, const XVector3&, uint32_t rampUp, uint8_t)
{
    // The place and the last value are not passed on: the hook gets only the two motor strengths
    // and the ramp time.
    if (gWeaponRumbleHooks.startLooping != nullptr)
        gWeaponRumbleHooks.startLooping(light, heavy, int32_t(rampUp));
}

void WeaponWorld::StopLoopingRumble(uint32_t rampDown)
{
    // The cast turns 0xFFFFFFFF into -1, so the hook has to take -1 as well as 0 as a stop without
    // a fade.
    if (gWeaponRumbleHooks.stopLooping != nullptr)
        gWeaponRumbleHooks.stopLooping(int32_t(rampDown));
}

namespace {
WeaponSoundHooks gWeaponSoundHooks;
} // namespace

void WeaponWorld::PlaySoundAt(const char* sound, const XVector3& position)
{
    if (gWeaponSoundHooks.playAt != nullptr)
        gWeaponSoundHooks.playAt(sound, position);
}

uint32_t WeaponWorld::StartLoopSound(const char* sound, const XVector3& position)
{
    // A missing hook or a null name gives 0, the handle that the loop calls below ignore, so a
    // caller may pass the result on without testing it.
    return gWeaponSoundHooks.startLoop != nullptr && sound != nullptr ? gWeaponSoundHooks.startLoop(sound, position)
                                                                      : 0u;
}

bool WeaponWorld::IsLoopSoundPlaying(uint32_t sound)
{
    if (sound == 0)
        return false;
    // Nothing here records which loops were stopped. Without this hook any handle but 0 reports as
    // playing, so a caller waiting for silence has to forget its handle when it stops the loop.
    return gWeaponSoundHooks.isLoopPlaying != nullptr ? gWeaponSoundHooks.isLoopPlaying(sound) : true;
}

void WeaponWorld::MoveLoopSound(uint32_t sound, const XVector3& position)
{
    if (sound != 0 && gWeaponSoundHooks.moveLoop != nullptr)
        gWeaponSoundHooks.moveLoop(sound, position);
}

void WeaponWorld::StopLoopSound(uint32_t sound, uint32_t fadeMs)
{
    if (sound != 0 && gWeaponSoundHooks.stopLoop != nullptr)
        gWeaponSoundHooks.stopLoop(sound, fadeMs);
}

void WeaponWorld::SetLoopSoundParameter(uint32_t sound, int32_t parameter, float value)
{
    if (sound != 0 && gWeaponSoundHooks.setLoopParameter != nullptr)
        gWeaponSoundHooks.setLoopParameter(sound, parameter, value);
}

void SetWeaponSoundHooks(const WeaponSoundHooks& hooks)
{
    // Replaces all six entries and leaves running loops alone. Handles given out by the former
    // startLoop go to the new hooks from now on.
    gWeaponSoundHooks = hooks;
}

void SetWeaponRumbleHooks(const WeaponRumbleHooks& hooks)
{
    // A rumble already running is not stopped by the change; a later StopLoopingRumble goes to the
    // new table.
    gWeaponRumbleHooks = hooks;
}

void SetWeaponCrateCollector(WeaponCrateCollector collector)
{
    gCrateCollector = collector;
}

void SetWeaponWorld(WeaponWorld* world)
{
    // Only the pointer is kept and nothing here deletes the object, so a provider has to install
    // null or a successor before it is destroyed.
    gWeaponWorldWorld = world;
}

WeaponWorld& GetWeaponWorld()
{
    // Chosen anew at each call. A reference held across SetWeaponWorld would still lead to the
    // former provider, so fetch it at each use.
    return gWeaponWorldWorld != nullptr ? *gWeaponWorldWorld : gGribManagerWorld;
}
