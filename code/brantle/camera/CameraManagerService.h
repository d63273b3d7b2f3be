#pragma once
// The one camera manager of a match: it owns every logical camera (twelve named ones made once,
// one entity camera at a time, the spectator camera), knows which named camera is current,
// switches cameras by name, steps the cameras in use and places the renderer's world camera on
// the pose of the camera viewed, with smoothing, shake and zoom. It is never updated as a task: its
// child ZCamUpdateFudgeService runs Step twice per 20 ms logic tick. It turns the view into the
// airstrike, ninja-rope and teleport targets, and it answers the match's camera questions through
// the ZNCameraDirector seam while it lives. Main thread only.
//
// Two kinds of state. Lock-step (the same on every machine, in every program, headless too): the
// named cameras and which is current, the entity camera and whether the match shows it, the
// track request, the controls of recorded input ("Camera.*") and the logical eye (the pose the
// world camera would take from these alone, with one fixed frustum), which is what the match
// asks when it wants to know what is in view. Local view (this machine's own, never read by the
// match): the spectator's overview and its "SpectateCam.*" controls, the entity view held by
// "Camera.Local*", the free camera, a weapon model's scene camera, the shake and the world camera.
#include "code/brantle/camera/CameraControlState.h"
#include "code/brantle/camera/CameraShakeSet.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/display/XCamera.h"

#include <cstdint>
#include <memory>
#include <vector>

class LogicalCamera;
class SceneCameraFollower;

// The zooms the manager takes from a camera: the manual camera stops just below 0.2 and the
// blimp's data range is 0.3 to 2; a camera asking for less or more is refused.
constexpr float kCameraMinZoom = 0.1f;
constexpr float kCameraMaxZoom = 10.0f;
bool IsCameraZoomInRange(float zoom);

// A frustum eased 10 % towards its saved value scaled by the zoom, with the given near plane: the
// zoom step of the manager and of the manual camera.
XCameraFrustum CameraZoomedFrustum(const XCameraFrustum& saved, const XCameraFrustum& current, float zoom,
                                   float nearDistance);

class CameraManagerService : public Service
{
    ZEF_DECLARE_CLASS(CameraManagerService, Service, "{4c3ca375-4d9e-45b1-b40d-c2667ed9c1a3}")
public:
    static constexpr uint32_t kNoCamera = 255;
    static constexpr uint32_t kNamedCameraCount = 12;
    static constexpr int32_t kStepMs = 20;
    static constexpr float kStepSeconds = 0.02f;
    // The share of the summed shake offsets that each step adds to the world camera.
    static constexpr float kShakeScale = 0.02f;

    // The pending request for a track camera; a higher priority replaces a lower one.
    struct TrackRequest
    {
        int32_t Priority = 0;
        XString DataName;
        TaskId Task = kNoTask;
        XVector3 EventPosition{0.0f, 0.0f, 0.0f};
        XVector3 EventVelocity{0.0f, 0.0f, 0.0f};
        int32_t FlightSteps = 0;
    };

    CameraManagerService();
    ~CameraManagerService() override;

    // The live manager, or null.
    static CameraManagerService* Get();

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Makes the named camera current (names compare exactly); false for an unknown or disabled
    // name, which leaves the current camera.
    bool SetCamera(const char* name);
    // The kind of the camera viewed on this machine (the free, model or spectator camera included):
    // for the presentation.
    int32_t GetCameraKind() const;
    // The kind the match reads: the entity camera while the match shows it, else the current named
    // camera; kCameraKindNone without one. Nothing this machine does to its own view changes it.
    int32_t GetLogicalCameraKind() const;
    // The camera the logical eye follows (the entity camera while the match shows it, else the
    // current named one), or null.
    LogicalCamera* GetLogicalViewCamera() const;
    XCamera* GetLogicalEye() const { return m_LogicalEye.Get(); }
    bool IsBlimpView() const;
    bool IsOverviewView() const;
    // The camera whose pose the world camera takes; null while the manual camera runs or a scene
    // camera is followed.
    LogicalCamera* GetViewingCamera() const;
    // The current named camera, or null.
    LogicalCamera* GetCurrentCamera() const;
    uint32_t GetCurrentIndex() const { return m_CurrentIndex; }
    LogicalCamera* FindNamedCamera(const char* name) const;
    LogicalCamera* GetEntityCamera() const { return m_EntityCamera.get(); }
    LogicalCamera* GetSpectatorCamera() const { return m_SpectatorCamera.get(); }
    // Whether the match shows the entity camera (lock-step), and whether this machine's player holds
    // it in view ("Camera.LocalPressed", local view only).
    bool IsEntityViewShown() const { return m_EntityViewShown; }
    bool IsLocalEntityViewHeld() const { return m_LocalViewHeld; }
    bool IsManualCameraRunning() const { return m_ManualCameraTask != kNoTask; }

