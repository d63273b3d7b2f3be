/*
 * Turns raw key, axis and button records into held flags and flies a camera pose by them.
 * HandleMessage fills the flags through SetKey, SetAxis and SetButton; Update turns, moves and
 * zooms by them, writes the pose to the world camera, broadcasts that it moved and then applies
 * the zoom to the frustums. Flags and zoom belong to the entity, while the pose and the clock
 * scale live in one static that its instances share. Initialise links the entity to the input, and
 * clean-up undoes that.
 */
#include "code/brantle/graphics/ManualCameraGraphicEntity.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/display/XCamera.h"

#include <algorithm>
#include <cmath>

namespace {

// The joystick's ids: four axes, then seven buttons; the second row with "/NEW_CONTROL_BOX".
constexpr uint32_t kManualJoystickIds[2][11] = {
    {0, 1, 2, 5, 3, 2, 4, 6, 7, 1, 0},
    {0, 1, 5, 2, 3, 2, 4, 6, 7, 1, 0},
};

const uint32_t* ManualJoystickIds()
{
    AppData* data = ZNPeekAppData();
    return kManualJoystickIds[data != nullptr && data->NewControlBox ? 1 : 0];
}

// The cast is unchecked, so the pointer held must be an XCamera or null; null comes through as
// null for the callers to test.
XCamera* ManualCameraOf(const ZefPtr<XUnknown>& held)
{
    return static_cast<XCamera*>(static_cast<ZefObjectBase*>(held.Get()));
}

// A finite tunable, or the fallback when the data has none.
float ManualCameraTunable(ZefResult read, const float& value, float fallback)
{
    return ZefSucceeded(read) && std::isfinite(value) ? value : fallback;
}

} // namespace

// A speed that is missing or not finite becomes 0, so the camera stands still; a bad fast scale
// becomes 1, which makes fast the same as normal.
ManualCameraGraphicEntity::ManualCameraGraphicEntity()
{
    // The value is read through the reference after the read has run.
    float value = 0.0f;
    m_MoveSpeed = ManualCameraTunable(ZNGetDataFloat("Camera.Manual.Move.Speed", &value), value, 0.0f);
    m_RotateSpeed = ManualCameraTunable(ZNGetDataFloat("Camera.Manual.Rotate.Speed", &value), value, 0.0f);
    m_FastScale = ManualCameraTunable(ZNGetDataFloat("Camera.Manual.FastScale", &value), value, 1.0f);
}

ManualCameraGraphicEntity::~ManualCameraGraphicEntity()
{
    m_InputLink.Unlink();
}

ManualCameraGraphicEntity::SharedPose& ManualCameraGraphicEntity::GetSharedPose()
{
    static SharedPose pose;
    return pose;
}

void ManualCameraGraphicEntity::SetKey(int32_t scanCode, bool pressed)
{
    switch (scanCode) {
    case 203:
        m_TurnLeft = pressed;
        break;
    case 205:
        m_TurnRight = pressed;
        break;
    case 200:
        m_PitchDown = pressed;
        break;
    case 208:
        m_PitchUp = pressed;
        break;
    case 17:
        m_Forward = pressed;
        break;
    case 31:
        m_Back = pressed;
        break;
    case 30:
        m_StrafeLeft = pressed;
        break;
    case 32:
        m_StrafeRight = pressed;
        break;
    case 201:
        m_Rise = pressed;
        break;
    case 209:
        m_Sink = pressed;
        break;
    case 78:
        m_TimeFaster = pressed;
        break;
    case 74:
        m_TimeSlower = pressed;
        break;
    case 42:
    case 54:
        m_Fast = pressed;
        break;
    default:
        break;
    }
}

