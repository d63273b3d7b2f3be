#pragma once
// What the weapons ask of the Grib manager, the computer players, the cameras, the effects, the
// sound and the controller rumble, which live in other libraries or do not exist yet. The
// provider installs itself with SetWeaponWorld while it runs; without one the Grib questions are
// answered by the running Grib manager, whether the computer plays by the team records, and the
// cameras, control groups and particle effects by the game's service seams (ZNGameServices.h)
// where one is installed; the looping rumble and the Grib graphics' requests go to the hooks
// their own side installs (WeaponRumbleHooks, WeaponGribGraphicHooks). Every other question (and
// each of those while nothing answers it) has the stated answer of this base class and every
// other presentation request does nothing, so a match runs headless and the weapons can be
// tested alone. Main thread only.
#include "code/brantle/data/shared/ZNSunPosition.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class TaskMessage;

class WeaponWorld
{
public:
    virtual ~WeaponWorld() = default;

    // The Grib manager. The active Grib's logic entity (kNoTask when none).
    virtual TaskId GetActiveGribEntityId() { return kNoTask; }
    // Hands the message to the active Grib's logic entity; E_FAIL without one.
    virtual ZefResult SendMessageToActiveGrib(TaskMessage*) { return E_FAIL; }
    // True when the Grib (its logic entity) stands on a collision object rather than land.
    virtual bool GribHasSupportObject(TaskId) { return false; }
    // Counts the allied groups with a live team and publishes "AllianceCount".
    virtual void CountActiveAlliances() {}
    // The Grib slot whose logic entity is the task, -1 when the task is no Grib.
    virtual int32_t GetGribSlotOfTask(TaskId) { return -1; }
    // Starts or stops one of the active Grib's own animations ("Fire2Firepunch").
    virtual void PlayActiveGribAnim(const char*, bool /*play*/) {}

    // The Grib graphics and the scene manager: the active Grib graphic's orientation overrides
    // (angles about x and z), a flag bit of its actor record, and the Grib's becoming inactive
    // (it gives up the turn's control without ending the turn). By default the graphic requests
    // here and below go to the installed Grib graphic hooks.
    virtual void SetActiveGribOrientationX(float x);
    virtual void SetActiveGribOrientationZ(float z);
    virtual void SetActiveGribActorFlag(uint8_t bit, bool set);
    // One of the active Grib's blended animations: its position and weight (the rope's swing).
    virtual void SetActiveGribAnimation(const char* clip, float position, float weight);
    virtual void DeactivateActiveGrib() {}
    // Any Grib by its slot (the alien abduction): hands it a message as its manager does (E_FAIL
    // without that Grib), sets one of its graphic's animations (position in seconds, weight) and
    // its graphic's hiding reasons (a negative value removes the reasons of its complement), and
    // ends its acting on the scene manager's actor record (flag 0x40, the scene stopped).
    virtual ZefResult SendMessageToGrib(int32_t /*slot*/, TaskMessage*) { return E_FAIL; }
    virtual void SetGribAnimation(int32_t slot, const char* clip, float time, float weight);
    virtual void SetGribHideFlags(int32_t slot, int32_t flags);
    virtual void EndGribActing(int32_t slot);

    // The computer players: true when the active Grib's team is computer-controlled.
    virtual bool IsActiveGribAIControlled() { return false; }

    // The input translation: whether the named control group is enabled (when no translation
    // runs, the groups follow the weapons' own enable and disable messages).
    virtual bool IsControlGroupEnabled(const char*) { return true; }
    // Only the named control group's keys reach the game (null: every group again).
    virtual void SetInputOverride(const char* /*group*/) {}

