// The camera manager's message vocabulary: the controls, the switches between views, the start
// of a turn and the targeting that turns the view into the weapons' targets.
#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/camera/SceneCameraFollower.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/FollowSceneCamMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// RegisterInterests makes one holder and one stored name per entry, in this order, so the position
// ties a heard message to its text. A name tested in HandleCameraMessage must also stand here, or
// its branch is not reached.
const char* const kCameraManagerInterests[] = {"Camera.RotateLeftPressed",
                                               "Camera.RotateLeftReleased",
                                               "Camera.RotateRightPressed",
                                               "Camera.RotateRightReleased",
                                               "Camera.RotateUpPressed",
                                               "Camera.RotateUpReleased",
                                               "Camera.RotateDownPressed",
                                               "Camera.RotateDownReleased",
                                               "Camera.LeftPressed",
                                               "Camera.LeftReleased",
                                               "Camera.RightPressed",
                                               "Camera.RightReleased",
                                               "Camera.ForwardPressed",
                                               "Camera.ForwardReleased",
                                               "Camera.BackPressed",
                                               "Camera.BackReleased",
                                               "Camera.MouseMoved",
                                               "Camera.MouseZoom",
                                               "Camera.MouseMiddlePressed",
                                               "Camera.MouseMiddleReleased",
                                               "Camera.Cancel",
                                               "Camera.LocalPressed",
                                               "Camera.LocalReleased",
                                               "Camera.ZoomInPressed",
                                               "Camera.ZoomInReleased",
                                               "Camera.ZoomOutPressed",
                                               "Camera.ZoomOutReleased",
                                               "Camera.ToggleDistance",
                                               "SpectateCam.RotateLeftPressed",
                                               "SpectateCam.RotateLeftReleased",
                                               "SpectateCam.RotateRightPressed",
                                               "SpectateCam.RotateRightReleased",
                                               "SpectateCam.RotateUpPressed",
                                               "SpectateCam.RotateUpReleased",
                                               "SpectateCam.RotateDownPressed",
                                               "SpectateCam.RotateDownReleased",
                                               "SpectateCam.LeftPressed",
                                               "SpectateCam.LeftReleased",
                                               "SpectateCam.RightPressed",
                                               "SpectateCam.RightReleased",
                                               "SpectateCam.ForwardPressed",
                                               "SpectateCam.ForwardReleased",
                                               "SpectateCam.BackPressed",
                                               "SpectateCam.BackReleased",
                                               "SpectateCam.MouseMoved",
                                               "SpectateCam.MouseZoom",
                                               "SpectateCam.MouseMiddlePressed",
                                               "SpectateCam.MouseMiddleReleased",
                                               "SpectateCam.BlimpViewPressed",
                                               "SpectateCam.BlimpViewReleased",
                                               "SpectateCam.ResetPressed",
                                               "SpectateCam.LocalPressed",
                                               "SpectateCam.LocalReleased",
                                               "SpectateCam.ZoomInPressed",
                                               "SpectateCam.ZoomInReleased",
                                               "SpectateCam.ZoomOutPressed",
                                               "SpectateCam.ZoomOutReleased",
                                               "Camera.ResetPressed",
                                               "Input.FirstPersonPressed",
                                               "Input.FirstPersonReleased",
                                               "Input.BlimpViewPressed",
                                               "Input.BlimpViewReleased",
                                               "Input.ToggleManualCamera",
                                               "Input.SomeInputFrom",
                                               "Camera.FollowSceneCam",
                                               "Camera.StopFollowingSceneCam",
                                               "Airstrike.UpdateInfo",
                                               "NinjaRope.UpdateTargettingInfo",
                                               "Teleport.UpdateTargettingInfo",
                                               "Particle.ReloadData",
                                               "Camera.ShakeEnd",
                                               "Camera.ShakeStart",
                                               "Camera.Enable",
                                               "Camera.Disable",
                                               "Camera.Path.Start",
                                               "GameLogic.Turn.Started",
                                               "Payload.Deleted",
                                               "Explosion",
                                               "Camera.SetDefault",
                                               "GameLogic.EndTurn",
                                               "Timer.StartHotSeatTimer",
                                               "Timer.HotSeatTimedOut",
                                               "Timer.RetreatTimedOut",
                                               "Timer.StartRetreatTimer"};
