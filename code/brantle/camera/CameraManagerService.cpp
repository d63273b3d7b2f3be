/*
 * Holds the named cameras, one of which is the match's view, and turns their poses into two real
 * cameras: the logical eye, which answers the match's questions, and the world camera, which is
 * this machine's picture. An entity camera can take over both; a spectator, scene or free camera
 * takes just the picture. Step serves a waiting track request, updates the cameras, places the eye
 * and the picture, then clears the gathered mouse movement. Initialise must run before a camera is
 * current, and CleanUp undoes it. The match's logic comes in through DirectorSeam.
 */
#include "code/brantle/camera/CameraManagerService.h"

#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/camera/SceneCameraFollower.h"
#include "code/brantle/camera/ZCamUpdateFudgeService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstring>

namespace {

// Set by the constructor and cleared by CleanUp, so Get returns null once the manager has cleaned
// up.
CameraManagerService* gCameraManager = nullptr;
// The line from eye to target of the camera that SetCamera last left. It is not normalised, and it
// is +z when no camera was current.
XVector3 gPreviousViewDirection{0.0f, 0.0f, 1.0f};

// The logical eye's frustum: the world camera's as the game sets it up, the same on every machine
// whatever its window.
const XCameraFrustum kCameraLogicalFrustum{-0.64f, 0.64f, -0.48f, 0.48f, 5.0f, 15000.0f, false};

// The named cameras in list order: the current index counts in this order.
struct NamedCameraRow
{
    // The name SetCamera and FindNamedCamera look for, letter by letter.
    const char* Name;
    int32_t Kind;
};
// Initialise makes row 0, "Orbit", current, so moving the rows changes the opening camera. The
// count fixes the array's size: too many rows do not compile, and too few leave rows with a null
// name.
const NamedCameraRow kNamedCameraRows[CameraManagerService::kNamedCameraCount] = {
    {"Orbit", kCameraKindOrbit},
    {"Default", kCameraKindShoulder},
    {"Head", kCameraKindHead},
    {"Jetpack", kCameraKindJetpack},
    {"GirderCam", kCameraKindGirder},
    {"FlyCam", kCameraKindFly},
    {"FallCam", kCameraKindFall},
    {"Chase", kCameraKindChase},
    {"Ninja", kCameraKindNinja},
    {"Path", kCameraKindPathFlight},
    {"Jetpack Ground", kCameraKindJetpackGround},
    {"Blimp", kCameraKindBlimp},
};

// The app data holds its cameras as plain XUnknown. The cast is not checked at run time, so pass
// just slots that hold an XCamera.
XCamera* CameraManagerCameraOf(const ZefPtr<XUnknown>& held)
{
    return static_cast<XCamera*>(static_cast<ZefObjectBase*>(held.Get()));
}

// Null without app data or without a camera in it. The pointer is asked for again at each use and
// not kept.
XCamera* CameraManagerWorldCamera()
{
    AppData* data = ZNPeekAppData();
    return data != nullptr ? CameraManagerCameraOf(data->WorldCamera) : nullptr;
}

XCamera* CameraManagerLayerCamera()
{
    AppData* data = ZNPeekAppData();
    return data != nullptr ? CameraManagerCameraOf(data->SkyCamera) : nullptr;
}

XCamera* CameraManagerHudCamera()
{
    AppData* data = ZNPeekAppData();
    return data != nullptr ? CameraManagerCameraOf(data->ScreenCamera) : nullptr;
}

void CameraManagerLog(const char* text, const char* name)
{
    if (XTextStream* log = ZefGetLogStream(kZefLogGameSet, kZefLogInformation))
        *log << text << (name != nullptr ? name : "") << "\n";
}

uint32_t CameraManagerTime()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

// A number that two machines can compare in their logs: equal view matrices give equal sums. Being
// a plain sum that wraps round, it can also be equal for different matrices, for example with two
// elements swapped.
uint32_t CameraManagerChecksum(const LogicalCamera& camera)
{
    XMatrix4 view;
    camera.GetViewMatrix(&view);
    uint32_t sum = 0x45454545u;
    for (float value : view.m) {
        uint32_t word = 0;
        // Copies the bits instead of converting the value, so a difference in the last digit
        // shows, and 0.0 and -0.0 count as different.
        std::memcpy(&word, &value, sizeof word);
        sum += word;
    }
    return sum;
}

// The active Grib's record; none between turns, after its death and at the end of the match,
// when no Grib is active.
const GribDataContainer* CameraActiveGrib()
{
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    // The index is checked against the slots before the record is asked for, as -1 stands for no
    // active Grib.
    return slot >= 0 && slot < kGribSlotCount ? ZNGetGribData(slot) : nullptr;
}

} // namespace

bool IsCameraZoomInRange(float zoom)
{
    return zoom >= kCameraMinZoom && zoom <= kCameraMaxZoom; // false for a NaN too
}