    // The cameras: the active camera's scale value (aiming and the gun wobble multiply by it),
    // and the camera that follows an entity stopped.
    virtual float GetActiveCameraScale() { return 1.0f; }
    virtual void StopEntityCamera() {}
    // Switches to the named camera ("Ninja", "Jetpack", "GirderCam", "FlyCam", "Default").
    virtual void SetCamera(const char*) {}
    // Hides or shows a Grib's model (one carried off under a balloon is drawn with the payload);
    // the Grib is found by GetGribSlotOfTask.
    virtual void ShowGribModel(TaskId grib, bool show);
    // The CameraKind of the current camera, -1 when there is none (3 is the blimp).
    virtual int32_t GetCurrentCameraKind() { return -1; }
    // The flight cameras of a payload, by camera data name and the payload's task: the camera
    // that tracks a predicted flight and the chase camera (a named camera is made current by
    // SetCamera), and whether a world point is on screen for the world camera.
    virtual void RequestTrackCamera(const char*, TaskId) {}
    virtual void StartChaseCamera(const char*, TaskId) {}
    // The "Simple" camera of the camera data name that follows the task's entity: it asks the
    // entity for its look-at point and position (the flood, the alien abduction, a mine factory).
    virtual void StartSimpleCamera(const char*, TaskId) {}
    virtual bool IsOnWorldScreen(const XVector3&) { return false; }
    // The sun's height caps the flight drink's climb. Logic keeps the sun where it stands before
    // any dome places it: the sky box is presentation, and a match must play the same with and
    // without a display (a headless replay has no dome).
    virtual XVector3 GetSunPosition() { return kZNDefaultSunPosition; }

    // The world objects: the position of an object that owns a collision sphere (a sentry gun);
    // false when it has none to give.
    virtual bool GetObjectPosition(TaskId, XVector3*) { return false; }
    // When the task is a crate, collects it for the active Grib by weapon and
    // answers true; false for anything else. By default the crates' own collector decides.
    virtual bool CollectCrateByWeapon(TaskId crate);
    // The tail nail's dirt ball at the position, holding the Grib.
    virtual void CreateDirtBall(const XVector3&, TaskId) {}

    // Presentation: a named particle effect at a position, a sound played there, the controller
    // rumble. Names are never empty here (callers skip empty ones).
    virtual void CreateEffect(const char*, const XVector3&, float /*offset*/) {}
    // By default the sound goes to the installed sound hook (none: silence).
    virtual void PlaySoundAt(const char* sound, const XVector3& position);
    // A looping sound: its handle (0 when there is no audio manager, and the calls below then do
    // nothing), moved and stopped by that handle; the stop fades the sound out over the
    // milliseconds given (0: at once). By default they go to the installed sound hooks.
    virtual uint32_t StartLoopSound(const char* sound, const XVector3& position);
    // Whether the sound still plays; a loop plays until it is stopped.
    virtual bool IsLoopSoundPlaying(uint32_t sound);
    virtual void MoveLoopSound(uint32_t sound, const XVector3& position);
    virtual void StopLoopSound(uint32_t sound, uint32_t fadeMs = 0);
    // Sets one of a looping sound's instance parameters (the sound runtime's numbering).
    virtual void SetLoopSoundParameter(uint32_t sound, int32_t parameter, float value);
    virtual void StartRumble(uint8_t, uint8_t, const XVector3&) {}
    // A rumble that runs until stopped (an earthquake, a burning jet): light and heavy motor
    // strengths, place, ramp-up, and a last value nothing uses; the stop fades it out over the
    // milliseconds given (0 or -1 as an unsigned value: at once). By default the installed rumble
    // hooks take them.
    virtual void StartLoopingRumble(uint8_t light, uint8_t heavy, const XVector3&, uint32_t rampUp, uint8_t);
    virtual void StopLoopingRumble(uint32_t rampDown);
};

// The crates live above the weapons: the rules install what a melee blow on a crate does (true:
// the task was a crate and is taken care of), null when their match ends.
using WeaponCrateCollector = bool (*)(TaskId crate);
void SetWeaponCrateCollector(WeaponCrateCollector collector);