// The build stops when the list grows or shrinks without this number, so the two change together.
static_assert(sizeof kCameraManagerInterests / sizeof kCameraManagerInterests[0] == 84);

// The messages the current named camera hears first; the cameras decide what they mean.
const char* const kCameraManagerForwarded[] = {
    "Input.BlimpViewPressed", "Input.BlimpViewReleased", "Input.FirstPersonPressed", "Input.FirstPersonReleased",
    "GameLogic.EndTurn",      "Input.SomeInputFrom",     "Timer.StartHotSeatTimer",  "Timer.HotSeatTimedOut",
    "Camera.ResetPressed",    "Camera.ToggleDistance"};

// The held-direction controls and their flags.
struct CameraHeldControl
{
    // The bare control, without the "Camera." or "SpectateCam." in front and without "Pressed" or
    // "Released" behind.
    const char* Name;
    // Handed to SetHeld when the control goes down or up.
    uint8_t Flag;
};
// One table serves the match's controls and the spectator's, since HandleControlMessage strips the
// prefix first. The order of the rows does not matter: "RotateLeftPressed" fails against "Left" at
// its first letter, and "LeftPressed" fails against "RotateLeft".
const CameraHeldControl kCameraHeldControls[] = {
    {"RotateLeft", CameraControlState::kRotateLeft},
    {"RotateRight", CameraControlState::kRotateRight},
    {"RotateUp", CameraControlState::kRotateUp},
    {"RotateDown", CameraControlState::kRotateDown},
    {"Forward", CameraControlState::kForward},
    {"Back", CameraControlState::kBack},
    {"Left", CameraControlState::kLeft},
    {"Right", CameraControlState::kRight},
};

// The comparison is exact and case-sensitive; neither text may be null.
bool CameraMessageIs(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

// "<control>Pressed" or "<control>Released": true with the state when the name is one of them.
bool CameraMessagePressRelease(const char* name, const char* control, bool* pressed)
{
    // For "ZoomInReleased" and the control "ZoomIn" the length is 6, so the name's first 6 letters
    // must match and the rest, "Released", decides the state.
    const size_t length = std::strlen(control);
    if (std::strncmp(name, control, length) != 0)
        return false;
    if (std::strcmp(name + length, "Pressed") == 0) {
        *pressed = true;
        return true;
    }
    if (std::strcmp(name + length, "Released") == 0) {
        *pressed = false;
        return true;
    }
    // The name begins like the control but ends in neither word. The caller's flag keeps the value
    // it had.
    return false;
}

// The text a message carries, or null when it carries none (a number sent under the name is
// refused, logged once).
const char* CameraMessageText(const TaskMessage* message)
{
    return ZefMessageText(message);
}

// Stamps mouse movement with the task manager's clock. Without a task manager the stamp is 0.
uint32_t CameraMessageTime()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

// Sent when a scene camera, a spectator camera or the free camera takes or gives up this machine's
// view through its message. A change of the match's named camera is announced by SetCamera
// instead, as "Camera.LogicalModeChanged".
void CameraSendGraphicalModeChanged()
{
    static MessageNameHandle s_Changed("Camera.GraphicalModeChanged", MessageNameHandle::kStatic);
    (void)ZNBroadcastMessage<IntMessage>(s_Changed, 2); // nobody to tell without the registry
}

} // namespace

// Fills two parallel lists, the interest holders and their names, which HandleCameraMessage later
// searches by position. It can run again, as both lists are emptied first.
void CameraManagerService::RegisterInterests()
{
    m_Interests.clear();
    m_InterestNames.clear();
    // The holders get their full number before the loop, because it gives out the address of each
    // one; growing the vector inside the loop could move holders already filled.
    m_Interests.resize(std::size(kCameraManagerInterests));
    for (size_t i = 0; i < std::size(kCameraManagerInterests); ++i) {
        // The name is stored whether or not the registration succeeds, so both lists keep the same
        // length and the positions stay in step.
        m_InterestNames.emplace_back(kCameraManagerInterests[i]);
        // An unknown name is logged there and leaves its holder empty: that message is never heard.
        (void)ZNRegisterInterest(this, kCameraManagerInterests[i], &m_Interests[i]);
    }
}