// Moves each side a tenth of the way from where it is to the saved side times the zoom. With a
// saved and current left of -0.64 and a zoom of 0.5, the first call gives -0.032 - 0.576 = -0.608,
// and further calls close in on -0.32.
XCameraFrustum CameraZoomedFrustum(const XCameraFrustum& saved, const XCameraFrustum& current, float zoom,
                                   float nearDistance)
{
    XCameraFrustum f = current;
    f.Left = 0.1f * zoom * saved.Left + 0.9f * current.Left;
    f.Right = 0.1f * zoom * saved.Right + 0.9f * current.Right;
    f.Bottom = 0.1f * zoom * saved.Bottom + 0.9f * current.Bottom;
    f.Top = 0.1f * zoom * saved.Top + 0.9f * current.Top;
    // The near distance takes effect at once, and the far distance and projection kind come from
    // the saved frustum; just the four sides glide.
    f.Near = nearDistance;
    f.Far = saved.Far;
    f.Orthographic = saved.Orthographic;
    return f;
}

// The deletion stands in this file because LogicalCamera is a complete type here.
void CameraManagerService::CameraDeleter::operator()(LogicalCamera* camera) const
{
    delete camera;
}

CameraManagerService::CameraManagerService() : m_Director(this)
{
    gCameraManager = this;
    // Made once at the origin; UpdateTargettingInfo moves it to the camera before each sweep.
    m_TargetingSphere.CreateAt(XVector3{0.0f, 0.0f, 0.0f}, 1.0f, 0, 0x11);
    XCamera* world = CameraManagerWorldCamera();
    XCamera* layers = CameraManagerLayerCamera();
    XCamera* hud = CameraManagerHudCamera();
    // Zooming needs all three cameras. If one is missing nothing is saved, and ApplyZoom,
    // RestoreFrustums and GetSavedFrustums then do nothing.
    if (world != nullptr && layers != nullptr && hud != nullptr) {
        m_SavedWorldFrustum = world->GetFrustum();
        m_SavedLayerFrustum = layers->GetFrustum();
        m_SavedHudFrustum = hud->GetFrustum();
        m_SavedHudPosition = hud->GetPosition();
        m_HaveFrustums = true;
    }
}

CameraManagerService::~CameraManagerService()
{
    // CleanUp may already have run from its message. A second run finds the screen slot, the sound
    // and the cameras already given up.
    CleanUp();
    // The sphere was made by the constructor and not by Initialise, so it is released here and not
    // in CleanUp.
    m_TargetingSphere.Release();
}

CameraManagerService* CameraManagerService::Get()
{
    return gCameraManager;
}

const XVector3& CameraManagerService::GetPreviousViewDirection()
{
    return gPreviousViewDirection;
}

// On false both outputs stay untouched. On true both pointers are written without a check, so
// neither may be null.
bool CameraManagerService::GetSavedFrustums(XCameraFrustum* world, XCameraFrustum* layers) const
{
    if (!m_HaveFrustums)
        return false;
    *world = m_SavedWorldFrustum;
    *layers = m_SavedLayerFrustum;
    return true;
}

// The service asks for no updates of its own; the regular work is done in Step.
int32_t CameraManagerService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

