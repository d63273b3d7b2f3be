/*
 * Draws a payload by copying the state of its logic entity, which is looked up by task id whenever
 * it is needed. Initialise registers the interests, seeds the angles and position and creates the
 * model; Update then copies position, velocity and direction, places and turns the model and
 * refreshes the fuse text. Between frames HandleMessage changes what the next Update works with,
 * such as the expiry time, the orientation option and the running clips. SetWeaponProperties and
 * SetLogicTask have to come before the initialise message, because Initialise reads what both of
 * them store.
 */
#include "code/brantle/weapons/PayloadGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(PayloadGraphicEntity, Entity)

namespace {

// The order must match kInterestNames entry for entry: HandleMessage uses the index of the
// matching holder as the case label. A name inserted in only one of the lists would send later
// messages to the wrong case.
enum Interest
{
    kSink,
    kLogicallyArmed,
    kDisarm,
    kBounce,
    kBigJump,
    kSmallJump,
    kAdjustExpiry,
    kLand,
    kFall,
    kGetMesh,
    kWriteGraphicTaskId,
    kPlayIntermediateAnim,
    kChangeToSecondMesh,
    kImpact,
};

const char* const kInterestNames[PayloadGraphicEntity::kInterestCount] = {
    "Payload.Sink",
    "Payload.LogicallyArmed",
    "Payload.Disarm",
    "Payload.Bounce",
    "Payload.BigJump",
    "Payload.SmallJump",
    "Payload.AdjustExpiry",
    "Payload.Land",
    "Payload.Fall",
    "Payload.GetMesh",
    "Camera.WriteGraphicTaskId",
    "Payload.PlayIntermediateAnim",
    "Payload.ChangeToSecondMesh",
    "Payload.Impact",
};

// The yaw difference wrapped into -pi .. pi (one turn at most either way: the inputs are angles
// of atan2 or their smoothed blends).
float WrapAngle(float angle)
{
    // A heading of 3.0 against a smoothed -3.0 differs by 6.0, which becomes about -0.28, so the
    // model turns the short way across pi.
    if (angle > kPi)
        angle -= 2.0f * kPi;
    else if (angle < -kPi)
        angle += 2.0f * kPi;
    return angle;
}

// A message that is not an IntMessage gives the fallback, which lets the expiry cases keep their
// present time.
int32_t MessageValue(const TaskMessage* message, int32_t fallback)
{
    const auto* value = dynamic_cast<const IntMessage*>(message);
    return value != nullptr ? value->GetValue() : fallback;
}

} // namespace

bool PayloadGraphicEntity::SetWeaponProperties(const char* weaponName)
{
    // The record is bound to a local first, so a failed bind or a record of another type leaves
    // the members untouched.
    ZefPtr<XDataResource> resource;
    if (!BindWeaponProperties(weaponName, &resource) ||
        GetWeaponProperties<PayloadWeaponPropertiesContainer>(resource) == nullptr)
        return false;
    m_Properties = resource;
    m_WeaponName = weaponName;
    return true;
}

const PayloadWeaponPropertiesContainer* PayloadGraphicEntity::Properties() const
{
    return GetWeaponProperties<PayloadWeaponPropertiesContainer>(m_Properties);
}

// Null without a task manager or when the id does not lead to a payload logic entity, so callers
// have to test the result each time. Holding only the id avoids keeping a pointer to an entity
// that may go away first.
PayloadLogicEntity* PayloadGraphicEntity::Logic() const
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? dynamic_cast<PayloadLogicEntity*>(tasks->GetTask(m_LogicTask)) : nullptr;
}

void PayloadGraphicEntity::DirectionAngles(const XVector3& direction, float previousHeading, float* pitch,
                                           float* heading)
{
    // Rounding can push a unit vector's component slightly past 1, where the arcsine is undefined.
    // The pitch is positive downwards: y = -1 gives +pi/2.
    const float y = direction.y < -1.0f ? -1.0f : (direction.y > 1.0f ? 1.0f : direction.y);
    *pitch = -ZefDetAsin(y);
    *heading = direction.x != 0.0f || direction.z != 0.0f ? ZefDetAtan2(direction.x, direction.z) : previousHeading;
}