// Start-up and clean-up run in opposite order around the base service: the base comes first when
// starting and last when ending. Other messages go through the cameras and then to the base, whose
// result is returned.
ZefResult CameraManagerService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        // A base that fails to start ends the start-up here: no cameras are made and no interests
        // are registered.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        // The cameras, hooks and sounds are given up while the base service is still up.
        CleanUp();
        return Service::HandleMessage(message);
    }
    HandleCameraMessage(message);
    return Service::HandleMessage(message);
}

// Works in three stages: find the name behind the message, let the current named camera hear it if
// it is on the forwarded list, then run the first branch that matches. Forwarding does not use the
// message up, so a name can be both forwarded and handled below.
void CameraManagerService::HandleCameraMessage(TaskMessage* message)
{
    const char* name = nullptr;
    // The loop ends at the first holder that matches, as the name is then no longer null.
    for (size_t i = 0; i < m_Interests.size() && name == nullptr; ++i)
        if (ZNIsInterestMessage(message, m_Interests[i]))
            name = m_InterestNames[i].c_str();
    // The service hears messages outside its list too, such as those meant for the base; they go
    // no further here.
    if (name == nullptr)
        return;

    for (const char* forwarded : kCameraManagerForwarded)
        if (CameraMessageIs(name, forwarded)) {
            if (CameraMessageIs(name, "Input.BlimpViewPressed"))
                ZN_NET_LOG("CameraManagerService::HandleMessage g_MsgCamBlimpViewPressed");
            // There is no current camera before Initialise or after CleanUp, so the message may
            // find nobody to hear it.
            if (LogicalCamera* current = GetCurrentCamera())
                current->PseudoHandleMessage(message);
        }

    if (CameraMessageIs(name, "Particle.ReloadData")) {
        // A failed load is reported and the message counts as handled; nothing else in the manager
        // changes.
        if (ZefFailed(ZNLoadDataBankByIndex(kDB_CamTwk, kADR_XmlFormat)))
            ZefReportError("CameraManagerService: the camera tweaks could not be loaded again\n");
    } else if (CameraMessageIs(name, "GameLogic.Turn.Started")) {
        StartOfTurn();
    } else if (CameraMessageIs(name, "Airstrike.UpdateInfo")) {
        // The two arguments are ninjaRope and teleport. An airstrike sets neither, so it gets the
        // object sweep and the cursor values without the teleport's check of the ground.
        UpdateTargettingInfo(false, false);
    } else if (CameraMessageIs(name, "NinjaRope.UpdateTargettingInfo")) {
        // The rope is limited by its own length and publishes just whether there is a target, not
        // where it is.
        UpdateTargettingInfo(true, false);
    } else if (CameraMessageIs(name, "Teleport.UpdateTargettingInfo")) {
        // A teleport takes the airstrike's path but also refuses a surface that faces downwards.
        UpdateTargettingInfo(false, true);
    } else if (CameraMessageIs(name, "Camera.ResetPressed")) {
        // "Camera.ResetPressed" is on the forwarded list as well, so the current camera has
        // already heard the message itself before this Reset.
        if (LogicalCamera* current = GetCurrentCamera())
            current->Reset();
    } else if (CameraMessageIs(name, "SpectateCam.ResetPressed")) {
        // A spectator's reset is their own view's: the match's camera stays.
        if (m_SpectatorCamera)
            m_SpectatorCamera->Reset();
    } else if (CameraMessageIs(name, "Camera.FollowSceneCam")) {
        FollowSceneCamera(message);
    } else if (CameraMessageIs(name, "Camera.StopFollowingSceneCam")) {
        StopFollowingSceneCamera();
    } else if (CameraMessageIs(name, "Camera.ShakeStart")) {
        (void)m_Shakes.Start(ZNDataIntOr("Camera.Shake.Length", 0), ZNDataFloatOr("Camera.Shake.Magnitude", 0.0f));
    } else if (CameraMessageIs(name, "Camera.ShakeEnd")) {
        // The number names the shake to stop. A message of another type stops nothing.
        if (const auto* handle = ZefMessageAs<IntMessage>(message))
            m_Shakes.Stop(handle->GetValue());
    } else if (CameraMessageIs(name, "Explosion")) {
        // Without a world camera (no display) there is no view to shake.
        const ExplosionMessage* explosion = AsExplosionMessage(message);
        // The strength depends on where this machine's view stands, so the world camera is read
        // here and not the logical eye.
        XCamera* world = static_cast<XCamera*>(static_cast<ZefObjectBase*>(GetWorldCamera()));
        if (explosion != nullptr && world != nullptr)
            m_Shakes.ExplosionShake(world->GetPosition(), explosion->m_ImpulseEpicentre,
                                    explosion->GetImpulseMagnitude(), explosion->GetImpulseRadius());
    } else if (CameraMessageIs(name, "Camera.Enable") || CameraMessageIs(name, "Camera.Disable")) {
        // Both messages share this branch and differ just in the flag passed on. A message without
        // text is turned into an empty name, so EnableCamera is not given a null.
        const char* camera = CameraMessageText(message);
        EnableCamera(camera != nullptr ? camera : "", CameraMessageIs(name, "Camera.Enable"));
    } else if (CameraMessageIs(name, "Camera.Path.Start")) {
        // The round clock holds while the path camera is current; the camera itself hands the
        // view back when a flight runs too long.
        StopEntityCamera();
        (void)SetCamera("Path"); // refused while disabled: no flight, the clock runs on
    } else if (CameraMessageIs(name, "Camera.SetDefault")) {
        (void)SetCamera("Default");
    } else if (HandleControlMessage(message, name)) {
    } else if (CameraMessageIs(name, "SpectateCam.BlimpViewPressed")) {
        // A second press while a spectator camera exists is ignored, which keeps its pose. A
        // missing flow service counts as a game still running.
        FlowControlService* flow = FlowControlService::GetInstance();
        if ((flow == nullptr || !flow->IsGameOver()) && !m_SpectatorCamera) {
            if (LogicalCamera* spectator = MakeRegisteredLogicalCamera("Spectator", kCameraKindSpectator)) {
                m_SpectatorCamera.reset(spectator);
                m_SpectatorCamera->Activate();
                // Keys held and mouse movement gathered before the view opened are dropped, so the
                // new camera starts at rest.
                m_SpectatorControls.Clear();
                CameraSendGraphicalModeChanged();
            }
        }
    } else if (CameraMessageIs(name, "SpectateCam.BlimpViewReleased")) {
        // A release without a spectator camera, for example after StartOfTurn has removed it,
        // changes nothing and announces nothing.
        if (m_SpectatorCamera) {
            m_SpectatorCamera.reset();
            CameraSendGraphicalModeChanged();
        }
    } else if (CameraMessageIs(name, "Input.ToggleManualCamera")) {
        ToggleManualCamera();
    } else if (CameraMessageIs(name, "Camera.LocalPressed") || CameraMessageIs(name, "SpectateCam.LocalPressed")) {
        // Local-only input (never sent to the other machines): it holds this machine's view on
        // the entity camera and leaves the match's cameras alone.
        m_LocalViewHeld = true;
    } else if (CameraMessageIs(name, "Camera.LocalReleased") || CameraMessageIs(name, "SpectateCam.LocalReleased")) {
        // The entity camera itself stays. Whether it is still seen now depends on
        // m_EntityViewShown alone.
        m_LocalViewHeld = false;
    } else if (CameraMessageIs(name, "Camera.Cancel")) {
        // The active Grib stays registered as active while what it launched is still under way.
        const ZNGribLogicEntity* grib = GetActiveGrib();
        // The entity camera is hidden, not ended: it goes on stepping, can still be seen while the
        // local view is held, and comes back with "Timer.RetreatTimedOut".
        if (grib != nullptr && grib->IsBusy())
            m_EntityViewShown = false;
    } else if (CameraMessageIs(name, "Timer.RetreatTimedOut")) {
        // This shows the entity camera if there is one; without one the named camera stays in
        // view.
        m_EntityViewShown = true;
    }
}

