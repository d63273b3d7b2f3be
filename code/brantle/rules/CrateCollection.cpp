// What a crate holds and what collecting it does: the contents and texts of each type, and the
// collection sequence with its effects (inventory, health, utilities, the mystery effects).
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/OilDrumLogicEntity.h"
#include "code/brantle/rules/WorldLand.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "code/brantle/weapons/BuffaloOfLiesShow.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>

namespace {

// Most of these names are broadcast at once. The three Flood names and sTeleportEnd go through the
// relay service with a due time, and sOverridePhysics is sent to a single task.
MessageNameHandle sCollected("Crate.Collected", MessageNameHandle::kStatic);
MessageNameHandle sCrateText("CommentaryPanel.CrateText", MessageNameHandle::kStatic);
MessageNameHandle sActing("Acting.Trigger", MessageNameHandle::kStatic);
MessageNameHandle sApplyDamage("GameLogic.ApplyDamage", MessageNameHandle::kStatic);
MessageNameHandle sAntidote("Grib.Antidote", MessageNameHandle::kStatic);
MessageNameHandle sDoubleDamage("DoubleDamage.Activated", MessageNameHandle::kStatic);
MessageNameHandle sCrateShower("GameLogic.CrateShower", MessageNameHandle::kStatic);
MessageNameHandle sCrateSpy("CrateSpy.Collected", MessageNameHandle::kStatic);
MessageNameHandle sArmour("Armour.Collected", MessageNameHandle::kStatic);
MessageNameHandle sRandomMine("GameLogic.CreateRandomMine", MessageNameHandle::kStatic);
MessageNameHandle sArm("Payload.Arm", MessageNameHandle::kStatic);
MessageNameHandle sDoubleTurnTime("GameLogic.DoubleTurnTime", MessageNameHandle::kStatic);
MessageNameHandle sPoison("Grib.Poison", MessageNameHandle::kStatic);
MessageNameHandle sRopeKill("NinjaRope.Kill", MessageNameHandle::kStatic);
MessageNameHandle sJetpackKill("Jetpack.Kill", MessageNameHandle::kStatic);
MessageNameHandle sParachuteKill("Parachute.Kill", MessageNameHandle::kStatic);
MessageNameHandle sOverridePhysics("Grib.OverridePhysics", MessageNameHandle::kStatic);
MessageNameHandle sTeleportEnd("MysteryTeleport.End", MessageNameHandle::kStatic);
MessageNameHandle sStartRain("Flood.StartRain", MessageNameHandle::kStatic);
MessageNameHandle sDoFlood("Flood.DoFlood", MessageNameHandle::kStatic);
MessageNameHandle sStopRain("Flood.StopRain", MessageNameHandle::kStatic);

constexpr int32_t kActingCollect = 15;
// Mystery effects stop after this many mines (a scheme value from outside).
constexpr uint32_t kMostMinesLaid = 64;

// Null when the record is missing or of another class, so callers treat that as every option being
// off. The class test must come before the static_cast.
const GribPotContainer* FindGribPot()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GribPot", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass))
        return nullptr;
    return static_cast<const GribPotContainer*>(record);
}

const BaseWeaponContainer* FindWeaponRecord(uint32_t id)
{
    XContainer* record = nullptr;
    const char* name = ZnWeaponName(id);
    if (name == nullptr || ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&BaseWeaponContainer::sClass))
        return nullptr;
    return static_cast<const BaseWeaponContainer*>(record);
}

// Turns a missing name, a failed lookup and a null text alike into an empty string, so callers can
// join the result without a check.
std::string DataText(const char* name)
{
    const char* text = nullptr;
    if (name == nullptr || ZefFailed(ZNGetDataString(name, &text)) || text == nullptr)
        return std::string();
    return text;
}

// Returns -1 for a slot without a record. AlliedGroupOf passes a negative team on as -1, so the
// two can be chained and only the last result tested.
int32_t TeamOf(int32_t slot)
{
    const GribDataContainer* grib = ZNGetGribData(slot);
    return grib != nullptr ? int32_t(grib->m_TeamIndex) : -1;
}

