/*
 * A payload's model, sounds, trail, light and fuse text are kept in step with its logic entity,
 * which is looked up by task id and only read. Initialise copies the starting state, then makes
 * the model, places it and starts the trail, in an order the trail depends on. Update repeats the
 * reading and placing each frame, and messages change clips, sounds, the expiry time or the model
 * in between. Shared handles use fixed empty values (-1 for a clip, 0 for a sound or light,
 * kNoTask for a trail or text), so stopping something that is not running does nothing. The code
 * also installs the hooks through which payloads reach their pictures and scene actors.
 */
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadPresentation.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(PayloadGraphicEntity, Entity)

namespace {

// The values index both the name table below and m_Interests, so the two lists must keep the same
// order; a new entry goes into both at the same place.
enum PayloadGraphicEntityInterest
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

const char* const kPayloadGraphicEntityInterestNames[PayloadGraphicEntity::kInterestCount] = {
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
    // Turns a difference into the shorter way round: from -3.0 to 3.0 is 6.0, which becomes about
    // -0.28.
    if (angle > kPi)
        angle -= 2.0f * kPi;
    else if (angle < -kPi)
        angle += 2.0f * kPi;
    return angle;
}

MessageNameHandle gAttachMesh("Payload.AttachMesh", MessageNameHandle::kStatic);
MessageNameHandle gDetachMesh("Payload.DetachMesh", MessageNameHandle::kStatic);

// Weapon properties leave a name blank where a weapon has no such clip, sound or locator, so blank
// is treated like null.
bool Named(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// The kind is tested before the cast, so a null or an instance of another kind gives null.
XMeshInstance* AsMesh(XGraphicalInstanceCore* instance)
{
    return instance != nullptr && instance->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(instance)
                                                                           : nullptr;
}

// A mesh instance of the named resource, or none (no resource manager, no such mesh).
ZefPtr<XGraphicalInstanceCore> CreateMesh(const char* name)
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    if (manager == nullptr || !Named(name))
        return {};
    XResourceDescriptor* descriptor = manager->FindResource(name);
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindMesh)
        return {};
    ZefPtr<XGraphicalInstanceCore> model;
    // Returning early drops the local reference, so a refused instance does not outlive this call.
    if (ZefFailed(manager->CreateInstance(name, model.Put(), kDefaultSceneBin, false)) ||
        AsMesh(model.Get()) == nullptr)
        return {};
    return model;
}

// Initialise passes the member itself as the fallback, so a missing colour leaves the member as it
// was.
PayloadTextColour TextColour(const char* name, const PayloadTextColour& fallback)
{
    Color4ub colour{};
    if (ZefFailed(ZNGetDataColour(name, &colour)))
        return fallback; // a bank without the colour keeps the built-in one
    return {colour.r, colour.g, colour.b, colour.a};
}

// The casts are not checked at run time: GetWorldCamera must hand back either null or an XCamera.
XCamera* WorldCamera()
{
    XUnknown* camera = GetWorldCamera();
    return camera != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(camera)) : nullptr;
}

// The payload's graphic named by a task id ("Payload.Mesh"), or none: the value comes through a
// data value anyone can write, so only a live payload graphic is taken.
PayloadGraphicEntity* GraphicOfTask(TaskId task)
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr && task != kNoTask ? dynamic_cast<PayloadGraphicEntity*>(tasks->GetTask(task)) : nullptr;
}

// Answers 0, and makes no effect, when the task is gone, is not a payload graphic or has no model
// yet.
int32_t AttachEffect(TaskId model, const char* locator, const char* effect, TaskId owner, uint32_t flags)
{
    PayloadGraphicEntity* graphic = GraphicOfTask(model);
    if (graphic == nullptr || graphic->GetModel() == nullptr)
        return 0;
    return GetPayloadGraphicWorld().CreateEffectAtLocator(graphic->GetModel(), locator, effect, owner, flags);
}