// Entries 0 to 3 of the row give an axis its meaning: axis 5 is entry 3 (pitch) in the first row
// but entry 2 (turn) in the second. A value of 0.3 holds the positive side, -0.3 the negative, and
// 0.25 neither, which also releases a flag that a key had set.
void ManualCameraGraphicEntity::SetAxis(uint32_t axis, float value)
{
    const uint32_t* ids = ManualJoystickIds();
    // A value that is not a number holds neither side.
    const bool positive = value > kAxisThreshold;
    const bool negative = value < -kAxisThreshold;
    // The search stops before entry 4 because button ids start there and reuse the same numbers.
    for (uint32_t entry = 0; entry < 4; ++entry) {
        if (ids[entry] != axis)
            continue;
        switch (entry) {
        case 0:
            m_StrafeRight = positive, m_StrafeLeft = negative;
            break;
        case 1:
            m_Sink = positive, m_Rise = negative;
            break;
        case 2:
            m_TurnRight = positive, m_TurnLeft = negative;
            break;
        default:
            m_PitchUp = positive, m_PitchDown = negative;
            break;
        }
        return;
    }
}

void ManualCameraGraphicEntity::SetButton(uint32_t button, bool pressed)
{
    const uint32_t* ids = ManualJoystickIds();
    // The order must match entries 4 to 10 of the id rows: button 3 is entry 4 and so drives
    // flags[0], forward.
    bool* const flags[7] = {&m_Forward, &m_Back, &m_TimeFaster, &m_TimeSlower, &m_Fast, &m_ZoomIn, &m_ZoomOut};
    for (uint32_t entry = 4; entry < 11; ++entry)
        if (ids[entry] == button) {
            *flags[entry - 4] = pressed;
            return;
        }
}

ZefResult ManualCameraGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    switch (message->GetId()) {
    case kMsgInitialise: {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        if (InputService* input = InputService::Get())
            (void)input->AddListener(this, &m_InputLink, 0); // a listener link cannot be refused twice
        if (InputTranslationService* translation = InputTranslationService::GetInstance())
            translation->SetOverride(InputTranslationService::kSlotManualCam, "ManualCam");
        m_Zoom = 1.0f;
        return S_OK;
    }
    case kMsgCleanUp:
        if (InputTranslationService* translation = InputTranslationService::GetInstance())
            translation->SetOverride(InputTranslationService::kSlotManualCam, nullptr);
        m_InputLink.Unlink();
        return Entity::HandleMessage(message);
    case kMsgInputKey: {
        if (const auto* key = ZefMessageAs<InputKeyMessage>(message))
            SetKey(key->m_KeyCode, key->m_Pressed != 0);
        return S_OK;
    }
    case kMsgInputJoystickAxis: {
        if (const auto* axis = ZefMessageAs<InputJoystickAxisMessage>(message))
            SetAxis(axis->m_Axis, axis->m_Value);
        return S_OK;
    }
    case kMsgInputJoystickButton: {
        if (const auto* button = ZefMessageAs<InputJoystickButtonMessage>(message))
            SetButton(button->m_Button, button->m_Pressed != 0);
        // Button records go on to the base class, while key and axis records end here.
        return Entity::HandleMessage(message);
    }
    default:
        return Entity::HandleMessage(message);
    }
}

