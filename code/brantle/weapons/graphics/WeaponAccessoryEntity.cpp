/*
 * Dresses the active Grib with what its weapon or utility needs, in three slots: held, hat and
 * pack. Activation reads the Grib's weapon id, looks up a handler for each slot and sends it an
 * init message; from then on interest messages and timed updates go to whichever handlers are
 * installed. Old handlers see the activation first, so they can drop their models before new ones
 * take over. The held handlers run a pose state machine that blends clips on the Grib and on the
 * mesh in its hand. Slots share this entity's state, such as the pack model and its clock.
 */
#include "code/brantle/weapons/graphics/WeaponAccessoryEntity.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNCameraPosition.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/ParachuteLogicEntity.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/XMatrix43.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

ZEF_IMPLEMENT_CLASS(WeaponAccessoryEntity, Entity)

namespace {

// The accessory that Get returns. Initialise sets it; clean-up and the destructor clear it, but
// just when it still points at the entity going away, so an older one cannot unhook its successor.
WeaponAccessoryEntity* sAccessory = nullptr;

constexpr int32_t kLastTableId = 64;
constexpr float kAccessoryDegrees = 0.017453292f;
// Weapon angles are divided by this and raised by 1 to give a time in the aim clip: -pi/2 becomes
// 0, level becomes 1 and pi/2 becomes 2.
constexpr float kWeaponAccessoryEntityHalfPi = 1.5707964f;
constexpr float kLobWindup = 0.6f; // a longer wind-up throws rather than lobs
// Dispatch remembers this many of its latest deliveries and drops the oldest first.
constexpr size_t kKeptDeliveries = 64;

// The messages it takes, in the order of its interests.
const char* const kWeaponAccessoryEntityInterestNames[] = {
    "Weapon.ActivateAccessory", "HeldAccessory.Hide",
    "PackAccessory.Wield",      "PackAccessory.Trigger",
    "PackAccessory.Hide",       "HatAccessory.Wield",
    "HatAccessory.Trigger",     "HatAccessory.Hide",
    "Input.TauntPressed",       "Weapon.Wield",
    "Weapon.PlayFireAnim",      "Weapon.PoweringUpStart",
    "Payload.Launched",         "Weapon.GetLaunchPosition",
    "Grib.CleanUpOnDeactivate", "ZNGribManager.UnspawnGrib",
    "Weapon.PlayWindupAnim",    "HUD.Target.Selected",
    "Camera.HasUpdated",        "Starburst.FuseLit",
    "Starburst.Launched",       "Firepunch.End",
};
// Each value is the index of its name in kWeaponAccessoryEntityInterestNames, so both lists must
// change together. The assertion in Initialise catches a different count, not a different order.
enum WeaponAccessoryEntityInterest
{
    kActivate,
    kHeldHide,
    kPackWield,
    kPackTrigger,
    kPackHide,
    kHatWield,
    kHatTrigger,
    kHatHide,
    kTaunt,
    kWield,
    kPlayFire,
    kPoweringUp,
    kLaunched,
    kGetLaunchPosition,
    kCleanUpOnDeactivate,
    kUnspawn,
    kPlayWindup,
    kTargetSelected,
    kCameraUpdated,
    kFuseLit,
    kStarburstLaunched,
    kFirepunchEnd,
};

// Init and update are not in the interest list: this class makes them itself and passes them
// straight to the slots.
MessageNameHandle sAccessoryInit("Accessory.Init", MessageNameHandle::kStatic);
MessageNameHandle sAccessoryUpdate("Accessory.Update", MessageNameHandle::kStatic);
MessageNameHandle sTauntPressed("Input.TauntPressed", MessageNameHandle::kStatic);
MessageNameHandle sActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);

using H = WeaponAccessoryEntity::Handler;

// The thrown weapons' places on the Grib's "WeaponLocator": position, rotation in degrees.
struct ThrownPlacement
{
    int32_t Id;
    XVector3 Position;
    XVector3 Rotation;
};
// Thrown looks its weapon up here on init; a weapon without an entry keeps the placement its new
// mesh came with.
const ThrownPlacement kThrownPlacements[] = {
    {kWeaponClusterGrenade, {0.0f, 0.735f, 0.335f}, {0.0f, 0.0f, -27.6f}},
    {kWeaponRidoViriVavoziv, {0.324f, 1.84f, -2.352f}, {-129.172f, -0.356f, -17.701f}},
    {kWeaponBananaBomb, {0.643f, 1.037f, -1.602f}, {-114.811f, 53.52f, -148.884f}},
    {kWeaponGasCanister, {0.0f, 0.0f, 0.0f}, {41.622f, -15.565f, 1.583f}},
};

// Null for a negative id, an id without a name or a record that cannot be bound. Callers test for
// it and go on without a mesh or clips.
const BaseWeaponContainer* WeaponRecord(int32_t id)
{
    const char* name = id >= 0 ? ZnWeaponName(uint32_t(id)) : nullptr;
    ZefPtr<XDataResource> resource;
    if (name == nullptr || !BindWeaponProperties(name, &resource))
        return nullptr;
    return GetWeaponProperties<BaseWeaponContainer>(resource);
}

// The time an update carries, in seconds; false (and refused) for a record of another kind.
bool UpdateSeconds(const TaskMessage* message, float* seconds)
{
    // Update messages carry whole milliseconds, so a value of 50 gives 0.05.
    const auto* update = ZefMessageAs<IntMessage>(message);
    if (update == nullptr)
        return false;
    *seconds = float(update->GetValue()) / 1000.0f;
    return true;
}

// The kind test is what makes the cast valid. An instance of another kind is treated as if it had
// no clips or nodes.
XMeshInstance* WeaponAccessoryEntityAsMesh(XGraphicalInstanceCore* instance)
{
    return instance != nullptr && instance->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(instance)
                                                                           : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tables

WeaponAccessoryEntity::Handler WeaponAccessoryEntity::TableEntry(int slot, int32_t id)
{
    // None and empty differ in what Activate does with them: none clears a hat or pack slot, while
    // empty leaves the slot's handler alone. Id 36 gives the parachute handlers for hat and pack
    // and none for the hand.
    if (id < 0 || id > kLastTableId || slot < 0 || slot >= kSlotCount)
        return kHandlerNone;
    // Tested before the slot, so these ids answer empty for hat, pack and hand alike.
    if (id == 23 || (id >= 30 && id <= 34) || id == 40 || id >= 43)
        return kHandlerEmpty;
    if (slot == kSlotHat)
        return id == 36 ? kHandlerParachuteHat : id == 37 ? kHandlerJetpackHat : kHandlerNone;
    if (slot == kSlotPack) {
        switch (id) {
        case 41:
            return kHandlerWingsPack;
        case 20:
            return kHandlerStarburstPack;
        case 36:
            return kHandlerParachutePack;
        case 37:
            return kHandlerJetpackPack;
        default:
            return kHandlerNone;
        }
    }
    // What is left is the held slot. Ids not listed, 41 among them, use the generic handler.
    switch (id) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 16:
        return kHandlerThrownHeld;
    case 5:
    case 8:
        return kHandlerDynamiteHeld;
    case 10:
    case 12:
        return kHandlerMeleeHeld;
    case 14:
    case 26:
        return kHandlerFloodBowHeld;
    case 20:
        return kHandlerStarburstHeld;
    case 0:
    case 36:
    case 37:
        return kHandlerNone;
    default:
        return kHandlerGenericHeld;
    }
}

// Picks the acting trigger that a taunt sends, by the kind of weapon. An id within the table that
// is not listed, such as 23, gives 0, while ids below 0 or above 64 give kActingNone.
int32_t WeaponAccessoryEntity::ActingIdOf(int32_t id)
{
    switch (id) {
    case 1:
    case 3:
    case 6:
    case 7:
    case 9:
    case 13:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 24:
    case 26:
    case 27:
    case 28:
        return kActingTauntRanged;
    case 2:
    case 5:
    case 8:
    case 10:
    case 11:
    case 12:
    case 25:
        return kActingTauntMelee;
    case 4:
    case 14:
    case 18:
    case 22:
    case 29:
        return kActingTauntStrike;
    case 0:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 41:
    case 42:
        return kActingNone;
    default:
        return id > kLastTableId || id < 0 ? kActingNone : 0;
    }
}

// The names stand in the order of the Handler values, so a new handler needs its name at the same
// place. A value past the table gives "?".
const char* WeaponAccessoryEntity::HandlerName(Handler handler)
{
    static const char* const kNames[] = {"none",          "generic held",   "thrown held",    "dynamite held",
                                         "melee held",    "flood/bow held", "starburst held", "starburst pack",
                                         "parachute hat", "parachute pack", "jetpack hat",    "jetpack pack",
                                         "wings pack",    "empty",          "common hat"};
    return handler < std::size(kNames) ? kNames[handler] : "?";
}

// ---------------------------------------------------------------------------------------------
// The entity

WeaponAccessoryEntity::~WeaponAccessoryEntity()
{
    if (sAccessory == this)
        sAccessory = nullptr;
}

WeaponAccessoryEntity* WeaponAccessoryEntity::Get()
{
    return sAccessory;
}

void WeaponAccessoryEntity::Initialise()
{
    static_assert(std::size(kWeaponAccessoryEntityInterestNames) == kInterestCount);
    // A negative time means that no update has come yet; Update then assumes a first step of 20
    // ms.
    m_LastUpdate = -1;
    // A failed registration does not end the loop, so one unknown message name does not cost the
    // others.
    for (int i = 0; i < kInterestCount; ++i)
        if (ZefFailed(ZNRegisterInterest(this, kWeaponAccessoryEntityInterestNames[i], &m_Interests[i])))
            continue; // logged by the registration; that message is simply never heard
    for (Handler& slot : m_Slots)
        slot = kHandlerNone;
    sAccessory = this;
}

int32_t WeaponAccessoryEntity::Update(uint32_t timeMs)
{
    if (m_LastUpdate < 0)
        m_LastUpdate = int64_t(timeMs) - 20;
    const int32_t elapsed = int32_t(int64_t(timeMs) - m_LastUpdate);
    const int16_t id = sAccessoryUpdate.GetId(false);
    // The clock moves on just when an update is sent. While there is no active Grib the elapsed
    // time builds up: last sent at 1000 and next at 3000 gives a single step of 2000 ms, which the
    // looping clip clocks take in with fmod.
    if (ReadActiveGribRecord() != nullptr && id != -1) {
        IntMessage update(uint16_t(id), elapsed);
        DispatchAll(&update);
        m_LastUpdate = timeMs;
    }
    return 0;
}

