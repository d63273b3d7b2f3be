#include "code/brantle/rules/StatsCollectorService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/rules/AwardsPresentationService.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/MatchStatsSummaryLogicEntity.h"
#include "code/brantle/rules/PersistStatsStorage.h"
#include "code/brantle/rules/RoundStatsSummaryLogicEntity.h"
#include "code/brantle/rules/ShotStatsStorage.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <iterator>

ZEF_IMPLEMENT_CLASS(StatsCollectorService, Service)

namespace {

StatsCollectorService* gCollector = nullptr;

enum Interest : size_t
{
    kUpdate,
    kPresentAwards,
    kDevShow,
    kResetRound,
    kResetMatch,
    kStatsCollectorServiceDelete,
    kCompile,
    kStatsCollectorServiceTurnStarted,
    kPopulateRound,
    kPopulateMatch,
};
constexpr const char* kInterestNames[] = {
    "Stats.Update", "Stats.PresentAwards", "Stats.DevShow",          "Stats.ResetRound",     "Stats.ResetMatch",
    "Stats.Delete", "Stats.Compile",       "GameLogic.Turn.Started", "Stats.Populate.Round", "Stats.Populate.Match",
};
static_assert(std::size(kInterestNames) == StatsCollectorService::kInterestCount);
MessageNameHandle sInterests[StatsCollectorService::kInterestCount];

// The Grib row index each simple kind adds to (kinds 5 to 13 and 15); none for the others.
constexpr int32_t kSimpleKindStat[16] = {-1, -1, -1, -1, -1, 10, 12, 11, 13, 14, 18, 3, 4, 5, -1, 17};

// The weapon of the last recorded hit, or kWeaponUndefined.
uint32_t LastHitWeapon()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("RecentDamage", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&DamageStatsContainer::sClass))
        return kWeaponUndefined;
    const auto* damage = static_cast<const DamageStatsContainer*>(record);
    const uint32_t count = damage->m_WeaponNames.GetCount();
    return count != 0 ? damage->m_WeaponNames[count - 1] : uint32_t(kWeaponUndefined);
}

} // namespace

StatsCollectorService::StatsCollectorService()
{
    gCollector = this;
}

StatsCollectorService::~StatsCollectorService()
{
    if (gCollector == this)
        gCollector = nullptr;
}

StatsCollectorService* StatsCollectorService::Get()
{
    return gCollector;
}

template <class Storage> Storage* StatsCollectorService::AddStorage(const char* name)
{
    ZefPtr<Storage> storage(static_cast<Storage*>(Storage::sClass.CreateInstance()));
    if (!storage)
        return nullptr;
    if (ZefFailed(storage->SetName(name)))
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "StatsCollectorService: no data value " << name << "\n";
    if (ZNAddChildEntity(this, storage.Get()) == kNoTask)
        return nullptr;
    return storage.Get();
}

template <class Summary>
ZefPtr<Summary> StatsCollectorService::AddSummary(PersistStatsStorage* stats, ShotStatsStorage* shots)
{
    ZefPtr<Summary> summary(static_cast<Summary*>(Summary::sClass.CreateInstance()));
    if (!summary)
        return summary;
    summary->SetStats(stats);
    summary->SetShots(shots);
    if (ZNAddChildEntity(this, summary.Get()) == kNoTask)
        return ZefPtr<Summary>();
    return summary;
}

void StatsCollectorService::PopulateRoundSummary()
{
    if (m_RoundStats == nullptr || !m_RoundStats->HasRows(true))
        return;
    ZefPtr<RoundStatsSummaryLogicEntity> summary = AddSummary<RoundStatsSummaryLogicEntity>(m_RoundStats, m_RoundShots);
    if (!summary)
        return;
    (void)summary->BuildAccolades(); // S_OK always; no accolade is a shown text of its own
    (void)summary->FillRoundList();  // a list the menus do not lay out stays as it is
    (void)summary->RemoveTask();     // it goes with the next pass either way
}

