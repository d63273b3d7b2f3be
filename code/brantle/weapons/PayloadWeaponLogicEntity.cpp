/*
 * Runs a payload weapon from its selection to the close of its shot. The weapon's record picks the
 * components, the cursor and the first m_FireStage; a fire press or the power bar then leads to
 * Fire, which opens the shot. From there delayed messages alternate between Launch and
 * OnPostLaunchDelay until m_PayloadsRemaining reaches zero. m_bShotOpen tells whether those
 * messages still count, and m_RelayHandle holds the pending one so that Cleanup can cancel it.
 */
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/weapons/AdjustableWeaponSettings.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/PoweredWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(PayloadWeaponLogicEntity, LogicEntity)

namespace {

MessageNameHandle gCallback("Weapon.LaunchPayload.Callback", MessageNameHandle::kStatic);
MessageNameHandle gCreateHomingCursor("Weapon.CreateHomingCursor", MessageNameHandle::kStatic);
MessageNameHandle gCreateBomberCursor("Weapon.CreateBomberCursor", MessageNameHandle::kStatic);
MessageNameHandle gCreateTargetingCursor("Weapon.CreateTargetingCursor", MessageNameHandle::kStatic);
MessageNameHandle gDeleteCursor("Weapon.DeleteCursor", MessageNameHandle::kStatic);
MessageNameHandle gPayloadWeaponLogicEntityPayloadLaunched("Payload.Launched", MessageNameHandle::kStatic);
MessageNameHandle gUpdateInfo("Airstrike.UpdateInfo", MessageNameHandle::kStatic);
MessageNameHandle gTargetSelected("HUD.Target.Selected", MessageNameHandle::kStatic);
MessageNameHandle gNotClearToFire("Weapon.NotClearToFire", MessageNameHandle::kStatic);
MessageNameHandle gPlayWindupAnim("Weapon.PlayWindupAnim", MessageNameHandle::kStatic);
MessageNameHandle gActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);

// The weapon made last. It holds no reference, so both the destructor and Cleanup clear it, and
// only when it still names the weapon that goes: an older weapon must not wipe out its successor.
PayloadWeaponLogicEntity* gLive = nullptr;

// The blimp's view and the shoulder camera: targets are not confirmed from them.
constexpr int32_t kBlimpCamera = 3;
constexpr int32_t kShoulderCamera = 2;
// A moving launcher starts the payload this far ahead along its motion.
constexpr float kMovingLaunchLead = 30.0f;

struct PayloadClassRow
{
    const char* Name;
    ZefGuid Guid;
};

// The payloads with a class of their own; every other id flies a parabola.
const PayloadClassRow kPayloadClasses[] = {
    {"kWeaponDaredidoRodaze", PayloadClass::kDonkey},   {"kWeaponHomingMissile", PayloadClass::kHoming},
    {"kWeaponHomingPidgeon", PayloadClass::kHoming},    {"kWeaponFactoryHoming", PayloadClass::kHoming},
    {"kWeaponMadCow", PayloadClass::kWalking},          {"kWeaponOldWoman", PayloadClass::kWalking},
    {"kWeaponScouser", PayloadClass::kWalking},         {"kWeaponSheep", PayloadClass::kJumping},
    {"kWeaponSuperSheep", PayloadClass::kJumping},      {"kWeaponStarburst", PayloadClass::kStarburst},
    {"kWeaponPoisonArrow", PayloadClass::kPoisonArrow},
};

// A new task of the registered class, held; empty while no class has the GUID.
ZefPtr<BaseTask> CreateTask(const ZefGuid& guid)
{
    return ZefPtr<BaseTask>(CreateWeaponTaskOfClass(guid));
}

// The returned pointer holds the component. Callers pass its Get() straight to AddComponent, where
// the temporary lives until the call ends, by which time the parent has taken the child.
template <class Component> ZefPtr<BaseTask> NewComponent()
{
    return ZefPtr<BaseTask>(static_cast<Component*>(Component::sClass.CreateInstance()));
}

bool IsGribWalking(const GribDataContainer* grib)
{
    return grib != nullptr && grib->GetPhysicsState() == kGPS_Ambulatory;
}

// Without a camera director, or with a negative kind, the answer is 0, which is neither of the
// kinds tested here, so no camera rule then blocks a shot.
int32_t CurrentCameraKind()
{
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    const int32_t kind = cameras != nullptr ? cameras->GetCurrentCameraKind() : 0;
    return kind < 0 ? 0 : kind;
}

