/*
 * When its initialise message arrives, the entity turns the active Grib's team design into filled
 * property records and adds a payload weapon as a child to fire from them. BuildWeapon drives the
 * steps: CopyTeamStore fills and checks two private design records, AssembleWeapons writes them
 * into records in the data banks, and the launcher is then bound to one of those by name. The bank
 * records are shared, so each assembly writes over the last one. The launcher has to come last,
 * since it is given only a record's name and not the values.
 */
#include "code/brantle/weapons/WeaponFactoryLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/weapons/WeaponFactoryDesign.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefPtr.h"

ZEF_IMPLEMENT_CLASS(WeaponFactoryLogicEntity, LogicEntity)

namespace {

// The homing flag of the main part picks which of the first two records takes the design.
// AssembleWeapons and BuildWeapon each make that choice and must agree, or the launcher would be
// bound to the wrong record.
constexpr const char* kWeaponRecord = "kWeaponFactoryWeapon";
constexpr const char* kHomingRecord = "kWeaponFactoryHoming";
constexpr const char* kClusterRecord = "kWeaponFactoryCluster";

ZefPtr<WeaponFactoryContainer> NewRecord()
{
    return ZefPtr<WeaponFactoryContainer>(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
}

// The active Grib's slot; -1 (none) counts as the first.
int32_t ActiveSlot()
{
    int32_t slot = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &slot); // no value: the first Grib
    return slot == -1 ? 0 : slot;
}

// ActiveSlot maps only -1 to the first slot, so other values outside the table are turned away
// here before the lookup. The -1 returned for no team must be tested before it is used as an
// index.
int32_t ActiveTeam()
{
    const int32_t slot = ActiveSlot();
    const GribDataContainer* grib = slot >= 0 && slot < kGribSlotCount ? ZNGetGribData(slot) : nullptr;
    return grib != nullptr ? int32_t(grib->GetTeamIndex()) : -1;
}

GribPotContainer* GribPot()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GribPot", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass))
        return nullptr;
    return static_cast<GribPotContainer*>(record);
}

// The factor stays 1.0 unless the team's super weapon is the factory weapon and the pot has secret
// super weapons switched on.
FactorySettingsContext ReadContext()
{
    FactorySettingsContext context;
    const GribPotContainer* pot = GribPot();
    context.WindEffectMore = pot != nullptr && pot->GetWindEffectMore();
    const int32_t team = ActiveTeam();
    const TeamDataContainer* data = team >= 0 ? ZNGetTeamData(team) : nullptr;
    if (data != nullptr && data->GetGribpotSuperWeapon() == kWeaponFactoryWeapon && pot != nullptr &&
        pot->GetSecretSuperWeapons())
        context.SuperFactor = pot->GetSuperScale();
    return context;
}

// The record of the named resource opened for writing; null (one log line) when it is missing or
// no payload record.
PayloadWeaponPropertiesContainer* EditRecord(const char* name, DataResourceEdit* edit)
{
    ZefPtr<XDataResource> resource;
    XContainer* record =
        ZefSucceeded(ZNGetDataResource(name, &resource)) && resource ? resource->BeginEdit(edit) : nullptr;
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "WeaponFactoryLogicEntity: no payload record \"" << name << "\" to assemble\n";
        return nullptr;
    }
    return static_cast<PayloadWeaponPropertiesContainer*>(record);
}

// A null source leaves the target as it is, so a store with only one part keeps the fresh record's
// values for the other. A failed copy is only logged, and the caller checks whatever the target
// then holds.
void CopyRecord(WeaponFactoryContainer* target, const WeaponFactoryContainer* source)
{
    if (source == nullptr)
        return;
    ZefPtr<XContainer> clone(XContainer::Clone(source));
    if (!clone || ZefFailed(XContainer::CopyFields(target, clone.Get())))
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "WeaponFactoryLogicEntity: a team design was not copied\n";
}

} // namespace