ZefResult PayloadGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first here and last at clean-up, so Initialise runs on an entity
        // that is already set up, and the model and interests are released before the base cleans
        // up.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return Entity::HandleMessage(message);
    }
    int interest = 0;
    while (interest < kInterestCount && !ZNIsInterestMessage(message, m_Interests[interest]))
        ++interest;
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // The cases below use the record without testing it, so a missing record is treated like a
    // message of no interest. Handled messages also reach the base class, at the end.
    if (interest == kInterestCount || properties == nullptr)
        return Entity::HandleMessage(message);
    switch (interest) {
    case kLogicallyArmed:
        m_ExpiryTime = MessageValue(message, m_ExpiryTime);
        PlaySound(properties->GetArmSfx1Shot().c_str());
        // The old clip is stopped before its handle is overwritten; otherwise a second arming
        // would leave a looping clip that can no longer be stopped.
        StopAnim(&m_ArmAnim);
        m_ArmAnim = PlayLooping(properties->GetAnimArm().c_str());
        break;
    case kDisarm:
        // A negative expiry makes UpdateFuseText clear the countdown on its next run.
        m_ExpiryTime = -1;
        StopAnim(&m_ArmAnim);
        break;
    case kAdjustExpiry:
        m_ExpiryTime = MessageValue(message, m_ExpiryTime);
        break;
    case kSink:
        // A sinking payload stops rolling and points along its path.
        if (m_OrientationOption == 1)
            m_OrientationOption = 2;
        // With neither clip named, the travel clip simply goes on. With only a splashdown clip,
        // PlayLooping returns -1 and nothing loops after it.
        if (properties->GetAnimSplashdown().c_str()[0] != '\0' || properties->GetAnimSink().c_str()[0] != '\0') {
            StopAnim(&m_TravelAnim);
            PlayOnce(properties->GetAnimSplashdown().c_str());
            m_TravelAnim = PlayLooping(properties->GetAnimSink().c_str());
        }
        break;
    case kBounce:
        PlaySound(properties->GetBounceSfx().c_str());
        break;
    case kBigJump:
        PlaySound(properties->GetBounceSfx().c_str());
        PlaySound(properties->GetBigJumpSfx().c_str());
        PlayOnce(properties->GetAnimBigJump().c_str());
        break;
    case kSmallJump:
        PlaySound(properties->GetBounceSfx().c_str());
        PlayOnce(properties->GetAnimSmallJump().c_str());
        break;
    case kFall:
        PlaySound(properties->GetBigJumpSfx().c_str());
        break;
    case kGetMesh:
        // The logic entity reads it back at once to attach its effects: the model is named by
        // this entity's task id (0: no model), never by an address.
        (void)ZNSetDataInt("Payload.Mesh", m_Mesh ? static_cast<int32_t>(GetTaskId()) : 0); // read back at once
        break;
    case kWriteGraphicTaskId:
        (void)ZNSetDataInt("Camera.Graphic.TaskId", static_cast<int32_t>(GetTaskId())); // read by the cameras only
        break;
    case kPlayIntermediateAnim:
        // The travel loop is stopped and started anew, so m_TravelAnim again holds a handle that a
        // later sink can stop.
        StopAnim(&m_TravelAnim);
        PlayOnce(properties->GetAnimIntermediate().c_str());
        m_TravelAnim = PlayLooping(properties->GetAnimTravel().c_str());
        break;
    case kChangeToSecondMesh:
        if (properties->GetPayload2ndGraphicsResourceID().c_str()[0] != '\0') {
            StopAnim(&m_TravelAnim);
            m_Mesh.Reset();
            CreateModel();
            const char* clip = properties->GetAnimIntermediate().c_str();
            m_TravelAnim = PlayLooping(clip[0] != '\0' ? clip : properties->GetAnimTravel().c_str());
        }
        break;
    case kImpact:
        // Only its own payload's impact.
        if (MessageValue(message, kNoTask) == static_cast<int32_t>(m_LogicTask))
            PlayOnce(properties->GetAnimImpact().c_str());
        break;
    default:
        break;
    }
    return Entity::HandleMessage(message);
}