// Builds the cameras and the logical eye, then makes the manager known to the rest of the program.
// The hooks come last, so whoever comes in through them finds the cameras ready.
void CameraManagerService::Initialise()
{
    // A screen developers can pick; the manager has nothing to write to it.
    if (m_TelnetSlot < 0)
        m_TelnetSlot = ZefTelnetRegisterScreen("Camera Service");
    RegisterInterests();
    m_CurrentIndex = kNoCamera;
    m_NamedCameras.clear();
    for (const NamedCameraRow& row : kNamedCameraRows)
        m_NamedCameras.emplace_back(MakeLogicalCamera(row.Name, row.Kind));
    // A second loop, so that the whole list exists before the first camera is reset.
    for (CameraPtr& camera : m_NamedCameras)
        camera->Reset();
    // Chosen directly: no Activate is called and no change of mode is announced for the opening
    // camera.
    m_CurrentIndex = 0;
    m_LogicalEye = ZefPtr<XCamera>(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
    // The world camera and the eye start from one pose, so the first blends of both begin at the
    // same place. Without a display just the eye is set.
    for (XCamera* camera : {CameraManagerWorldCamera(), m_LogicalEye.Get()}) {
        if (camera == nullptr)
            continue;
        (void)camera->SetPosition(XVector3{0.0f, 200.0f, 1000.0f}); // vectors: no failure of their own
        (void)camera->SetTarget(XVector3{0.0f, 0.0f, 0.0f});
        (void)camera->SetUp(XVector3{0.0f, 1.0f, 0.0f});
    }
    if (m_LogicalEye)
        (void)m_LogicalEye->SetFrustum(kCameraLogicalFrustum); // a valid frustum
    SetCameraLogicalEye(m_LogicalEye.Get());
    // Added under this service's own task. If it cannot be added, the failure is logged and the
    // rest of the set-up goes on.
    ZefPtr<BaseTask> clock(static_cast<BaseTask*>(ZCamUpdateFudgeService::sClass.CreateInstance()));
    TaskManager* tasks = ZefGetTaskManager();
    if (!clock || tasks == nullptr || tasks->AddTask(clock.Get(), GetTaskId()) == kNoTask)
        CameraManagerLog("CameraManagerService: the camera clock could not be started; the cameras stand still", "");
    static MessageNameHandle s_Disable("Input.DisableGroup", MessageNameHandle::kStatic);
    for (const char* group : {"Spectator", "NetworkSpectator", "ManualCam"})
        (void)ZNBroadcastMessage<PointerMessage>(s_Disable, reinterpret_cast<uintptr_t>(group)); // no input: no groups
    ZNSetCameraDirector(&m_Director);
    // The hook captures nothing and asks for the manager at each call, so a call after clean-up
    // finds null and not a deleted manager.
    ZNGetFlowHooks().UpdateCameraSharedState = [] {
        if (CameraManagerService* manager = CameraManagerService::Get())
            manager->UpdateSceneCamera();
    };
}

// Takes back what Initialise installed and puts the frustums and the HUD camera back. It must bear
// being run twice, from the clean-up message and from the destructor.
void CameraManagerService::CleanUp()
{
    // Each shared pointer is cleared just while it still points to this manager, so one installed
    // since by another manager is left alone.
    if (ZNGetCameraDirector() == &m_Director)
        ZNSetCameraDirector(nullptr);
    if (gCameraManager == this) {
        gCameraManager = nullptr;
        ZNGetFlowHooks().UpdateCameraSharedState = nullptr;
    }
    if (m_LogicalEye && GetCameraLogicalEye() == m_LogicalEye.Get())
        SetCameraLogicalEye(nullptr);
    if (m_TelnetSlot >= 0)
        ZefTelnetUnregisterScreen(m_TelnetSlot);
    // Marks the slot as given back, so a second run does not return it again and a new Initialise
    // can register a screen.
    m_TelnetSlot = -1;
    m_Interests.clear();
    m_InterestNames.clear();
    if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_RefusalSound != 0)
        sounds->ReleaseSound(m_RefusalSound);
    m_RefusalSound = 0;
    m_NamedCameras.clear();
    m_CurrentIndex = kNoCamera;
    m_SceneFollower.reset();
    m_SpectatorCamera.reset();
    m_EntityCamera.reset();
    m_EntityViewShown = false;
    DropTrackRequest();
    RestoreFrustums();
    if (XCamera* hud = CameraManagerHudCamera(); hud != nullptr && m_HaveFrustums)
        (void)hud->SetPosition(m_SavedHudPosition);
}

// Puts the frustums back as the constructor found them, without easing. Each camera is looked up
// again, as it may be gone by now.
void CameraManagerService::RestoreFrustums()
{
    if (!m_HaveFrustums)
        return;
    // The saved frustums were the cameras' own: valid.
    if (XCamera* world = CameraManagerWorldCamera())
        (void)world->SetFrustum(m_SavedWorldFrustum);
    if (XCamera* layers = CameraManagerLayerCamera())
        (void)layers->SetFrustum(m_SavedLayerFrustum);
    if (XCamera* hud = CameraManagerHudCamera())
        (void)hud->SetFrustum(m_SavedHudFrustum);
}

// Null for kNoCamera and for an index beyond the list. That is the case before Initialise, after
// CleanUp and while SetCamera activates the next camera.
LogicalCamera* CameraManagerService::GetCurrentCamera() const
{
    return m_CurrentIndex < m_NamedCameras.size() ? m_NamedCameras[m_CurrentIndex].get() : nullptr;
}

LogicalCamera* CameraManagerService::FindNamedCamera(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const CameraPtr& camera : m_NamedCameras)
        if (std::strcmp(camera->GetName().c_str(), name) == 0)
            return camera.get();
    return nullptr;
}

// Changes the match's named camera. An unknown or disabled camera is refused before the old one is
// touched, so false means the view is as it was. Choosing the current camera again is allowed and
// runs its Deactivate and Activate.
bool CameraManagerService::SetCamera(const char* name)
{
    ZN_NET_LOG_STRING("CameraManagerService::SetCamera", name != nullptr ? name : "", true);
    // A model's scene camera followed holds this machine's view only: the match's camera changes.
    uint32_t found = kNoCamera;
    for (uint32_t i = 0; name != nullptr && i < m_NamedCameras.size(); ++i)
        if (std::strcmp(m_NamedCameras[i]->GetName().c_str(), name) == 0) {
            found = i;
            break;
        }
    if (found == kNoCamera) {
        CameraManagerLog("Named camera not found: ", name);
        return false;
    }
    LogicalCamera* next = m_NamedCameras[found].get();
    if (!next->IsEnabled()) {
        if (ZNGameSounds* sounds = ZNGetGameSounds()) {
            // The last refusal's sound is released before the next one starts, so at most one
            // handle is held; CleanUp releases the final one.
            if (m_RefusalSound != 0)
                sounds->ReleaseSound(m_RefusalSound);
            m_RefusalSound = ZNPlaySoundAtListener(sounds, "Gong");
        }
        return false;
    }
    LogicalCamera* old = GetCurrentCamera();
    if (old != nullptr) {
        if (ZNIsNetworkLogOn()) {
            ZN_NET_LOG_STRING("Deactivating current logical camera: ", old->GetName().c_str(), true);
            ZN_NET_LOG_VECTOR("  Current LookAt: ", old->Target, true);
            ZN_NET_LOG_VECTOR("  Current Position: ", old->Position, true);
            ZN_NET_LOG_UNSIGNED("  Current matrix checksum: ", CameraManagerChecksum(*old), true);
        }
        old->Deactivate();
        // Stored before the next camera is activated, so that its Activate can already read the
        // direction it takes over from.
        gPreviousViewDirection = old->Target - old->Position;
    } else {
        gPreviousViewDirection = XVector3{0.0f, 0.0f, 1.0f};
    }
    // While Activate runs there is no current camera: code called from it gets null from
    // GetCurrentCamera, neither the old camera nor the new one.
    m_CurrentIndex = kNoCamera;
    if (ZNIsNetworkLogOn()) {
        ZN_NET_LOG_STRING("Activating current logical camera: ", next->GetName().c_str(), true);
        ZN_NET_LOG_VECTOR("  New LookAt: ", next->Target, true);
        ZN_NET_LOG_VECTOR("  New Position: ", next->Position, true);
    }
    next->Activate();
    m_CurrentIndex = found;
    // A key held across the switch, or mouse movement gathered before it, does not carry over into
    // the new camera.
    m_Controls.Clear();
    static MessageNameHandle s_LogicalModeChanged("Camera.LogicalModeChanged", MessageNameHandle::kStatic);
    (void)ZNBroadcastMessage<IntMessage>(s_LogicalModeChanged, 1); // nobody to tell without the registry
    return true;
}

