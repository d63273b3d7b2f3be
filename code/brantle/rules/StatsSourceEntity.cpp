/*
 * Turns the countable events of a match into statistics updates, each sent with a kind, an amount
 * and a Grib slot. Calls arrive at the one gSources object, which forwards them to static methods
 * of the classes below. Most of these take the Grib to credit from GetCreditedGrib; skip go,
 * jetpack fuel and time alive use the slot the caller names. RecordDamage leaves its weapon and
 * recipient in file-level variables that RecordDeath and RecordBatIntoWater read later, so damage
 * has to be reported before the death or drowning it leads to. ResetLastDamage clears that memory.
 */
#include "code/brantle/rules/StatsSourceEntity.h"

#include "code/brantle/rules/CrateContents.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(StatsSourceEntity, Entity)
ZEF_IMPLEMENT_CLASS(WeaponStatsSourceEntity, StatsSourceEntity)
ZEF_IMPLEMENT_CLASS(GribStatsSourceEntity, StatsSourceEntity)
ZEF_IMPLEMENT_CLASS(JetpackStatsSourceEntity, StatsSourceEntity)
ZEF_IMPLEMENT_CLASS(SkipGoStatsSourceEntity, StatsSourceEntity)
ZEF_IMPLEMENT_CLASS(CrateStatsSourceEntity, StatsSourceEntity)
ZEF_IMPLEMENT_CLASS(LandmineStatsSourceEntity, StatsSourceEntity)
ZEF_IMPLEMENT_CLASS(BarrelStatsSourceEntity, StatsSourceEntity)
ZEF_IMPLEMENT_CLASS(SentryGunStatsSourceEntity, StatsSourceEntity)

namespace {

// The most recent damage report of any Grib in this turn.
int32_t gLastDamageWeapon = kWeaponUndefined;
// The slot hit by that report, kept even when nobody is credited for the damage.
int32_t gLastDamageRecipient = -1;
int32_t gLastCreditedGrib = -1;
// ResetLastDamage leaves this alone: it holds across turns until SetKillCreditSuspended changes
// it.
bool gKillCreditSuspended = false;

int32_t Sent(bool sent)
{
    return sent ? kStatsUpdateSent : kStatsNoUpdate;
}

bool StatsSourceEntityIsGribSlot(int32_t slot)
{
    return slot >= 0 && slot < kGribSlotCount;
}

// "ActiveGribIndex", or "LastActiveGribIndex" while no Grib is active; -1 when neither names one.
int32_t TurnGribSlot()
{
    int32_t slot = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &slot); // missing: stays -1
    // Only an exact -1 falls back. An "ActiveGribIndex" of 20 is not replaced by the last active
    // Grib; the range check below turns it into -1.
    if (slot == -1)
        (void)ZNGetDataInt("LastActiveGribIndex", &slot);
    return StatsSourceEntityIsGribSlot(slot) ? slot : -1;
}

// Credited to the acting Grib with the creditable-without-weapon rule.
int32_t SendForActingGrib(int32_t kind)
{
    int32_t grib = -1;
    // kWeaponUndefined passes the weapon test, so this fails only when there is no acting Grib.
    if (StatsSourceEntity::GetCreditedGrib(&grib, kWeaponUndefined) != S_OK)
        return kStatsNoUpdate;
    return Sent(ZNSendStatsUpdate(kind, 1, grib));
}