void PayloadGraphicEntity::Initialise()
{
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kInterestNames[i], &m_Interests[i]); // an unknown name is logged once
    // Starting from the present time keeps the first PlaceModel from counting the whole time since
    // zero as spin.
    m_LastUpdate = WeaponNow();
    if (const PayloadLogicEntity* logic = Logic()) {
        // Seeding the smoothed angles lets the model start out facing its flight instead of
        // swinging round from zero.
        DirectionAngles(logic->GetStoredDirection(), 0.0f, &m_SmoothedPitch, &m_SmoothedHeading);
        m_Rotation = {0.0f, m_SmoothedHeading, 0.0f};
        const uint32_t now = m_LastUpdate;
        m_Position = logic->GetPosition(now) + logic->GetGraphicOffset(now);
        m_Velocity = logic->GetVelocity(now);
        m_Direction = logic->GetDirection(now);
    }
    const PayloadWeaponPropertiesContainer* properties = Properties();
    m_OrientationOption = properties != nullptr ? static_cast<int32_t>(properties->GetOrientationOption()) : 0;
    CreateModel();
    // The launch sound comes last because PlaySound uses m_Position, which was filled in above
    // when the logic entity was found.
    if (properties != nullptr)
        PlaySound(properties->GetLaunchSfx().c_str());
}

void PayloadGraphicEntity::CreateModel()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    if (properties == nullptr || manager == nullptr)
        return;
    const char* name = m_Mesh ? properties->GetPayload2ndGraphicsResourceID().c_str()
                              : properties->GetPayloadGraphicsResourceID().c_str();
    XResourceDescriptor* descriptor = name[0] != '\0' ? manager->FindResource(name) : nullptr;
    // Only meshes are accepted, here and again on the finished instance, because the clip
    // functions cast the model to XMeshInstance without a check.
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindMesh)
        return;
    ZefPtr<XGraphicalInstanceCore> model;
    if (ZefFailed(manager->CreateInstance(name, model.Put(), kDefaultSceneBin, false)) || !model ||
        model->GetKind() != kResourceKindMesh)
        return;
    m_Mesh = model;
    // A scale of zero or less counts as 1, so an unset scale does not shrink the model to nothing.
    const float scale = properties->GetScale() > 0.0f ? properties->GetScale() : 1.0f;
    (void)m_Mesh->SetScale(scale, scale, scale, false); // a refused scale draws it at its own size
    (void)m_Mesh->SetVisible(false);                    // hidden until placed
    // This has to follow the assignment of m_Mesh, since PlayLooping does nothing without a model.
    m_TravelAnim = PlayLooping(properties->GetAnimTravel().c_str());
}

void PayloadGraphicEntity::CleanUp()
{
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
    m_Mesh.Reset();
}

int32_t PayloadGraphicEntity::Update(uint32_t timeMs)
{
    // Leaving before anything is copied freezes the picture: position, rotation and fuse text keep
    // their last values. The same happens below when the logic entity is not found.
    if (IsWeaponGameOver())
        return 0;
    const PayloadLogicEntity* logic = Logic();
    if (logic == nullptr)
        return 0;
    m_Position = logic->GetPosition(timeMs) + logic->GetGraphicOffset(timeMs);
    m_Velocity = logic->GetVelocity(timeMs);
    m_Direction = logic->GetDirection(timeMs);
    PlaceModel(timeMs);
    // A new model is created hidden and is shown only after PlaceModel has run, so it does not
    // flash up at an unplaced position.
    if (m_Mesh)
        (void)m_Mesh->SetVisible(true);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties != nullptr && properties->GetIsFuseDisplayed())
        UpdateFuseText(timeMs);
    return 0;
}

void PayloadGraphicEntity::PlaceModel(uint32_t time)
{
    if (m_Mesh)
        (void)m_Mesh->SetPosition(m_Position.x, m_Position.y, m_Position.z, false);
    // The elapsed time must be taken before m_LastUpdate is overwritten: 2016 after 2000 gives
    // 0.016 seconds of spin.
    const float seconds = static_cast<float>(time - m_LastUpdate) / 1000.0f;
    m_LastUpdate = time;
    Orient(seconds);
}