int32_t AlliedGroupOf(int32_t team)
{
    const TeamDataContainer* data = team >= 0 ? ZNGetTeamData(team) : nullptr;
    // The mask keeps the group in 0 to 3, whatever else the field holds: 5 gives group 1.
    return data != nullptr ? int32_t(data->m_AlliedGroup & 3) : -1;
}

// Relays a bare message due at the time (nothing without the relay service).
void RelayAt(MessageNameHandle& name, uint32_t due)
{
    XMessageRelayService* relay = XMessageRelayService::Get();
    const int16_t id = name.GetId(true);
    if (relay == nullptr || id == -1)
        return;
    if (TaskMessage* record = ZefNewMessage<TaskMessage>(uint16_t(id)))
        (void)relay->RelayMessage(record, due); // a full relay drops the message, as the game would
}

// Positive amounts hurt and negative ones heal. This only records the amount; the callers
// broadcast sApplyDamage afterwards to have it applied.
void AddPendingDamage(int32_t slot, int32_t amount)
{
    GameDataWriteHandle handle;
    if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle)) {
        // Added in 64 bits and then clamped, so large script or scheme values stop at the limits
        // instead of wrapping. Pending damage of 30 with a heal of 100 becomes -70.
        const int64_t pending = int64_t(grib->m_DamagePending) + amount;
        grib->m_DamagePending = int32_t(std::clamp<int64_t>(pending, INT32_MIN, INT32_MAX));
    }
    handle.EndEdit();
}

} // namespace

// Reads the crate's world values and derives size, contents and announcement text from them.
// m_Type and m_Count must be set before the call, since both the parsing and the texts depend on
// them.
void CrateLogicEntity::SetUpContents()
{
    m_Scale = ReadWorldFloat("Crate.Scale", 1.0f);
    // A crate beyond a hundred times its size is a script's mistake.
    m_Scale = std::clamp(m_Scale, 0.01f, 100.0f);
    // Scale 1 gives a radius of 10; the clamp above keeps the radius between 0.1 and 1000.
    m_Radius = m_Scale * 10.0f;
    m_Contents = 0;
    m_Text.clear();
    m_ContentsText = ReadWorldText("Crate.Contents", "");
    switch (m_Type) {
    case kCrateWeapon:
    case kCrateUtility:
    case kCrateMystery: {
        uint32_t id = 0;
        // On failure m_Contents stays 0, which Collect takes as an empty weapon crate: it neither
        // announces nor gives anything.
        if (!ParseCrateContents(m_Type, m_ContentsText.c_str(), &id)) {
            static const char* const kReports[] = {"Unrecognised Weapon Crate type:-",
                                                   "Unrecognised Utility Crate type:-",
                                                   "Unrecognised Mystery Crate type:-"};
            static const char* const kTexts[] = {"Weapon Crate Type Error!", "Utility Crate Type Error!",
                                                 "Mystery Crate Type Error!"};
            const int which = m_Type == kCrateWeapon ? 0 : m_Type == kCrateUtility ? 1 : 2;
            ReportWorldError(kReports[which] + m_ContentsText);
            m_Text = kTexts[which];
            return;
        }
        // A weapon or utility without its property record falls back once to the bazooka or the
        // girder (a data bank without even that one keeps the fallback's id).
        if (m_Type != kCrateMystery && id != kWeaponUndefined && FindWeaponRecord(id) == nullptr)
            id = m_Type == kCrateWeapon ? uint32_t(kWeaponBazooka) : uint32_t(kUtilityGirder);
        m_Contents = id;
        // A mystery crate is named by its effect alone, without a count. Weapons and utilities go
        // through BuildWeaponText, which reads the m_Contents just stored.
        if (m_Type == kCrateMystery)
            m_Text = DataText(("Text." + std::string(ZnWeaponName(id))).c_str());
        else
            BuildWeaponText();
        return;
    }
    case kCrateHealth: {
        const GribPotContainer* gribPot = FindGribPot();
        // Sets the count to 100 rather than doubling it: 25 and 60 both become 100. It has to
        // happen before the text is built, so that the text and the later Heal agree.
        if (gribPot != nullptr && gribPot->m_DoubleHealthCrates)
            m_Count = 100;
        m_Text = HealthCrateText(m_Count, DataText("Text.Health").c_str());
        return;
    }
    case kCrateCustom:
        m_CustomGraphic = ReadWorldText("Crate.CustomGraphic", "");
        return;
    default:
        return;
    }
}

