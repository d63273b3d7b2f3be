/*
 * Turns the active Grib's weapon choice into live weapon entities and keeps track of which weapon
 * is current and which waits second behind a utility. Messages drive it: a creation request
 * settles on a choice in the Grib's record, the pre-selection message clears old entities and
 * builds the new one, and deletion or dying messages empty the slots. The slots hold one entity
 * per kind, so a new one replaces its predecessor. The fire mode shared by the selection rules
 * decides whether the ordinary or the utility control group is enabled, and also whether a dropped
 * payload becomes the current or the second weapon.
 */
#include "code/brantle/weapons/LogicalWeaponManagerService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "code/brantle/weapons/MeleeWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstdio>
#include <iterator>
#include <utility>

ZEF_IMPLEMENT_CLASS(LogicalWeaponManagerService, Service)

uint8_t g_bUtilityFireActive = 0;

namespace {

// Set by Initialise and cleared at clean-up or destruction, but only by the instance it points to,
// so an old service going away late cannot wipe out its successor. Get returns null outside that
// span.
LogicalWeaponManagerService* gManager = nullptr;

const char kFireGroup[] = "Fire";
const char kUtilityFireGroup[] = "UtilityFire";

// The interests, in their registration order.
const char* const kLogicalWeaponManagerServiceInterestNames[] = {
    "Weapon.Delete", "Utility.Delete",  "Weapon.PreSelected", "Weapon.Create",
    "Jetpack.Dying", "NinjaRope.Dying", "Parachute.Dying",    "GameLogic.Turn.Started"};
// The values index both the name table and m_Interests. The static_assert in Initialise compares
// the counts alone, so two swapped entries would still compile and send messages to the wrong
// case.
enum LogicalWeaponManagerServiceInterest
{
    kOnWeaponDelete,
    kOnUtilityDelete,
    kOnPreSelected,
    kOnCreate,
    kOnJetpackDying,
    kOnNinjaRopeDying,
    kOnParachuteDying,
    kOnTurnStarted,
};

using Kind = LogicalWeaponManagerService::EntityKind;

// How the entity of a kind is bound to its id.
enum class Binding
{
    None,
    Named,     // its own naming operation
    SetWeapon, // BaseWeaponLogicEntity::SetWeapon
};

// Which class to create for a kind, and how the new entity learns its weapon id. None suits
// classes that are told nothing.
struct KindClass
{
    ZefGuid Guid;
    Binding Bind;
};

// The rows must stand in the order of EntityKind, which nothing checks. The kind must be a real
// one: kEntityKindCount would read past the table, so WeaponSelected sends that value to
// DefaultRule before it can get here.
const KindClass& ClassOf(Kind kind)
{
    static const KindClass kClasses[LogicalWeaponManagerService::kEntityKindCount] = {
        {WeaponClass::kPayloadWeapon, Binding::Named},
        {GunWeaponLogicEntity::kClassGuid, Binding::Named},
        {MeleeWeaponLogicEntity::kClassGuid, Binding::Named},
        {WeaponClass::kSkipGo, Binding::SetWeapon},
        {WeaponClass::kFlood, Binding::None},
        {WeaponClass::kGirder, Binding::None},
        {WeaponClass::kChangeGrib, Binding::None},
        {WeaponClass::kSurrender, Binding::None},
        {WeaponClass::kFlightDrink, Binding::SetWeapon},
        {WeaponClass::kWeaponFactory, Binding::None},
        {WeaponClass::kSentryGun, Binding::SetWeapon},
        {WeaponClass::kBubbleTrouble, Binding::None},
        {WeaponClass::kAlienAbduction, Binding::None},
        {WeaponClass::kJetpack, Binding::None},
        {WeaponClass::kNinjaRope, Binding::None},
        {WeaponClass::kParachute, Binding::None},
    };
    return kClasses[kind];
}

// The entity kind of the ids with a row of their own; kEntityKindCount for the default rule.
Kind KindOfId(int32_t id)
{
    switch (id) {
    case kWeaponDynamite:
    case kWeaponLandmine:
    case kWeaponSheep:
        return LogicalWeaponManagerService::kPayload;
    case kWeaponShotgun:
    case kWeaponSniperRifle:
        return LogicalWeaponManagerService::kGun;
    case kWeaponBaseballBat:
    case kWeaponProd:
    case kWeaponFirePunch:
    case kWeaponNoMoreNails:
        return LogicalWeaponManagerService::kMelee;
    case kWeaponFlood:
        return LogicalWeaponManagerService::kFlood;
    case kWeaponFactoryWeapon:
        return LogicalWeaponManagerService::kWeaponFactory;
    case kWeaponAlienAbduction:
        return LogicalWeaponManagerService::kAlienAbduction;
    case kWeaponSentryGun:
        return LogicalWeaponManagerService::kSentryGun;
    case kUtilityGirder:
        return LogicalWeaponManagerService::kGirder;
    case kUtilityNinjaRope:
        return LogicalWeaponManagerService::kNinjaRope;
    case kUtilityParachute:
        return LogicalWeaponManagerService::kParachute;
    case kUtilityJetpack:
        return LogicalWeaponManagerService::kJetpack;
    case kUtilitySkipGo:
        return LogicalWeaponManagerService::kSkipGo;
    case kUtilitySurrender:
        return LogicalWeaponManagerService::kSurrender;
    case kUtilityChangeGrib:
        return LogicalWeaponManagerService::kChangeGrib;
    case kUtilityRedbull:
        return LogicalWeaponManagerService::kFlightDrink;
    case kUtilityBubbleTrouble:
        return LogicalWeaponManagerService::kBubbleTrouble;
    // Not an error: DefaultRule looks the id up by name and creates a payload entity if its record
    // is a payload record.
    default:
        return LogicalWeaponManagerService::kEntityKindCount;
    }
}

// These are the payloads that can be let go while a utility is in use, so they follow DropRule and
// may be held as the second weapon.
bool IsDropId(int32_t id)
{
    return id == kWeaponDynamite || id == kWeaponLandmine || id == kWeaponSheep;
}

// Just these three switch the controls to the utility fire group. Other ids named as utilities,
// such as the girder or skip go, are handled like weapons and fire with the ordinary group.
bool IsUtilityKind(Kind kind)
{
    return kind == LogicalWeaponManagerService::kJetpack || kind == LogicalWeaponManagerService::kNinjaRope ||
           kind == LogicalWeaponManagerService::kParachute;
}

// The enumerator text of an id, or null beyond the enumeration.
const char* NameOfId(int32_t id)
{
    return id < 0 ? nullptr : ZnWeaponName(uint32_t(id));
}

} // namespace