// Sorts a control into the match's state or the spectator's by its prefix. True means the name was
// a control and the caller's remaining branches are skipped, even when the message carried nothing
// usable.
bool CameraManagerService::HandleControlMessage(TaskMessage* message, const char* name)
{
    CameraControlState* controls = nullptr;
    const char* control = nullptr;
    // The prefix "Camera." has 7 characters and "SpectateCam." has 12, which is why the control's
    // own name starts at those offsets.
    if (std::strncmp(name, "Camera.", 7) == 0) {
        controls = &m_Controls;
        control = name + 7;
    } else if (std::strncmp(name, "SpectateCam.", 12) == 0) {
        controls = &m_SpectatorControls;
        control = name + 12;
    } else {
        return false;
    }
    bool pressed = false;
    // "SpectateCam.RotateLeftReleased" becomes "RotateLeftReleased" here, matches the row
    // "RotateLeft" and clears that flag in the spectator's state; the match's state is not
    // touched.
    for (const CameraHeldControl& held : kCameraHeldControls)
        if (CameraMessagePressRelease(control, held.Name, &pressed)) {
            controls->SetHeld(held.Flag, pressed);
            return true;
        }
    // The middle mouse button is kept among the buttons, apart from the held directions in the
    // table.
    if (CameraMessagePressRelease(control, "MouseMiddle", &pressed)) {
        controls->SetButton(CameraControlState::kMiddleButton, pressed);
        return true;
    }
    if (CameraMessagePressRelease(control, "ZoomIn", &pressed)) {
        // In and out are two separate flags, so both can be held at once; the state does not
        // settle which one wins.
        controls->ZoomInHeld = pressed;
        return true;
    }
    if (CameraMessagePressRelease(control, "ZoomOut", &pressed)) {
        controls->ZoomOutHeld = pressed;
        return true;
    }
    if (std::strcmp(control, "MouseMoved") == 0) {
        if (const auto* moved = ZefMessageAs<TwoIntMessage>(message)) {
            int32_t dx = 0, dy = 0;
            moved->GetValues(dx, dy);
            // The movement is added to what has gathered since the last step. Step clears the sums
            // after the cameras have used them, so several messages between two steps count
            // together.
            controls->AddMouse(dx, dy, CameraMessageTime());
        }
        return true;
    }
    if (std::strcmp(control, "MouseZoom") == 0) {
        if (const auto* zoom = ZefMessageAs<IntMessage>(message))
            controls->AddZoom(zoom->GetValue());
        return true;
    }
    // Names such as "Camera.Cancel", "Camera.LocalPressed" and "SpectateCam.BlimpViewPressed"
    // carry a control prefix but are no held control. They end here, and the caller's later
    // branches take them.
    return false;
}