// Camera and wield messages are used up here, other interests go to the slots, and messages
// outside the list go to the base class. Initialisation and clean-up are tested first because they
// also have to reach the base class.
ZefResult WeaponAccessoryEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // The lighter, the rocket's fire and the held mesh are let go, and Get stops returning this
    // entity, before the base class cleans up.
    if (id == kMsgCleanUp) {
        if (sAccessory == this)
            sAccessory = nullptr;
        EndLighter();
        EndRocket();
        ReleaseHeldMesh();
        m_Wings.Reset();
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
        return Entity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_Interests[kCameraUpdated])) {
        OnCameraUpdated();
        return S_OK;
    }
    // Wielding reaches the slots as a taunt press, and that just while the weapon is stowed, since
    // the held handlers answer a taunt in that state by drawing the weapon.
    if (ZNIsInterestMessage(message, m_Interests[kWield])) {
        const int16_t taunt = sTauntPressed.GetId(false);
        if (m_PoseState == kPoseStowed && taunt != -1) {
            TaskMessage draw{uint16_t(taunt)};
            DispatchAll(&draw);
        }
        return S_OK;
    }
    bool known = false;
    for (const MessageInterestHolder& interest : m_Interests)
        known = known || ZNIsInterestMessage(message, interest);
    if (!known)
        return Entity::HandleMessage(message);
    // The installed handlers get the message before the slots change. On activation this lets the
    // outgoing weapon drop its mesh and clear its poses; on deactivation the slots are emptied
    // after the handlers have cleaned up. The other way round, nobody would be left to release the
    // models.
    DispatchAll(message);
    if (ZNIsInterestMessage(message, m_Interests[kActivate]))
        Activate();
    else if (ZNIsInterestMessage(message, m_Interests[kCleanUpOnDeactivate]))
        std::fill(std::begin(m_Slots), std::end(m_Slots), kHandlerNone);
    return S_OK;
}

void WeaponAccessoryEntity::DispatchAll(TaskMessage* message)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        Dispatch(slot, message);
}

// Sends one message to one slot's handler and logs the delivery. The handler is read before the
// call, so when one replaces its own slot, as Hat does, the change counts from the next message.
void WeaponAccessoryEntity::Dispatch(int slot, TaskMessage* message)
{
    const Handler handler = m_Slots[slot];
    if (handler == kHandlerNone || message == nullptr)
        return;
    if (m_Deliveries.size() >= kKeptDeliveries)
        m_Deliveries.erase(m_Deliveries.begin());
    m_Deliveries.push_back({uint8_t(slot), handler, message->GetId()});
    switch (handler) {
    case kHandlerThrownHeld:
        Thrown(message->GetId(), message);
        break;
    case kHandlerWingsPack:
        Wings(message->GetId(), message);
        break;
    case kHandlerGenericHeld:
    case kHandlerDynamiteHeld:
    case kHandlerMeleeHeld:
    case kHandlerFloodBowHeld:
    case kHandlerStarburstHeld:
        Held(handler, message->GetId(), message);
        break;
    case kHandlerParachuteHat:
    case kHandlerJetpackHat:
    case kHandlerCommonHat:
        Hat(handler, message->GetId(), message);
        break;
    case kHandlerStarburstPack:
        StarburstPack(message->GetId(), message);
        break;
    case kHandlerParachutePack:
        ParachutePack(message->GetId(), message);
        break;
    case kHandlerJetpackPack:
        JetpackPack(message->GetId(), message);
        break;
    default:
        break;
    }
}

// Reads the active Grib's weapon and fills the slots. It runs after the old handlers have seen the
// same message, so an outgoing held weapon has already posed these clips to weight 0 by the time
// the pairs are forgotten here.
void WeaponAccessoryEntity::Activate()
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr || ZNGribGraphicEntity::GetActive() == nullptr)
        return;
    m_Draw = m_Hold = m_Taunt = m_Windup = m_Fire = m_Aim = m_AimFP = AnimPair();
    m_BaseAnim = -1;
    m_HeldActive = true;
    const int32_t id = int32_t(grib->GetWeaponIndex());
    m_WeaponId = id;
    // These ids clear the slots outright, which differs from an empty table entry. Id 32 is empty
    // in the table and would keep the held slot's handler, but it is caught here first.
    if (id < 0 || id > kLastTableId || id == 0 || id == 32 || id == 33 || id == 47 || id == 48 || id == 64) {
        std::fill(std::begin(m_Slots), std::end(m_Slots), kHandlerNone);
        return;
    }
    const int16_t init = sAccessoryInit.GetId(false);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Handler entry = TableEntry(slot, id);
        // The factory weapon can be a thrown one or not, so its record decides the handler instead
        // of the table. Without a record it counts as generic.
        if (slot == kSlotHeld && id == kWeaponFactoryWeapon) {
            const BaseWeaponContainer* weapon = WeaponRecord(id);
            entry = weapon != nullptr && weapon->GetWeaponType() == kThrown ? kHandlerThrownHeld : kHandlerGenericHeld;
        }
        // A utility with nothing in the hand leaves the held weapon as it was.
        if (entry == kHandlerEmpty || (slot == kSlotHeld && entry == kHandlerNone))
            continue;
        // Stored before the init goes out, because Dispatch looks the handler up in the slot and
        // Hat overwrites the slot during its init.
        m_Slots[slot] = entry;
        if (entry == kHandlerNone)
            continue;
        if (init != -1) {
            TaskMessage message{uint16_t(init)};
            Dispatch(slot, &message);
        }
    }
}

void WeaponAccessoryEntity::OnCameraUpdated()
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::GetActive();
    XVector3 camera{};
    if (grib == nullptr || graphic == nullptr || graphic->GetActorSlot() == 127 || !ZNGetCameraPosition(&camera))
        return;
    // First person means that the camera is less than 100 units from a point 10 above the Grib's
    // position. With the Grib at the origin, a camera at (60, 90, 0) has a gap of (60, 80, 0),
    // exactly 100 long, and still counts as third person.
    const XVector3 gap = camera - (grib->GetPosition() + XVector3{0.0f, 10.0f, 0.0f});
    const bool first = gap.x * gap.x + gap.y * gap.y + gap.z * gap.z < 100.0f * 100.0f;
    SetActiveGribAnimation("FP", 0.0f, first ? 1.0f : 0.0f);
    // Without a held handler the remembered view is left alone, so a change of view is picked up
    // by the first camera update after a weapon is in the hand.
    if (m_Slots[kSlotHeld] == kHandlerNone)
        return;
    // Swapped on a change of view alone; a swap on each camera update would flip the two back and
    // forth. The init handlers make the same swap when they look clips up while first person is
    // already on.
    if (first != m_FirstPerson)
        std::swap(m_Aim, m_AimFP); // the first-person aim takes the aim's place while it lasts
    m_FirstPerson = first;
    if (first) {
        SetActiveGribFirstPersonPose(grib->GetGraphicalOrientation());
        const int16_t taunt = sTauntPressed.GetId(false);
        // A stowed weapon is drawn when the view is first person. The held slot gets the same
        // taunt press that HandleMessage uses for wielding; hat and pack are left out.
        if (m_PoseState == kPoseStowed && taunt != -1) {
            TaskMessage draw{uint16_t(taunt)};
            Dispatch(kSlotHeld, &draw);
        }
    } else {
        SetActiveGribFirstPersonPose({0.0f, 0.0f, 0.0f});
    }
}

// ---------------------------------------------------------------------------------------------
// Shared operations

void WeaponAccessoryEntity::GetLaunchLocation()
{
    (void)ZNSetDataVector("Weapon.GraphicalLaunchLocation",
                          GetActiveGribNodePosition("WeaponLocator")); // no such value: nobody asks
}

// Prefers the mesh's "Payload_Spawn" node, then the mesh's own position; a held instance that is
// not a mesh reports the origin. Held uses this while something is in the hand and
// GetLaunchLocation otherwise.
void WeaponAccessoryEntity::GetSpawnLocation()
{
    XVector3 at{0.0f, 0.0f, 0.0f};
    XMatrix43 matrix;
    if (XMeshInstance* mesh = WeaponAccessoryEntityAsMesh(m_Held.Get())) {
        if (ZefSucceeded(mesh->GetNodeMatrix("Payload_Spawn", &matrix)))
            at = matrix.T;
        else
            at = {mesh->GetPosition()[0], mesh->GetPosition()[1], mesh->GetPosition()[2]};
    }
    (void)ZNSetDataVector("Weapon.GraphicalLaunchLocation", at); // no such value: nobody asks
}

// The old effect ends first because there is room for one handle. Null asks for the weapon of the
// active Grib, which the taunt code uses when it redraws a stowed weapon.
void WeaponAccessoryEntity::StartWeaponEffect(const BaseWeaponContainer* weapon)
{
    EndWeaponEffect();
    if (weapon == nullptr) {
        const GribDataContainer* grib = ReadActiveGribRecord();
        weapon = WeaponRecord(grib != nullptr ? int32_t(grib->GetWeaponIndex()) : -1);
    }
    ZNGribGraphicEntity* grib = ZNGribGraphicEntity::GetActive();
    if (weapon == nullptr || weapon->GetHoldParticleFX().IsEmpty() || grib == nullptr || grib->GetModel() == nullptr)
        return;
    m_WeaponEffect = GetPayloadGraphicWorld().CreateEffectAtLocator(
        grib->GetModel(), "WeaponLocator", weapon->GetHoldParticleFX().c_str(), GetTaskId(), 0);
}

void WeaponAccessoryEntity::EndWeaponEffect()
{
    EndEffect(&m_WeaponEffect);
}

// The handle is set to 0 after the deletion, and 0 means no effect, so a repeated call does
// nothing.
void WeaponAccessoryEntity::EndEffect(int32_t* effect)
{
    if (*effect != 0)
        GetPayloadGraphicWorld().DeleteEffect(*effect);
    *effect = 0;
}

// Children are switched one by one, one level deep, so the parts of a factory weapon appear and
// vanish with its body.
void WeaponAccessoryEntity::ShowHeldWeapon(bool on)
{
    if (!m_Held)
        return;
    (void)m_Held->SetVisible(on); // a live instance takes it
    for (uint32_t i = 0; i < m_Held->GetChildCount(); ++i)
        if (XGraphicalInstanceCore* child = m_Held->GetChild(i))
            (void)child->SetVisible(on);
}