// Tells what this machine shows, by rank: free camera, scene camera, spectator, entity camera,
// then the named camera. The spectator's view is reported while another machine's team or a
// computer player has the turn.
int32_t CameraManagerService::GetCameraKind() const
{
    if (IsManualCameraRunning())
        return kCameraKindManual;
    if (m_SceneFollower)
        return kCameraKindSceneCamera;
    if (m_SpectatorCamera && (!IsLocalViewersTurn() || IsActiveGribComputerControlled()))
        return kCameraKindSpectator;
    if (m_EntityCamera && (m_EntityViewShown || m_LocalViewHeld))
        return m_EntityCamera->GetKind();
    const LogicalCamera* current = GetCurrentCamera();
    return current != nullptr ? current->GetKind() : kCameraKindNone;
}

// The kind the match goes by. It leaves out the free, scene and spectator cameras and the held
// local view, which belong to one machine.
int32_t CameraManagerService::GetLogicalCameraKind() const
{
    const LogicalCamera* camera = GetLogicalViewCamera();
    return camera != nullptr ? camera->GetKind() : kCameraKindNone;
}

// The entity camera counts here just while m_EntityViewShown is set. m_LocalViewHeld is left out
// on purpose of the match's view, as it comes from local input.
LogicalCamera* CameraManagerService::GetLogicalViewCamera() const
{
    if (m_EntityCamera && m_EntityViewShown)
        return m_EntityCamera.get();
    return GetCurrentCamera();
}

bool CameraManagerService::IsBlimpView() const
{
    return GetCameraKind() == kCameraKindBlimp;
}

// Unlike IsBlimpView, this counts a spectator's view as an overview. The order of the tests is
// that of GetCameraKind.
bool CameraManagerService::IsOverviewView() const
{
    if (IsManualCameraRunning() || m_SceneFollower)
        return false;
    if (m_SpectatorCamera && (!IsLocalViewersTurn() || IsActiveGribComputerControlled()))
        return true;
    const LogicalCamera* viewed =
        m_EntityCamera && (m_EntityViewShown || m_LocalViewHeld) ? m_EntityCamera.get() : GetCurrentCamera();
    return viewed != nullptr && viewed->GetKind() == kCameraKindBlimp;
}

// The camera whose pose Step gives to the world camera. Null while the free camera or a followed
// scene camera moves the world camera itself.
LogicalCamera* CameraManagerService::GetViewingCamera() const
{
    if (IsManualCameraRunning() || m_SceneFollower)
        return nullptr;
    if (m_SpectatorCamera)
        return m_SpectatorCamera.get();
    if (m_EntityCamera && (m_EntityViewShown || m_LocalViewHeld))
        return m_EntityCamera.get();
    return GetCurrentCamera();
}

bool CameraManagerService::IsLocalViewersTurn() const
{
    return ZNIsCurrentTeamLocal();
}

void CameraManagerService::DropTrackRequest()
{
    // Priority 0 means that no request waits. The other fields keep old values, which the next
    // request overwrites as far as it sets them.
    m_TrackRequest.Priority = 0;
}

void CameraManagerService::StopEntityCamera()
{
    m_EntityCamera.reset();
    m_EntityViewShown = false;
    DropTrackRequest();
}

