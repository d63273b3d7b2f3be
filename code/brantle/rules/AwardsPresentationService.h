#pragma once
// The awards: fifteen one-time feats earned over the life of the saved teams (totals over every
// match, or one turn's feat). After each round's figures are compiled every award newly earned is
// marked received in "Awards", unlocks its shop item, pays that item's coins and gets a line in
// the two award lists, which the front end then shows one at a time. An award is presented once
// per save. A child of the statistics collector; main thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <string>

class PersistStatsStorage;
class ShotStatsStorage;

class AwardsPresentationService : public Service
{
    ZEF_DECLARE_CLASS(AwardsPresentationService, Service, "{8523f6cf-3ca3-43af-8837-28de4b28d278}")
public:
    static constexpr uint32_t kAwards = 15;

    AwardsPresentationService();
    ~AwardsPresentationService() override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The service, or null.
    static AwardsPresentationService* Get();

    // Tests every award against the figures and presents those newly earned.
    virtual void Present();
    virtual void ShowNext();
    // The award of that row of the lists into "ZNFE.Award.Name", "ZNFE.Award.Summary" and
    // "ZNFE.Award.Coins"; past the last, back to the previous menu and the lists cleared.
    virtual void ShowAward(int32_t row);

    // Whether award n is earned now, and the number its summary shows (0 for none); the weapon
    // named by award 9.
    bool IsEarned(uint32_t award, uint32_t* number, const char** weapon);
    // Award n's summary over the template: the number (with thousands separators) in place of
    // the first "%u", and for award 9 the weapon's name in place of a "%s". A template that asks
    // for anything else is shown as it stands.
    static std::string MakeSummary(uint32_t award, const char* format, uint32_t number, const char* weapon);

    int32_t GetShowIndex() const { return m_ShowIndex; }
    PersistStatsStorage* GetPersistent() const { return m_Persistent; }
    ShotStatsStorage* GetTurnRecords() const { return m_TurnRecords; }

private:
    void StartUp();
    // A figure summed over the saved teams played by people.
    uint32_t SavedTeamsSum(uint32_t stat) const;
    uint32_t SavedTeamsMax(uint32_t stat) const;
    // Whether a turn of a local, person-played team shows the enemy kills (with one of the
    // weapons, when any are given).
    bool TurnFeat(uint32_t kills, const uint32_t* weapons, uint32_t weaponCount) const;

    MessageInterestHolder m_ShowNextInterest;
    MessageInterestHolder m_ShowFirstInterest;
    // Children of this service: they end with it and are forgotten at clean-up.
    PersistStatsStorage* m_Persistent = nullptr;
    ShotStatsStorage* m_TurnRecords = nullptr;
    int32_t m_ShowIndex = 0;
};