bool EffectPlace(TaskId model, const char* locator, const char* effect, XVector3* place)
{
    // An effect that collides starts where the logic put it, so every machine sees it alike.
    const PayloadGraphicEntity* graphic = GraphicOfTask(model);
    // Tested from left to right, so the place is written only when the graphic exists, the effect
    // has no collider and the node is found; otherwise it keeps the caller's value.
    return graphic != nullptr && !GetPayloadGraphicWorld().EffectHasCollider(effect) &&
           graphic->GetNodePosition(locator, place);
}

// A missing scene service and a slot outside the table both come back as kPayloadNoActor, so
// callers have one value to test.
uint8_t AddActor(const char* name, int32_t kind)
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    const uint8_t slot = scenes != nullptr ? scenes->AddActor(name, kind) : kPayloadNoActor;
    return slot < kActorSlotCount ? slot : kPayloadNoActor;
}

// The slot is checked for use before the actor is fetched, so a move for an actor already removed
// is ignored.
void MoveActor(uint8_t slot, const XVector3& position)
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    if (GribActor* actor = scenes != nullptr && scenes->IsUsed(slot) ? scenes->GetActor(slot) : nullptr)
        actor->Position = position;
}

void RemoveActor(uint8_t slot)
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    if (scenes != nullptr && scenes->IsUsed(slot))
        scenes->RemoveActor(slot);
}

// The payloads reach their pictures and the acting scenes through these, installed with the class.
struct InstallPresentation
{
    // Runs during static initialisation, when the scene and task services may not exist yet; that
    // is why the functions above look them up on each call instead of keeping a pointer.
    InstallPresentation()
    {
        PayloadPresentationHooks hooks;
        hooks.attachEffect = &AttachEffect;
        hooks.effectPlace = &EffectPlace;
        hooks.addActor = &AddActor;
        hooks.moveActor = &MoveActor;
        hooks.removeActor = &RemoveActor;
        SetPayloadPresentationHooks(hooks);
    }
} gInstallPresentation;

} // namespace

// Works on a local reference and stores it only when the record binds and is of the payload kind.
// On failure the previous properties and name stay in place.
bool PayloadGraphicEntity::SetWeaponProperties(const char* weaponName)
{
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

// Looked up again on each call, because the payload's task can go before its picture does. Callers
// must expect null.
PayloadLogicEntity* PayloadGraphicEntity::Logic() const
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? dynamic_cast<PayloadLogicEntity*>(tasks->GetTask(m_LogicTask)) : nullptr;
}

// An upward direction gives a negative pitch: (0, 1, 0) yields -pi/2. The height is clamped first
// because rounding can push it just past 1, outside the arcsine's domain.
void PayloadGraphicEntity::DirectionAngles(const XVector3& direction, float previousHeading, float* pitch,
                                           float* heading)
{
    const float y = direction.y < -1.0f ? -1.0f : (direction.y > 1.0f ? 1.0f : direction.y);
    *pitch = -ZefDetAsin(y);
    *heading = DirectionHeading(direction, previousHeading);
}

// Measured from +z towards +x: (0, 0, 1) gives 0 and (1, 0, 0) gives pi/2. A vertical direction
// has no heading, so the previous one is kept and the model does not snap round at the top of its
// flight.
float PayloadGraphicEntity::DirectionHeading(const XVector3& direction, float previousHeading)
{
    return direction.x != 0.0f || direction.z != 0.0f ? ZefDetAtan2(direction.x, direction.z) : previousHeading;
}

