#pragma once
// The statistics sources as the game calls them: every countable deed of a match is reported
// where it happens through one of these functions. Each decides which Grib gets the credit and
// broadcasts one "Stats.Update" (a ThreeIntMessage: value, Grib slot, StatsUpdateKind); the
// statistics collector turns it into a change of the stored figures. The match rules install
// the deciding side here; in a program without them every function sends nothing.
//
// Results: kStatsUpdateSent (0) when an update went out, kStatsNoUpdate (1) when none did
// (no Grib earns the credit, or the deed is not counted), unless a function says otherwise.
// Main thread only.
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>

enum StatsUpdateKind : int32_t
{
    kStatsDamageDealt = 0,
    kStatsShotFired = 2, // value: the weapon's inventory id
    kStatsEnemyKilled = 3,
    kStatsFriendlyKilled = 4, // own team, an allied team, or itself
    kStatsWeaponCrate = 5,
    kStatsUtilityCrate = 6,
    kStatsHealthCrate = 7,
    kStatsMysteryCrate = 8,
    kStatsBatIntoWater = 9,
    kStatsSkipGo = 10,
    kStatsBarrel = 11,
    kStatsLandmine = 12,
    kStatsTimeAlive = 14, // seconds of the round
    kStatsJetpackFuel = 15,
    kStatsKindCount = 16, // kinds 1 and 13 have no sender
};

constexpr int32_t kStatsUpdateSent = 0;
constexpr int32_t kStatsNoUpdate = 1;

// The deciding side, one implementation for the program.
class ZNStatsSources
{
public:
    virtual int32_t RecordShot() = 0;
    virtual int32_t RecordDamage(int32_t amount, int32_t recipientGrib, TaskId recipientTask) = 0;
    virtual int32_t RecordDeath(int32_t grib) = 0;
    virtual int32_t RecordTurnTime(int32_t grib) = 0;
    virtual int32_t RecordBatIntoWater(int32_t grib) = 0;
    virtual void SetKillCreditSuspended(bool suspended) = 0;
    virtual int32_t RecordCrate(int32_t crateType) = 0;
    virtual int32_t RecordLandmine() = 0;
    virtual int32_t RecordBarrel() = 0;
    virtual int32_t RecordSkipGo(int32_t grib) = 0;
    virtual int32_t RecordJetpackFuel(int32_t grib, int32_t startFuel, int32_t endFuel) = 0;

protected:
    ~ZNStatsSources() = default;
};

void ZNSetStatsSources(ZNStatsSources* sources);

// Broadcasts "Stats.Update" with (value, source, kind); true when it went out.
bool ZNSendStatsUpdate(int32_t kind, int32_t value, int32_t source);

// A weapon fired by the active Grib: its current weapon's inventory id (kind 2); the skip go
// and the flight drink count no shot (result 0, nothing sent).
int32_t ZNStatsRecordShot();
// Damage the Grib logic applied to a Grib (also 0 when the Grib dies): kind 0 for the acting
// Grib, unless the weapon of the recorded hit on that task is not credited.
int32_t ZNStatsRecordDamage(int32_t amount, int32_t recipientGrib, TaskId recipientTask);
// A Grib died: its time alive, then an enemy (kind 3) or friendly (kind 4) kill for the acting
// Grib.
int32_t ZNStatsRecordDeath(int32_t grib);
// The seconds of the round the Grib stayed alive (kind 14).
int32_t ZNStatsRecordTurnTime(int32_t grib);
// A Grib started drowning: kind 9 when the last damage was the baseball bat's on it. Result 0.
int32_t ZNStatsRecordBatIntoWater(int32_t grib);
// While set (the water rises between turns), deaths count no kill.
void ZNStatsSetKillCreditSuspended(bool suspended);
// A crate of the CrateType was collected (kinds 5 to 8; target crates count nothing).
int32_t ZNStatsRecordCrate(int32_t crateType);
int32_t ZNStatsRecordLandmine();
int32_t ZNStatsRecordBarrel();
// The Grib used a skip go (kind 10).
int32_t ZNStatsRecordSkipGo(int32_t grib);
// A jetpack flight of the Grib burnt startFuel - endFuel (kind 15).
int32_t ZNStatsRecordJetpackFuel(int32_t grib, int32_t startFuel, int32_t endFuel);