// Poses one clip on the Grib and on the held mesh, which number their clips separately. A negative
// index means that this side lacks the clip and is left out.
void WeaponAccessoryEntity::SetAnimPose(int32_t gribAnim, int32_t meshAnim, float time, float weight)
{
    if (gribAnim >= 0)
        SetActiveGribAnimationBlend(gribAnim, time, weight);
    if (XMeshInstance* mesh = WeaponAccessoryEntityAsMesh(m_Held.Get()); mesh != nullptr && meshAnim >= 0)
        (void)mesh->SetAnimTimeAndWeightByIndex(uint32_t(meshAnim), time, weight); // a bad clip poses nothing
}

// Finds a clip by name on the Grib and on the held mesh, so m_Held must be settled before the
// call. The Grib's length counts when it has the clip, the mesh's otherwise. An empty name gives a
// default pair.
WeaponAccessoryEntity::AnimPair WeaponAccessoryEntity::LookUpAnim(const char* name)
{
    AnimPair pair;
    if (name == nullptr || name[0] == '\0')
        return pair;
    pair.Name = name;
    pair.Length = GetActiveGribAnimationLength(name, &pair.Grib);
    uint32_t index = 0;
    if (XMeshInstance* mesh = WeaponAccessoryEntityAsMesh(m_Held.Get());
        mesh != nullptr && ZefSucceeded(mesh->FindAnim(name, &index))) {
        pair.Mesh = int32_t(index);
        if (pair.Grib < 0)
            pair.Length = mesh->GetAnimLengthByIndex(index);
    }
    return pair;
}

// Puts the weapon away without releasing its mesh, so a later taunt can show it again. The clips
// go to weight 0, or their last pose would stay blended into the Grib, and the weapon pose and rig
// blend that the updates set to 1 go back to 0.
void WeaponAccessoryEntity::ClearWeapon()
{
    m_PoseState = kPoseStowed;
    for (const AnimPair* pair : {&m_Draw, &m_Aim, &m_AimFP, &m_Hold, &m_Fire, &m_Windup, &m_Taunt})
        Pose(*pair, 0.0f, 0.0f);
    ShowHeldWeapon(false);
    EndWeaponEffect();
    SetActiveGribWeaponPose(0);
    SetActiveGribRigWeaponBlend(0);
}

// The mesh comes off its parent first; dropping the reference alone would not take it out of the
// Grib's hand.
void WeaponAccessoryEntity::ReleaseHeldMesh()
{
    if (m_Held) {
        if (XGraphicalInstanceCore* parent = m_Held->GetParent())
            (void)parent->DetachChild(m_Held.Get()); // a mesh that is not attached needs no detaching
        m_Held.Reset();
    }
}

// ---------------------------------------------------------------------------------------------
// The thrown weapons in the hand

void WeaponAccessoryEntity::Thrown(uint16_t id, TaskMessage* message)
{
    // Init and update are told apart by message id, the rest by interest. The tests form one
    // chain, so a message runs one branch at most.
    auto is = [this, message](int interest) { return ZNIsInterestMessage(message, m_Interests[interest]); };
    if (ZefIsMessage(id, sAccessoryInit)) {
        m_Launched = m_Powering = false;
        const GribDataContainer* grib = ReadActiveGribRecord();
        const int32_t weaponId = grib != nullptr ? int32_t(grib->GetWeaponIndex()) : -1;
        const BaseWeaponContainer* weapon = WeaponRecord(weaponId);
        // The old mesh goes before the new one is looked for, so a weapon without a mesh does not
        // keep its predecessor's.
        ReleaseHeldMesh();
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        // For a factory weapon the resource text is a list of parts, as AssembleFactoryWeapon
        // reads it, and not a mesh name, so a thrown one gets no mesh here.
        if (weaponId != kWeaponFactoryWeapon && weapon != nullptr && !weapon->GetWeaponGraphicsResourceID().IsEmpty() &&
            resources != nullptr) {
            ZefPtr<XGraphicalInstanceCore> mesh;
            if (ZefSucceeded(resources->CreateInstance(weapon->GetWeaponGraphicsResourceID().c_str(), mesh.Put(),
                                                       kDefaultSceneBin, false)) &&
                mesh) {
                m_Held = mesh;
                uint32_t base = 0;
                XMeshInstance* held = WeaponAccessoryEntityAsMesh(m_Held.Get());
                m_BaseAnim = held != nullptr && ZefSucceeded(held->FindAnim("Base", &base)) ? int32_t(base) : -1;
                for (const ThrownPlacement& place : kThrownPlacements)
                    if (place.Id == weaponId) {
                        (void)m_Held->SetPosition(place.Position.x, place.Position.y, place.Position.z, false);
                        // The table holds degrees and the rotation is set in radians: -27.6
                        // becomes about -0.482.
                        const XVector3 r = place.Rotation * kAccessoryDegrees;
                        (void)m_Held->SetRotation(r.x, r.y, r.z, false); // a live instance takes both
                    }
                if (!GetActiveGribLocatorTransform(m_Held.Get(), "WeaponLocator"))
                    m_Held.Reset(); // a Grib without the locator holds nothing
            }
        }
        // Looked up once the mesh is settled, since LookUpAnim searches the held mesh as well as
        // the Grib.
        m_Draw = LookUpAnim("DrawThrown");
        m_Hold = LookUpAnim("HoldThrown");
        m_Windup = LookUpAnim("WindupThrown");
        m_Taunt = LookUpAnim(weapon != nullptr ? weapon->GetZNAnimTaunt().c_str() : "");
        m_Aim = LookUpAnim(weapon != nullptr ? weapon->GetZNAnimAim().c_str() : "");
        m_AimFP = LookUpAnim("AimFP");
        // Fresh look-ups come in third-person order. If first person is already on, the swap has
        // to be made here, because OnCameraUpdated swaps on a change alone.
        if (m_FirstPerson)
            std::swap(m_Aim, m_AimFP);
        m_DrawTime = m_HoldTime = 0.0f;
        StartWeaponEffect(weapon);
        m_PoseState = kPoseHeld;
        return;
    }
    if (ZefIsMessage(id, sAccessoryUpdate)) {
        if (float dt = 0.0f; UpdateSeconds(message, &dt))
            ThrownUpdate(dt);
        return;
    }
    if (is(kTaunt)) {
        ThrownTaunt();
    } else if (is(kPoweringUp)) {
        // Blocks taunts from here until the next init, so a taunt cannot break off the wind-up or
        // the throw.
        m_Powering = true;
        ShowHeldWeapon(true);
        m_PoseState = kPoseWindingUp;
        m_WindupTime = 0.0f;
        ClearActiveGribGraphicOverride();
    } else if (is(kPlayFire)) {
        ShowHeldWeapon(true);
        m_FireBlend = 0.0f;
        // The wind-up time picks the clip: 0.4 s plays "LobThrown", 0.9 s plays "FireThrown", and
        // exactly 0.6 is still a lob.
        m_Fire = LookUpAnim(m_WindupTime > kLobWindup ? "FireThrown" : "LobThrown");
        m_FireTime = 0.0f;
        m_PoseState = kPoseThrowing;
    } else if (is(kLaunched)) {
        m_Launched = true;
        ShowHeldWeapon(false);
    } else if (is(kGetLaunchPosition)) {
        GetLaunchLocation();
    } else if (is(kActivate) || is(kCleanUpOnDeactivate) || is(kHeldHide)) {
        // Hiding keeps the mesh for a later redraw, whereas activation and deactivation release
        // it.
        if (is(kActivate))
            m_PoseState = kPoseStowed;
        if (!is(kHeldHide))
            ReleaseHeldMesh();
        Pose(m_Windup, 0.0f, 0.0f);
        ClearWeapon();
    }
}

// One button has two meanings: a stowed weapon is drawn again, a held one plays its taunt if the
// Grib has the clip. Neither happens after powering up has begun or while the Grib is in a state
// other than ambulatory.
void WeaponAccessoryEntity::ThrownTaunt()
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (m_Powering || grib == nullptr || grib->GetPhysicsState() != kGPS_Ambulatory)
        return;
    if (m_PoseState == kPoseStowed) {
        m_DrawTime = m_HoldTime = 0.0f;
        StartWeaponEffect(nullptr);
        ShowHeldWeapon(true);
        m_PoseState = kPoseHeld;
    } else if (m_PoseState == kPoseHeld && m_Taunt.Grib >= 0) {
        m_TauntTime = 0.0f;
        m_PoseState = kPoseTaunting;
        const int32_t acting = ActingIdOf(m_WeaponId);
        if (acting <= 47)
            (void)ZNBroadcastMessage<ActingTriggerMessage>(sActingTrigger, acting,
                                                           ActingTriggerMessage::kNoActor); // no scenes without it
    }
}