void StatsCollectorService::PopulateMatchSummary()
{
    if (m_MatchStats == nullptr || !m_MatchStats->HasRows(false))
        return;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        return;
    const uint32_t teams = std::min<uint32_t>(static_cast<const GameInitData*>(record)->GetNumberOfTeams(),
                                              StatsSummaryLogicEntity::kTeams);
    (void)ZNSetDataInt("ZNFE.NumTeamsInMatch", int32_t(teams)); // absent: the front end pages nothing
    (void)ZNSetDataInt("ZNFE.EnableTeamPageNext", 1);           // absent: as above
    (void)ZNSetDataInt("ZNFE.EnableTeamPagePrev", 0);           // absent: as above
    ZefPtr<MatchStatsSummaryLogicEntity> summary = AddSummary<MatchStatsSummaryLogicEntity>(m_MatchStats, m_MatchShots);
    if (!summary)
        return;
    for (uint32_t team = 0; team < teams; ++team)
        if (ZefSucceeded(summary->BuildTeamSummary(team)))
            (void)summary->FillTeamList(team); // only a slot outside the four fails
    (void)summary->RemoveTask();               // it goes with the next pass either way
}

void StatsCollectorService::StartUp()
{
    m_Interests.clear();
    m_Interests.resize(kInterestCount);
    if (MessageRegistrationService* registry = MessageRegistrationService::Get())
        for (size_t i = 0; i < kInterestCount; ++i) {
            if (sInterests[i].GetName() == nullptr)
                sInterests[i].Init(kInterestNames[i]);
            const int16_t id = sInterests[i].GetId(true);
            if (id == -1)
                continue;
            const uint16_t interest = uint16_t(id);
            (void)registry->RegisterInterest(this, &interest, &m_Interests[i]); // no record free: unheard
        }
    m_PersistStats = AddStorage<PersistStatsStorage>("PersistStats");
    m_RoundStats = AddStorage<PersistStatsStorage>("RoundStats");
    m_MatchStats = AddStorage<PersistStatsStorage>("MatchStats");
    m_RoundShots = AddStorage<ShotStatsStorage>("RoundShots");
    m_MatchShots = AddStorage<ShotStatsStorage>("MatchShots");
    if (m_MatchStats != nullptr)
        (void)m_MatchStats->Reset(); // without the data value there are no figures to clear
    ZefPtr<AwardsPresentationService> awards(
        static_cast<AwardsPresentationService*>(AwardsPresentationService::sClass.CreateInstance()));
    if (awards && ZNAddChildEntity(this, awards.Get()) != kNoTask)
        m_Awards = awards.Get();
}