// Builds the new follower completely before the old one is replaced, so a message that cannot be
// followed leaves a scene camera already in view where it is.
void CameraManagerService::FollowSceneCamera(TaskMessage* message)
{
    // Anything but a scene camera under a root (a script's bare message, an int) cannot be looked
    // through: the view stays as it is.
    const auto* follow = ZefMessageAs<FollowSceneCamMessage>(message);
    std::unique_ptr<SceneCameraFollower> follower(
        follow != nullptr ? SceneCameraFollower::Make(follow->m_CameraNode, follow->m_SceneRoot) : nullptr);
    if (!follower) {
        if (XTextStream* log = ZefGetLogStream(kZefLogGameSet, kZefLogInformation))
            *log << "CameraManagerService: \"Camera.FollowSceneCam\" without a scene camera\n";
        return;
    }
    // It holds this machine's view only (the model is the presentation's); the match's camera stays.
    m_SceneFollower = std::move(follower);
    CameraSendGraphicalModeChanged();
}

void CameraManagerService::StopFollowingSceneCamera()
{
    // With nothing followed there is no change of view, so no message goes out.
    if (!m_SceneFollower)
        return;
    m_SceneFollower.reset();
    CameraSendGraphicalModeChanged();
}

// The stored task id is the switch: an id means the free camera was started and is now removed,
// none means it is started. The app data's ManualCamera flag must allow it either way.
void CameraManagerService::ToggleManualCamera()
{
    AppData* data = ZNPeekAppData();
    if (data == nullptr || !data->ManualCamera)
        return;
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr)
        return;
    if (m_ManualCameraTask != kNoTask) {
        // The task may have ended on its own; the id is then forgotten without a removal.
        if (BaseTask* manual = tasks->GetTask(m_ManualCameraTask))
            (void)manual->RemoveTask(); // one already on its way out has nothing left to remove
        m_ManualCameraTask = kNoTask;
    } else {
        // The free camera is drawing only (graphics): a program without it has no free view.
        m_ManualCameraTask = ZNCreateTaskByClassName("ManualCameraGraphicEntity", GetTaskId(), "CameraManagerService");
    }
    CameraSendGraphicalModeChanged();
}