// A plain function, because the powered weapon takes a function pointer: the instance is looked up
// at each call, and with no live weapon the answer is no.
bool ClearToFireTest()
{
    return gLive != nullptr && gLive->ClearToFire();
}

} // namespace

PayloadWeaponLogicEntity::PayloadWeaponLogicEntity()
{
    gLive = this;
    PoweredWeaponLogicEntity::SetClearToFireTest(&ClearToFireTest);
}

PayloadWeaponLogicEntity::~PayloadWeaponLogicEntity()
{
    if (gLive == this)
        gLive = nullptr;
}

PayloadWeaponLogicEntity* PayloadWeaponLogicEntity::GetLive()
{
    return gLive;
}

// The result of the binding is dropped; a failure shows up later as a null from Properties(),
// which the entry points test before they use the record.
void PayloadWeaponLogicEntity::AttachProperties(const char* weaponName)
{
    m_WeaponName = weaponName != nullptr ? weaponName : "";
    (void)BindWeaponProperties(weaponName, &m_Properties);
}

const PayloadWeaponPropertiesContainer* PayloadWeaponLogicEntity::Properties() const
{
    return GetWeaponProperties<PayloadWeaponPropertiesContainer>(m_Properties);
}

// The name must match a row exactly: "kWeaponSheep" gives kJumping, while a null or unlisted name
// falls through to kParabolic.
ZefGuid PayloadWeaponLogicEntity::PayloadClassOf(const char* weaponName)
{
    if (weaponName != nullptr)
        for (const PayloadClassRow& row : kPayloadClasses)
            if (std::strcmp(row.Name, weaponName) == 0)
                return row.Guid;
    return PayloadClass::kParabolic;
}

// The heading turns from +z towards +x: both angles 0 give (0, 0, 1), a quarter turn of heading
// gives (1, 0, 0), and a quarter turn of pitch gives (0, 1, 0) whatever the heading. The result
// already has unit length, so multiplying it by a speed needs no normalising.
XVector3 PayloadWeaponLogicEntity::LaunchDirection(float pitch, float heading)
{
    float sinPitch = 0.0f, cosPitch = 1.0f, sinHeading = 0.0f, cosHeading = 1.0f;
    ZefDetSinCos(pitch, sinPitch, cosPitch);
    ZefDetSinCos(heading, sinHeading, cosHeading);
    return {cosPitch * sinHeading, sinPitch, cosPitch * cosHeading};
}

ZefResult PayloadWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first, and its failure stops the set-up before any interest is
        // registered or component added.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialize();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Here the order is reversed: the weapon closes its shot and drops its interests before
        // the base class cleans up.
        Cleanup();
        return LogicEntity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_FireInterest)) {
        OnFirePressed();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_LaunchInterest)) {
        // The power bar's launch: only a weapon that is firing and has not started its shot.
        if (m_FireStage == kFiring && !m_bShotOpen)
            Fire();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_CallbackInterest)) {
        // The relayed message has arrived, so its handle is spent. It is cleared before Launch,
        // which stores the handle of the next message in the same field.
        m_RelayHandle = 0;
        if (m_bShotOpen)
            Launch();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_PostLaunchInterest)) {
        m_RelayHandle = 0;
        if (m_bShotOpen)
            OnPostLaunchDelay();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_DeleteInterest))
        return S_OK;
    return LogicEntity::HandleMessage(message);
}

void PayloadWeaponLogicEntity::Initialize()
{
    (void)ZNRegisterInterest(this, "Weapon.LaunchPayload", &m_LaunchInterest);
    (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);
    (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest);
    (void)ZNRegisterInterest(this, "Weapon.LaunchPayload.Callback", &m_CallbackInterest);
    (void)ZNRegisterInterest(this, "Weapon.PostLaunchDelay", &m_PostLaunchInterest);
    (void)ZNSetDataInt("Airstrike.IsGribValidTarget", 1); // read by the targeting cursor only
    SetUpComponents();
}

void PayloadWeaponLogicEntity::AddComponent(BaseTask* component)
{
    if (component != nullptr && ZNAddChildEntity(this, component) == kNoTask)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "PayloadWeaponLogicEntity: a component of " << m_WeaponName.c_str() << " could not be added\n";
}