// Initialise, clean-up and the two attach messages are settled first and return. Anything else is
// matched against the registered interests, acted on if the properties are there, and then still
// passed to the base class.
ZefResult PayloadGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return Entity::HandleMessage(message);
    }
    if (ZefIsMessage(id, gAttachMesh)) {
        CreateAttachedModel();
        return S_OK;
    }
    if (ZefIsMessage(id, gDetachMesh)) {
        m_AttachedMesh.Reset();
        return S_OK;
    }
    int interest = 0;
    // Stops at the first match; reaching kInterestCount means that no interest matched.
    while (interest < kInterestCount && !ZNIsInterestMessage(message, m_Interests[interest]))
        ++interest;
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (interest == kInterestCount || properties == nullptr)
        return Entity::HandleMessage(message);
    // These carry a time or the payload's task: a record of another kind is refused whole.
    const bool numbered = interest == kLogicallyArmed || interest == kAdjustExpiry || interest == kBigJump ||
                          interest == kSmallJump || interest == kImpact;
    const IntMessage* number = numbered ? ZefMessageAs<IntMessage>(message) : nullptr;
    if (numbered && number == nullptr)
        return Entity::HandleMessage(message);
    switch (interest) {
    case kLogicallyArmed:
        // An absolute time in milliseconds on the clock that Update receives, since UpdateFuseText
        // subtracts the one from the other.
        m_ExpiryTime = number->GetValue();
        PlaySound(properties->GetArmSfx1Shot().c_str());
        StartLoop(&m_ArmLoopSound, properties->GetArmSfxLoop().c_str());
        // Arming can come again, so the earlier clip is stopped before its handle is overwritten;
        // otherwise it would loop on with nothing left to stop it.
        StopAnim(&m_ArmAnim);
        m_ArmAnim = PlayLooping(properties->GetAnimArm().c_str());
        break;
    case kDisarm:
        // A negative time means no countdown, which hides the text at the next drawing.
        m_ExpiryTime = -1;
        StopLoop(&m_ArmLoopSound);
        StopAnim(&m_ArmAnim);
        break;
    case kAdjustExpiry:
        m_ExpiryTime = number->GetValue();
        break;
    case kSink:
        // A sinking payload stops rolling and points along its path.
        if (m_OrientationOption == 1)
            m_OrientationOption = 2;
        // With neither clip named the travel clip goes on. With only a splashdown, the travel clip
        // ends and no loop takes its place.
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
        // For both jumps the message's number is passed on as the length of the jump in
        // milliseconds.
        PlayOnce(properties->GetAnimBigJump().c_str(), number->GetValue());
        break;
    case kSmallJump:
        PlaySound(properties->GetBounceSfx().c_str());
        PlayOnce(properties->GetAnimSmallJump().c_str(), number->GetValue());
        break;
    case kLand:
        // Walking shares the slot of the launch loop, so StartLoop ends that one first; a fall
        // then stops whichever of them is running.
        StartLoop(&m_LoopSound, properties->GetWalkSfx().c_str());
        break;
    case kFall:
        StopLoop(&m_LoopSound);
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
        StopAnim(&m_TravelAnim);
        PlayOnce(properties->GetAnimIntermediate().c_str());
        m_TravelAnim = PlayLooping(properties->GetAnimTravel().c_str());
        break;
    case kChangeToSecondMesh:
        if (properties->GetPayload2ndGraphicsResourceID().c_str()[0] != '\0') {
            // The handle belongs to the old model, so the clip has to stop before CreateModel
            // replaces it.
            StopAnim(&m_TravelAnim);
            CreateModel();
            StopAnim(&m_TravelAnim); // the new model's own travel clip gives way to the one below
            const char* clip = properties->GetAnimIntermediate().c_str();
            m_TravelAnim = PlayLooping(clip[0] != '\0' ? clip : properties->GetAnimTravel().c_str());
        }
        break;
    case kImpact:
        // Only its own payload's impact.
        if (number->GetValue() == static_cast<int32_t>(m_LogicTask))
            PlayOnce(properties->GetAnimImpact().c_str());
        break;
    default:
        break;
    }
    return Entity::HandleMessage(message);
}