// Replaces any entity camera with a new one. The data record and the task id are written before
// the camera is made and activated, so both are in place when it starts.
void CameraManagerService::StartEntityCamera(const char* cameraName, int32_t kind, const char* dataName, TaskId task)
{
    StopEntityCamera();
    (void)ZNSetDataString("Camera.Data", dataName != nullptr ? dataName : ""); // data without it: none to tell
    (void)ZNSetDataInt("Camera.Entity.TaskId", int32_t(task));
    LogicalCamera* camera = MakeRegisteredLogicalCamera(cameraName, kind);
    if (camera == nullptr)
        return; // no such camera class in this program: the named camera stays in view
    m_EntityCamera.reset(camera);
    m_EntityCamera->Activate();
    const GribDataContainer* grib = CameraActiveGrib();
    // Shown at once unless the lowest bit of the active Grib's physics override is set. A hidden
    // camera still steps, ready for the view to be switched to it.
    m_EntityViewShown = grib == nullptr || (grib->GetPhysicsOverride() & 1u) == 0;
}

void CameraManagerService::StartChaseCamera(const char* dataName, TaskId task)
{
    StartEntityCamera("Chase", kCameraKindChase, dataName, task);
}

void CameraManagerService::StartSimpleCamera(const char* dataName, TaskId task)
{
    StartEntityCamera("Simple", kCameraKindSimple, dataName, task);
}

void CameraManagerService::RequestTrackCamera(const char* dataName, TaskId task)
{
    // Outranks an idle request of priority 1 but not another of its own rank or a flying Grib, so
    // the first of equals wins.
    if (m_TrackRequest.Priority > 1)
        return;
    m_TrackRequest.Priority = 2;
    m_TrackRequest.DataName = dataName != nullptr ? dataName : "";
    m_TrackRequest.Task = task;
}

void CameraManagerService::RequestTrackCameraIfIdle(const char* dataName, TaskId task)
{
    // Taken just when nothing else waits, at the lowest rank.
    if (m_TrackRequest.Priority > 0)
        return;
    m_TrackRequest.Priority = 1;
    m_TrackRequest.DataName = dataName != nullptr ? dataName : "";
    m_TrackRequest.Task = task;
}

// Turns the step's best request into a track camera. The request is used up even when it is
// refused below; whoever still wants the camera must ask again.
void CameraManagerService::ServeTrackRequest()
{
    const int32_t priority = m_TrackRequest.Priority;
    m_TrackRequest.Priority = 0; // a request lives for one step
    // Priorities 4 and 6 come from TrackFlyingGrib for flights the match's view already shows, so
    // they need no camera.
    if (priority != 1 && priority != 2 && priority != 3 && priority != 5)
        return;
    const uint32_t now = CameraManagerTime();
    const int32_t last = ZNDataIntOr("Camera.LastTrackCam", 0);
    const LogicalCamera* current = GetCurrentCamera();
    // Two track cameras start more than 200 apart on the task clock: after one at 1000, a request
    // at 1150 is dropped and one at 1201 is served. A path flight in progress is not interrupted
    // either.
    if (now - uint32_t(last) <= 200 || (current != nullptr && current->GetKind() == kCameraKindPathFlight) ||
        ZNIsGunBetweenShots() || !HasLogicalCameraMaker("Track"))
        return;
    (void)ZNSetDataVector("Camera.Track.EventPosition", m_TrackRequest.EventPosition); // data without: none
    (void)ZNSetDataVector("Camera.Track.EventVelocity", m_TrackRequest.EventVelocity);
    (void)ZNSetDataInt("Camera.LastTrackCam", int32_t(now));
    // A copy, so the text stays valid whatever the call does to the stored request.
    const XString dataName = m_TrackRequest.DataName;
    StartEntityCamera("Track", kCameraKindTrack, dataName.c_str(), m_TrackRequest.Task);
    const GribDataContainer* grib = CameraActiveGrib();
    // While retreat time is left and the active Grib is moving, the view stays with the Grib; the
    // track camera runs hidden.
    if (grib != nullptr && ZNDataIntOr("RetreatTimeRemaining", 0) > 0 && grib->GetVelocity().LengthSquared() != 0.0f)
        m_EntityViewShown = false;
}