// Chooses the stage in which the first fire press finds the weapon. Targeting is tested before
// power, so a weapon with both starts by choosing its target and gets its power component only
// once the target is confirmed.
void PayloadWeaponLogicEntity::SetUpComponents()
{
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    if (weapon == nullptr) {
        m_FireStage = kReady;
        WriteRetreatTime(-1);
        m_ShotsFired = 0;
        return;
    }
    if (weapon->GetIsAimedWeapon()) {
        WriteAimLimits(weapon->GetMinAimAngle(), weapon->GetMaxAimAngle());
        PostWeaponMessage(WeaponMsg::ResetAimingCursor);
        // A targeting weapon shows its target cursor first; OnFirePressed creates the aiming
        // cursor after the target is confirmed.
        if (!weapon->GetIsTargetingWeapon())
            PostWeaponInt(WeaponMsg::CreateAimingCursor, static_cast<int32_t>(GetTaskId()));
    }
    if (weapon->GetHasAdjustableFuse())
        AddComponent(NewComponent<AdjustableFuseWeaponLogicEntity>().Get());
    if (weapon->GetHasAdjustableHerd())
        AddComponent(NewComponent<AdjustableHerdWeaponLogicEntity>().Get());
    if (weapon->GetHasAdjustableBounce())
        AddComponent(NewComponent<AdjustableBounceWeaponLogicEntity>().Get());
    if (weapon->GetIsTargetingWeapon()) {
        m_FireStage = kChoosingTarget;
        if (weapon->GetIsHoming())
            PostWeaponInt(gCreateHomingCursor, static_cast<int32_t>(GetTaskId()));
        else if (weapon->GetIsBomberWeapon())
            PostWeaponInt(gCreateBomberCursor, static_cast<int32_t>(GetTaskId()));
        else
            PostWeaponInt(gCreateTargetingCursor, static_cast<int32_t>(GetTaskId()));
    } else if (weapon->GetIsPoweredWeapon()) {
        AddComponent(NewComponent<PoweredWeaponLogicEntity>().Get());
        // The stage is kFiring although no shot is open: a fire press then only plays the wind-up,
        // and "Weapon.LaunchPayload" starts the shot.
        m_FireStage = kFiring;
    } else {
        m_FireStage = kReady;
    }
    WriteRetreatTime(weapon->GetRetreatTimeOverride());
    m_ShotsFired = 0;
}

// The blimp test comes first and refuses even a walking Grib, but only while a second weapon is
// selected. After that a walking Grib may fire, and any other state needs the record's permission.
bool PayloadWeaponLogicEntity::ClearToFire() const
{
    if (const LogicalWeaponManagerService* manager = LogicalWeaponManagerService::Get()) {
        int32_t current = kWeaponUndefined, second = kWeaponUndefined;
        manager->GetSelectedWeapons(&current, &second);
        if (second != kWeaponUndefined && CurrentCameraKind() == kBlimpCamera)
            return false;
    }
    if (IsGribWalking(ReadActiveGribRecord()))
        return true;
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    return weapon != nullptr && weapon->GetCanBeFiredWhenGribMoving();
}