// Needs the logic task and the weapon properties set beforehand: without the first the picture
// starts at its default place, and without the second it gets no model, sound or text.
void PayloadGraphicEntity::Initialise()
{
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kPayloadGraphicEntityInterestNames[i],
                                 &m_Interests[i]); // an unknown name is logged once
    // Taken before PlaceModel below, which is given this same time, so no time has passed and the
    // first placing adds no spin.
    m_LastUpdate = WeaponNow();
    if (const PayloadLogicEntity* logic = Logic()) {
        // The smoothed angles start at the launch direction; starting from zero, the model would
        // visibly swing round during the first frames.
        DirectionAngles(logic->GetStoredDirection(), 0.0f, &m_SmoothedPitch, &m_SmoothedHeading);
        m_Rotation = {0.0f, m_SmoothedHeading, 0.0f};
        const uint32_t now = m_LastUpdate;
        m_Position = logic->GetPosition(now) + logic->GetGraphicOffset(now);
        m_Velocity = logic->GetVelocity(now);
        m_Direction = logic->GetDirection(now);
    }
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // Copied because sinking changes it for this payload alone, while the properties are shared
    // data.
    m_OrientationOption = properties != nullptr ? static_cast<int32_t>(properties->GetOrientationOption()) : 0;
    CreateModel();
    if (properties == nullptr)
        return;
    PlaySound(properties->GetLaunchSfx().c_str());
    StartLoop(&m_LoopSound, properties->GetLoopSfx().c_str());
    m_UrgentColour = TextColour("Payload.FuseTimerUrgentColor", m_UrgentColour);
    m_InitialColour = TextColour("Payload.FuseTimerInitialColor", m_InitialColour);
    const float scale = properties->GetFuseTimerScale();
    // A scale of zero or less counts as not set and becomes 1.
    m_FuseTextEntity = GetPayloadGraphicWorld().CreateText(GetTaskId(), scale > 0.0f ? scale : 1.0f);
    // The trail's first points are the model's nodes where the shell is, not where a new model
    // stands before it is placed (the world's origin, from which a streak would reach the shell).
    PlaceModel(m_LastUpdate);
    StartTrail();
    // Comes after the model, since there must be something to attach to.
    CreateAttachedModel();
}

void PayloadGraphicEntity::StartTrail()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr || !Named(properties->GetTrailBitmap().c_str()))
        return;
    XVector3 first, second;
    // Both ends of the trail sit on the model; without either there is no trail.
    if (!GetNodePosition(properties->GetTrailLocator1().c_str(), &first) ||
        !GetNodePosition(properties->GetTrailLocator2().c_str(), &second))
        return;
    // Hung under the parent it was given or else under the root, not under this entity, so that it
    // can fade out after the picture is gone.
    m_Trail = GetPayloadGraphicWorld().StartTrail(m_TrailParent != kNoTask ? m_TrailParent : kRootTaskId,
                                                  properties->GetTrailBitmap().c_str(), properties->GetTrailLength());
    if (m_Trail == kNoTask)
        return;
    GetPayloadGraphicWorld().AddTrailPoints(m_Trail, first, second);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "PayloadGraphicEntity: " << m_WeaponName.c_str() << " flies with its trail\n";
}

// Runs at initialise and again on each attach message. The member is replaced only once the new
// mesh has been attached, so a failure leaves the earlier one held.
void PayloadGraphicEntity::CreateAttachedModel()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr || !m_Mesh)
        return;
    ZefPtr<XGraphicalInstanceCore> attached = CreateMesh(properties->GetAttachedMesh().c_str());
    if (!attached)
        return;
    const float scale = properties->GetAttachedMeshScale() > 0.0f ? properties->GetAttachedMeshScale() : 1.0f;
    (void)attached->SetScale(scale, scale, scale, false); // a refused scale draws it at its own size
    const char* locator = properties->GetFxLocator().c_str();
    if (ZefFailed(m_Mesh->AttachChild(attached.Get(), Named(locator) ? locator : nullptr)))
        return; // no such locator: no extra model
    m_AttachedMesh = attached;
}

// Reads the node as the model stands now, so the model must be placed first for the answer to
// belong to this frame. On failure the position is left untouched.
bool PayloadGraphicEntity::GetNodePosition(const char* node, XVector3* position) const
{
    XMeshInstance* mesh = AsMesh(m_Mesh.Get());
    XMatrix43 matrix;
    if (mesh == nullptr || !Named(node) || ZefFailed(mesh->GetNodeMatrix(node, &matrix)))
        return false;
    *position = matrix.T;
    return true;
}