// Advances the current pose by dt seconds and sets the clip weights for it. Stowed and taunting
// return early and leave the Grib's weapon pose and rig blend as they are.
void WeaponAccessoryEntity::ThrownUpdate(float dt)
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    const float a = grib != nullptr ? grib->GetWeaponAngle() / kWeaponAccessoryEntityHalfPi + 1.0f : 1.0f;
    m_AimTime = a;
    // Done on updates outside the taunt, so that a taunt cut short by another state does not stay
    // blended in.
    if (m_PoseState != kPoseTaunting)
        Pose(m_Taunt, 0.0f, 0.0f);
    auto hold = [this, dt](float weight) {
        // Poses with the current time before moving it on. The clock wraps, so a 1 s clip at 0.98
        // with a step of 0.05 goes on at 0.03.
        Pose(m_Hold, m_HoldTime, weight);
        if (m_Hold.Grib >= 0 && m_Hold.Length > 0.0f)
            m_HoldTime = std::fmod(m_HoldTime + dt, m_Hold.Length);
    };
    switch (m_PoseState) {
    case kPoseHeld:
        // The aim fades in with the draw: 0.25 s into a 0.5 s draw gives it weight 0.5. A draw of
        // length 0 fails this test, so the division by the length is not reached.
        if (m_DrawTime < m_Draw.Length) {
            Pose(m_Draw, m_DrawTime, 1.0f);
            Pose(m_Aim, a, m_DrawTime / m_Draw.Length);
            Pose(m_AimFP, 0.0f, 0.0f);
            Pose(m_Hold, m_HoldTime, 0.0f);
            m_DrawTime += dt;
        } else {
            Pose(m_Draw, 0.0f, 0.0f);
            Pose(m_Aim, a, 1.0f);
            Pose(m_AimFP, 0.0f, 0.0f);
            hold(1.0f);
        }
        break;
    case kPoseTaunting: {
        // Marks the draw as done, so that the return to the held state goes straight to the
        // holding clip.
        m_DrawTime = m_Draw.Length;
        // The weight fades over a quarter of a second at both ends: in a 2 s taunt it is 0.4 at
        // 0.1 s, 1 in the middle and 0.4 again at 1.9 s. A taunt shorter than 0.5 s does not reach
        // 1.
        const float w = std::min({1.0f, 4.0f * (m_Taunt.Length - m_TauntTime), 4.0f * m_TauntTime});
        Pose(m_Draw, 0.0f, 0.0f);
        Pose(m_Aim, a, 1.0f - w);
        Pose(m_AimFP, 0.0f, 0.0f);
        hold(1.0f - w);
        Pose(m_Taunt, m_TauntTime, w);
        m_TauntTime += dt;
        if (m_TauntTime > m_Taunt.Length)
            m_PoseState = kPoseHeld;
        return; // the Grib's weapon pose is not renewed while it taunts
    }
    case kPoseWindingUp:
        // The time stops at the clip's end, which holds the last pose while the wind-up goes on.
        // The choice between lob and throw reads this time, so the length of the wind-up clip also
        // limits it.
        m_WindupTime = std::min(m_WindupTime + dt, std::max(m_Windup.Length, m_WindupTime));
        Pose(m_Windup, m_WindupTime, 1.0f);
        Pose(m_Aim, a, 1.0f);
        for (const AnimPair* other : {&m_Draw, &m_Hold, &m_Fire, &m_AimFP})
            Pose(*other, 0.0f, 0.0f);
        break;
    case kPoseThrowing: {
        // Goes half of the way to 1 on each update, but by no more than 0.2: 0, 0.2, 0.4, 0.6,
        // 0.8, 0.9, 0.95. The wind-up clip takes the rest of the weight, so the throw grows out of
        // it without a jump.
        const float blended = (m_FireBlend + 1.0f) / 2.0f;
        m_FireBlend += std::clamp(blended - m_FireBlend, -0.2f, 0.2f);
        if (m_FireTime < m_Fire.Length) {
            Pose(m_Windup, m_WindupTime, 1.0f - m_FireBlend);
            Pose(m_Fire, m_FireTime, m_FireBlend);
            Pose(m_Aim, a, 1.0f);
            for (const AnimPair* other : {&m_Draw, &m_Hold, &m_AimFP})
                Pose(*other, 0.0f, 0.0f);
            m_FireTime += dt;
        } else {
            // At the end of the clip the pose becomes stowed, and from the next update on the
            // default branch returns without renewing the weapon pose.
            Pose(m_Fire, 0.0f, 0.0f);
            m_PoseState = kPoseStowed;
        }
        break;
    }
    default:
        return;
    }
    // Reached by the holding, winding-up and throwing states. ClearWeapon puts both values back to
    // 0.
    SetActiveGribWeaponPose(1);
    SetActiveGribRigWeaponBlend(1);
}

// ---------------------------------------------------------------------------------------------
// The flight drink's wings

void WeaponAccessoryEntity::Wings(uint16_t id, TaskMessage* message)
{
    auto is = [this, message](int interest) { return ZNIsInterestMessage(message, m_Interests[interest]); };
    XMeshInstance* wings = WeaponAccessoryEntityAsMesh(m_Wings.Get());
    if (ZefIsMessage(id, sAccessoryInit)) {
        m_Wings.Reset();
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        ZefPtr<XGraphicalInstanceCore> mesh;
        // The new wings are kept if they could be hung on the Grib's "Pack_Locator"; otherwise the
        // local pointer lets them go. They stay hidden until the wield message.
        if (resources != nullptr &&
            ZefSucceeded(resources->CreateInstance("RedBullWings", mesh.Put(), kDefaultSceneBin, false)) && mesh &&
            GetActiveGribLocatorTransform(mesh.Get(), "Pack_Locator")) {
            m_Wings = mesh;
            (void)m_Wings->SetVisible(false); // a live instance takes it
        }
    } else if (is(kPackWield) || is(kPackHide)) {
        if (m_Wings)
            (void)m_Wings->SetVisible(is(kPackWield)); // likewise
    } else if (is(kPackTrigger)) {
        int32_t handle = -1;
        if (wings != nullptr)
            (void)wings->PlayAnim("FlyRedBull", &handle, 1.0f, 0.0f, 0.0f, false, false); // no clip: still wings
        // Called with or without wings, so the Grib makes its flying movement even when the model
        // is missing.
        PlayActiveGribAnimation("FlyRedBull");
    } else if (is(kCleanUpOnDeactivate)) {
        if (m_Wings && m_Wings->GetParent() != nullptr)
            (void)m_Wings->GetParent()->DetachChild(m_Wings.Get()); // detaching a child never fails
        m_Wings.Reset();
    }
}

// ---------------------------------------------------------------------------------------------
// The weapons in the hand: generic, placed explosive, melee, flood and bow, starburst lighter

namespace {

// Set while a starburst fired this turn: its taunts no longer redraw the lighter.
bool sStarburstFired = false;
constexpr uint32_t kWeaponAccessoryEntityGribNailedDown = 0x20u;
constexpr uint32_t kOverrideNoWeapon = 8u;
// Indexed by the team's allied group; HeldInit plays no clip for a group past the end.
const char* const kSentryColourClips[] = {"Red", "Blue", "Green", "Yellow"};

// Empty when there is no resource manager, no name or no instance to be had, so callers test the
// pointer before using it.
ZefPtr<XGraphicalInstanceCore> NewInstance(const char* name)
{
    ZefPtr<XGraphicalInstanceCore> instance;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr || name == nullptr || name[0] == '\0' ||
        ZefFailed(resources->CreateInstance(name, instance.Put(), kDefaultSceneBin, false)))
        instance.Reset();
    return instance;
}

// Takes the pointer by reference and leaves it empty. An instance without a parent is simply
// dropped.
void Detach(ZefPtr<XGraphicalInstanceCore>& instance)
{
    if (instance && instance->GetParent() != nullptr)
        (void)instance->GetParent()->DetachChild(instance.Get()); // detaching a child never fails
    instance.Reset();
}

void PlayMeshClip(XGraphicalInstanceCore* instance, const char* clip, bool loop = false)
{
    // The handle is not kept, so a clip started here cannot be stopped through it later.
    int32_t handle = -1;
    if (XMeshInstance* mesh = WeaponAccessoryEntityAsMesh(instance))
        (void)mesh->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, loop, false); // a mesh without the clip stays still
}

// The vector moved toward the target by at most the step.
XVector3 StepTowards(const XVector3& from, const XVector3& target, float step)
{
    // A gap no longer than the step lands on the target itself, which avoids an overshoot and a
    // division by zero. From (5, 0, 5) towards (10, 10, 10) by 0.4 the gap is about 12.25 long, so
    // y rises by about 0.33.
    const XVector3 gap = target - from;
    const float length = gap.Length();
    return length > step ? from + gap * (step / length) : target;
}

void SetMeshVisible(const ZefPtr<XGraphicalInstanceCore>& instance, bool on)
{
    if (instance)
        (void)instance->SetVisible(on); // a live instance takes it
}

} // namespace

// Splits a comma list into pairs of resource and locator. "Gun,Root,Scope,Top," gives (Gun, Root)
// and (Scope, Top); without the last comma "Top" is no token, "Scope" has no partner and one pair
// is left. Null counts as an empty list.
std::vector<std::pair<XString, XString>> WeaponAccessoryEntity::ParseFactoryParts(const char* list)
{
    std::vector<XString> tokens;
    const char* at = list != nullptr ? list : "";
    // Only a token that a comma ends counts; whatever trails the last comma is ignored.
    for (const char* comma = std::strchr(at, ','); comma != nullptr; comma = std::strchr(at, ',')) {
        tokens.emplace_back(std::string(at, size_t(comma - at)).c_str());
        at = comma + 1;
    }
    std::vector<std::pair<XString, XString>> pairs;
    // Room for one body and up to kMaxParts parts. Further pairs are dropped, which keeps the
    // index i - 1 in AssembleFactoryWeapon below kMaxParts.
    for (size_t i = 0; i + 1 < tokens.size() && pairs.size() < size_t(kMaxParts) + 1; i += 2)
        pairs.emplace_back(tokens[i], tokens[i + 1]);
    return pairs;
}

// Builds the held weapon from its parts list. The first pair names the body, which goes into the
// Grib's hand and whose own locator name is not used; the others name the parts and the body's
// locators they hang on. An empty list adds nothing.
void WeaponAccessoryEntity::AssembleFactoryWeapon(const char* list)
{
    const std::vector<std::pair<XString, XString>> pairs = ParseFactoryParts(list);
    if (pairs.empty())
        return;
    m_Held = NewInstance(pairs[0].first.c_str());
    if (m_Held) {
        (void)m_Held->SetScale(1.2f, 1.2f, 1.2f, false); // a live instance takes it
        if (!GetActiveGribLocatorTransform(m_Held.Get(), "WeaponLocator"))
            m_Held.Reset();
    }
    m_BaseAnim = -1;
    XMeshInstance* held = WeaponAccessoryEntityAsMesh(m_Held.Get());
    // Without a body, or with one that is not a mesh, the loop does not run. A part that cannot be
    // made or attached leaves its place in m_Parts as it was, and the rest go on.
    for (size_t i = 1; i < pairs.size() && held != nullptr; ++i) {
        ZefPtr<XGraphicalInstanceCore> part = NewInstance(pairs[i].first.c_str());
        if (!part)
            continue;
        (void)part->SetScale(1.2f, 1.2f, 1.2f, false); // likewise
        if (ZefFailed(held->AttachChild(part.Get(), pairs[i].second.c_str())))
            continue; // a locator the held mesh lacks carries no part
        ShareActiveGribLights(part.Get());
        m_Parts[i - 1] = part;
    }
}

// The parts come off before the body they hang on is released.
void WeaponAccessoryEntity::DropHeldParts()
{
    for (ZefPtr<XGraphicalInstanceCore>& part : m_Parts)
        Detach(part);
    ReleaseHeldMesh();
}