// Clears the views left from the turn before, selects the start camera named in the data, sets it
// behind the new Grib and last decides whether the picture jumps or glides there.
void CameraManagerService::StartOfTurn()
{
    // The entity camera and any waiting track request belong to the turn before.
    StopEntityCamera();
    m_SpectatorCamera.reset();
    const char* text = nullptr;
    // A missing value falls back to the "Default" camera.
    const char* name =
        ZefSucceeded(ZNGetDataString("Camera.StartOfTurnCamera", &text)) && text != nullptr ? text : "Default";
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    const LogicalCamera* current = GetCurrentCamera();
    // selectedDefault means SetCamera has just chosen "Default"; reselectedDefault means it was
    // already the current camera and was chosen again for another Grib. The second implies the
    // first.
    bool reselectedDefault = false;
    bool selectedDefault = false;
    if (std::strcmp(name, "Default") == 0 && current != nullptr &&
        std::strcmp(current->GetName().c_str(), "Default") == 0) {
        // With "Default" already current, it is chosen again just when the Grib changed. Last 3
        // and active 3 leaves the camera and its pose alone; last 2 and active 3 deactivates and
        // activates it again, and both flags become true.
        if (ZNDataIntOr("LastActiveGribIndex", -1) != active)
            selectedDefault = reselectedDefault = SetCamera(name);
    } else {
        // An unknown name is logged and keeps the view.
        selectedDefault = SetCamera(name) && std::strcmp(name, "Default") == 0;
    }
    // A turn starts over its Grib's shoulder, looking the way it faces: the view the Grib before
    // left (or the match's opening view) could face this one from the front.
    if (selectedDefault && active != -1)
        if (LogicalCamera* defaultCamera = FindNamedCamera("Default"))
            defaultCamera->Reset();
    // Without an active Grib there is no position to test, and outside a local game the view's Cut
    // flag is left as it is.
    if (active == -1 || !IsLocalGame())
        return;
    const GribDataContainer* grib = ZNGetGribData(active);
    LogicalCamera* viewed = GetLogicalViewCamera();
    if (grib == nullptr || viewed == nullptr)
        return;
    // What the match's view (the logical eye) shows decides, never this machine's own view.
    const XVector3 position = grib->GetPosition();
    // The sweep through the land runs just for a point inside the view, as the first test already
    // settles the rest.
    const bool cut = !IsPointOnScreen(position) || !IsVisibleFromCamera(position);
    ZN_NET_LOG_INT("Current Camera to be cut = ", cut ? 1 : 0, true);
    // Step reads this flag once and clears it. When set, the eye takes the camera's pose at once;
    // otherwise it blends towards it.
    viewed->Cut = cut;
    if (cut && reselectedDefault)
        if (LogicalCamera* defaultCamera = FindNamedCamera("Default"))
            defaultCamera->Reset();
}