LogicalWeaponManagerService::LogicalWeaponManagerService() : m_CurrentId(kWeaponUndefined), m_SecondId(kWeaponUndefined)
{
}

LogicalWeaponManagerService::~LogicalWeaponManagerService()
{
    if (gManager == this)
        gManager = nullptr;
}

LogicalWeaponManagerService* LogicalWeaponManagerService::Get()
{
    return gManager;
}

int32_t LogicalWeaponManagerService::Update(uint32_t)
{
    // There is no per-tick work; everything happens in HandleMessage or through direct calls.
    return kTaskNoMoreUpdates;
}

ZefResult LogicalWeaponManagerService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    // The base class goes first, and if it fails nothing is registered and gManager stays as it
    // was.
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (gManager == this)
            gManager = nullptr;
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
        // A match left without its end (a demonstration's time limit, a quit) sends no
        // "Weapon.Delete": the weapon's entities, removed with this service, and the records they
        // hold go now, before the next phase clears their banks.
        for (ZefPtr<BaseTask>& entity : m_Entities)
            entity.Reset();
        m_Accessory.Reset();
        m_GribPot.Reset();
        m_CurrentId = m_SecondId = kWeaponUndefined;
        m_bSecondWeapon = false;
        return Service::HandleMessage(message);
    }
    // Finds the interest that matches. Without a match the index ends at kInterestCount, the
    // switch falls to its default and the base class still gets the message.
    int which = 0;
    while (which < kInterestCount && !ZNIsInterestMessage(message, m_Interests[which]))
        ++which;
    switch (which) {
    case kOnWeaponDelete:
        // Forced, so a payload goes even while a utility is in use. The jetpack, rope and
        // parachute are left alone here; they have their own delete message.
        DeleteWeapons(true);
        PostWeaponMessage(WeaponMsg::ResetAimingCursor);
        break;
    case kOnUtilityDelete:
        RemoveUtilities();
        break;
    case kOnPreSelected:
        // The Grib's record already holds the new choice while m_CurrentId and m_SecondId still
        // hold the old ones. KeepsPayloadWeapon compares the two, so this must run before
        // WeaponSelected changes the ids.
        DeleteWeapons(false);
        WeaponSelected();
        break;
    case kOnCreate:
        SelectAvailableWeapon();
        break;
    case kOnJetpackDying:
        // The utility is already ending by itself, so just the reference is dropped and no removal
        // is requested. Fire mode and selection are untouched; EndUtility handles those.
        m_Entities[kJetpack].Reset();
        break;
    case kOnNinjaRopeDying:
        m_Entities[kNinjaRope].Reset();
        break;
    case kOnParachuteDying:
        m_Entities[kParachute].Reset();
        break;
    case kOnTurnStarted:
        PostWeaponMessage(WeaponMsg::ResetAimingCursor);
        m_CurrentId = m_SecondId = kWeaponUndefined;
        // SetUtilityFireMode does nothing when the mode is unchanged. Setting the flag to true
        // first forces the group messages out, so the controls match the flag whatever state they
        // were in.
        m_bUtilityFire = true;
        SetUtilityFireMode(false);
        m_bSecondWeapon = false;
        break;
    default:
        break;
    }
    return Service::HandleMessage(message);
}