void PayloadGraphicEntity::CreateModel()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return;
    // Having a model already is what selects the second one, so the first call makes the first
    // model and a later call the second. For the parcel a digit is added: a draw of 7 leaves 1
    // after division by 3 and gives "Fatkins.Food2".
    std::string name = m_Mesh ? properties->GetPayload2ndGraphicsResourceID().c_str()
                              : properties->GetPayloadGraphicsResourceID().c_str();
    // The food parcel is one of three, chosen for the eye only.
    if (name == "Fatkins.Food")
        name += static_cast<char>('1' + ZefGraphicsRandom() % 3);
    // If the model cannot be made, the old one and its clip handle stay as they are.
    if (UseModel(name.c_str()))
        m_TravelAnim = PlayLooping(properties->GetAnimTravel().c_str());
}

// Nothing is changed until the new mesh exists, so a failed change keeps the old model, its light
// and its low-detail partner.
bool PayloadGraphicEntity::UseModel(const char* name)
{
    ZefPtr<XGraphicalInstanceCore> model = CreateMesh(name);
    if (!model)
        return false;
    // The light was made for the old mesh, so it is released while that mesh is still held.
    if (m_Light != 0) {
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
        m_Light = 0;
    }
    m_Mesh = model;
    // Any other name clears the low-detail mesh, and ChooseDetail then has nothing to switch. The
    // flag goes back to false with it, because the full mesh is the one to be shown next.
    m_LowMesh = std::strcmp(name, "Landmine") == 0 ? CreateMesh("LandmineLow") : ZefPtr<XGraphicalInstanceCore>();
    m_LowShown = false;
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const float scale = properties != nullptr && properties->GetScale() > 0.0f ? properties->GetScale() : 1.0f;
    for (XGraphicalInstanceCore* mesh : {m_Mesh.Get(), m_LowMesh.Get()}) {
        if (mesh == nullptr)
            continue;
        (void)mesh->SetScale(scale, scale, scale, false); // a refused scale draws it at its own size
        (void)mesh->SetVisible(false);                    // hidden until placed
    }
    m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Mesh.Get());
    return true;
}

void PayloadGraphicEntity::FinishTrail()
{
    if (m_Trail != kNoTask)
        GetPayloadGraphicWorld().FinishTrail(m_Trail); // it fades out by itself
    m_Trail = kNoTask;
}

// The light goes before the mesh it was made for, and the attached mesh before its parent. Each id
// is cleared as it is released, so a late call finds nothing to release twice.
void PayloadGraphicEntity::CleanUp()
{
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
    FinishTrail();
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    if (m_Light != 0)
        world.ReleasePointLight(m_Light);
    m_Light = 0;
    StopLoop(&m_ArmLoopSound);
    StopLoop(&m_LoopSound);
    m_AttachedMesh.Reset();
    m_LowMesh.Reset();
    m_Mesh.Reset();
    // Removed, it lives on until the end of the frame: the bank of its record may go first.
    m_Properties.Reset();
}

int32_t PayloadGraphicEntity::Update(uint32_t timeMs)
{
    // Once the game is over the picture stays frozen where it was last placed.
    if (IsWeaponGameOver())
        return 0;
    // The logic can be gone a little earlier than its picture; the last placing then stands.
    const PayloadLogicEntity* logic = Logic();
    if (logic == nullptr)
        return 0;
    m_Position = logic->GetPosition(timeMs) + logic->GetGraphicOffset(timeMs);
    m_Velocity = logic->GetVelocity(timeMs);
    m_Direction = logic->GetDirection(timeMs);
    // Comes before the sounds and the trail below, which use the new position and the nodes of the
    // model just moved.
    PlaceModel(timeMs);
    // A new mesh is hidden until this point, so it is not seen before it has been placed. While
    // the low-detail mesh is showing, the full one must stay hidden.
    if (m_Mesh && !m_LowShown)
        (void)m_Mesh->SetVisible(true);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties != nullptr && properties->GetIsFuseDisplayed()) {
        UpdateFuseText(timeMs);
        DrawFuseText();
    }
    WeaponWorld& sounds = GetWeaponWorld();
    for (uint32_t sound : {m_ArmLoopSound, m_LoopSound})
        if (sound != 0)
            sounds.MoveLoopSound(sound, m_Position);
    XVector3 first, second;
    if (m_Trail != kNoTask && properties != nullptr &&
        GetNodePosition(properties->GetTrailLocator1().c_str(), &first) &&
        GetNodePosition(properties->GetTrailLocator2().c_str(), &second))
        GetPayloadGraphicWorld().AddTrailPoints(m_Trail, first, second);
    return 0;
}