// The base class handles the initialise message first, and nothing is built if it fails.
// BuildWeapon returns no result, so the answer is S_OK even when no launcher was made.
ZefResult WeaponFactoryLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        BuildWeapon();
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

void WeaponFactoryLogicEntity::BuildWeapon()
{
    ZefPtr<WeaponFactoryContainer> weapon = NewRecord();
    ZefPtr<WeaponFactoryContainer> cluster = NewRecord();
    if (!weapon || !cluster)
        return;
    (void)CopyTeamStore(weapon.Get(), cluster.Get()); // a refused design is the stock one now
    AssembleWeapons(*weapon, *cluster);
    ZefPtr<BaseTask> launcher(CreateWeaponTaskOfClass(WeaponClass::kPayloadWeapon));
    // The cast also gives null for a null launcher, so one test covers a failed creation and a
    // task that takes no weapon name.
    auto* named = dynamic_cast<WeaponNamedEntity*>(launcher.Get());
    if (named == nullptr) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "WeaponFactoryLogicEntity: no payload weapon\n";
        return;
    }
    // Named before it is added, so the launcher already knows its record when it joins the tasks.
    named->SetWeaponName(weapon->GetHoming() ? kHomingRecord : kWeaponRecord);
    if (ZNAddChildEntity(this, launcher.Get()) == kNoTask)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "WeaponFactoryLogicEntity: the payload weapon got no task\n";
}

bool WeaponFactoryLogicEntity::CopyTeamStore(WeaponFactoryContainer* weapon, WeaponFactoryContainer* cluster)
{
    const int32_t team = ActiveTeam();
    XContainer* record = nullptr;
    const GameInitData* init = ZefSucceeded(ZNGetDataContainer("GM.GameInitData", &record)) && record != nullptr &&
                                       record->GetClass()->IsDerivedFrom(&GameInitData::sClass)
                                   ? static_cast<GameInitData*>(record)
                                   : nullptr;
    // The table below has four entries, team 0 reading T1 and team 3 reading T4, so the -1 for no
    // team must stop here.
    if (init == nullptr || team < 0 || team > 3)
        return true;
    StoreWeaponFactory* const stores[] = {init->GetT1_CustomWeapon(), init->GetT2_CustomWeapon(),
                                          init->GetT3_CustomWeapon(), init->GetT4_CustomWeapon()};
    const StoreWeaponFactory* store = stores[team];
    if (store == nullptr)
        return true;
    CopyRecord(weapon, store->GetWeapon());
    CopyRecord(cluster, store->GetCluster());
    // The check runs on the copies once both are filled, because the cluster part is judged
    // together with the main part. A fault in either one replaces both.
    const char* fault = CheckWeaponFactoryDesign(*weapon, *cluster);
    if (fault == nullptr)
        return true;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "WeaponFactoryLogicEntity: the design of team " << team
                                                         << " is refused (" << fault << "); the stock design is used\n";
    ZefPtr<WeaponFactoryContainer> stock = NewRecord();
    if (stock) {
        (void)XContainer::CopyFields(weapon, stock.Get()); // the same class: cannot be refused
        (void)XContainer::CopyFields(cluster, stock.Get());
    }
    return false;
}