ZefResult StatsCollectorService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_Interests.clear();
        m_PersistStats = m_RoundStats = m_MatchStats = nullptr;
        m_RoundShots = m_MatchShots = nullptr;
        m_Awards = nullptr;
        return Service::HandleMessage(message);
    }
    if ((id & kMsgRegisteredBit) == 0 || GameLogicService::IsAttractModeRunning())
        return Service::HandleMessage(message);
    size_t which = 0;
    while (which < kInterestCount && !(sInterests[which].GetName() != nullptr && ZefIsMessage(id, sInterests[which])))
        ++which;
    switch (which) {
    case kUpdate: {
        int32_t value = 0, source = 0, kind = 0;
        if (const auto* update = ZefMessageAs<ThreeIntMessage>(message)) {
            update->GetValues(value, source, kind);
            ApplyUpdate(value, source, kind);
        }
        break;
    }
    case kPresentAwards: {
        CompileRound();
        if (m_Awards != nullptr)
            m_Awards->Present();
        // Unsigned counts: the match's seconds and the round's milliseconds.
        uint32_t matchSeconds = 0, roundMs = 0;
        (void)ZNGetDataBool("ElapsedMatchTime", &matchSeconds); // absent: counted from 0
        (void)ZNGetDataBool("ElapsedRoundTime", &roundMs);
        (void)ZNSetDataInt("ElapsedMatchTime", int32_t(matchSeconds + roundMs / 1000u)); // absent: not kept
        // The lasting figures and awards outlive the program; a failed write is logged by the writer.
        (void)ZNWriteSaveGame();
        break;
    }
    case kResetRound:
        if (m_RoundStats != nullptr)
            (void)m_RoundStats->Reset(); // without the data value there is nothing to clear
        m_bTurnDamageCounted = false;
        if (m_RoundShots != nullptr) {
            (void)m_RoundShots->Reset();
            (void)m_RoundShots->BeginShot(); // no Grib active yet: the first turn opens its record
        }
        break;
    case kResetMatch:
        if (m_MatchStats != nullptr)
            (void)m_MatchStats->Reset();
        if (m_MatchShots != nullptr)
            (void)m_MatchShots->Reset();
        break;
    case kCompile:
        CompileRound();
        break;
    case kStatsCollectorServiceDelete:
        if (m_RoundStats != nullptr)
            (void)m_RoundStats->Delete();
        if (m_RoundShots != nullptr)
            (void)m_RoundShots->Reset();
        if (m_MatchStats != nullptr)
            (void)m_MatchStats->Delete();
        if (m_MatchShots != nullptr)
            (void)m_MatchShots->Reset();
        break;
    case kStatsCollectorServiceTurnStarted:
        PersistStatsStorage::ForgetRecentDamage();
        m_bTurnDamageCounted = false;
        if (m_RoundShots != nullptr)
            (void)m_RoundShots->BeginShot(); // no Grib active: no turn record
        break;
    case kPopulateRound:
        RecordSurvivors();
        PopulateRoundSummary();
        break;
    case kPopulateMatch:
        PopulateMatchSummary();
        break;
    default: // "Stats.DevShow" shows nothing in this build
        break;
    }
    return Service::HandleMessage(message);
}

void StatsCollectorService::ApplyUpdate(int32_t value, int32_t source, int32_t kind)
{
    if (m_RoundStats == nullptr || m_RoundShots == nullptr || source < 0 || source >= kGribSlotCount || kind < 0 ||
        kind > 15)
        return;
    const uint32_t amount = uint32_t(value);
    switch (kind) {
    case 0:
        ApplyDamage(amount, source);
        break;
    case 2:
        (void)m_RoundShots->SetCurrent(amount, kShotWeapon); // no acting team: no record to mark
        // The landmine, the flood and the sentry gun fire nothing the thrower aimed.
        if (amount >= 1 && amount <= 31 && amount != kWeaponLandmine && amount != kWeaponFlood &&
            amount != kWeaponSentryGun) {
            (void)m_RoundStats->AddToGribStat(1, source, kStatShotsFired); // a Grib out of play counts nothing
            // A trace of the statistics being kept, one per shot: information, nothing gone wrong.
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "StatsCollectorService: shot fired by Grib " << source << "\n";
        }
        break;
    case 3:
        ApplyKill(amount, source, kStatEnemiesKilled, kShotEnemiesKilled);
        break;
    case 4:
        ApplyKill(amount, source, kStatFriendsKilled, kShotFriendsKilled);
        break;
    case 14: {
        uint32_t alive = 0;
        if (m_RoundStats->GetGribStat(&alive, source, kStatSecondsAlive) == 0 && amount > alive)
            (void)m_RoundStats->SetGribStat(amount, source, kStatSecondsAlive); // checked by the read
        break;
    }
    default:
        if (kSimpleKindStat[kind] >= 0)
            (void)m_RoundStats->AddToGribStat(amount, source, uint32_t(kSimpleKindStat[kind])); // out of play: none
        break;
    }
}