// Steps are per call and not scaled by the time, which is unused. Of two opposite flags the first
// one tested wins, as left does over right; zoom in and zoom out are tested independently.
int32_t ManualCameraGraphicEntity::Update(uint32_t)
{
    SharedPose& pose = GetSharedPose();
    const float r = m_Fast ? m_FastScale : 1.0f;
    if (m_TurnLeft)
        pose.Yaw += r * m_RotateSpeed;
    else if (m_TurnRight)
        pose.Yaw -= r * m_RotateSpeed;
    if (m_PitchUp)
        pose.Pitch += r * m_RotateSpeed;
    else if (m_PitchDown)
        pose.Pitch -= r * m_RotateSpeed;
    // The limit is just short of a quarter turn (1.5708), so cp stays above zero and forward keeps
    // a horizontal part.
    pose.Pitch = std::clamp(pose.Pitch, -kPitchLimit, kPitchLimit);

    // With yaw and pitch at 0 this gives forward (0, 0, 1), right (-1, 0, 0) and up (0, 1, 0),
    // three unit vectors at right angles. Right has no height, so strafing stays level at any
    // pitch, while rise and sink follow the tilted up.
    const float sy = ZefDetSin(pose.Yaw), cy = ZefDetCos(pose.Yaw);
    const float sp = ZefDetSin(pose.Pitch), cp = ZefDetCos(pose.Pitch);
    const XVector3 forward{sy * cp, sp, cy * cp};
    const XVector3 right{-cy, 0.0f, sy};
    const XVector3 up{-sy * sp, cp, -cy * sp};
    pose.Up = up;

    const float s = m_MoveSpeed * r;
    if (m_Forward)
        pose.Position += forward * s;
    else if (m_Back)
        pose.Position -= forward * s;
    if (m_StrafeLeft)
        pose.Position -= right * s;
    else if (m_StrafeRight)
        pose.Position += right * s;
    if (m_Rise)
        pose.Position += up * s;
    else if (m_Sink)
        pose.Position -= up * s;

    // Tested before the step, so the last step may land under the limit: at normal speed 27 steps
    // from 1.0 give 0.19, and there it stops.
    if (m_ZoomIn && m_Zoom > 0.2f)
        m_Zoom -= 0.03f * r;
    if (m_ZoomOut)
        m_Zoom += 0.03f * r;

    pose.Target = pose.Position + forward;
    AppData* data = ZNPeekAppData();
    if (XCamera* world = data != nullptr ? ManualCameraOf(data->WorldCamera) : nullptr) {
        (void)world->SetPosition(pose.Position); // vectors: no failure of their own
        (void)world->SetTarget(pose.Target);
        (void)world->SetUp(pose.Up);
    }
    // Sent once the world camera has its new pose, so that listeners read this frame's values.
    static MessageNameHandle s_HasUpdated("Camera.HasUpdated", MessageNameHandle::kStatic);
    (void)ZNBroadcastMessage<TaskMessage>(s_HasUpdated); // nobody to tell without the registry
    ApplyFrustums();

    // The constant part lets the scale leave zero and reach it: faster turns 1.0 into 1.06 and 0
    // into 0.01, while slower takes 0.01 below zero, where it is held at 0.
    if (m_TimeFaster) {
        pose.ClockScale = pose.ClockScale * 1.05f + 0.01f;
    } else if (m_TimeSlower) {
        pose.ClockScale = pose.ClockScale / 1.05f - 0.01f;
        if (pose.ClockScale < 0.0f)
            pose.ClockScale = 0.0f;
    }
    // The scale is pushed only while a clock flag is held, so a stored value does not touch the
    // app's clock at other times.
    if (m_TimeFaster || m_TimeSlower)
        if (ZefAppBase* app = ZefAppBase::Get())
            (void)app->SetTimeScale(pose.ClockScale);
    return kTaskEveryFrame;
}

// Without saved frustums none of the three cameras is touched. The world and sky cameras are given
// the saved frustum and the whole zoom so far, not a step for this frame. The screen camera does
// not zoom; just its near distance changes.
void ManualCameraGraphicEntity::ApplyFrustums()
{
    CameraManagerService* cameras = CameraManagerService::Get();
    AppData* data = ZNPeekAppData();
    XCameraFrustum savedWorld{}, savedLayers{};
    if (cameras == nullptr || data == nullptr || !cameras->GetSavedFrustums(&savedWorld, &savedLayers))
        return;
    // Eased frustums of a finite zoom keep their extent; a refused one keeps the last.
    if (XCamera* world = ManualCameraOf(data->WorldCamera))
        (void)world->SetFrustum(CameraZoomedFrustum(savedWorld, world->GetFrustum(), m_Zoom, 5.0f));
    if (XCamera* layers = ManualCameraOf(data->SkyCamera))
        (void)layers->SetFrustum(CameraZoomedFrustum(savedLayers, layers->GetFrustum(), m_Zoom, 5.0f));
    if (XCamera* hud = ManualCameraOf(data->ScreenCamera)) {
        XCameraFrustum f = hud->GetFrustum();
        f.Near = 5.0f;
        (void)hud->SetFrustum(f);
    }
}

ZEF_IMPLEMENT_CLASS(ManualCameraGraphicEntity, Entity)