// Sets the hand up for a new weapon. The order is old model off, new model on, clips looked up on
// Grib and model, then the starting pose; looking clips up earlier would search the wrong mesh.
void WeaponAccessoryEntity::HeldInit(Handler kind)
{
    m_Fired = m_Launched = false;
    const GribDataContainer* grib = ReadActiveGribRecord();
    const int32_t id = grib != nullptr ? int32_t(grib->GetWeaponIndex()) : -1;
    const BaseWeaponContainer* weapon = WeaponRecord(id);
    DropHeldParts();
    m_Draw = m_Hold = m_Taunt = m_Windup = m_Fire = m_EndFire = m_Aim = m_AimFP = m_Fly = AnimPair();
    // A Grib with the nailed-down flag that holds the skip go gets no model in the hand, and its
    // draw, fire and hold clips are the "Nailed" ones.
    const bool nailed = kind == kHandlerGenericHeld && id == kUtilitySkipGo && grib != nullptr &&
                        (grib->GetFlags() & kWeaponAccessoryEntityGribNailedDown) != 0;
    if (kind == kHandlerGenericHeld && id == kWeaponFactoryWeapon) {
        AssembleFactoryWeapon(weapon != nullptr ? weapon->GetWeaponGraphicsResourceID().c_str() : "");
    } else if (!nailed && weapon != nullptr && !weapon->GetWeaponGraphicsResourceID().IsEmpty()) {
        m_Held = NewInstance(weapon->GetWeaponGraphicsResourceID().c_str());
        if (m_Held && !GetActiveGribLocatorTransform(m_Held.Get(), "WeaponLocator"))
            m_Held.Reset(); // a Grib without the locator holds nothing
        uint32_t base = 0;
        XMeshInstance* held = WeaponAccessoryEntityAsMesh(m_Held.Get());
        m_BaseAnim = held != nullptr && ZefSucceeded(held->FindAnim("Base", &base)) ? int32_t(base) : -1;
        if (kind == kHandlerGenericHeld && id == kWeaponSentryGun && grib != nullptr) {
            // The sentry gun's mesh shows its side by a clip: allied group 1 plays "Blue". Without
            // team data group 0 is used.
            const TeamDataContainer* team = ZNGetTeamData(grib->GetTeamIndex());
            const uint32_t group = team != nullptr ? team->GetAlliedGroup() : 0;
            if (group < std::size(kSentryColourClips))
                PlayMeshClip(m_Held.Get(), kSentryColourClips[group]);
        }
        if (kind == kHandlerFloodBowHeld)
            PlayMeshClip(m_Held.Get(), id == kWeaponFlood ? "DrawFlood" : "DrawBow");
    }
    // Without a record the pairs stay as they were cleared above.
    if (weapon != nullptr) {
        m_Draw = LookUpAnim(nailed ? "NailedDrawSkipGo" : weapon->GetZNAnimDraw().c_str());
        m_Fire = LookUpAnim(nailed ? "NailedFireSkipGo" : weapon->GetZNAnimFire().c_str());
        m_Hold = LookUpAnim(nailed ? "NailedHoldSkipGo" : weapon->GetZNAnimHolding().c_str());
        // Flood and bow go from firing straight to stowed in HeldUpdate, so an ending clip would
        // not be played for them.
        if (kind != kHandlerFloodBowHeld)
            m_EndFire = LookUpAnim(weapon->GetZNAnimEndFire().c_str());
        m_Taunt = LookUpAnim(weapon->GetZNAnimTaunt().c_str());
        // The placed charges are put down, not aimed.
        if (kind != kHandlerDynamiteHeld)
            m_Aim = LookUpAnim(weapon->GetZNAnimAim().c_str());
    }
    if (kind == kHandlerGenericHeld || kind == kHandlerFloodBowHeld || kind == kHandlerStarburstHeld)
        m_AimFP = LookUpAnim("AimFP");
    if (m_FirstPerson)
        std::swap(m_Aim, m_AimFP);
    if (kind == kHandlerMeleeHeld) {
        ZefPtr<XDataResource> resource;
        const char* name = id >= 0 ? ZnWeaponName(uint32_t(id)) : nullptr;
        // The wind-up clip's name is read from the melee record, so the same weapon is bound again
        // as that type.
        const MeleeWeaponPropertiesContainer* melee =
            name != nullptr && BindWeaponProperties(name, &resource)
                ? GetWeaponProperties<MeleeWeaponPropertiesContainer>(resource)
                : nullptr;
        m_Windup = LookUpAnim(melee != nullptr ? melee->GetZNAnimWindup().c_str() : "");
    } else if (kind == kHandlerFloodBowHeld) {
        // Flood and bow share one clip for winding up and firing. Winding up runs it to its end
        // and holds it there; firing starts it again from 0.
        m_Windup = m_Fire;
    } else if (kind == kHandlerStarburstHeld) {
        // Lets the taunt button replay the lighter's draw again until this starburst is fired.
        sStarburstFired = false;
        m_Fly = LookUpAnim("FlyStarburst");
        // A new lighter: it burns once the draw is over.
        SuspendLighter();
        m_LighterOut = false;
    }
    m_DrawTime = m_HoldTime = 0.0f;
    m_TauntWeight = m_WindupWeight = 0.0f;
    StartWeaponEffect(weapon);
    const bool standing = grib != nullptr && grib->GetPhysicsState() == kGPS_Ambulatory;
    // A generic weapon given to a Grib that is not ambulatory starts stowed and is drawn later by
    // a wield or a taunt. The other kinds start held in either case.
    m_PoseState = kind != kHandlerGenericHeld || standing ? kPoseHeld : kPoseStowed;
    ShowHeldWeapon(m_PoseState == kPoseHeld);
}

// Draws a stowed weapon or plays the taunt of a held one. The starburst has no taunt here: the
// button replays its draw until it is fired. For the other kinds the Grib has to be ambulatory,
// and a fired weapon no longer answers, apart from flood and bow.
void WeaponAccessoryEntity::HeldTaunt(Handler kind)
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (kind == kHandlerStarburstHeld) {
        if (!sStarburstFired) {
            m_DrawTime = m_HoldTime = 0.0f;
            m_PoseState = kPoseHeld;
        }
        return;
    }
    if ((m_Fired && kind != kHandlerFloodBowHeld) || grib == nullptr || grib->GetPhysicsState() != kGPS_Ambulatory)
        return;
    if (m_PoseState == kPoseStowed) {
        m_DrawTime = m_HoldTime = 0.0f;
        StartWeaponEffect(nullptr);
        ShowHeldWeapon(true);
        m_PoseState = kPoseHeld;
    } else if (m_PoseState == kPoseHeld && !m_Taunt.Name.IsEmpty()) {
        m_TauntTime = 0.0f;
        m_PoseState = kPoseTaunting;
        const int32_t acting = ActingIdOf(m_WeaponId);
        if (acting < kActingNone)
            (void)ZNBroadcastMessage<ActingTriggerMessage>(sActingTrigger, acting,
                                                           ActingTriggerMessage::kNoActor); // no scenes without it
    }
}

// Shared by the five kinds of held weapon; kind picks out what differs between them. The tests
// form one chain, so a message runs one branch at most and their order decides which.
void WeaponAccessoryEntity::Held(Handler kind, uint16_t id, TaskMessage* message)
{
    auto is = [this, message](int interest) { return ZNIsInterestMessage(message, m_Interests[interest]); };
    if (ZefIsMessage(id, sAccessoryInit)) {
        HeldInit(kind);
        return;
    }
    if (ZefIsMessage(id, sAccessoryUpdate)) {
        if (float dt = 0.0f; UpdateSeconds(message, &dt))
            HeldUpdate(kind, dt);
        return;
    }
    const GribDataContainer* grib = ReadActiveGribRecord();
    const int32_t weaponId = grib != nullptr ? int32_t(grib->GetWeaponIndex()) : -1;
    if (is(kTaunt)) {
        HeldTaunt(kind);
    } else if (is(kFuseLit)) {
        // The lighter's flame has gone into the fuse.
        if (kind == kHandlerStarburstHeld)
            EndLighter();
    } else if (is(kHeldHide) || (kind == kHandlerMeleeHeld && is(kFirepunchEnd))) {
        // A melee weapon also comes here when a fire punch is over. The starburst's lighter is
        // suspended rather than ended, so it burns again after a redraw.
        if (kind == kHandlerMeleeHeld)
            Pose(m_Windup, 0.0f, 0.0f);
        if (kind == kHandlerStarburstHeld)
            SuspendLighter();
        ClearWeapon();
    } else if (is(kPlayWindup) && (kind == kHandlerMeleeHeld || kind == kHandlerFloodBowHeld)) {
        // Counts as fired from the start of the wind-up, so HeldTaunt refuses a melee taunt from
        // here on.
        m_Fired = true;
        ClearActiveGribGraphicOverride();
        ShowHeldWeapon(true);
        m_WindupTime = 0.0f;
        m_WindupWeight = 0.0f;
        if (kind == kHandlerFloodBowHeld && weaponId == kWeaponPoisonArrow)
            PlayMeshClip(m_Held.Get(), "Windup");
        m_PoseState = kPoseWindingUp;
    } else if (is(kPoweringUp) && kind == kHandlerStarburstHeld) {
        ShowHeldWeapon(true);
    } else if (is(kPlayFire)) {
        ClearActiveGribGraphicOverride();
        m_Fired = true;
        m_FireTime = 0.0f;
        m_PoseState = kPoseThrowing;
        // The surrender utility's model leaves the hand as its clip starts; the Grib's own clip
        // still plays.
        if (kind == kHandlerGenericHeld && weaponId == kUtilitySurrender)
            DropHeldParts();
        // The throwing state in HeldUpdate does not pose the wind-up clip, so its weight has to be
        // taken out here or it would stay blended into the blow.
        if (kind == kHandlerMeleeHeld) {
            Pose(m_Windup, 0.0f, 0.0f);
            Pose(m_Draw, 0.0f, 0.0f);
            Pose(m_Aim, m_AimTime, 1.0f);
            Pose(m_AimFP, 0.0f, 0.0f);
            Pose(m_Hold, 0.0f, 1.0f);
        } else if (kind == kHandlerFloodBowHeld && weaponId == kWeaponPoisonArrow) {
            PlayMeshClip(m_Held.Get(), "FireBow");
        } else if (kind == kHandlerStarburstHeld) {
            // The pack model is made by the pack slot's handler, but it is this handler that shows
            // it and starts its clip as the rocket is fired. Both helpers accept an empty pack and
            // do nothing.
            sStarburstFired = true;
            SetMeshVisible(m_Pack, true);
            PlayMeshClip(m_Pack.Get(), "FireStarburst");
            m_StarburstAim = 1.0f;
        }
        ShowHeldWeapon(true);
    } else if (is(kStarburstLaunched) && kind == kHandlerStarburstHeld) {
        // m_PackTime serves as the clock of the Grib's flight clip in this state, so it starts
        // again at 0.
        m_PoseState = kPoseFlying;
        m_PackTime = 0.0f;
    } else if (is(kLaunched)) {
        m_Launched = true;
        // The sentry gun and the placed charges are out of the hand once launched, so the held
        // copy is hidden; the other kinds stay in view.
        if ((kind == kHandlerGenericHeld && weaponId == kWeaponSentryGun) || kind == kHandlerDynamiteHeld)
            ShowHeldWeapon(false);
    } else if (is(kGetLaunchPosition)) {
        // With nothing in the hand the Grib's own locator gives the launch point instead of the
        // mesh.
        if (m_Held)
            GetSpawnLocation();
        else
            GetLaunchLocation();
    } else if (is(kTargetSelected)) {
        const BaseWeaponContainer* weapon = WeaponRecord(weaponId);
        if (m_Held && weapon != nullptr && !weapon->GetZNAnimTargetSelected().IsEmpty())
            PlayMeshClip(m_Held.Get(), weapon->GetZNAnimTargetSelected().c_str());
    } else if (is(kActivate) || is(kCleanUpOnDeactivate)) {
        // Both messages release the model and leave the pose stowed. The first-person blend is put
        // to 0 on deactivation alone, and just for generic, flood and bow weapons.
        if (is(kActivate))
            m_PoseState = kPoseStowed;
        else if (kind == kHandlerGenericHeld || kind == kHandlerFloodBowHeld)
            SetActiveGribAnimation("FP", 0.0f, 0.0f);
        if (kind == kHandlerStarburstHeld) {
            EndLighter();
            EndRocket();
        }
        if (kind == kHandlerStarburstHeld && is(kCleanUpOnDeactivate)) {
            Pose(m_Fly, 0.0f, 0.0f);
            for (const AnimPair* pair : {&m_Draw, &m_Hold, &m_Taunt, &m_Aim, &m_AimFP, &m_Fire})
                if (pair->Grib >= 0)
                    SetActiveGribAnimationBlend(pair->Grib, 0.0f, 0.0f);
        }
        if (kind == kHandlerMeleeHeld || kind == kHandlerFloodBowHeld)
            Pose(m_Windup, 0.0f, 0.0f);
        DropHeldParts();
        ClearWeapon();
    }
}