void StatsCollectorService::ApplyDamage(uint32_t value, int32_t grib)
{
    (void)m_RoundStats->AddToGribStat(value, grib, kStatDamage); // every add below: out of play counts nothing
    uint32_t turnDamage = 0;
    (void)m_RoundShots->GetCurrent(&turnDamage, kShotDamage); // 0 without a record
    // A harmless first hit leaves the turn's damage at 0; the flag keeps a later hit of the same
    // turn from counting the turn again.
    if (turnDamage == 0 && !m_bTurnDamageCounted)
        (void)m_RoundStats->AddToGribStat(1, grib, kStatDamagingTurns);
    m_bTurnDamageCounted = true;
    (void)m_RoundShots->AddToCurrent(value, kShotDamage);
    (void)m_RoundShots->GetCurrent(&turnDamage, kShotDamage);
    uint32_t best = 0;
    if (m_RoundStats->GetTeamStat(&best, grib, kStatBestTurn) == 0 && turnDamage > best)
        (void)m_RoundStats->SetTeamStat(turnDamage, grib, kStatBestTurn);
    uint32_t weapon = 0;
    (void)m_RoundShots->GetCurrent(&weapon, kShotWeapon);
    if (weapon == kWeaponBazooka)
        (void)m_RoundStats->AddToGribStat(value, grib, kStatBazookaDamage);
    else if (weapon == kWeaponGrenade)
        (void)m_RoundStats->AddToGribStat(value, grib, kStatGrenadeDamage);
    int32_t active = -1;
    if (ZefSucceeded(ZNGetDataInt("ActiveGribIndex", &active)) && active == grib && LastHitWeapon() == kWeaponLandmine)
        (void)m_RoundStats->AddToGribStat(value, grib, kStatLandmineDamage);
}

void StatsCollectorService::ApplyKill(uint32_t value, int32_t grib, uint32_t stat, uint32_t turnValue)
{
    (void)m_RoundStats->AddToGribStat(value, grib, stat); // out of play counts nothing
    (void)m_RoundShots->AddToCurrent(value, turnValue);
    uint32_t weapon = 0;
    (void)m_RoundShots->GetCurrent(&weapon, kShotWeapon);
    if (weapon == kWeaponSheep || weapon == kWeaponDaredidoRodaze || weapon == kWeaponSuperSheep)
        (void)m_RoundStats->AddToGribStat(value, grib, kStatAnimalKills);
}

void StatsCollectorService::CompileMatch()
{
    if (m_MatchStats != nullptr && m_RoundStats != nullptr) {
        (void)m_MatchStats->ImportTeamStats(m_RoundStats, false); // missing figures import nothing
        (void)m_MatchStats->ImportGribStats(m_RoundStats);
    }
    if (m_MatchShots != nullptr && m_RoundShots != nullptr)
        (void)m_MatchShots->Merge(m_RoundShots);
    if (m_MatchStats != nullptr)
        (void)m_MatchStats->WriteLog("MatchStats.log"); // writes nothing
}

void StatsCollectorService::CompilePersistent()
{
    if (m_PersistStats == nullptr || m_RoundStats == nullptr)
        return;
    (void)m_PersistStats->ImportTeamStats(m_RoundStats, true); // missing figures import nothing
    (void)m_PersistStats->WriteLog("PersistStats.log");
}

void StatsCollectorService::CompileRound()
{
    if (m_RoundStats != nullptr) {
        (void)m_RoundStats->AddGribStatsToTeams(); // missing figures add nothing
        (void)m_RoundStats->WriteLog("RoundStats.log");
    }
    CompileMatch();
    CompilePersistent();
}

void StatsCollectorService::RecordSurvivors()
{
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib) {
        const GribDataContainer* data = ZNGetGribData(grib);
        if (data != nullptr && data->GetEnergy() != 0)
            (void)ZNStatsRecordTurnTime(grib); // the report's answer concerns the source
    }
}