// The stored length of a clip of a model resource, in whole milliseconds, as the loaded resource
// data holds it: a match without a display loads the same resources, so the logic that times
// itself by it runs alike with or without one. 0 when the model or the clip is missing. (Read
// on the resource side, graphics/WeaponStoredClips.cpp.)
uint32_t WeaponStoredClipMs(const char* model, const char* clip);
// The same for a clip of the Grib's model ("TelepadVanish", "BeamUpLoop"); every Grib shares it.
uint32_t WeaponGribClipMs(const char* clip);

// The controller rumble lives above the weapons: its service installs what the looping rumble does
// (null entries: nothing).
struct WeaponRumbleHooks
{
    void (*startLooping)(uint8_t light, uint8_t heavy, int32_t rampUpMs) = nullptr;
    void (*stopLooping)(int32_t rampDownMs) = nullptr;
};
void SetWeaponRumbleHooks(const WeaponRumbleHooks& hooks);

// The sounds live above the weapons: the audio service installs what playing a sound at a place
// and the looping sounds' calls do (null: nothing; a loop that could not start has handle 0, and
// a loop without the hook that answers keeps playing until stopped). Nothing of it comes back
// into the match.
struct WeaponSoundHooks
{
    void (*playAt)(const char* sound, const XVector3& position) = nullptr;
    uint32_t (*startLoop)(const char* sound, const XVector3& position) = nullptr;
    bool (*isLoopPlaying)(uint32_t sound) = nullptr;
    void (*moveLoop)(uint32_t sound, const XVector3& position) = nullptr;
    void (*stopLoop)(uint32_t sound, uint32_t fadeMs) = nullptr;
    void (*setLoopParameter)(uint32_t sound, int32_t parameter, float value) = nullptr;
};
void SetWeaponSoundHooks(const WeaponSoundHooks& hooks);

// The Grib graphics live on the drawing side, which installs what the graphic requests above do
// at start-up (graphics/WeaponGribGraphics.cpp): the active Grib graphic's orientation overrides,
// a flag bit of its actor record and one of its blended animations; a Grib's (by slot) animation,
// hiding reasons, end of acting and its model shown or hidden. Null entries do nothing, and each
// does nothing while the Grib has no graphic. They only write to the drawing: nothing of them
// comes back into the match.
struct WeaponGribGraphicHooks
{
    void (*setActiveOrientationX)(float x) = nullptr;
    void (*setActiveOrientationZ)(float z) = nullptr;
    void (*setActiveActorFlag)(uint8_t bit, bool set) = nullptr;
    void (*setActiveAnimation)(const char* clip, float position, float weight) = nullptr;
    void (*setAnimation)(int32_t slot, const char* clip, float time, float weight) = nullptr;
    void (*setHideFlags)(int32_t slot, int32_t flags) = nullptr;
    void (*endActing)(int32_t slot) = nullptr;
    void (*showModel)(int32_t slot, bool show) = nullptr;
};
void SetWeaponGribGraphicHooks(const WeaponGribGraphicHooks& hooks);
const WeaponGribGraphicHooks& GetWeaponGribGraphicHooks();

// The weapons' models live on the drawing side, which installs what looking through the scene
// camera of a weapon graphic's model does (graphics/WeaponSceneCamera.cpp): the camera manager is
// sent "Camera.FollowSceneCam" with the model's camera node. A graphic without a model or camera,
// no installed hook, or no such task: nothing. Nothing of it comes back into the match.
using WeaponSceneCameraFollower = void (*)(TaskId graphic);
void SetWeaponSceneCameraFollower(WeaponSceneCameraFollower follower);
WeaponSceneCameraFollower GetWeaponSceneCameraFollower();
void WeaponFollowSceneCamera(TaskId graphic);

// Installs the provider (null: back to the answers above).
void SetWeaponWorld(WeaponWorld* world);
// The installed provider, or the base answers; never null.
WeaponWorld& GetWeaponWorld();