    // Follow an entity at once with a chase or simple camera (nothing when no such camera class
    // is built in).
    void StartChaseCamera(const char* dataName, TaskId task);
    void StartSimpleCamera(const char* dataName, TaskId task);
    void RequestTrackCamera(const char* dataName, TaskId task);
    void RequestTrackCameraIfIdle(const char* dataName, TaskId task);
    const TrackRequest& GetTrackRequest() const { return m_TrackRequest; }
    void TrackFlyingGrib(int32_t slot);
    void StopEntityCamera();
    // Enable takes back one disable; an unknown name is logged.
    void EnableCamera(const char* name, bool enable);
    float GetZoomRatio() const;
    // Whether the land leaves a line from the logical eye to the point.
    bool IsVisibleFromCamera(const XVector3& point) const;
    void NetLogCurrentCam() const;

    // One camera step of 0.02 s; the time is not used. 20.
    int32_t Step(uint32_t timeMs);
    // Once per frame: while a model's scene camera is followed, the world camera takes its view.
    void UpdateSceneCamera();
    SceneCameraFollower* GetSceneFollower() const { return m_SceneFollower.get(); }
    // Writes the airstrike (neither flag), ninja-rope or teleport targets from the current view.
    void UpdateTargettingInfo(bool ninjaRope, bool teleport);

    CameraShakeSet& GetShakes() { return m_Shakes; }
    const CameraControlState& GetCameraControls() const { return m_Controls; }
    const CameraControlState& GetSpectatorControls() const { return m_SpectatorControls; }
    // The view direction of the camera replaced last; cameras read it as they activate.
    static const XVector3& GetPreviousViewDirection();
    // The frustums of the world camera and of the sky layers' camera as the manager found them.
    bool GetSavedFrustums(XCameraFrustum* world, XCameraFrustum* layers) const;

private:
    struct CameraDeleter
    {
        void operator()(LogicalCamera* camera) const;
    };
    using CameraPtr = std::unique_ptr<LogicalCamera, CameraDeleter>;

    // What the match's logic asks of the cameras.
    class DirectorSeam : public ZNCameraDirector
    {
    public:
        explicit DirectorSeam(CameraManagerService* owner) : m_Owner(owner) {}
        int32_t GetCurrentCameraKind() override;
        void NetLogCurrentCam() override;
        bool GetCurrentCameraState(ZNLogicalCameraState* state) override;
        void StopEntityCamera() override;
        void SetCamera(const char* name) override;
        void TrackFlyingGrib(int32_t slot) override;
        void RequestTrackCamera(const char* record, TaskId task) override;
        void RequestTrackCameraIfIdle(const char* record, TaskId task) override;
        void StartChaseCamera(const char* record, TaskId task) override;
        void StartSimpleCamera(const char* record, TaskId task) override;
        bool IsOnWorldScreen(const XVector3& point) override;

    private:
        CameraManagerService* m_Owner;
    };

    void Initialise();
    void CleanUp();
    void RegisterInterests();
    // The message handling of the controls, views and targeting.
    void HandleCameraMessage(TaskMessage* message);
    // A "Camera." or "SpectateCam." control into its record; false for any other message.
    bool HandleControlMessage(TaskMessage* message, const char* name);
    void StartOfTurn();
    void ServeTrackRequest();
    void StartEntityCamera(const char* cameraName, int32_t kind, const char* dataName, TaskId task);
    void PlaceLogicalEye(const LogicalCamera& camera, bool cut);
    void PlaceWorldCamera(LogicalCamera* camera, bool cut);
    void PlaceAudioListener();
    void ApplyZoom(const LogicalCamera& camera);
    void RestoreFrustums();
    void ToggleManualCamera();
    void FollowSceneCamera(TaskMessage* message);
    void StopFollowingSceneCamera();
    void DropTrackRequest();
    bool IsLocalViewersTurn() const;

    DirectorSeam m_Director;
    std::vector<MessageInterestHolder> m_Interests;
    std::vector<XString> m_InterestNames;
    CameraControlState m_Controls;
    CameraControlState m_SpectatorControls;
    CameraShakeSet m_Shakes;
    CollisionObjectHandle m_TargetingSphere;
    uint32_t m_CurrentIndex = kNoCamera;
    std::vector<CameraPtr> m_NamedCameras;
    CameraPtr m_EntityCamera;
    CameraPtr m_SpectatorCamera;
    std::unique_ptr<SceneCameraFollower> m_SceneFollower;
    TaskId m_ManualCameraTask = kNoTask;
    int m_TelnetSlot = -1;
    // The "Gong" of the last refused selection (0: none).
    uint32_t m_RefusalSound = 0;
    bool m_EntityViewShown = false;
    bool m_LocalViewHeld = false;
    bool m_HaveFrustums = false;
    XCameraFrustum m_SavedWorldFrustum{};
    XCameraFrustum m_SavedLayerFrustum{};
    XCameraFrustum m_SavedHudFrustum{};
    XVector3 m_SavedHudPosition{0.0f, 0.0f, 0.0f};
    TrackRequest m_TrackRequest;
    ZefPtr<XCamera> m_LogicalEye;
};