// Moves the holding loop on. The clock stands still when the Grib lacks the clip or its length is
// 0, which also keeps fmod from a zero divisor.
void WeaponAccessoryEntity::HeldSwing(float dt)
{
    if (m_Hold.Grib >= 0 && m_Hold.Length > 0.0f) {
        m_HoldTime += dt;
        // Bounded: a huge step wraps in one division rather than many subtractions.
        if (m_HoldTime > m_Hold.Length)
            m_HoldTime = std::fmod(m_HoldTime, m_Hold.Length);
    }
}

// Runs the pose state machine of the held kinds, once per update. Stowed, taunting and flying
// return before the last two calls, so they leave the Grib's weapon pose and rig blend as they
// were.
void WeaponAccessoryEntity::HeldUpdate(Handler kind, float dt)
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    const float a = grib != nullptr ? grib->GetWeaponAngle() / kWeaponAccessoryEntityHalfPi + 1.0f : 1.0f;
    m_AimTime = a;
    if (m_PoseState != kPoseTaunting)
        Pose(m_Taunt, 0.0f, 0.0f);
    switch (m_PoseState) {
    case kPoseHeld:
        if (kind == kHandlerMeleeHeld || kind == kHandlerFloodBowHeld)
            ShowHeldWeapon(true);
        // Under this override the weapon clips are put to weight 0 and the draw clock waits, so an
        // unfinished draw carries on where it stopped once the override ends.
        if (grib != nullptr && grib->GetPhysicsOverride() == kOverrideNoWeapon) {
            for (const AnimPair* pair : {&m_Draw, &m_Aim, &m_AimFP, &m_Hold})
                Pose(*pair, pair == &m_Aim ? a : 0.0f, 0.0f);
        } else if (m_DrawTime < m_Draw.Length) {
            Pose(m_Draw, m_DrawTime, 1.0f);
            Pose(m_Aim, a, m_DrawTime / m_Draw.Length);
            Pose(m_AimFP, 0.0f, 0.0f);
            Pose(m_Hold, 0.0f, 0.0f);
            m_DrawTime += dt;
        } else {
            Pose(m_Draw, 0.0f, 0.0f);
            Pose(m_Aim, a, 1.0f);
            Pose(m_AimFP, 0.0f, 0.0f);
            Pose(m_Hold, m_HoldTime, 1.0f);
            HeldSwing(dt);
            // The lighter catches once the draw is over. This runs on each such update, and
            // ResumeLighter ignores the calls after the first while the flame burns.
            if (kind == kHandlerStarburstHeld)
                ResumeLighter();
        }
        break;
    case kPoseTaunting: {
        m_DrawTime = m_Draw.Length;
        // Fades of a quarter of a second at both ends.
        const float w = std::max(0.0f, std::min({1.0f, 4.0f * (m_Taunt.Length - m_TauntTime), 4.0f * m_TauntTime}));
        m_TauntWeight = w;
        Pose(m_Draw, 0.0f, 0.0f);
        Pose(m_Aim, a, 1.0f - w);
        Pose(m_AimFP, 0.0f, 0.0f);
        Pose(m_Hold, m_HoldTime, 1.0f - w);
        HeldSwing(dt);
        if (!m_Taunt.Name.IsEmpty()) {
            Pose(m_Taunt, m_TauntTime, w);
            m_TauntTime += dt;
            if (m_TauntTime > m_Taunt.Length)
                m_PoseState = kPoseHeld;
        }
        return;
    }
    case kPoseWindingUp:
        if (kind == kHandlerMeleeHeld) {
            m_WindupTime += dt;
            // The weight rises by 0.1 per update and reaches 1 after ten, while the holding clip
            // gives up the same share.
            m_WindupWeight += std::clamp(1.0f - m_WindupWeight, -0.1f, 0.1f);
            // The melee wind-up loops, unlike the flood and bow one below, which stops at its last
            // frame.
            if (m_Windup.Length > 0.0f && m_WindupTime > m_Windup.Length)
                m_WindupTime = std::fmod(m_WindupTime, m_Windup.Length);
            Pose(m_Windup, m_WindupTime, m_WindupWeight);
            Pose(m_Aim, a, 1.0f);
            Pose(m_Hold, m_HoldTime, 1.0f - m_WindupWeight);
            Pose(m_Draw, 0.0f, 0.0f);
            HeldSwing(dt);
        } else if (kind == kHandlerFloodBowHeld) {
            m_WindupTime = std::min(m_WindupTime + dt, m_Windup.Length);
            Pose(m_Windup, m_WindupTime, 1.0f);
            Pose(m_Aim, a, 1.0f);
            Pose(m_Hold, 0.0f, 0.0f);
            Pose(m_Draw, 0.0f, 0.0f);
        }
        break;
    case kPoseThrowing:
        if (kind != kHandlerGenericHeld && kind != kHandlerDynamiteHeld)
            ShowHeldWeapon(true);
        if (m_FireTime < m_Fire.Length) {
            Pose(m_Fire, m_FireTime, 1.0f);
            Pose(m_Aim, a, kind == kHandlerStarburstHeld ? m_StarburstAim : 1.0f);
            for (const AnimPair* pair : {&m_AimFP, &m_Hold, &m_Draw})
                Pose(*pair, 0.0f, 0.0f);
            m_FireTime += dt;
        } else if (kind == kHandlerFloodBowHeld) {
            Pose(m_Fire, 0.0f, 0.0f);
            m_PoseState = kPoseStowed;
        } else {
            // The ending clip's first frame is shown at full weight in this same update, so the
            // Grib is not left without a pose between the two clips. The clock then starts at dt,
            // the time the next update shows.
            Pose(m_Draw, 0.0f, 0.0f);
            Pose(m_Fire, 0.0f, 0.0f);
            Pose(m_EndFire, 0.0f, 1.0f);
            Pose(m_Aim, a, 1.0f);
            Pose(m_AimFP, 0.0f, 0.0f);
            Pose(m_Hold, 0.0f, 0.0f);
            m_FireTime = dt;
            m_PoseState = kPoseEndingFire;
        }
        // The starburst's aim fades by 0.1 per update down to 0.1 and then halves: 1, 0.9 and so
        // on to 0.2, 0.1, 0.05. It therefore does not drop below 0.
        if (kind == kHandlerStarburstHeld)
            m_StarburstAim -= std::min(m_StarburstAim / 2.0f, 0.1f);
        break;
    case kPoseEndingFire:
        if (kind == kHandlerStarburstHeld)
            ShowHeldWeapon(true);
        // Melee and starburst weapons do not run the ending clip: its first frame was shown once,
        // and this update puts them away.
        if (m_FireTime < m_EndFire.Length && kind != kHandlerMeleeHeld && kind != kHandlerStarburstHeld) {
            Pose(m_EndFire, m_FireTime, 1.0f);
            Pose(m_Aim, a, 1.0f);
            Pose(m_AimFP, 0.0f, 0.0f);
            Pose(m_Hold, 0.0f, 0.0f);
            m_FireTime += dt;
        } else {
            Pose(m_EndFire, 0.0f, 0.0f);
            Pose(m_Hold, 0.0f, 0.0f);
            Pose(m_Aim, a, 0.0f);
            Pose(m_AimFP, 0.0f, 0.0f);
            // The shotgun's second shot: back to holding it.
            const bool again = kind == kHandlerGenericHeld && m_WeaponId == kWeaponShotgun;
            // The draw clock is not reset for the shotgun, so a finished draw is not played twice.
            // Clearing m_Fired lets it taunt again before the next shot.
            m_PoseState = again ? kPoseHeld : kPoseStowed;
            if (again)
                m_Fired = false;
        }
        break;
    case kPoseFlying:
        // The flight clip loops on the Grib until another message changes the state. With a length
        // of 0 the clock stays where it is.
        if (m_Fly.Length > 0.0f)
            m_PackTime = std::fmod(m_PackTime + dt, m_Fly.Length);
        Pose(m_Fire, 0.0f, 0.0f);
        Pose(m_EndFire, 0.0f, 0.0f);
        if (m_Fly.Grib >= 0)
            SetActiveGribAnimationBlend(m_Fly.Grib, m_PackTime, 1.0f);
        return;
    default:
        return;
    }
    SetActiveGribWeaponPose(1);
    SetActiveGribRigWeaponBlend(1);
}