void PayloadGraphicEntity::Orient(float seconds)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const PayloadLogicEntity* logic = Logic();
    float pitch = 0.0f, heading = 0.0f;
    // Passing the smoothed heading as the previous one means that a purely vertical flight gives a
    // heading difference of zero, so the model keeps facing the way it did.
    DirectionAngles(m_Direction, m_SmoothedHeading, &pitch, &heading);
    const float blend = properties != nullptr ? properties->GetDirectionBlend() : 1.0f;
    // A blend of 1 follows the flight at once and 0 holds the old angle. From 0 towards a pitch of
    // 0.8, a blend of 0.25 gives 0.2.
    m_SmoothedPitch = blend * pitch + (1.0f - blend) * m_SmoothedPitch;
    // The difference is wrapped before blending and the sum after it. From 3.1 towards -3.0 the
    // difference is about 0.18; half of it gives 3.19, which wraps to about -3.09.
    m_SmoothedHeading = WrapAngle(m_SmoothedHeading + blend * WrapAngle(heading - m_SmoothedHeading));
    const float spin = logic != nullptr ? logic->GetSpinSpeed() * seconds : 0.0f;
    // Options 1 and 3 add to the angles of the last frame, while 2 and the default overwrite them.
    // When a sinking payload changes from 1 to 2, its accumulated roll is therefore dropped at the
    // next call.
    switch (m_OrientationOption) {
    case 1:
        m_Rotation.x += spin;
        break;
    case 2:
        m_Rotation.x = m_SmoothedPitch;
        m_Rotation.z = 0.0f;
        break;
    case 3:
        m_Rotation.x += spin;
        m_Rotation.z += spin;
        break;
    default:
        m_Rotation.x = 0.0f;
        m_Rotation.z = 0.0f;
        break;
    }
    // Whole turns are dropped so that a long spin keeps its precision.
    m_Rotation.x = std::fmod(m_Rotation.x, 2.0f * kPi);
    m_Rotation.z = std::fmod(m_Rotation.z, 2.0f * kPi);
    m_Rotation.y = m_SmoothedHeading;
    if (m_Mesh)
        (void)m_Mesh->SetRotation(m_Rotation.x, m_Rotation.y, m_Rotation.z, false);
}

void PayloadGraphicEntity::UpdateFuseText(uint32_t time)
{
    // Both times are widened so that a passed expiry stays negative: 4000 at time 4500 gives -500,
    // which shows nothing.
    m_FuseText = m_ExpiryTime < 0
                     ? PayloadFuseText{}
                     : MakePayloadFuseText(static_cast<int64_t>(m_ExpiryTime) - static_cast<int64_t>(time));
}

// The handle is dropped, so a clip started here cannot be stopped through StopAnim and has to run
// out by itself.
void PayloadGraphicEntity::PlayOnce(const char* clip)
{
    if (!m_Mesh || clip == nullptr || clip[0] == '\0')
        return;
    int32_t handle = -1;
    (void)static_cast<XMeshInstance*>(m_Mesh.Get())->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, false, false);
}

// No model, no clip name and a refused clip all give -1, which StopAnim takes as nothing to stop.
int32_t PayloadGraphicEntity::PlayLooping(const char* clip)
{
    if (!m_Mesh || clip == nullptr || clip[0] == '\0')
        return -1;
    int32_t handle = -1;
    if (ZefFailed(static_cast<XMeshInstance*>(m_Mesh.Get())->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, true, false)))
        return -1;
    return handle;
}

// The handle is cleared even when there is no model, so a second call does nothing.
void PayloadGraphicEntity::StopAnim(int32_t* handle)
{
    if (m_Mesh && *handle >= 0)
        (void)static_cast<XMeshInstance*>(m_Mesh.Get())->StopAnim(*handle); // a finished clip is gone already
    *handle = -1;
}

// An empty name means no sound. Between frames the sound is placed at the position last copied
// from the logic entity.
void PayloadGraphicEntity::PlaySound(const char* name)
{
    if (name != nullptr && name[0] != '\0')
        GetWeaponWorld().PlaySoundAt(name, m_Position);
}