void LogicalWeaponManagerService::Initialise()
{
    gManager = this;
    static_assert(std::size(kLogicalWeaponManagerServiceInterestNames) == kInterestCount);
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kLogicalWeaponManagerServiceInterestNames[i], &m_Interests[i]);
    // The accessory is kept only if it could be added as a child; otherwise the local reference is
    // the last one held here and m_Accessory stays empty.
    if (BaseTask* accessory = CreateWeaponTaskOfClass(WeaponClass::kWeaponAccessory)) {
        ZefPtr<BaseTask> task(accessory);
        if (ZNAddChildEntity(this, task.Get()) != kNoTask)
            m_Accessory = task;
    }
    for (ZefPtr<BaseTask>& entity : m_Entities)
        entity.Reset();
    m_bUtilityFire = true;
    SetUtilityFireMode(false);
    m_bSecondWeapon = false;
    m_CurrentId = m_SecondId = kWeaponUndefined;
    // The record is optional: without it NoParachuteDrops answers false and drops during a utility
    // are allowed.
    if (ZefFailed(ZNGetDataResource("GribPot", &m_GribPot)))
        m_GribPot.Reset();
}

// Either pointer may be null. The second id is reported as undefined unless m_bSecondWeapon is
// set, whatever m_SecondId holds.
void LogicalWeaponManagerService::GetSelectedWeapons(int32_t* current, int32_t* second) const
{
    if (current != nullptr)
        *current = m_CurrentId;
    if (second != nullptr)
        *second = m_bSecondWeapon ? m_SecondId : int32_t(kWeaponUndefined);
}

BaseTask* LogicalWeaponManagerService::GetEntity(EntityKind kind) const
{
    return kind >= 0 && kind < kEntityKindCount ? m_Entities[kind].Get() : nullptr;
}

// Disables the old group before enabling the new one, so the two are not both requested on at
// once. It posts unconditionally; SetUtilityFireMode is the gate that skips repeats.
void LogicalWeaponManagerService::PostGroups(bool utilityFire)
{
    PostWeaponPointer(WeaponMsg::DisableGroup, utilityFire ? kFireGroup : kUtilityFireGroup);
    PostWeaponPointer(WeaponMsg::EnableGroup, utilityFire ? kUtilityFireGroup : kFireGroup);
    g_bUtilityFireActive = utilityFire ? 1 : 0;
}