// Works out where a flying Grib will end, on land or at the water, and asks for a track camera on
// that place. Several Gribs can call this in one step; the priority decides whose flight is kept.
void CameraManagerService::TrackFlyingGrib(int32_t slot)
{
    const int32_t kind = GetLogicalCameraKind();
    TaskManager* tasks = ZefGetTaskManager();
    // A chase or fly view whose followed task is still alive is left alone.
    if ((kind == kCameraKindChase || kind == kCameraKindFly) && tasks != nullptr &&
        tasks->GetTask(TaskId(ZNDataIntOr("Camera.Entity.TaskId", int32_t(kNoTask)))) != nullptr)
        return;
    const GribDataContainer* grib = ZNGetGribData(slot);
    if (grib == nullptr)
        return;
    XVector3 p = grib->GetPosition();
    const XVector3 v = grib->GetVelocity();
    const XVector3 a = grib->GetAcceleration();
    if (!IsFiniteVector(p) || !IsFiniteVector(v) || !IsFiniteVector(a))
        return;
    const float level = CameraWaterLevel();
    XVector3 end = p;
    XVector3 endVelocity = v;
    int32_t steps = 0;
    bool lands = false;
    float t = 0.0f;
    // Finds when the flight comes down to the water level. A Grib already below it, or a flight
    // without such a time, keeps its present place as the end.
    if (p.y >= level && SolveBallisticTimeToHeight(&t, p, level, v, a) && std::isfinite(t) && t > 0.0f) {
        // Flights longer than a minute of steps are cut there: the camera only needs their end.
        t = std::fmin(t, 3000.0f);
        steps = int32_t(t);
        // Leaves its result in the one shared land query, which is read right below before another
        // sweep can replace it.
        TrajectorySweep(p, v, a, uint32_t(steps), false, 0, 0);
        const LandCollisionQuery& query = GetLandCollisionQuery();
        // A land hit before the water ends the flight there, and the end point is worked out for
        // that shorter time.
        if (query.IsHit(uint32_t(steps)) && float(query.HitStep) <= t) {
            t = float(query.HitStep);
            lands = true;
        }
        // The plain throw formula, with time in steps. A rise of 2 per step and a pull of -0.1
        // give 20 - 5 = 15 after 10 steps, and a vertical speed of 2 - 1 = 1.
        end = p + v * t + a * (t * t * 0.5f);
        endVelocity = v + a * t;
    }
    // Both points are raised by 10 before the tests, so that ground right at the spot does not
    // hide it. The raised end is also what the request stores.
    p.y += 10.0f;
    end.y += 10.0f;
    const bool visible =
        IsVisibleFromCamera(p) && IsVisibleFromCamera(end) && IsPointOnScreen(p) && IsPointOnScreen(end);
    // Land gives 3 or 4 and the rest 5 or 6, the even number when the start and the end are both
    // already visible. ServeTrackRequest then acts on 3 and 5.
    const int32_t priority = lands ? (visible ? 4 : 3) : (visible ? 6 : 5);
    // A higher priority wins. Between flights that do not end on land the shorter one also wins:
    // 50 steps replace a stored 80.
    if (priority > m_TrackRequest.Priority || (!lands && steps < m_TrackRequest.FlightSteps)) {
        m_TrackRequest.Priority = priority;
        m_TrackRequest.DataName = "GribTrackCamera";
        ZNGribLogicEntity* entity = GetGrib(slot);
        m_TrackRequest.Task = entity != nullptr ? entity->GetTaskId() : kNoTask;
        m_TrackRequest.EventPosition = end;
        m_TrackRequest.EventVelocity = endVelocity;
        m_TrackRequest.FlightSteps = steps;
    }
}

void CameraManagerService::EnableCamera(const char* name, bool enable)
{
    LogicalCamera* camera = FindNamedCamera(name);
    if (camera == nullptr) {
        CameraManagerLog("Named camera not found: ", name);
        return;
    }
    // Disabling the current camera does not switch away from it; SetCamera asks at the next
    // choice.
    camera->ChangeDisableCount(enable);
}

// Compares the bottom edge now with the saved one: -0.24 against -0.48 gives 0.5. It is 1 when
// there is nothing to compare, and the zero test keeps the division valid.
float CameraManagerService::GetZoomRatio() const
{
    XCamera* world = CameraManagerWorldCamera();
    if (world == nullptr || !m_HaveFrustums || m_SavedWorldFrustum.Bottom == 0.0f)
        return 1.0f;
    return world->GetFrustum().Bottom / m_SavedWorldFrustum.Bottom;
}

bool CameraManagerService::IsVisibleFromCamera(const XVector3& point) const
{
    // The sweep starts at the logical eye and tests land alone, not objects. Without an eye
    // nothing counts as visible.
    return m_LogicalEye && HasLineOfSight(m_LogicalEye->GetPosition(), point);
}

void CameraManagerService::NetLogCurrentCam() const
{
    const LogicalCamera* current = GetCurrentCamera();
    if (current == nullptr || !ZNIsNetworkLogOn())
        return;
    ZN_NET_LOG_STRING("CameraManagerService::NetLogCurrentCam", current->GetName().c_str(), true);
    ZN_NET_LOG_VECTOR("  Current LookAt: ", current->Target, true);
    ZN_NET_LOG_VECTOR("  Current Position: ", current->Position, true);
    ZN_NET_LOG_UNSIGNED("  Current matrix checksum: ", CameraManagerChecksum(*current), true);
}