// ---------------------------------------------------------------------------------------------
// Hats and packs

void WeaponAccessoryEntity::WearHat(bool on)
{
    // Hiding and showing the Grib's own accessories has to stay paired, so a repeated call with
    // the same value stops here.
    if (on == m_HatWorn)
        return;
    m_HatWorn = on;
    // An empty hat pointer is accepted; the flag and the Grib's accessories change even when no
    // hat model could be made.
    SetMeshVisible(m_Hat, on);
    if (on)
        HideActiveGribAccessories(true, false);
    else
        ShowActiveGribAccessories(true, false);
}

// Taking the hat off first brings the Grib's own accessories back; detaching alone would leave
// them hidden.
void WeaponAccessoryEntity::DropHat()
{
    WearHat(false);
    Detach(m_Hat);
}

void WeaponAccessoryEntity::Hat(Handler kind, uint16_t, TaskMessage* message)
{
    auto is = [this, message](int interest) { return ZNIsInterestMessage(message, m_Interests[interest]); };
    if (kind != kHandlerCommonHat) {
        // The first call makes the hat, puts it on and hands the slot to the common handler.
        DropHat();
        const bool chute = kind == kHandlerParachuteHat;
        m_Hat = NewInstance(chute ? "Parachute.Hat" : "JetpackHat");
        if (m_Hat) {
            if (chute) {
                (void)m_Hat->SetScale(1.2f, 1.2f, 1.2f, false);     // a live instance takes it
                (void)m_Hat->SetPosition(0.0f, -1.9f, 0.0f, false); // likewise
            }
            if (!GetActiveGribLocatorTransform(m_Hat.Get(), "HatLocator"))
                m_Hat.Reset();
        }
        m_HatWorn = false;
        SetMeshVisible(m_Hat, false);
        WearHat(true);
        // Activate stored the first handler before it sent the init, so this value stays, and
        // later messages reach the branches below.
        m_Slots[kSlotHat] = kHandlerCommonHat;
        return;
    }
    if (is(kHatWield)) {
        WearHat(true);
    } else if (is(kHatHide)) {
        WearHat(false);
    } else if (is(kActivate)) {
        DropHat();
        // Activate runs right after this message and fills the slot again if the new item has a
        // hat.
        m_Slots[kSlotHat] = kHandlerNone;
    } else if (is(kCleanUpOnDeactivate)) {
        DropHat();
    }
}

// The flames hang on the pack, so they come off before it does.
void WeaponAccessoryEntity::DropPack()
{
    for (ZefPtr<XGraphicalInstanceCore>& flame : m_Flames)
        Detach(flame);
    Detach(m_Pack);
}

// Replaces whatever pack the Grib carried with a hidden one; the wield message shows it.
void WeaponAccessoryEntity::NewPack(const char* name)
{
    DropPack();
    m_Pack = NewInstance(name);
    if (m_Pack && !GetActiveGribLocatorTransform(m_Pack.Get(), "Pack_Locator"))
        m_Pack.Reset(); // a Grib without the locator carries nothing
    SetMeshVisible(m_Pack, false);
}

// Lights the flame while its handle is 0 and m_LighterOut is false. SuspendLighter clears the
// handle alone, so the flame can return, whereas EndLighter also sets the flag, which then holds
// until the next starburst's HeldInit.
void WeaponAccessoryEntity::ResumeLighter()
{
    ZNGribGraphicEntity* grib = ZNGribGraphicEntity::GetActive();
    if (m_LighterOut || m_LighterEffect != 0 || grib == nullptr || grib->GetModel() == nullptr)
        return;
    m_LighterEffect = GetPayloadGraphicWorld().CreateEffectAtLocator(grib->GetModel(), "WeaponLocator",
                                                                     "ZNP_Wep_StarburstLighter", GetTaskId(), 0);
}

void WeaponAccessoryEntity::SuspendLighter()
{
    if (m_LighterEffect != 0)
        GetPayloadGraphicWorld().DeleteEffect(m_LighterEffect);
    m_LighterEffect = 0;
}

void WeaponAccessoryEntity::EndLighter()
{
    SuspendLighter();
    m_LighterOut = true;
}

void WeaponAccessoryEntity::EndRocket()
{
    if (m_RocketEffect != 0)
        GetPayloadGraphicWorld().DeleteEffect(m_RocketEffect);
    m_RocketEffect = 0;
}

// 0 when the pack is missing, is no mesh or lacks the clip; ParachutePack then leaves its loop
// clock standing.
float WeaponAccessoryEntity::PackClipLength(const char* clip) const
{
    uint32_t index = 0;
    XMeshInstance* pack = WeaponAccessoryEntityAsMesh(m_Pack.Get());
    return pack != nullptr && ZefSucceeded(pack->FindAnim(clip, &index)) ? pack->GetAnimLengthByIndex(index) : 0.0f;
}

// Owns the rocket on the Grib's back and the fire at its nozzle. Showing the model at the moment
// of firing and starting its clip is done by the held handler, through the shared m_Pack.
void WeaponAccessoryEntity::StarburstPack(uint16_t id, TaskMessage* message)
{
    auto is = [this, message](int interest) { return ZNIsInterestMessage(message, m_Interests[interest]); };
    if (ZefIsMessage(id, sAccessoryInit)) {
        NewPack("Starburst");
    } else if (is(kFuseLit)) {
        // The fuse burns: the rocket's fire starts at the pack's nozzle (once).
        if (m_Pack && m_RocketEffect == 0)
            m_RocketEffect = GetPayloadGraphicWorld().CreateEffectAtLocator(m_Pack.Get(), "locator1",
                                                                            "ZNP_Wep_StarburstRocket", GetTaskId(), 0);
    } else if (is(kPackWield) || is(kPackHide)) {
        SetMeshVisible(m_Pack, is(kPackWield));
        if (is(kPackHide))
            EndRocket();
    } else if (is(kActivate)) {
        // The fire was created on the pack's locator, so it is ended before the pack goes.
        EndRocket();
        DropPack();
        m_Slots[kSlotPack] = kHandlerNone;
    } else if (is(kUnspawn) || is(kCleanUpOnDeactivate)) {
        EndRocket();
        DropPack();
    }
}

// Carries the parachute: hidden after init, shown and animated between wield and hide. While it is
// hidden, updates return early, so neither the pack nor the Grib is posed.
void WeaponAccessoryEntity::ParachutePack(uint16_t id, TaskMessage* message)
{
    auto is = [this, message](int interest) { return ZNIsInterestMessage(message, m_Interests[interest]); };
    if (ZefIsMessage(id, sAccessoryInit)) {
        NewPack("Grib.Chute");
        m_PackLength = PackClipLength("ParachuteWobble");
        m_PackTime = 0.0f;
        return;
    }
    XMeshInstance* pack = WeaponAccessoryEntityAsMesh(m_Pack.Get());
    if (ZefIsMessage(id, sAccessoryUpdate)) {
        float dt = 0.0f;
        if (pack == nullptr || !pack->IsVisible() || !UpdateSeconds(message, &dt))
            return;
        float leftRight = 0.0f, upDown = 0.0f;
        (void)ZNGetDataFloat("ZNGrib.ParachuteLR", &leftRight); // no value: hanging straight
        (void)ZNGetDataFloat("ZNGrib.ParachuteUD", &upDown);    // no value: no wobble
        uint32_t clip = 0;
        // "Base" is held at its first frame with full weight, underneath the swing and wobble
        // clips.
        if (ZefSucceeded(pack->FindAnim("Base", &clip)))
            (void)pack->SetAnimTimeAndWeightByIndex(clip, 0.0f, 1.0f); // a bad clip poses nothing
        // The steering value picks a time in the clip: 0 gives 1, 1 gives 0 and -1 gives 2. The
        // Grib gets the same time below, so it leans together with its chute.
        if (ZefSucceeded(pack->FindAnim("ParachuteLR", &clip)))
            (void)pack->SetAnimTimeAndWeightByIndex(clip, 1.0f - leftRight, 1.0f); // likewise
        SetActiveGribAnimation("ParachuteLR", 1.0f - leftRight, 1.0f);
        if (m_PackLength > 0.0f)
            m_PackTime = std::fmod(m_PackTime + dt, m_PackLength);
        // The up and down value sets how strongly the wobble shows, while its time runs on the
        // pack's own clock.
        if (ZefSucceeded(pack->FindAnim("ParachuteWobble", &clip)))
            (void)pack->SetAnimTimeAndWeightByIndex(clip, m_PackTime, upDown); // likewise
    } else if (is(kPackWield)) {
        SetMeshVisible(m_Pack, true);
        PlayMeshClip(m_Pack.Get(), "FireParachute");
        ClearActiveGribGraphicOverride();
        StartParachuteTrails();
    } else if (is(kPackHide)) {
        SetMeshVisible(m_Pack, false);
        // Weight 0 takes the swing off the Grib, which would otherwise keep its last lean after
        // the chute is hidden.
        SetActiveGribAnimation("ParachuteLR", 0.0f, 0.0f);
        EndEffect(&m_TrailEffect);
    } else if (is(kActivate)) {
        DropPack();
        EndEffect(&m_TrailEffect);
        SetActiveGribAnimation("ParachuteLR", 0.0f, 0.0f);
        m_Slots[kSlotPack] = kHandlerNone;
    } else if (is(kCleanUpOnDeactivate)) {
        SetActiveGribAnimation("ParachuteLR", 0.0f, 0.0f);
        EndEffect(&m_TrailEffect);
        DropPack();
    }
}