void LogicalWeaponManagerService::SetUtilityFireMode(bool on)
{
    if (m_bUtilityFire == on)
        return;
    m_bUtilityFire = on;
    PostGroups(on);
}

// Returns to ordinary fire before the entities go. Callers that want utility fire afterwards must
// switch it on again, as UtilityRule does.
void LogicalWeaponManagerService::RemoveUtilities()
{
    SetUtilityFireMode(false);
    RemoveEntity(kJetpack);
    RemoveEntity(kNinjaRope);
    RemoveEntity(kParachute);
}

bool LogicalWeaponManagerService::NoParachuteDrops() const
{
    XContainer* record = m_GribPot ? m_GribPot->GetContainer() : nullptr;
    // The class is checked before the static_cast, so a resource holding another kind of record
    // counts as no restriction.
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass))
        return false;
    return static_cast<GribPotContainer*>(record)->GetNoParachuteDrops();
}

// True when the payload in hand must survive the change to a utility. With dynamite current and
// the rope newly chosen, the choice is a utility, the payload slot is filled and m_CurrentId is a
// drop id, so the dynamite stays. Choosing a shotgun instead fails the second test and the
// dynamite goes.
bool LogicalWeaponManagerService::KeepsPayloadWeapon() const
{
    if (NoParachuteDrops())
        return false;
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr)
        return false;
    const uint32_t choice = grib->GetWeaponIndex();
    if (choice != kUtilityNinjaRope && choice != kUtilityParachute && choice != kUtilityJetpack)
        return false;
    if (!m_Entities[kPayload])
        return false;
    return IsDropId(m_CurrentId) || IsDropId(m_SecondId);
}

void LogicalWeaponManagerService::DeleteWeapons(bool force)
{
    // The second weapon is forgotten together with the payload entity, since the two describe the
    // same thing.
    if (force || !KeepsPayloadWeapon()) {
        m_bSecondWeapon = false;
        m_SecondId = kWeaponUndefined;
        RemoveEntity(kPayload);
    }
    static const Kind kOrder[] = {kGun,       kMelee,         kSkipGo,    kFlood,         kGirder,        kChangeGrib,
                                  kSurrender, kWeaponFactory, kSentryGun, kBubbleTrouble, kAlienAbduction};
    for (Kind kind : kOrder)
        RemoveEntity(kind);
    // A drink already drunk outlives an ordinary change of weapon and ends here only when forced.
    // An entity that is not a WeaponFlightDrink cannot report its state and is removed.
    if (m_Entities[kFlightDrink]) {
        const auto* drink = dynamic_cast<const WeaponFlightDrink*>(m_Entities[kFlightDrink].Get());
        if (force || drink == nullptr || !drink->IsDrunk())
            RemoveEntity(kFlightDrink);
    }
}

void LogicalWeaponManagerService::RemoveEntity(EntityKind kind)
{
    // The local reference keeps the task alive while its id is read and its removal requested. An
    // empty slot is fine and does nothing.
    ZefPtr<BaseTask> entity = std::move(m_Entities[kind]);
    if (entity)
        RemoveWeaponTask(entity->GetTaskId());
}

// The old entity of this kind is removed before the new one is added. If adding fails the slot is
// left without the new entity, which is how CreateEntity detects the failure.
void LogicalWeaponManagerService::AddEntity(EntityKind kind, BaseTask* entity)
{
    RemoveEntity(kind);
    if (ZNAddChildEntity(this, entity) == kNoTask) {
        ZefReportErrorF("LogicalWeaponManagerService: no room for the weapon entity of kind %d\n", int(kind));
        return;
    }
    m_Entities[kind] = entity;
}