// One camera step. The order matters: the request first, so a new camera is updated at once, then
// the match's view, then this machine's view, and last the movement sums and the listener. It
// returns its own period.
int32_t CameraManagerService::Step(uint32_t)
{
    ServeTrackRequest();
    // The match's cameras step alike on every machine from recorded input, whatever this
    // machine's own view is (free camera, spectator's overview).
    if (LogicalCamera* current = GetCurrentCamera())
        current->Update(kStepSeconds, &m_Controls);
    // The entity camera gets the same controls as the named one and steps even while hidden.
    if (m_EntityCamera)
        m_EntityCamera->Update(kStepSeconds, &m_Controls);
    LogicalCamera* logical = GetLogicalViewCamera();
    // Kept before the flag is cleared below, as the same camera may also be placed as this
    // machine's view and must cut there too.
    const bool logicalCut = logical != nullptr && logical->Cut;
    if (logical != nullptr) {
        if (logicalCut) {
            ZN_NET_LOG("Cutting Current Camera");
        }
        logical->Cut = false;
        PlaceLogicalEye(*logical, logicalCut);
    }
    // This machine's own view.
    if (!IsManualCameraRunning()) {
        if (m_SpectatorCamera)
            m_SpectatorCamera->Update(kStepSeconds, &m_SpectatorControls);
        if (LogicalCamera* viewed = GetViewingCamera()) {
            // For the shared camera the flag itself is already false by now, so the saved value is
            // used; another camera still carries its own.
            const bool cut = viewed == logical ? logicalCut : viewed->Cut;
            viewed->Cut = false;
            // Without a display nobody sees the world camera and the match never reads it: it
            // stays where it is, and what follows it ("Camera.HasUpdated") is not told.
            if (Zef3dAppBase::ShowsFrames())
                PlaceWorldCamera(viewed, cut);
        }
    }
    // Cleared after all cameras have read them, so each saw the whole movement and the next step
    // starts from nothing.
    m_Controls.ClearSums();
    m_SpectatorControls.ClearSums();
    PlaceAudioListener();
    return kStepMs;
}

// Comes from the flow hook set in Initialise and not from Step. While a scene camera is followed
// Step places no world camera, so this sends the same "Camera.HasUpdated" that PlaceWorldCamera
// sends.
void CameraManagerService::UpdateSceneCamera()
{
    XCamera* world = CameraManagerWorldCamera();
    if (!m_SceneFollower || world == nullptr)
        return;
    (void)m_SceneFollower->Step(world); // a model that lost its camera leaves the view where it was
    static MessageNameHandle s_SceneHasUpdated("Camera.HasUpdated", MessageNameHandle::kStatic);
    (void)ZNBroadcastMessage<TaskMessage>(s_SceneHasUpdated); // nobody to tell without the registry
}

void CameraManagerService::PlaceAudioListener()
{
    XCamera* world = CameraManagerWorldCamera();
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (world == nullptr || sounds == nullptr)
        return; // nothing seen or nothing heard
    // The eye's world matrix: its rows are the view's x, y and z axes, then the eye. The view
    // looks down -z; its y axis is the top as it is, since a top turned over would swap the ears.
    const float* m = world->GetInverseViewMatrix().m;
    const XVector3 position{m[12], m[13], m[14]};
    const XVector3 front{-m[8], -m[9], -m[10]};
    const XVector3 top{m[4], m[5], m[6]};
    // A matrix with a value that is not finite leaves the listener where it last was.
    if (IsFiniteVector(position) && IsFiniteVector(front) && IsFiniteVector(top))
        sounds->PlaceListener(position, front, top, XVector3{0.0f, 0.0f, 0.0f});
}

// Gives the eye the match's pose without shake. The blends work as in PlaceWorldCamera but start
// from the eye's own last pose, so nothing local to this machine enters.
void CameraManagerService::PlaceLogicalEye(const LogicalCamera& camera, bool cut)
{
    XCamera* eye = m_LogicalEye.Get();
    if (eye == nullptr)
        return;
    XVector3 position = camera.Position;
    XVector3 target = camera.Target;
    XVector3 up = camera.Up;
    if (!cut) {
        // A blend of 1 takes the new pose at once and 0 keeps the old one. With 0.25, an eye at
        // 100 and a camera at 200, the eye moves to 125.
        position = position * camera.PositionBlend + eye->GetPosition() * (1.0f - camera.PositionBlend);
        target = target * camera.TargetBlend + eye->GetTarget() * (1.0f - camera.TargetBlend);
        up = up * camera.UpBlend + eye->GetUp() * (1.0f - camera.UpBlend);
    }
    position.y = std::fmax(position.y, CameraWaterLevel());
    if (IsFiniteVector(position) && IsFiniteVector(target) && IsFiniteVector(up)) {
        (void)eye->SetPosition(position); // vectors: no failure of their own
        (void)eye->SetTarget(target);
        (void)eye->SetUp(up);
    }
    // The zoom as the world camera takes it, from the one frustum.
    if (camera.Zoom == 1.0f)
        (void)eye->SetFrustum(kCameraLogicalFrustum); // valid
    else if (IsCameraZoomInRange(camera.Zoom) && camera.NearDistance > 0.0f && std::isfinite(camera.NearDistance))
        (void)eye->SetFrustum(
            CameraZoomedFrustum(kCameraLogicalFrustum, eye->GetFrustum(), camera.Zoom, camera.NearDistance));
}