// The record's own class is asked first, so a homing record takes the homing missile whatever the
// cluster flag or launch type says. For a plain main record, launch type 2 gives "kWeaponGrenade",
// while 4 or more finds no stock weapon: nothing is copied, the record keeps its earlier values
// and the result is false.
bool WeaponFactoryLogicEntity::ResetFromBaseWeapon(PayloadWeaponPropertiesContainer* record, bool cluster,
                                                   uint32_t launchType)
{
    static const char* const kStockByLaunch[] = {"kWeaponAirstrike", "kWeaponBazooka", "kWeaponGrenade",
                                                 "kWeaponDynamite"};
    const char* stock = nullptr;
    if (record->GetClass()->IsDerivedFrom(&HomingPayloadWeaponPropertiesContainer::sClass))
        stock = "kWeaponHomingMissile";
    else if (cluster)
        stock = "ZND.DefaultCluster";
    else if (launchType < 4)
        stock = kStockByLaunch[launchType];
    XContainer* source = nullptr;
    bool copied = false;
    if (stock != nullptr && ZefSucceeded(ZNGetDataContainer(stock, &source)) && source != nullptr) {
        ZefPtr<XContainer> clone(XContainer::Clone(source));
        copied = clone && ZefSucceeded(XContainer::CopyFields(record, clone.Get()));
    }
    if (!copied)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "WeaponFactoryLogicEntity: no stock weapon \"" << (stock != nullptr ? stock : "?")
            << "\" for the assembly\n";
    // Set after the copy, which would otherwise write the stock values over them, and set even
    // when the copy failed.
    record->SetBombletMinSpeed(0.1f);
    record->SetDisplayInFirstPerson(false);
    return copied;
}

void WeaponFactoryLogicEntity::AssembleWeapons(const WeaponFactoryContainer& weapon,
                                               const WeaponFactoryContainer& cluster)
{
    const FactorySettingsContext context = ReadContext();
    const bool homing = weapon.GetHoming();
    const char* name = homing ? kHomingRecord : kWeaponRecord;
    (void)ZNSetDataString("FactoryWeaponName", name); // read by the displays only
    // The edits stay open together until the end, and no record is opened twice:
    // kWeaponFactoryWeapon is either main or, for a homing design, the held weapon. clusterEdit
    // and weaponEdit may never be begun, so EndEdit has to accept that.
    DataResourceEdit mainEdit, clusterEdit, weaponEdit;
    PayloadWeaponPropertiesContainer* main = EditRecord(name, &mainEdit);
    if (main == nullptr)
        return;
    (void)ResetFromBaseWeapon(main, false, weapon.GetProjectileLaunchType()); // logged; the design still applies
    const float scale = FactoryDamageScale(weapon);
    ApplyFactorySettings(main, weapon, scale, false, context);
    (void)ZNSetDataString("Q.Name", weapon.GetName().c_str()); // the weapon's display name reads it
    const uint32_t clusters = weapon.GetProjectileNumClusters();
    if (clusters > 0 && weapon.GetProjectileLaunchType() != kWL_Bomber) {
        // The cluster flag already decides the stock record, so the launch type 1 passed below has
        // no effect. The scale is the bomblet count here: 5 clusters pass 5.0, not the main part's
        // scale.
        if (PayloadWeaponPropertiesContainer* bomblet = EditRecord(kClusterRecord, &clusterEdit)) {
            (void)ResetFromBaseWeapon(bomblet, true, 1); // logged; the design still applies
            ApplyFactorySettings(bomblet, cluster, float(clusters), true, context);
        }
    }
    if (homing) {
        // The weapon in the Grib's hand is the homing weapon's.
        if (PayloadWeaponPropertiesContainer* held = EditRecord(kWeaponRecord, &weaponEdit)) {
            // Read from main after ApplyFactorySettings, so the hand shows the design's look. Only
            // the fields set here change; the rest of the held record stays as it was.
            held->SetWeaponGraphicsResourceID(main->GetWeaponGraphicsResourceID());
            held->SetZNAnimAim(main->GetZNAnimAim());
            held->SetZNAnimDraw(main->GetZNAnimDraw());
            held->SetZNAnimFire(main->GetZNAnimFire());
            held->SetZNAnimHolding(main->GetZNAnimHolding());
            held->SetZNAnimTaunt(main->GetZNAnimTaunt());
            held->SetZNAnimTargetSelected("");
            held->SetWeaponType(kTargetted);
            held->SetFirstPersonOffset(XVector3{0.0f, 0.0f, 0.0f});
        }
    }
    (void)weaponEdit.EndEdit(); // the hooks' answers are the readers' business
    (void)clusterEdit.EndEdit();
    (void)mainEdit.EndEdit();
}