bool LogicalWeaponManagerService::CreateEntity(EntityKind kind, int32_t id)
{
    const KindClass& cls = ClassOf(kind);
    BaseTask* object = CreateWeaponTaskOfClass(cls.Guid);
    if (object == nullptr) {
        ZefReportErrorF("LogicalWeaponManagerService: no weapon entity class for '%s'\n",
                        NameOfId(id) != nullptr ? NameOfId(id) : "?");
        return false;
    }
    // Owns the new object from here, so it is released on return if AddEntity could not take it.
    // The name is set before the entity joins the service as a child.
    ZefPtr<BaseTask> entity(object);
    if (cls.Bind == Binding::Named) {
        if (auto* named = dynamic_cast<WeaponNamedEntity*>(entity.Get()))
            named->SetWeaponName(NameOfId(id));
    } else if (cls.Bind == Binding::SetWeapon) {
        if (auto* weapon = dynamic_cast<BaseWeaponLogicEntity*>(entity.Get()))
            weapon->SetWeapon(NameOfId(id));
    }
    AddEntity(kind, entity.Get());
    return m_Entities[kind] == entity.Get();
}

void LogicalWeaponManagerService::SelectOnly(int32_t id)
{
    m_CurrentId = id;
    m_SecondId = kWeaponUndefined;
    m_bSecondWeapon = false;
}

void LogicalWeaponManagerService::WeaponSelected()
{
    PostWeaponMessage(WeaponMsg::ResetAimingCursor);
    const GribDataContainer* grib = ReadActiveGribRecord();
    // The mask clears the top bit, so the signed id cannot be negative: 0x80000005 becomes 5.
    // Without an active Grib the undefined id is used, which removes the utilities and clears the
    // selection.
    const int32_t id = grib != nullptr ? int32_t(grib->GetWeaponIndex() & 0x7FFFFFFF) : int32_t(kWeaponUndefined);
    const char* name = NameOfId(id);
    char line[160];
    std::snprintf(line, sizeof(line), "[%u] LogicalWeaponManagerService::WeaponSelected '%s'.\n", WeaponNow(),
                  name != nullptr ? name : "?");
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line;
    ZN_NET_LOG_STRING("LogicalWeaponManagerService::WeaponSelected", name != nullptr ? name : "?", true);

    const Kind kind = KindOfId(id);
    if (id == kWeaponUndefined) {
        RemoveUtilities();
        SelectOnly(kWeaponUndefined);
    } else if (IsDropId(id)) {
        // DropRule posts its own messages, because the accessory must not be activated when the
        // payload is merely the second weapon. Falling through would post Selected twice.
        DropRule(id);
        return;
    } else if (IsUtilityKind(kind)) {
        UtilityRule(kind, id);
    } else if (kind == kEntityKindCount) {
        DefaultRule(id);
    } else {
        // A gun is created while the utilities still exist and they go afterwards; for the other
        // kinds they go first.
        if (kind != kGun)
            RemoveUtilities();
        if (kind == kFlightDrink)
            RemoveEntity(kFlightDrink);
        (void)CreateEntity(kind, id);
        if (kind == kGun)
            RemoveUtilities();
        SelectOnly(id);
    }
    PostWeaponMessage(WeaponMsg::ActivateAccessory);
    PostWeaponMessage(WeaponMsg::Selected);
}

void LogicalWeaponManagerService::DropRule(int32_t id)
{
    if (NoParachuteDrops())
        RemoveUtilities();
    // Read after the possible RemoveUtilities above, which turns utility fire off. Where parachute
    // drops are forbidden this is therefore false and the payload becomes the current weapon.
    const bool secondWeapon = m_bUtilityFire;
    if (secondWeapon) {
        m_bSecondWeapon = true;
        m_SecondId = id;
        // The flag is already true here, so SetUtilityFireMode(true) would return early. The
        // groups are posted directly if the utility group is in fact disabled.
        if (!GetWeaponWorld().IsControlGroupEnabled(kUtilityFireGroup))
            PostGroups(true);
    } else {
        RemoveUtilities();
        m_CurrentId = id;
        m_SecondId = kWeaponUndefined;
    }
    (void)CreateEntity(kPayload, id);
    if (!secondWeapon)
        PostWeaponMessage(WeaponMsg::ActivateAccessory);
    PostWeaponMessage(WeaponMsg::Selected);
}