void WeaponAccessoryEntity::StartParachuteTrails()
{
    // The trails take the colour of the Grib's side, paled.
    XContainer* record = nullptr;
    Color4ub side{255, 255, 255, 255};
    // Recolours the first entry of the emitter's own record, before the effect is created from it.
    // If the record is missing or of another class, or the Grib has no side colour, the effect
    // starts with the colours the record already has.
    if (ZefSucceeded(ZNGetDataContainer("ZNP_ParachuteTrails", &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&ParticleEmitterContainer::sClass) &&
        ZefSucceeded(ZNGetGribAllianceColour(&side, ZNDataIntOr("ActiveGribIndex", -1)))) {
        auto* trails = static_cast<ParticleEmitterContainer*>(record);
        if (ZnColor3f* colours = trails->m_ParticleColor.Edit(1))
            colours[0] = ParachuteTrailColour(side);
    }
    if (m_Pack && m_TrailEffect == 0)
        m_TrailEffect = GetPayloadGraphicWorld().CreateEffectAtLocator(m_Pack.Get(), "Smoke", "ZNP_ParachuteTrails",
                                                                       GetTaskId(), 0);
}

// Called on each update with thrust. The two jet effects start once, guarded by their handles, but
// the emitter record is reshaped anew from the Grib's present velocity and its nearness to the
// ground.
void WeaponAccessoryEntity::StartJetFire()
{
    const char* const jets[] = {"JetLeft", "JetRight"};
    for (int i = 0; i < 2; ++i)
        if (m_Pack && m_JetFire[i] == 0)
            m_JetFire[i] = GetPayloadGraphicWorld().CreateEffectAtLocator(m_Pack.Get(), jets[i], "ZNP_JetpackFire",
                                                                          GetTaskId(), 0);
    // The fire bends along the Grib's flight and spreads as the ground comes near: a probe of five
    // updates' flight, always a little downwards, finds how near (c, 1 when nothing is in reach).
    const GribDataContainer* grib = ZNGetGribData(ZNDataIntOr("ActiveGribIndex", -1));
    if (grib == nullptr)
        return;
    XVector3 probe = grib->GetVelocity() * 5.0f;
    // Doubled and lowered by 1, then capped at 0. A vertical speed of -1 makes -5 and then -11, no
    // vertical speed gives -1, and rising at 0.1 or faster gives a flat probe.
    probe.y = std::fmin(2.0f * probe.y - 1.0f, 0.0f);
    if (!std::isfinite(probe.x) || !std::isfinite(probe.y) || !std::isfinite(probe.z))
        return;
    // The sweep's result is read from the shared land query, so HitTime has to be taken before
    // another sweep is made.
    TrajectorySweep(grib->GetPosition(), probe, XVector3{0.0f, 0.0f, 0.0f}, 49, false, 0, 0);
    // A HitTime of 25 gives 0.5; 50 and above give 1.
    const float c = std::fmin(1.0f, std::fmax(0.0f, GetLandCollisionQuery().HitTime / 50.0f));
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("ZNP_JetpackFire", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ParticleEmitterContainer::sClass))
        return; // an effect of several emitters keeps its own shape
    auto* fire = static_cast<ParticleEmitterContainer*>(record);
    // Near ground widens the fire and flattens it. With c at 1 the spread is 0.05 and the downward
    // speed is kept whole; with c at 0.2 the spread is 0.85 and a fifth of that speed is left.
    fire->SetParticleVelocityRandomise({1.05f - c, 0.2f, 1.05f - c});
    fire->SetParticleVelocity({probe.x, c * probe.y, probe.z});
    fire->SetParticleIsAlternateAcceleration(true);
    fire->SetParticleAlternateAccelerationN(4000.0f);
    fire->SetParticleAlternateAccelerationS(0.0000015f);
}

// Ends the two jet effects and, with base set, the take-off smoke as well. Hiding the pack passes
// false and so leaves the smoke on the ground.
void WeaponAccessoryEntity::EndJetFire(bool base)
{
    for (int32_t& fire : m_JetFire)
        EndEffect(&fire);
    if (!base || m_JetBaseEffect == 0)
        return;
    // The take-off's smoke belongs to the particle handler that made it.
    if (ZNParticleEffects* effects = ZNGetParticleEffects())
        effects->DeleteParticleEffect(uint32_t(m_JetBaseEffect));
    m_JetBaseEffect = 0;
}

// Carries the jetpack. Init builds the pack and its flames hidden, updates drive the flames, the
// fire and the Grib's flying clips while the pack is visible, and the trigger message adds the
// take-off smoke.
void WeaponAccessoryEntity::JetpackPack(uint16_t id, TaskMessage* message)
{
    auto is = [this, message](int interest) { return ZNIsInterestMessage(message, m_Interests[interest]); };
    auto showAll = [this](bool on) {
        SetMeshVisible(m_Pack, on);
        for (const ZefPtr<XGraphicalInstanceCore>& flame : m_Flames)
            SetMeshVisible(flame, on);
    };
    if (ZefIsMessage(id, sAccessoryInit)) {
        NewPack("Jetpack");
        XMeshInstance* pack = WeaponAccessoryEntityAsMesh(m_Pack.Get());
        const char* const jets[] = {"JetLeft", "JetRight"};
        // A flame that finds no jet on the pack is dropped, and the later loops skip empty ones.
        // Without a pack mesh none are made.
        for (int i = 0; i < 2 && pack != nullptr; ++i) {
            m_Flames[i] = NewInstance("Rocket.Flames");
            if (m_Flames[i]) {
                (void)m_Flames[i]->SetScale(5.0f, 0.0f, 5.0f, false); // a live instance takes it
                if (ZefFailed(pack->AttachChild(m_Flames[i].Get(), jets[i])))
                    m_Flames[i].Reset();
            }
        }
        showAll(false);
        // A height of 0 means no flame. This holds the scale without the flicker, so the random
        // part does not add up from one update to the next.
        m_FlameScale = {5.0f, 0.0f, 5.0f};
        m_PackLength = GetActiveGribAnimationLength("JetpackFly");
        m_PackTime = 0.0f;
        return;
    }
    if (ZefIsMessage(id, sAccessoryUpdate)) {
        float dt = 0.0f;
        if (!m_Pack || !m_Pack->IsVisible() || !UpdateSeconds(message, &dt))
            return;
        ClearActiveGribGraphicOverride();
        float thrust = 0.0f, leftRight = 0.0f;
        (void)ZNGetDataFloat("ZNGrib.JetpackThrust", &thrust); // no value: no thrust
        (void)ZNGetDataFloat("ZNGrib.JetpackLR", &leftRight);  // no value: level
        if (thrust > 0.0f) {
            // A height of 0.1 or less means the flames were out: they jump to 15 high with a bump
            // and then settle towards 10 by 0.4 per update. Flames that still burn, or are
            // shrinking, grow back without the bump.
            if (m_FlameScale.y > 0.1f) {
                m_FlameScale = StepTowards(m_FlameScale, {10.0f, 10.0f, 10.0f}, 0.4f);
            } else {
                m_FlameScale = {10.0f, 15.0f, 10.0f};
                PlayActiveGribAnimation("JetpackBump");
            }
            StartJetFire();
        } else {
            // The flames shrink faster than they grow: from (10, 10, 10) they are out after nine
            // updates, as the gap of about 12.25 is covered in steps of 1.5.
            m_FlameScale = StepTowards(m_FlameScale, {5.0f, 0.0f, 5.0f}, 1.5f);
            // Repeated on further updates without thrust, but after the first one the handles are
            // 0 and nothing is left to end.
            EndJetFire(true);
        }
        for (const ZefPtr<XGraphicalInstanceCore>& flame : m_Flames) {
            if (!flame)
                continue;
            // The flames flicker only while they burn.
            const float flicker = m_FlameScale.y > 0.0f ? Entity::RandomFloat() : 0.0f;
            (void)flame->SetScale(m_FlameScale.x, m_FlameScale.y + flicker, m_FlameScale.z, false); // likewise
        }
        if (XMeshInstance* pack = WeaponAccessoryEntityAsMesh(m_Pack.Get())) {
            uint32_t clip = 0;
            if (ZefSucceeded(pack->FindAnim("JetpackRotLR", &clip)))
                (void)pack->SetAnimTimeAndWeightByIndex(clip, leftRight + 1.0f, 1.0f); // a bad clip poses nothing
        }
        // The Grib banks by the same time as its pack: a value of 0 gives 1, level flight.
        SetActiveGribAnimation("JetpackRotLR", leftRight + 1.0f, 1.0f);
        SetActiveGribAnimation("JetpackFly", m_PackTime, 1.0f);
        if (m_PackLength > 0.0f)
            m_PackTime = std::fmod(m_PackTime + dt, m_PackLength);
    } else if (is(kPackTrigger)) {
        // Take-off: a ring of smoke blown out and a base of smoke left on the ground.
        const GribDataContainer* grib = ZNGetGribData(ZNDataIntOr("ActiveGribIndex", -1));
        if (ZNParticleEffects* effects = ZNGetParticleEffects(); effects != nullptr && grib != nullptr) {
            const XVector3 at = grib->GetPosition() + XVector3{0.0f, 7.0f, 0.0f};
            (void)effects->CreateParticleEffect(at, "ZNP_JetpackStartRing", GetTaskId());
            // One base at a time: its handle is kept so that EndJetFire can delete it, while the
            // ring's is not kept.
            if (m_JetBaseEffect == 0)
                m_JetBaseEffect = int32_t(effects->CreateParticleEffect(at, "ZNP_JetPackStartBase", GetTaskId()));
        }
    } else if (is(kPackWield)) {
        if (m_Pack) {
            showAll(true);
            // Starting flat makes the first thrust after wielding take the branch with the bump.
            m_FlameScale = {5.0f, 0.0f, 5.0f};
        }
    } else if (is(kPackHide)) {
        if (m_Pack) {
            showAll(false);
            SetActiveGribAnimation("JetpackFly", 0.0f, 0.0f);
            SetActiveGribAnimation("JetpackRotLR", 0.0f, 0.0f);
            EndJetFire(false);
        }
    } else if (is(kActivate) || is(kCleanUpOnDeactivate)) {
        // The fire and the smoke end before the pack that carries the jets is dropped.
        EndJetFire(true);
        DropPack();
        SetActiveGribAnimation("JetpackFly", 0.0f, 0.0f);
        SetActiveGribAnimation("JetpackRotLR", 0.0f, 0.0f);
        // On deactivation HandleMessage empties the slots itself once the handlers have run.
        if (is(kActivate))
            m_Slots[kSlotPack] = kHandlerNone;
    }
}