// How every layer reaches the sources; installed for the whole run.
class Sources final : public ZNStatsSources
{
public:
    // Constructing gSources is what connects the callers to this code; its destruction clears the
    // pointer so that nobody keeps a dead object.
    Sources() { ZNSetStatsSources(this); }
    ~Sources() { ZNSetStatsSources(nullptr); }
    int32_t RecordShot() override { return WeaponStatsSourceEntity::RecordShot(); }
    int32_t RecordDamage(int32_t amount, int32_t recipientGrib, TaskId recipientTask) override
    {
        return GribStatsSourceEntity::RecordDamage(amount, recipientGrib, recipientTask);
    }
    int32_t RecordDeath(int32_t grib) override { return GribStatsSourceEntity::RecordDeath(grib); }
    int32_t RecordTurnTime(int32_t grib) override { return GribStatsSourceEntity::RecordTurnTime(grib); }
    int32_t RecordBatIntoWater(int32_t grib) override { return GribStatsSourceEntity::RecordBatIntoWater(grib); }
    void SetKillCreditSuspended(bool suspended) override { StatsSourceEntity::SetKillCreditSuspended(suspended); }
    int32_t RecordCrate(int32_t crateType) override { return CrateStatsSourceEntity::RecordCrate(crateType); }
    int32_t RecordLandmine() override { return LandmineStatsSourceEntity::RecordLandmine(); }
    int32_t RecordBarrel() override { return BarrelStatsSourceEntity::RecordBarrel(); }
    int32_t RecordSkipGo(int32_t grib) override { return SkipGoStatsSourceEntity::RecordSkipGo(grib); }
    int32_t RecordJetpackFuel(int32_t grib, int32_t startFuel, int32_t endFuel) override
    {
        return JetpackStatsSourceEntity::RecordFuelUsed(grib, startFuel, endFuel);
    }
};

Sources gSources;

} // namespace

ZefResult StatsSourceEntity::HandleMessage(TaskMessage* message)
{
    const ZefResult result = Entity::HandleMessage(message);
    // Whatever error the base gives for the initialise message is reduced to E_FAIL; results for
    // other messages pass through unchanged.
    return message->GetId() == kMsgInitialise && ZefFailed(result) ? E_FAIL : result;
}

int32_t StatsSourceEntity::GetActingGrib()
{
    const int32_t active = ZNGetActiveGribEntitySlot();
    // Any answer but -1 is final here: an active slot of 16 gives -1 without a look at the named
    // values.
    if (active != -1)
        return StatsSourceEntityIsGribSlot(active) ? active : -1;
    return TurnGribSlot();
}

ZefResult StatsSourceEntity::GetActingTeam(int32_t* team)
{
    if (team == nullptr)
        return E_POINTER;
    *team = -1;
    int32_t slot = ZNGetActiveGribEntitySlot();
    // An out-of-range active slot falls back to the named values here, not only a slot of -1 as in
    // GetActingGrib.
    if (!StatsSourceEntityIsGribSlot(slot))
        slot = TurnGribSlot();
    const GribDataContainer* grib = StatsSourceEntityIsGribSlot(slot) ? ZNGetGribData(slot) : nullptr;
    if (grib == nullptr)
        return E_FAIL;
    *team = grib->m_TeamIndex;
    return S_OK;
}

bool StatsSourceEntity::IsCreditableWeapon(uint32_t weaponId)
{
    // Tested ahead of the range, so the answer does not depend on where the undefined value lies
    // in relation to the bounds.
    if (weaponId == kWeaponUndefined)
        return true;
    // Both bounds are exclusive: the two marker ids themselves are not weapons.
    return weaponId > kWeaponOneBeforeFirst && weaponId < kWeaponOneAfterLast && weaponId != kWeaponLandmine &&
           weaponId != kWeaponSentryGun;
}

ZefResult StatsSourceEntity::GetCreditedGrib(int32_t* grib, uint32_t weaponId)
{
    if (grib == nullptr)
        return E_POINTER;
    *grib = IsCreditableWeapon(weaponId) ? GetActingGrib() : -1;
    // S_FALSE is not a failure code, so callers must compare with S_OK instead of testing for
    // failure.
    return *grib != -1 ? S_OK : S_FALSE;
}