// A payload kept by DeleteWeapons becomes the second weapon. Dynamite then rope gives current
// rope, second dynamite.
void LogicalWeaponManagerService::UtilityRule(EntityKind kind, int32_t id)
{
    RemoveUtilities();
    RemoveEntity(kFlightDrink);
    (void)CreateEntity(kind, id);
    SetUtilityFireMode(true);
    if (m_Entities[kPayload]) {
        m_bSecondWeapon = true;
        // Changing from one utility to another must not overwrite the waiting payload: going from
        // rope to jetpack, m_CurrentId is the rope, but m_SecondId already holds the dynamite and
        // stays.
        if (m_SecondId == kWeaponUndefined)
            m_SecondId = m_CurrentId;
    }
    m_CurrentId = id;
}

void LogicalWeaponManagerService::DefaultRule(int32_t id)
{
    const char* name = NameOfId(id);
    ZefPtr<XDataResource> resource;
    const bool found = name != nullptr && ZefSucceeded(ZNGetDataResource(name, &resource));
    RemoveUtilities();
    // A missing record is no payload weapon: nothing is created.
    if (!found || GetWeaponProperties<PayloadWeaponPropertiesContainer>(resource) == nullptr)
        return;
    (void)CreateEntity(kPayload, id);
    SelectOnly(id);
}

void LogicalWeaponManagerService::SelectAvailableWeapon()
{
    const int32_t slot = GetActiveGribSlot();
    if (slot < 0) {
        ZefReportErrorF("LogicalWeaponManagerService: Weapon.Create without an active Grib\n");
        return;
    }
    // The present choice is kept if it has a count. Otherwise ids are written into the record one
    // by one until the count is not zero; skip go and surrender are passed over so neither is
    // picked automatically. If none fits, the undefined id is written.
    if (ZNGetActiveWeaponCount() == 0) {
        uint32_t chosen = kWeaponUndefined;
        for (uint32_t id = 0; id < kInventorySize; ++id) {
            if (id == kUtilitySkipGo || id == kUtilitySurrender)
                continue;
            {
                // The inner scope closes the edit before the count is read again, since the count
                // depends on the choice just written.
                WeaponGribEdit edit(slot);
                if (GribDataContainer* grib = edit.Get())
                    grib->SetWeaponIndex(WeaponNameEnum(id));
            }
            if (ZNGetActiveWeaponCount() != 0) {
                chosen = id;
                break;
            }
        }
        WeaponGribEdit edit(slot);
        if (GribDataContainer* grib = edit.Get())
            grib->SetWeaponIndex(WeaponNameEnum(chosen));
    }
    // Posted even when the choice did not change, so the entity is built through the usual
    // pre-selection path.
    PostWeaponMessage(WeaponMsg::PreSelected);
}

// Gives control back after a utility. With rope current and dynamite second, the Grib's record and
// m_CurrentId become dynamite and the second is cleared; with no second weapon nothing remains
// selected. It removes no entity itself.
void LogicalWeaponManagerService::EndUtility()
{
    SetUtilityFireMode(false);
    if (m_bSecondWeapon) {
        {
            // The edit ends with this scope, so the record holds the restored weapon before the
            // messages below go out.
            WeaponGribEdit edit(GetActiveGribSlot());
            if (GribDataContainer* grib = edit.Get())
                grib->SetWeaponIndex(WeaponNameEnum(m_SecondId));
        }
        PostWeaponMessage(WeaponMsg::ActivateAccessory);
        m_CurrentId = m_SecondId;
        m_SecondId = kWeaponUndefined;
        m_bSecondWeapon = false;
    } else {
        m_CurrentId = kWeaponUndefined;
    }
    PostWeaponMessage(WeaponMsg::Selected);
}