void CameraManagerService::PlaceWorldCamera(LogicalCamera* camera, bool cut)
{
    XCamera* world = CameraManagerWorldCamera();
    if (world == nullptr)
        return; // no display: nothing to place
    XVector3 position = camera->Position;
    XVector3 target = camera->Target;
    XVector3 up = camera->Up;
    if (!cut) {
        // The pose read back still holds the last step's shake, so a slow blend lets it fade out
        // over several steps.
        const XVector3& wp = world->GetPosition();
        const XVector3& wt = world->GetTarget();
        const XVector3& wu = world->GetUp();
        position = position * camera->PositionBlend + wp * (1.0f - camera->PositionBlend);
        target = target * camera->TargetBlend + wt * (1.0f - camera->TargetBlend);
        up = up * camera->UpBlend + wu * (1.0f - camera->UpBlend);
    }
    // The shake moves the world camera only: the logical camera keeps its pose.
    m_Shakes.Apply(kShakeScale, &position, &target, &up);
    // Done after the blend and the shake, so that neither can leave the eye under the water.
    position.y = std::fmax(position.y, CameraWaterLevel());
    // A camera that lost its pose (a target that is not a number) leaves the view where it was
    // rather than giving the renderer a matrix of nothing.
    if (IsFiniteVector(position) && IsFiniteVector(target) && IsFiniteVector(up)) {
        (void)world->SetPosition(position); // vectors: no failure of their own
        (void)world->SetTarget(target);
        (void)world->SetUp(up);
    }
    // The zoom follows the camera even in a step whose pose was refused.
    ApplyZoom(*camera);
    static MessageNameHandle s_HasUpdated("Camera.HasUpdated", MessageNameHandle::kStatic);
    (void)ZNBroadcastMessage<TaskMessage>(s_HasUpdated); // nobody to tell without the registry
}

// Eases the world and layer cameras towards the camera's zoom, a tenth of the way per call, so it
// has to run at each step until the sides arrive.
void CameraManagerService::ApplyZoom(const LogicalCamera& camera)
{
    if (!m_HaveFrustums)
        return;
    const float zoom = camera.Zoom;
    // Exactly 1 means no zoom and returns to the saved frustums at once, without the easing.
    if (zoom == 1.0f) {
        RestoreFrustums();
        return;
    }
    // A zoom of 0 would collapse the view and a negative one mirror it: a zoom or near plane
    // outside its range is refused and the frustums keep their last extent.
    if (!IsCameraZoomInRange(zoom) || !(camera.NearDistance > 0.0f) || !std::isfinite(camera.NearDistance))
        return;
    if (XCamera* world = CameraManagerWorldCamera())
        (void)world->SetFrustum(
            CameraZoomedFrustum(m_SavedWorldFrustum, world->GetFrustum(), zoom, camera.NearDistance));
    if (XCamera* layers = CameraManagerLayerCamera())
        (void)layers->SetFrustum(
            CameraZoomedFrustum(m_SavedLayerFrustum, layers->GetFrustum(), zoom, camera.NearDistance));
    // The HUD camera takes the near distance alone; its sides stay, so the HUD does not grow or
    // shrink with the zoom.
    if (XCamera* hud = CameraManagerHudCamera()) {
        XCameraFrustum f = hud->GetFrustum();
        f.Near = camera.NearDistance;
        (void)hud->SetFrustum(f);
    }
}

// The seam through which the match's logic reaches the cameras.
int32_t CameraManagerService::DirectorSeam::GetCurrentCameraKind()
{
    // Answers -1 without a named camera. Otherwise it is the kind of the match's view, which can
    // be the entity camera's.
    return m_Owner->GetCurrentCamera() != nullptr ? m_Owner->GetLogicalCameraKind() : -1;
}

void CameraManagerService::DirectorSeam::NetLogCurrentCam()
{
    m_Owner->NetLogCurrentCam();
}

// Reports the named camera's own pose, before any blend, shake or water limit, even while an
// entity camera is in view.
bool CameraManagerService::DirectorSeam::GetCurrentCameraState(ZNLogicalCameraState* state)
{
    const LogicalCamera* current = m_Owner->GetCurrentCamera();
    if (current == nullptr || state == nullptr)
        return false;
    state->Name = current->GetName();
    current->GetViewMatrix(&state->ViewMatrix);
    state->Position = current->Position;
    state->TargetPosition = current->Target;
    state->UpVector = current->Up;
    return true;
}

void CameraManagerService::DirectorSeam::StopEntityCamera()
{
    m_Owner->StopEntityCamera();
}

void CameraManagerService::DirectorSeam::SetCamera(const char* name)
{
    (void)m_Owner->SetCamera(name); // an unknown or disabled name is logged and changes nothing
}

void CameraManagerService::DirectorSeam::TrackFlyingGrib(int32_t slot)
{
    m_Owner->TrackFlyingGrib(slot);
}

void CameraManagerService::DirectorSeam::RequestTrackCamera(const char* record, TaskId task)
{
    // A request just waits for the next Step and can still be outranked until then, unlike the
    // chase and simple cameras below, which start at once.
    m_Owner->RequestTrackCamera(record, task);
}

void CameraManagerService::DirectorSeam::RequestTrackCameraIfIdle(const char* record, TaskId task)
{
    m_Owner->RequestTrackCameraIfIdle(record, task);
}

void CameraManagerService::DirectorSeam::StartChaseCamera(const char* record, TaskId task)
{
    m_Owner->StartChaseCamera(record, task);
}

void CameraManagerService::DirectorSeam::StartSimpleCamera(const char* record, TaskId task)
{
    m_Owner->StartSimpleCamera(record, task);
}

bool CameraManagerService::DirectorSeam::IsOnWorldScreen(const XVector3& point)
{
    return IsPointOnScreen(point);
}

ZEF_IMPLEMENT_CLASS(CameraManagerService, Service)