ZefResult StatsSourceEntity::FindRecentDamage(TaskId recipientTask, uint32_t* senderTask, uint32_t* weaponId)
{
    XContainer* record = nullptr;
    // A missing record or one of another class counts as no hit found; the class test is also what
    // makes the cast below valid.
    if (ZefFailed(ZNGetDataContainer("RecentDamage", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&DamageStatsContainer::sClass))
        return S_FALSE;
    const auto* damage = static_cast<const DamageStatsContainer*>(record);
    // The three arrays are parallel, one entry per hit. The shortest bounds the index, so counts
    // of 3, 3 and 2 search two hits.
    const uint32_t count = std::min(
        {damage->m_RecipientTasks.GetCount(), damage->m_SenderTasks.GetCount(), damage->m_WeaponNames.GetCount()});
    for (uint32_t i = 0; i < count; ++i) {
        if (damage->m_RecipientTasks[i] != uint32_t(recipientTask))
            continue;
        // Either output may be null when the caller wants only the other.
        if (senderTask != nullptr)
            *senderTask = damage->m_SenderTasks[i];
        if (weaponId != nullptr)
            *weaponId = damage->m_WeaponNames[i];
        return S_OK;
    }
    return S_FALSE;
}

void StatsSourceEntity::SetKillCreditSuspended(bool suspended)
{
    gKillCreditSuspended = suspended;
}

void StatsSourceEntity::ResetLastDamage()
{
    gLastDamageWeapon = kWeaponUndefined;
    gLastDamageRecipient = -1;
    gLastCreditedGrib = -1;
}

int32_t WeaponStatsSourceEntity::RecordShot()
{
    const int32_t active = ZNGetActiveGribEntitySlot();
    // The weapon is read from the Grib that is active now; without one the shot is not counted,
    // even if a last active Grib is known.
    const GribDataContainer* data = StatsSourceEntityIsGribSlot(active) ? ZNGetGribData(active) : nullptr;
    if (data == nullptr)
        return kStatsNoUpdate;
    const int32_t weapon = data->m_WeaponIndex;
    // Neither the skip go nor the flight drink is a shot.
    if (weapon == kUtilitySkipGo || weapon == kUtilityRedbull)
        return kStatsUpdateSent;
    int32_t grib = -1;
    if (GetCreditedGrib(&grib, kWeaponUndefined) != S_OK)
        return kStatsNoUpdate;
    // The amount of this update is the weapon id, not a count of shots.
    return Sent(ZNSendStatsUpdate(kStatsShotFired, weapon, grib));
}

int32_t GribStatsSourceEntity::RecordDamage(int32_t amount, int32_t recipientGrib, TaskId recipientTask)
{
    uint32_t weapon = kWeaponUndefined;
    uint32_t sender = 0;
    (void)FindRecentDamage(recipientTask, &sender, &weapon); // none found: the weapon stays undefined
    // Stored before the credit check, so that damage without credit still replaces the older
    // report. If a landmine hits after a bat blow, a later fall into the water no longer counts as
    // a bat blow.
    gLastDamageWeapon = int32_t(weapon);
    gLastDamageRecipient = recipientGrib;
    int32_t grib = -1;
    if (GetCreditedGrib(&grib, weapon) != S_OK)
        return kStatsNoUpdate;
    gLastCreditedGrib = grib;
    return Sent(ZNSendStatsUpdate(kStatsDamageDealt, amount, grib));
}

int32_t GribStatsSourceEntity::RecordDeath(int32_t grib)
{
    // Sent ahead of the kill checks, since these can return early: the time alive is reported even
    // while kill credit is suspended.
    RecordTurnTime(grib);
    int32_t killer = -1;
    // The recorded weapon plays no part in this check: a kill goes to the acting Grib, whatever
    // weapon did the last damage.
    if (GetCreditedGrib(&killer, kWeaponUndefined) != S_OK || gKillCreditSuspended)
        return kStatsNoUpdate;
    // Stays in force for a Grib that killed itself and for a victim of the killer's own team.
    int32_t kind = kStatsFriendlyKilled;
    if (killer == grib) {
        // A starburst that takes its own thrower counts nothing.
        if (gLastDamageWeapon == kWeaponStarburst)
            return kStatsUpdateSent;
    } else {
        const GribDataContainer* dead = ZNGetGribData(grib);
        const GribDataContainer* winner = ZNGetGribData(killer);
        if (dead == nullptr || winner == nullptr)
            return kStatsNoUpdate;
        // Different teams still count as friendly when both have the same allied group. If the
        // data of either team is missing, the kill counts as an enemy one.
        if (dead->m_TeamIndex != winner->m_TeamIndex) {
            const TeamDataContainer* deadTeam = ZNGetTeamData(dead->m_TeamIndex);
            const TeamDataContainer* winnerTeam = ZNGetTeamData(winner->m_TeamIndex);
            const bool allied =
                deadTeam != nullptr && winnerTeam != nullptr && deadTeam->m_AlliedGroup == winnerTeam->m_AlliedGroup;
            kind = allied ? kStatsFriendlyKilled : kStatsEnemyKilled;
        }
    }
    return Sent(ZNSendStatsUpdate(kind, 1, killer));
}

int32_t GribStatsSourceEntity::RecordTurnTime(int32_t grib)
{
    int32_t roundTime = 0, remaining = 0;
    (void)ZNGetDataInt("RoundTime", &roundTime); // missing values keep their defaults
    (void)ZNGetDataInt("RoundTimeRemaining", &remaining);
    uint32_t elapsedMs = 0;
    // A remaining time that is negative or above the limit takes the other branch, which keeps the
    // difference between 0 and roundTime.
    if (roundTime > 0 && remaining >= 0 && remaining <= roundTime) {
        elapsedMs = uint32_t(roundTime - remaining);
    } else {
        // Without a round limit the round clock does not count down: the elapsed round time
        // is the time alive.
        (void)ZNGetDataBool("ElapsedRoundTime", &elapsedMs);
    }
    // Whole seconds, rounded down: a limit of 600000 ms with 452500 ms left gives 147500 ms, sent
    // as 147.
    const uint32_t seconds = elapsedMs / 1000u;
    return Sent(ZNSendStatsUpdate(kStatsTimeAlive, int32_t(seconds), grib));
}

int32_t GribStatsSourceEntity::RecordBatIntoWater(int32_t grib)
{
    int32_t batter = -1;
    // Both the weapon and the victim must match the latest report. A hit on another Grib in
    // between overwrites it, and the blow is then not counted.
    if (gLastDamageWeapon == kWeaponBaseballBat && gLastDamageRecipient == grib &&
        GetCreditedGrib(&batter, kWeaponUndefined) == S_OK)
        ZNSendStatsUpdate(kStatsBatIntoWater, 1, batter);
    return kStatsUpdateSent;
}

int32_t JetpackStatsSourceEntity::RecordFuelUsed(int32_t grib, int32_t startFuel, int32_t endFuel)
{
    // Subtracted as unsigned, because the signed difference of extreme values could overflow. Fuel
    // of 100 at the start and 40 at the end sends 60.
    return Sent(ZNSendStatsUpdate(kStatsJetpackFuel, int32_t(uint32_t(startFuel) - uint32_t(endFuel)), grib));
}

int32_t JetpackStatsSourceEntity::SendFuelUsed()
{
    // Sends the fields as they stand, so the Grib and both fuel values must be set before this
    // call.
    return RecordFuelUsed(m_GribIndex, m_StartFuel, m_EndFuel);
}

int32_t SkipGoStatsSourceEntity::RecordSkipGo(int32_t grib)
{
    // The slot goes out as given, with no range check and no look at the acting Grib.
    return Sent(ZNSendStatsUpdate(kStatsSkipGo, 1, grib));
}

int32_t CrateStatsSourceEntity::RecordCrate(int32_t crateType)
{
    int32_t kind = crateType; // types past the known ones name their kind themselves
    switch (crateType) {
    case kCrateWeapon:
        kind = kStatsWeaponCrate;
        break;
    case kCrateHealth:
        kind = kStatsHealthCrate;
        break;
    case kCrateUtility:
        kind = kStatsUtilityCrate;
        break;
    case kCrateMystery:
        kind = kStatsMysteryCrate;
        break;
    default:
        // Only types above kCrateCustom reach the send under their own number; kCrateCustom + 1,
        // for example, is sent as that very kind.
        if (crateType <= kCrateCustom)
            return kStatsNoUpdate; // target and custom crates, and no type at all
        break;
    }
    return SendForActingGrib(kind);
}

int32_t LandmineStatsSourceEntity::RecordLandmine()
{
    return SendForActingGrib(kStatsLandmine);
}

int32_t BarrelStatsSourceEntity::RecordBarrel()
{
    return SendForActingGrib(kStatsBarrel);
}