// The text entity is kept for the payload's whole life and only hidden or shown, so a disarmed
// fuse can appear again without a new one.
void PayloadGraphicEntity::DrawFuseText()
{
    if (m_FuseTextEntity == kNoTask)
        return;
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (!m_FuseText.Visible || properties == nullptr) {
        world.HideText(m_FuseTextEntity);
        return;
    }
    // Above the payload on the screen: the lift turned by the camera's inverse view (its up row).
    const float lift = properties->GetFuseTimerGraphicOffset() + properties->GetRadius();
    // World up is used when there is no camera. With an offset of 10 and a radius of 5, the text
    // stands 15 units along this direction from the payload.
    XVector3 up{0.0f, 1.0f, 0.0f};
    if (XCamera* camera = WorldCamera()) {
        const XMatrix4& inverse = camera->GetInverseViewMatrix();
        up = {inverse.At(1, 0), inverse.At(1, 1), inverse.At(1, 2)};
    }
    // Room for any 32-bit number: the longest, -2147483648, takes 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_FuseText.Seconds);
    static constexpr PayloadTextColour kOutline{0, 0, 0, 255};
    world.ShowText(m_FuseTextEntity, text, m_Position + up * lift, m_FuseText.Urgent ? m_UrgentColour : m_InitialColour,
                   kOutline);
}

// Switches between the two meshes only when the camera crosses the limit, and moves the light to
// the one now showing. The full mesh can be used unchecked because UseModel makes a low one only
// beside it.
void PayloadGraphicEntity::ChooseDetail()
{
    XCamera* camera = WorldCamera();
    if (!m_LowMesh || camera == nullptr)
        return;
    const XVector3 away = m_Position - camera->GetPosition();
    // Squared lengths are compared to spare a square root; exactly at the limit the full mesh is
    // still used.
    const bool far = away.LengthSquared() > kLowDetailDistance * kLowDetailDistance;
    if (far == m_LowShown)
        return;
    m_LowShown = far;
    (void)m_LowMesh->SetVisible(far);
    (void)m_Mesh->SetVisible(!far);
    if (m_Light != 0)
        GetPayloadGraphicWorld().AttachPointLight(m_Light, far ? m_LowMesh.Get() : m_Mesh.Get());
}

void PayloadGraphicEntity::PlaceModel(uint32_t time)
{
    // Both meshes are moved, the hidden one too, so a change of detail does not make the payload
    // jump.
    for (XGraphicalInstanceCore* mesh : {m_Mesh.Get(), m_LowMesh.Get()})
        if (mesh != nullptr)
            (void)mesh->SetPosition(m_Position.x, m_Position.y, m_Position.z, false);
    ChooseDetail();
    // The subtraction is unsigned, so time must not lie before the previous call's; 16 ms gives
    // 0.016 seconds for the spin.
    const float seconds = static_cast<float>(time - m_LastUpdate) / 1000.0f;
    m_LastUpdate = time;
    Orient(seconds);
}