// Needs m_Contents and m_Count already set. Undefined or zero contents give an empty text, which
// Commentary takes as nothing to say.
void CrateLogicEntity::BuildWeaponText()
{
    if (m_Contents == kWeaponUndefined || m_Contents == 0) {
        m_Text.clear();
        return;
    }
    // This test relies on the ids between these two being consecutive. Their texts carry no count,
    // unlike the remaining utilities, which are worded like weapons below.
    if (m_Contents >= kUtilityDoubleDamage && m_Contents <= kUtilityArmour) {
        m_Text = DataText(("Text." + std::string(ZnWeaponName(m_Contents))).c_str());
        return;
    }
    // Without a record the text keeps its count and simply ends after the " x ".
    const BaseWeaponContainer* record = FindWeaponRecord(m_Contents);
    const std::string display = record != nullptr ? DataText(record->m_DisplayName.c_str()) : std::string();
    m_Text = CrateCountText(m_Count) + " x " + display;
}

// The factory weapon is each team's own design: a crate of it is named by the design of the team
// whose turn it is, which is only known as it is collected. Empty without an active Grib.
std::string CrateLogicEntity::FactoryWeaponText() const
{
    const GribDataContainer* active = ZNGetGribData(ZNGetActiveGribEntitySlot());
    if (active == nullptr)
        return {};
    XContainer* record = nullptr;
    const GameInitData* init = nullptr;
    if (ZefSucceeded(ZNGetDataContainer("GM.GameInitData", &record)) && record != nullptr &&
        record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        init = static_cast<const GameInitData*>(record);
    // Each link may be null: no setup record, no design for the team, or no weapon in the design.
    // The name is then left blank, but the count is still shown.
    const StoreWeaponFactory* design = init != nullptr ? init->GetTeamCustomWeapon(active->GetTeamIndex()) : nullptr;
    const WeaponFactoryContainer* weapon = design != nullptr ? design->m_Weapon.Get() : nullptr;
    return CrateCountText(m_Count) + " x " + (weapon != nullptr ? weapon->m_Name.c_str() : "");
}

// Runs only where the current team is local, so it must not change anything the machines of a
// network game have to share; such changes belong in the effects that Collect calls.
void CrateLogicEntity::Commentary()
{
    if (!ZNIsCurrentTeamLocal() || m_MessageDisabled != 0)
        return;
    const std::string text = m_Contents == kWeaponFactoryWeapon ? FactoryWeaponText() : m_Text;
    if (text.empty())
        return;
    (void)ZNSetDataString("CommentaryPanel.Comment", text.c_str()); // the panel reads it when told
    ZNBroadcastMessage<TaskMessage>(sCrateText);
}

// Runs the whole collection once: announcement, effect, records, broadcast, then removal.
// Commentary has to come before the effect, because AddToInventory sets m_Count to 0 and a special
// weapon effect replaces m_Contents, and the factory weapon's text is built from both at that
// moment.
void CrateLogicEntity::Collect()
{
    if (m_bCollected)
        return;
    // Set before any message goes out, so a call that comes back here during the sequence cannot
    // give the contents twice.
    m_bCollected = true;
    const int32_t slot = m_Collector;
    switch (m_Type) {
    case kCrateWeapon:
        if (m_Contents != kWeaponUndefined && m_Contents != 0) {
            Commentary();
            AddToInventory(slot, m_Contents, m_Count);
        }
        break;
    case kCrateHealth:
        Commentary();
        Heal(slot, m_Count);
        break;
    case kCrateUtility:
        Commentary();
        UtilityEffect(slot);
        break;
    case kCrateMystery:
        Commentary();
        MysteryEffect(slot);
        break;
    // Other types, such as custom crates, give nothing here but still go through the shared ending
    // below, so listeners hear of them too.
    default:
        break;
    }
    // A negative slot cannot be carried in the unsigned byte, so 127 is sent in its place.
    ZNBroadcastMessage<ActingTriggerMessage>(sActing, kActingCollect, uint8_t(slot >= 0 ? slot : 127));
    (void)ZNStatsRecordCrate(m_Type);
    (void)ZNSetDataInt("Crate.Index", m_Index);
    (void)ZNSetDataInt("Crate.Showered", m_Showered);
    // Sent after Crate.Index and Crate.Showered are stored, so a listener that reads them finds
    // the values of this crate and not of the one before.
    ZNBroadcastMessage<TaskMessage>(sCollected);
    ReleaseActivity();
    // Sound and effect read m_Position, so they are started while the crate is still in place,
    // ahead of the removal.
    GetWorldPresentation().PlaySoundAt("PickupHealthCrate", m_Position);
    GetWorldPresentation().CreateEffect("ZNP_PickupFX", m_Position);
    (void)RemoveTask(); // without a task manager there is nothing to remove
}

// Adds to the Grib's own inventory when the crate asks for it, otherwise to the one shared by the
// collector's alliance. A collector without a team or group has no inventory, and nothing is
// added.
void CrateLogicEntity::AddToInventory(int32_t slot, uint32_t contents, int32_t count)
{
    GameDataWriteHandle handle;
    WeaponInventory* inventory = nullptr;
    if (m_AddToGribInventory != 0)
        inventory = ZNGetGribInventoryForWrite(slot, &handle);
    else if (const int32_t group = AlliedGroupOf(TeamOf(slot)); group >= 0)
        inventory = ZNGetAllianceInventoryForWrite(group, &handle);
    // The id is checked against the inventory size before it is used, as it may come from a
    // script's crate contents.
    if (inventory != nullptr && contents < kInventorySize)
        inventory->SetAmount(contents, AddCrateAmount(inventory->GetAmount(contents), count));
    handle.EndEdit();
    // Cleared even when no inventory was found: the crate counts as spent, and m_Count can't be
    // used after this call.
    m_Count = 0;
}

// Healing is negative damage: an amount of 25 adds -25 to the pending damage, and the broadcast
// has it applied. The antidote message names the slot, so a health crate also deals with poison,
// unlike the mystery health effects.
void CrateLogicEntity::Heal(int32_t slot, int32_t amount)
{
    AddPendingDamage(slot, -amount);
    ZNBroadcastMessage<TaskMessage>(sApplyDamage);
    ZNBroadcastMessage<IntMessage>(sAntidote, slot);
}

// Double damage, crate shower, crate spy and armour act at once and never enter an inventory. The
// other utilities are stored like weapons for later use.
void CrateLogicEntity::UtilityEffect(int32_t slot)
{
    switch (m_Contents) {
    case kUtilityDoubleDamage:
        (void)ZNSetDataInt("DoubleDamage", 1); // absent outside a match
        ZNBroadcastMessage<TaskMessage>(sDoubleDamage);
        break;
    case kUtilityCrateShower:
        ZNBroadcastMessage<TaskMessage>(sCrateShower);
        break;
    case kUtilityCrateSpy: {
        // Starts at -1, so an index that was never filled in fails the range test below. The spy
        // goes to the team of the active Grib, not to that of the slot passed in.
        int32_t active = -1;
        (void)ZNGetDataInt("ActiveGribIndex", &active);
        if (active >= 0 && active < kGribSlotCount) {
            GameDataWriteHandle handle;
            if (TeamDataContainer* team = ZNGetTeamDataForWrite(TeamOf(active), &handle))
                team->m_IsCrateSpyActive = true;
            // The edit ends before the broadcast, so listeners find the flag already written. The
            // message goes out even when no team could be marked.
            handle.EndEdit();
        }
        ZNBroadcastMessage<TaskMessage>(sCrateSpy);
        break;
    }
    case kUtilityArmour:
        ZNBroadcastMessage<IntMessage>(sArmour, slot);
        break;
    default:
        AddToInventory(slot, m_Contents, m_Count);
        break;
    }
}

// Starts the show and then applies the one effect named by m_Contents. The effects do not depend
// on the show, so a failure to create or add it changes nothing in the match.
void CrateLogicEntity::MysteryEffect(int32_t slot)
{
    // The buffalo's show at the crate, a task of its own under the root.
    TaskManager* tasks = ZefGetTaskManager();
    ZefPtr<BaseTask> show(CreateWeaponTaskOfClass(kBuffaloOfLiesShowClass));
    // A dynamic_cast of null is null, so this one test covers both a task that was not created and
    // one of another class.
    if (auto* placed = dynamic_cast<BuffaloOfLiesShow*>(show.Get()); placed != nullptr && tasks != nullptr) {
        placed->PlaceShow(m_Position, XVector3{1.0f, 0.0f, 0.0f});
        (void)tasks->AddTask(show.Get()); // kNoTask only when the task table is full: no show then
    }
    switch (m_Contents) {
    case kMysteryMineLayer: {
        // A scheme value of 200 lays 64 mines; a missing value lays none. Each mine is a broadcast
        // of its own.
        const uint32_t mines = std::min(ZNDataUintOr("MysteryMineLayer.NumMines", 0), kMostMinesLaid);
        for (uint32_t i = 0; i < mines; ++i)
            ZNBroadcastMessage<TaskMessage>(sRandomMine);
        break;
    }
    case kMysteryMineTriplet:
        ArmThreeOf(false);
        break;
    case kMysteryBarrelTriplet:
        ArmThreeOf(true);
        break;
    case kMysteryFlood: {
        if (GameLogicService* rules = GameLogicService::Get())
            rules->AddFloodEntity();
        const BaseWeaponContainer* flood = FindWeaponRecord(kWeaponFlood);
        // Negative durations count as 0, because the cast to unsigned would otherwise turn them
        // into very long waits.
        const uint32_t rain = uint32_t(std::max(ZNDataIntOr("Flood.RainDuration", 0), 0));
        const uint32_t water = uint32_t(std::max(ZNDataIntOr("Flood.FloodDuration", 0), 0));
        // The three messages are timed from one start. At time 10000 with a launch delay of 2000,
        // rain 3000 and flood 5000, rain starts at 12000, the flood at 15000, and the rain stops
        // at 20000.
        const uint32_t start = WorldNowMs() + (flood != nullptr ? flood->m_LaunchDelay : 0u);
        RelayAt(sStartRain, start);
        RelayAt(sDoFlood, start + rain);
        RelayAt(sStopRain, start + rain + water);
        break;
    }
    case kMysteryDisarm:
        Disarm(slot);
        break;
    case kMysteryTeleport:
        Teleport(slot);
        break;
    case kMysteryQuickWalk: {
        const GribPotContainer* gribPot = FindGribPot();
        // In a match where Gribs may only jump, the walking speed is left alone and the crate has
        // no effect beyond its show.
        if (gribPot == nullptr || !gribPot->m_GribsJumpOnly)
            (void)ZNSetDataFloat("Grib.VelocityScale", 2.0f);
        break;
    }
    case kMysteryLowGravity: {
        (void)ZNSetDataFloat("Low.Gravity.Multiplier", ReadWorldFloat("Low.Gravity.OnValue", 1.0f));
        const GribDataContainer* active = ZNGetGribData(ZNGetActiveGribEntitySlot());
        GetWorldPresentation().CreateEffect("ZNP_LowGravCrate", active != nullptr ? active->m_Position : m_Position);
        break;
    }
    case kMysteryDoubleTurnTime:
        ZNBroadcastMessage<TaskMessage>(sDoubleTurnTime);
        break;
    case kMysteryHealth:
    case kMysterySuperHealth: {
        const char* name =
            m_Contents == kMysteryHealth ? "MysteryHealth.HealthValue" : "MysterySuperHealth.HealthValue";
        // Capped at INT32_MAX before the cast, so the value stays positive and can be negated
        // without overflow. No antidote is sent here, so this effect differs from Heal.
        const uint32_t health = std::min<uint32_t>(ZNDataUintOr(name, 0), INT32_MAX);
        AddPendingDamage(slot, -int32_t(health));
        ZNBroadcastMessage<TaskMessage>(sApplyDamage);
        break;
    }
    case kMysteryDamage: {
        const uint32_t damage = std::min<uint32_t>(ZNDataUintOr("MysteryDamage.DamageValue", 0), INT32_MAX);
        AddPendingDamage(slot, int32_t(damage));
        ZNBroadcastMessage<TaskMessage>(sApplyDamage);
        break;
    }
    case kMysterySpecialWeapon: {
        static const uint32_t kSpecial[3] = {kWeaponDaredidoRodaze, kWeaponRidoViriVavoziv, kWeaponSuperAirstrike};
        // One logic draw picks among the three evenly placed entries. The announcement has already
        // been made with the mystery text, so replacing m_Contents does not alter it.
        m_Contents = kSpecial[ZefLogicRandom() % 3];
        // The count is fixed at 1 whatever m_Count holds.
        AddToInventory(slot, m_Contents, 1);
        break;
    }
    case kMysteryBadPoison:
        PoisonTeams(slot, true);
        break;
    case kMysteryGoodPoison:
        PoisonTeams(slot, false);
        break;
    default:
        break;
    }
}

// Sets off up to three different oil drums or payloads, chosen by logic draws. With none in the
// world it returns before drawing.
void CrateLogicEntity::ArmThreeOf(bool drums)
{
    GameLogicService* rules = GameLogicService::Get();
    if (rules == nullptr)
        return;
    const uint32_t count = drums ? rules->GetOilDrumCount() : rules->GetPayloadCount();
    if (count == 0)
        return;
    uint32_t picked[3];
    uint32_t pickedCount = 0;
    // Draws at most three times and never redraws a repeat, so fewer may be picked. With 5
    // objects, draws of 7, 12 and 4 give indices 2, 2 and 4, and only two objects are set off.
    for (uint32_t draw = 0; draw < 3 && draw < count; ++draw) {
        const uint32_t index = ZefLogicRandom() % count;
        if (std::find(picked, picked + pickedCount, index) == picked + pickedCount)
            picked[pickedCount++] = index;
    }
    // Acting starts only after all picks are made, so the indices were all drawn against the same
    // count. An entry that is null by now is skipped.
    for (uint32_t i = 0; i < pickedCount; ++i) {
        BaseTask* task = drums ? rules->GetOilDrum(picked[i]) : rules->GetPayload(picked[i]);
        if (task == nullptr)
            continue;
        if (!drums) {
            // Payloads are armed by a broadcast that carries the task id, so the receivers can
            // tell which one is meant.
            ZNBroadcastMessage<IntMessage>(sArm, int32_t(task->GetTaskId()));
            continue;
        }
        if (!task->GetClass()->IsDerivedFrom(&OilDrumLogicEntity::sClass))
            continue;
        const auto* drum = static_cast<const OilDrumLogicEntity*>(task);
        // A drum has no arming message; it is set off by an explosion centred on its own position.
        ExplosionMessage explosion(drum->GetPosition(), drum->GetPosition(), drum->GetLandNormal(), 1.0f, 1.0f, 1.0f,
                                   1.0f, 0.0f, 6, 0, 0);
        (void)MessageRegistrationService::SendMessage(&explosion); // nobody listening is no failure
    }
}

// Takes one unit of one item from the inventory of the collector's own alliance.
void CrateLogicEntity::Disarm(int32_t slot)
{
    const int32_t group = AlliedGroupOf(TeamOf(slot));
    // Drawn before the group is tested, so the generator advances by one even when there is nobody
    // to disarm. Moving it below the return would change later draws in that case.
    const uint32_t start = ZefLogicRandom() % kInventorySize;
    if (group < 0)
        return;
    GameDataWriteHandle handle;
    if (WeaponInventory* inventory = ZNGetAllianceInventoryForWrite(group, &handle)) {
        // The search begins at the random id; a negative result means there is nothing to take,
        // and the inventory stays as it is.
        const int32_t id = FindDisarmTarget(*inventory, start);
        if (id >= 0)
            inventory->SetAmount(uint32_t(id), inventory->GetAmount(uint32_t(id)) - 1u);
    }
    handle.EndEdit();
}

// Looks for a free place on land and starts the collector's vanishing. The move itself is not made
// here: the target travels in the relayed MysteryTeleport.End message.
void CrateLogicEntity::Teleport(int32_t slot)
{
    GameLogicService* rules = GameLogicService::Get();
    const GribDataContainer* grib = ZNGetGribData(slot);
    if (rules == nullptr || grib == nullptr)
        return;
    CollisionPointSet hull;
    hull.InitGribHull();
    // Each failed test goes on to a new random place. After three failures the Grib simply stays
    // where it is, with no effect shown and no message sent.
    for (int attempt = 0; attempt < 3; ++attempt) {
        XVector3 free;
        if (!rules->FindRandomSpawnPosition(&free, 15.0f, XVector3{0.0f, 10.0f, 0.0f}))
            continue;
        WorldLandContact contact;
        // The random place may hang in the air, so a sweep straight down finds the land below it;
        // a place with no land under it is rejected.
        if (!GetWorldLand().Sweep(free, XVector3{0.0f, -1.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 1000, &contact))
            continue;
        // Held 2 units above the contact: land at height 40 gives a target at 42. The hull is then
        // tested at that raised point, not at the free place found first.
        const XVector3 target = contact.Point + XVector3{0.0f, 2.0f, 0.0f};
        if (!hull.LinksClear(target.x, target.y, target.z))
            continue;
        GetWorldPresentation().CreateEffect("ZNP_Teleport", grib->m_Position);
        // The bits of m_PhysicsOverride tell which of rope, jetpack and parachute is in use, and
        // each is ended before the Grib is held for the teleport.
        if ((grib->m_PhysicsOverride & 8u) != 0)
            ZNBroadcastMessage<TaskMessage>(sRopeKill);
        if ((grib->m_PhysicsOverride & 1u) != 0)
            ZNBroadcastMessage<TaskMessage>(sJetpackKill);
        if ((grib->m_PhysicsOverride & 2u) != 0)
            ZNBroadcastMessage<TaskMessage>(sParachuteKill);
        const TaskId task = m_CollectorTask;
        ZNPlayGribAnimation(task, "TelepadVanish");
        // The hold goes to the collector's task alone, and is skipped when the message has no id
        // or there is no task.
        if (const int16_t id = sOverridePhysics.GetId(true); id != -1 && task != kNoTask) {
            IntMessage hold(uint16_t(id), 0x40);
            (void)ZefSendTaskMessage(&hold, task, false); // a Grib gone meanwhile is not held
        }
        XMessageRelayService* relay = XMessageRelayService::Get();
        const int16_t end = sTeleportEnd.GetId(true);
        if (relay != nullptr && end != -1) {
            if (auto* record =
                    ZefNewMessage<VectorIntMessage>(uint16_t(end), target.x, target.y, target.z, int32_t(task)))
                (void)relay->RelayMessage(record, WorldNowMs() + WeaponGribClipMs("TelepadVanish"));
        }
        return;
    }
}

// Sends one poison message for each matching Grib, by slot. With ownTeam true the collector is
// among those poisoned.
void CrateLogicEntity::PoisonTeams(int32_t slot, bool ownTeam)
{
    const int32_t team = TeamOf(slot);
    for (int32_t other = 0; other < kGribSlotCount; ++other) {
        const GribDataContainer* grib = ZNGetGribData(other);
        // Comparing the two truth values serves both cases. For a collector of team 1, a Grib of
        // team 2 gives false, which matches only when ownTeam is false. Slots without a record are
        // passed over.
        if (grib != nullptr && (int32_t(grib->m_TeamIndex) == team) == ownTeam)
            ZNBroadcastMessage<IntMessage>(sPoison, other);
    }
}
