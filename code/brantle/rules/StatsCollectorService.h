#pragma once
// The statistics collector: turns "Stats.Update" reports into the figures of the round, compiles
// them at the end of a round into the match figures and the saved teams' lasting figures, and
// keeps the turn records. The figures live in data values through five storages, its child
// tasks. While a demonstration game runs nothing changes. One per program; main thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AwardsPresentationService;
class PersistStatsStorage;
class ShotStatsStorage;

class StatsCollectorService : public Service
{
    ZEF_DECLARE_CLASS(StatsCollectorService, Service, "{bd351020-2869-4728-91ee-adc4fd69a706}")
public:
    // The value indexes of a Grib or team row.
    enum StatsValueIndex : uint32_t
    {
        kStatDamage = 0,
        kStatEnemiesKilled = 1,
        kStatFriendsKilled = 2,
        kStatOilDrums = 3,
        kStatLandmines = 4,
        kStatKind13 = 5,
        kStatShotsFired = 6,
        kStatDamagingTurns = 7,
        kStatBestTurn = 9,
        kStatWeaponCrates = 10,
        kStatHealthCrates = 11,
        kStatUtilityCrates = 12,
        kStatMysteryCrates = 13,
        kStatBatIntoWater = 14,
        kStatJetpackFuel = 17,
        kStatSkipGoes = 18,
        kStatSecondsAlive = 19,
        kStatAnimalKills = 20,
        kStatLandmineDamage = 21,
        kStatBazookaDamage = 22,
        kStatGrenadeDamage = 23,
    };
    // The value indexes of a turn record.
    enum ShotValueIndex : uint32_t
    {
        kShotGrib = 0,
        kShotDamage = 1,
        kShotWeapon = 2,
        kShotEnemiesKilled = 3,
        kShotFriendsKilled = 4,
    };
    static constexpr size_t kInterestCount = 10;

    StatsCollectorService();
    ~StatsCollectorService() override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The collector, or null.
    static StatsCollectorService* Get();

    // One report: the value, the Grib it is credited to, the kind (0 to 15; others change
    // nothing, as does a Grib slot outside 0 to 15).
    virtual void ApplyUpdate(int32_t value, int32_t source, int32_t kind);
    virtual void CompileMatch();
    virtual void CompilePersistent();
    virtual void CompileRound();
    // The round's accolades into "ZNFE.WinRoundList", when the round's figures hold teams and
    // Gribs.
    virtual void PopulateRoundSummary();
    // One list per team of the match, when the match's figures hold Gribs.
    virtual void PopulateMatchSummary();
    // The Gribs still alive report their time alive.
    virtual void RecordSurvivors();

    PersistStatsStorage* GetPersistStats() const { return m_PersistStats; }
    PersistStatsStorage* GetRoundStats() const { return m_RoundStats; }
    PersistStatsStorage* GetMatchStats() const { return m_MatchStats; }
    ShotStatsStorage* GetRoundShots() const { return m_RoundShots; }
    ShotStatsStorage* GetMatchShots() const { return m_MatchShots; }
    AwardsPresentationService* GetAwards() const { return m_Awards; }

private:
    void StartUp();
    template <class Storage> Storage* AddStorage(const char* name);
    // A summary entity of the class, with the figures and turn records, added under the service;
    // the caller removes it when done.
    template <class Summary> ZefPtr<Summary> AddSummary(PersistStatsStorage* stats, ShotStatsStorage* shots);
    void ApplyDamage(uint32_t value, int32_t grib);
    void ApplyKill(uint32_t value, int32_t grib, uint32_t stat, uint32_t turnValue);

    std::vector<MessageInterestHolder> m_Interests;
    // Children of this service: they end with it, and are forgotten at clean-up.
    PersistStatsStorage* m_PersistStats = nullptr;
    PersistStatsStorage* m_RoundStats = nullptr;
    PersistStatsStorage* m_MatchStats = nullptr;
    ShotStatsStorage* m_RoundShots = nullptr;
    ShotStatsStorage* m_MatchShots = nullptr;
    AwardsPresentationService* m_Awards = nullptr;
    bool m_bTurnDamageCounted = false;
};