bool PayloadWeaponLogicEntity::ConfirmTarget()
{
    // The update request goes out before the reads, which take whatever values stand at that
    // moment. When the target is refused, "Payload.Target" keeps its former value.
    PostWeaponMessage(gUpdateInfo);
    uint32_t hasTarget = 0;
    (void)ZNGetDataBool("Airstrike.HasTarget", &hasTarget); // no value: no target
    if (hasTarget == 0 || CurrentCameraKind() == kShoulderCamera)
        return false;
    XVector3 target{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("Airstrike.TargetPoint", &target); // no value: the origin
    (void)ZNSetDataVector("Payload.Target", target);         // read by the launched payload only
    PostWeaponMessage(gTargetSelected);
    return true;
}

void PayloadWeaponLogicEntity::OnFirePressed()
{
    if (!ClearToFire())
        return;
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    if (weapon == nullptr)
        return;
    switch (m_FireStage) {
    case kReady:
        // The stage changes before Fire, so a further press takes the default branch and only
        // plays the wind-up.
        m_FireStage = kFiring;
        PostWeaponMessage(WeaponMsg::Wield);
        Fire();
        (void)ZNStatsRecordShot();
        break;
    case kChoosingTarget:
        if (!ConfirmTarget()) {
            PostWeaponMessage(gNotClearToFire);
            break;
        }
        // For an aimed weapon without power this stage stays, and the next press fires through the
        // kReady case. An unaimed weapon fires on this same press.
        m_FireStage = kReady;
        // A homing weapon keeps its cursor after the choice, since that cursor lasts as long as
        // the payload.
        if (!weapon->GetIsHoming()) {
            PostWeaponInt(gDeleteCursor, static_cast<int32_t>(GetTaskId()));
            if (weapon->GetIsAimedWeapon())
                PostWeaponInt(WeaponMsg::CreateAimingCursor, static_cast<int32_t>(GetTaskId()));
            (void)ZNStatsRecordShot();
        }
        if (!weapon->GetIsAimedWeapon()) {
            m_FireStage = kFiring;
            Fire();
        }
        if (weapon->GetIsPoweredWeapon()) {
            AddComponent(NewComponent<PoweredWeaponLogicEntity>().Get());
            m_FireStage = kFiring;
        }
        break;
    default:
        PostWeaponMessage(gPlayWindupAnim);
        break;
    }
}

void PayloadWeaponLogicEntity::Fire()
{
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    // A shot already open is left alone; starting again would overwrite the count of payloads
    // still to come.
    if (weapon == nullptr || m_bShotOpen)
        return;
    int32_t fired = 0;
    if (ZefSucceeded(ZNGetDataInt("Turn.PayloadFired", &fired)) && fired == 0)
        (void)ZNSetDataInt("Turn.PayloadFired", 1); // read by the turn's rules
    // The fuse, herd and power components end with the shot.
    if (TaskManager* tasks = ZefGetTaskManager())
        tasks->RemoveChildTasks(GetTaskId());
    uint32_t payloads = 1;
    if (weapon->GetHasAdjustableHerd()) {
        const GribDataContainer* grib = ReadActiveGribRecord();
        payloads = grib != nullptr ? grib->GetWeaponHerd() : 1;
        // A herd of 0 would start a shot that never ends.
        if (payloads == 0)
            payloads = 1;
    }
    // A herd of 3 sets this count to 3 and posts three inventory decrements, yet counts as one
    // shot fired.
    m_PayloadsRemaining = payloads;
    ++m_ShotsFired;
    // Must be set before the relay below, as HandleMessage ignores the callback while no shot is
    // open.
    m_bShotOpen = true;
    for (uint32_t i = 0; i < payloads; ++i)
        PostWeaponMessage(WeaponMsg::DecrementInventory);
    DisableGribForFiring(weapon->GetEndTurnImmediate());
    PostWeaponMessage(WeaponMsg::PlayFireAnim);
    m_RelayHandle = RelayWeaponMessage(gCallback, WeaponNow() + weapon->GetLaunchDelay());
    if (m_RelayHandle == 0)
        Launch(); // no relay: launch at once rather than never
}

void PayloadWeaponLogicEntity::Launch()
{
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    if (weapon == nullptr)
        return;
    // The messages and the launch below can lead to the weapon's removal; this reference keeps the
    // members valid until the method returns.
    ZefPtr<PayloadWeaponLogicEntity> self(this);
    if (weapon->GetRumbleLight() != 0 || weapon->GetRumbleHeavy() != 0) {
        const GribDataContainer* grib = ReadActiveGribRecord();
        GetWeaponWorld().StartRumble(weapon->GetRumbleLight(), weapon->GetRumbleHeavy(),
                                     grib != nullptr ? grib->GetPosition() : XVector3{0.0f, 0.0f, 0.0f});
    }
    if (weapon->GetIsBomberWeapon())
        LaunchBomber();
    else
        LaunchPayload();
    // The launch methods return nothing: when no payload could be made they log it, and the shot
    // still goes on to its post-launch delay, so that it comes to its close.
    PostWeaponMessage(gPayloadWeaponLogicEntityPayloadLaunched);
    m_RelayHandle = RelayWeaponMessage(WeaponMsg::PostLaunchDelay, WeaponNow() + weapon->GetPostLaunchDelay());
    if (m_RelayHandle == 0)
        OnPostLaunchDelay();
}

// Counts off the payload just launched and either asks for the next or closes the shot. A herd of
// 3 passes here three times: 3 to 2 and 2 to 1 each relay another callback, 1 to 0 closes.
void PayloadWeaponLogicEntity::OnPostLaunchDelay()
{
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    if (m_PayloadsRemaining > 0)
        --m_PayloadsRemaining;
    if (m_PayloadsRemaining > 0) {
        PostWeaponMessage(WeaponMsg::PlayFireAnim);
        const uint32_t delay = weapon != nullptr ? weapon->GetInterPayloadDelay() : 0;
        m_RelayHandle = RelayWeaponMessage(gCallback, WeaponNow() + delay);
        // Without relays Launch and this method call each other directly; the count falls on every
        // round, which bounds the recursion.
        if (m_RelayHandle == 0)
            Launch();
        return;
    }
    // Closed before CompleteWeaponShot, so a Cleanup that follows does not complete the same shot
    // again.
    m_bShotOpen = false;
    if (weapon != nullptr && weapon->GetZNAnimEndFire().c_str()[0] != '\0')
        PostWeaponMessage(WeaponMsg::EndFireAnim);
    if (weapon == nullptr || weapon->GetEndTurnImmediate())
        CompleteWeaponShot();
}

// Uses the record without a test because Launch has just made one; any other caller must do the
// same.
void PayloadWeaponLogicEntity::LaunchBomber()
{
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    ZefPtr<BaseTask> bomber =
        CreateTask(weapon->GetIsControlledBomber() ? PayloadClass::kSuperBomber : PayloadClass::kBomber);
    if (!bomber) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "PayloadWeaponLogicEntity: no bomber for " << m_WeaponName.c_str() << "\n";
        return;
    }
    // A bomber class that takes no weapon name is still added to the world.
    if (auto* named = dynamic_cast<WeaponNamedEntity*>(bomber.Get()))
        named->SetWeaponName(m_WeaponName.c_str());
    (void)ZNAddWorldObject(bomber.Get());
}