namespace {

// A computer player's strike is its own choice, not where the view happens to look: the blimp view
// it is shown in keeps the stick it had, so the line of sight from there crosses the land anywhere.
// The point is the one it chose ("AIStrike.TargetPoint"), and the view is one looking straight down
// whose up is turned so that the run (view direction x up) flies along its "AIStrike.Direction".
void ComputerStrikeView(XVector3* point, XVector3* direction, XVector3* up)
{
    // A missing point, or one that is not finite, leaves the caller's point from the view's sweep.
    XVector3 at{0.0f, 0.0f, 0.0f};
    if (ZefSucceeded(ZNGetDataVector("AIStrike.TargetPoint", &at)) && IsFiniteVector(at))
        *point = at;
    XVector3 along{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("AIStrike.Direction", &along); // none: the view's own run
    // Just the level part of the run counts. A run of (3, 0, 4) has length 5 and gives the up
    // vector (0.8, 0, -0.6); the downward view (0, -1, 0) crossed with it is (0.6, 0, 0.8), the
    // same run at length 1.
    const float length = std::sqrt(along.x * along.x + along.z * along.z);
    // Written as a negated comparison so that a length that is not a number is refused too. The
    // view's own direction and up then stay, while a point taken above is kept.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    *direction = XVector3{0.0f, -1.0f, 0.0f};
    *up = XVector3{along.z / length, 0.0f, -along.x / length};
}

} // namespace

// Looks along the current named camera's view for the first land or object and writes the answer
// to the "Airstrike." data values. The three kinds of targeting share HasTarget, and the rope
// writes nothing else.
void CameraManagerService::UpdateTargettingInfo(bool ninjaRope, bool teleport)
{
    // For a computer player HasTarget comes out as 1 on both ways out of this method, whatever the
    // view meets.
    const bool computer = IsActiveGribComputerControlled();
    const LogicalCamera* camera = GetCurrentCamera();
    // The vector from the eye to its target is kept at full length for now; it is normalised
    // further down, before it is published.
    XVector3 d = camera != nullptr ? camera->Target - camera->Position : XVector3{0.0f, 0.0f, 0.0f};
    // A view without a direction (or without a number in it) aims at nothing.
    if (camera == nullptr || !IsFiniteVector(camera->Position) || !IsFiniteVector(d) || !(d.LengthSquared() > 0.0f)) {
        (void)ZNSetDataInt("Airstrike.HasTarget", computer ? 1 : 0); // data without it: no one reads it
        return;
    }
    const XVector3 from = camera->Position;
    float range = 0.0f;
    if (ninjaRope) {
        // Without the value the rope's reach is 0.
        range = ZNDataFloatOr("Ninja.MaxLength", 0.0f);
    } else {
        const float radius = ZNDataFloatOr("Land.Radius", 0.0f);
        XVector3 centre{0.0f, 0.0f, 0.0f};
        (void)ZNGetDataVector("Land.Center", &centre); // none: the origin
        const float distance = (from - centre).Length();
        // Far enough to cross the whole land from where the camera stands. With a radius of 500
        // and the camera 800 from the centre the range is 1300, the far edge; from 200 it is 1000,
        // never less than the diameter.
        range = radius + std::fmax(distance, radius);
    }
    XVector3 direction = d;
    direction.Normalise();
    const XVector3 v = direction * range;
    XVector3 point{0.0f, 0.0f, 0.0f};
    XVector3 normal{0.0f, 1.0f, 0.0f};
    // The point and normal passed in are defaults; the camera's prediction fills them when it
    // finds a target.
    bool hasTarget = camera->PredictTarget(from, v, &point, &normal, ninjaRope);
    // A negative y means the surface faces down, like the roof of a cave. A sheer wall with y = 0
    // still passes.
    if (teleport && hasTarget && normal.y < 0.0f)
        hasTarget = false;
    if (!ninjaRope) {
        // The sphere is kept for the manager's whole life and moved to the eye before each sweep.
        m_TargetingSphere.SetPosition(from);
        // A thousandth of the range, so that 1000 steps cover all of it: a range of 1300 gives
        // steps of 1.3.
        const XVector3 step = v * 0.001f;
        if (m_TargetingSphere.FindFirstSweepHit(step, 1000, GetActiveGribEntityId()) != kNoCollisionObject) {
            // The hit time belongs to the sweep just made and is read before another can replace
            // it. It counts steps, so 400 steps of 1.3 put the object 520 from the eye.
            const uint32_t k = CollisionManagerService::GetQueryHitTime();
            const XVector3 h = from + step * float(k);
            // An object counts when the view met no land or when it stands nearer than the land
            // point; squared distances are enough to compare the two.
            if (!hasTarget || h.DistanceSquared(from) < point.DistanceSquared(from)) {
                // An object in front hides the land behind it. If Gribs are not valid targets the
                // answer is therefore no target at all, not the land point further on.
                hasTarget = ZNDataIntOr("Airstrike.IsGribValidTarget", 0) != 0;
                if (hasTarget) {
                    point = h;
                    normal = XVector3{0.0f, 1.0f, 0.0f};
                }
            }
        }
        d.Normalise();
        const float radius = ZNDataFloatOr("Land.Radius", 0.0f);
        const float dx = point.x - from.x, dz = point.z - from.z;
        // A target more than eight land radii away on the level is dropped: 4000 for a radius of
        // 500. Height does not count, and comparing squares saves the root.
        if (dx * dx + dz * dz > (8.0f * radius) * (8.0f * radius))
            hasTarget = false;
        XVector3 up = camera->Up;
        // Replaces the view's point, direction and up for a computer player's strike. A computer's
        // teleport keeps what the view gave.
        if (computer && !teleport)
            ComputerStrikeView(&point, &d, &up);
        // Data without these values has no cursor to show them.
        (void)ZNSetDataVector("Airstrike.Direction", d);
        (void)ZNSetDataVector("Airstrike.TargetPoint", point);
        (void)ZNSetDataVector("Airstrike.UpVector", up);
    }
    (void)ZNSetDataInt("Airstrike.HasTarget", hasTarget || computer ? 1 : 0);
}