// The direction is turned into angles, blended into the smoothed ones, and then the orientation
// option decides how they reach the meshes. Heading applies to every option; spin and pitch depend
// on the option.
void PayloadGraphicEntity::Orient(float seconds)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const PayloadLogicEntity* logic = Logic();
    // Only a payload that points along its path shows the pitch (a rolling one does once it
    // sinks); for the others its arcsine is not worked out.
    const bool pitched = m_OrientationOption == 1 || m_OrientationOption == 2;
    float pitch = 0.0f, heading = 0.0f;
    if (pitched)
        DirectionAngles(m_Direction, m_SmoothedHeading, &pitch, &heading);
    else
        heading = DirectionHeading(m_Direction, m_SmoothedHeading);
    // The share of the new direction taken each frame: 1 follows it at once, 0.25 closes a quarter
    // of the gap.
    const float blend = properties != nullptr ? properties->GetDirectionBlend() : 1.0f;
    if (pitched)
        m_SmoothedPitch = blend * pitch + (1.0f - blend) * m_SmoothedPitch;
    // Blending the wrapped difference goes the short way across pi. From 3.0 towards -3.0 with a
    // blend of 0.75, the step is about 0.21, giving 3.21, which the outer wrap turns into -3.07.
    // Blending the plain angles would swing through zero.
    m_SmoothedHeading = WrapAngle(m_SmoothedHeading + blend * WrapAngle(heading - m_SmoothedHeading));
    const float spin = logic != nullptr ? logic->GetSpinSpeed() * seconds : 0.0f;
    // Option 1 rolls forward, 2 shows the smoothed pitch, 3 tumbles about two axes and the rest
    // stay level. Options 1 and 3 add to the last frame's angle, so m_Rotation must keep its value
    // between calls.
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
    for (XGraphicalInstanceCore* mesh : {m_Mesh.Get(), m_LowMesh.Get()})
        if (mesh != nullptr)
            (void)mesh->SetRotation(m_Rotation.x, m_Rotation.y, m_Rotation.z, false);
}

void PayloadGraphicEntity::UpdateFuseText(uint32_t time)
{
    // Subtracted as signed 64-bit numbers, so a time past the expiry gives a negative remainder
    // instead of a huge one: expiry 5000 at time 3500 leaves 1500, at 5200 it leaves -200.
    m_FuseText = m_ExpiryTime < 0
                     ? PayloadFuseText{}
                     : MakePayloadFuseText(static_cast<int64_t>(m_ExpiryTime) - static_cast<int64_t>(time));
}

void PayloadGraphicEntity::PlayOnce(const char* clip, int32_t durationMs)
{
    XMeshInstance* mesh = AsMesh(m_Mesh.Get());
    if (mesh == nullptr || !Named(clip))
        return;
    // A jump shorter than the clip plays it faster; a longer one (or none given) at its own pace.
    float rate = 1.0f;
    const float length = mesh->GetAnimLength(clip);
    if (durationMs > 0 && length > 0.0f && static_cast<float>(durationMs) < length * 1000.0f)
        rate = static_cast<float>(durationMs) / (length * 1000.0f);
    // The handle is dropped, so a clip started here cannot be stopped through StopAnim; it runs
    // out by itself.
    int32_t handle = -1;
    (void)mesh->PlayAnim(clip, &handle, rate, 0.0f, 0.0f, false, false); // an unknown clip plays nothing
}

// Gives -1 when nothing was started, which StopAnim ignores, so the result can be stored without a
// check.
int32_t PayloadGraphicEntity::PlayLooping(const char* clip)
{
    if (!m_Mesh || clip == nullptr || clip[0] == '\0')
        return -1;
    int32_t handle = -1;
    if (ZefFailed(static_cast<XMeshInstance*>(m_Mesh.Get())->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, true, false)))
        return -1;
    return handle;
}

// The handle is forgotten even without a model, so it cannot be used later on a different one.
void PayloadGraphicEntity::StopAnim(int32_t* handle)
{
    if (m_Mesh && *handle >= 0)
        (void)static_cast<XMeshInstance*>(m_Mesh.Get())->StopAnim(*handle); // a finished clip is gone already
    *handle = -1;
}

// Plays at the position of the last placing and keeps no handle, so unlike the loops it does not
// follow the payload.
void PayloadGraphicEntity::PlaySound(const char* name)
{
    if (Named(name))
        GetWeaponWorld().PlaySoundAt(name, m_Position);
}

// The old loop is stopped first because its handle is about to be overwritten. A blank name
// therefore leaves the slot silent at 0.
void PayloadGraphicEntity::StartLoop(uint32_t* sound, const char* name)
{
    StopLoop(sound);
    if (Named(name))
        *sound = GetWeaponWorld().StartLoopSound(name, m_Position);
}

void PayloadGraphicEntity::StopLoop(uint32_t* sound)
{
    if (*sound != 0)
        GetWeaponWorld().StopLoopSound(*sound);
    *sound = 0;
}