// Makes the payload, fills in its start state and only then adds it to the world, as its setters
// are meant for the time before it becomes a task. Like LaunchBomber it relies on the record test
// in Launch.
void PayloadWeaponLogicEntity::LaunchPayload()
{
    const PayloadWeaponPropertiesContainer* weapon = Properties();
    ZefPtr<BaseTask> task = CreateTask(PayloadClassOf(m_WeaponName.c_str()));
    auto* payload = dynamic_cast<PayloadLogicEntity*>(task.Get());
    // A cast of null gives null, so this one test covers an unregistered class, a task of another
    // kind and a missing record. The local pointer releases the task on return.
    if (payload == nullptr || !payload->SetWeaponProperties(m_WeaponName.c_str())) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "PayloadWeaponLogicEntity: no payload for " << m_WeaponName.c_str() << "\n";
        return;
    }
    const GribDataContainer* grib = ReadActiveGribRecord();
    // An angle the record does not use stays 0: a weapon neither aimed nor directional launches
    // level along +z.
    const float pitch = grib != nullptr && weapon->GetIsAimedWeapon() ? grib->GetWeaponAngle() : 0.0f;
    const float heading = grib != nullptr && weapon->GetIsDirectionalWeapon() ? grib->GetOrientation().y : 0.0f;
    XVector3 direction{0.0f, 1.0f, 0.0f};
    XVector3 velocity{0.0f, 0.0f, 0.0f};
    if (GetWeaponWorld().IsActiveGribAIControlled()) {
        (void)ZNGetDataVector("AI.LaunchVelocity", &velocity); // no value: no speed
        // A zero vector cannot be normalised, so the upward default direction stays. A NaN fails
        // this comparison as well, and the reset below clears it from the velocity.
        if (velocity.LengthSquared() > 0.0f) {
            direction = velocity;
            direction.Normalise();
        } else {
            velocity = {0.0f, 0.0f, 0.0f};
            *ZefGetLogStream(kZefLogGameSet, kZefLogError)
                << "Zero direction vector encountered when the AI was trying to launch a " << m_WeaponName.c_str()
                << "\r\n";
        }
    } else {
        // The maximum power is added to the base and is no ceiling: base 0.1, maximum 0.5 and a
        // shot power of 0.4 give 0.1 + 0.5 * 0.4 = 0.3.
        float speed = weapon->GetBasePower();
        if (weapon->GetIsPoweredWeapon()) {
            float power = 0.0f;
            (void)ZNGetDataFloat("ShotPower", &power); // no value: the base power alone
            speed += weapon->GetMaxPower() * power;
        }
        direction = LaunchDirection(pitch, heading);
        velocity = direction * speed;
    }
    const bool walking = IsGribWalking(grib);
    // The motion of a Grib that is not walking carries over to the payload, for the computer
    // player's shots too. The direction was fixed before this and does not take it in.
    if (weapon->GetIsLaunchedFromGrib() && grib != nullptr && !walking)
        velocity += grib->GetVelocity();
    payload->SetVelocity(velocity);
    payload->SetDirection(direction);
    if (weapon->GetIsLaunchedFromGrib() && grib != nullptr) {
        float sinHeading = 0.0f, cosHeading = 1.0f;
        ZefDetSinCos(heading, sinHeading, cosHeading);
        float eyeLevel = 0.0f;
        (void)ZNGetDataFloat("Grib.EyeLevelOffset", &eyeLevel); // no value: from the Grib's feet
        const float y = weapon->GetLogicalLaunchYOffset();
        const float z = weapon->GetLogicalLaunchZOffset();
        // The offsets turn with the heading but not with the pitch. With heading 0, a z offset of
        // 10, a y offset of 5 and an eye level of 20, the payload starts at the Grib plus (0, 25,
        // 10).
        XVector3 position = grib->GetPosition() + XVector3{z * sinHeading, y + eyeLevel, z * cosHeading};
        XVector3 motion = grib->GetVelocity();
        // Only the direction of the motion counts: a Grib moving along x starts the payload 30
        // further along x, however fast it goes. The length test keeps a zero vector away from
        // Normalise.
        if (!walking && motion.LengthSquared() > 0.0f) {
            motion.Normalise();
            position += motion * kMovingLaunchLead;
        }
        payload->SetPosition(position);
        // The accessory answers with the muzzle's place while the message is delivered.
        PostWeaponMessage(WeaponMsg::GetLaunchPosition);
        // Stays zero in utility fire mode or when no muzzle place can be read. The logical start
        // is the same in either case, as the muzzle enters only through this offset.
        XVector3 offset{0.0f, 0.0f, 0.0f};
        XVector3 muzzle = position;
        const LogicalWeaponManagerService* manager = LogicalWeaponManagerService::Get();
        if ((manager == nullptr || !manager->IsUtilityFireMode()) &&
            ZefSucceeded(ZNGetDataVector("Weapon.GraphicalLaunchLocation", &muzzle)))
            offset = muzzle - position;
        payload->SetInitialOffset(offset);
    }
    if (grib != nullptr) {
        payload->SetBounceMax(grib->GetWeaponIsBounceMax());
        // A fuse of 5 becomes 5000. The cap applies before the multiplication: 100000 * 1000 fits
        // in 32 signed bits, while an uncapped fuse above 2147483 would overflow.
        if (weapon->GetHasAdjustableFuse())
            payload->SetLifeTime(static_cast<int32_t>(grib->GetWeaponFuse() < 100000 ? grib->GetWeaponFuse() : 100000) *
                                 1000);
    }
    // Set before the payload joins the world, so the launcher is known from its first message on.
    payload->SetLauncher(GetTaskId());
    m_LastPayload = ZNAddWorldObject(payload);
    if (m_LastPayload == kNoTask) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "PayloadWeaponLogicEntity: the payload of " << m_WeaponName.c_str() << " was refused\n";
        return;
    }
    // Reached only by a payload the world accepted. Its slot is read after the adding and is 127
    // when it has none.
    ZNBroadcastMessage<ActingTriggerMessage>(gActingTrigger, static_cast<int32_t>(kActingWeaponFired),
                                             payload->GetActorSlot());
}

void PayloadWeaponLogicEntity::Cleanup()
{
    // After a shot the cursor is left alone, because a homing payload may still be flying towards
    // it.
    if (m_ShotsFired == 0)
        PostWeaponInt(gDeleteCursor, static_cast<int32_t>(GetTaskId()));
    if (m_RelayHandle != 0) {
        // A relay left pending would deliver its callback after the weapon has been cleaned up.
        CancelRelayedWeaponMessage(m_RelayHandle);
        m_RelayHandle = 0;
    }
    // Deleted in the middle of a shot: the shot still closes.
    if (m_bShotOpen && m_PayloadsRemaining > 0) {
        m_bShotOpen = false;
        CompleteWeaponShot();
    }
    m_LaunchInterest.Reset();
    m_DeleteInterest.Reset();
    m_FireInterest.Reset();
    m_CallbackInterest.Reset();
    m_PostLaunchInterest.Reset();
    // Cleared here as well as in the destructor: the object outlives its removal for a while, and
    // the clear-to-fire test must not reach it in that time.
    if (gLive == this)
        gLive = nullptr;
    // A removed task lives on until the end of the frame, when the next phase may already clear
    // the bank of its record.
    m_Properties.Reset();
}
