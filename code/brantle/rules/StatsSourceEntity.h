#pragma once
// The statistics sources: where a countable deed of a match happens, the code reports it through
// ZNStatsRecordShot and its siblings (ZNStatsSources.h in the data library); the sources here
// decide which Grib gets the credit and broadcast "Stats.Update". They store nothing.
//
// One registered class per kind of origin groups the deciding functions. The credit goes to
// the acting Grib (the Grib whose turn it is, or the last one that had a turn), whichever Grib's
// payload, mine or drum did the deed, and only for a creditable weapon: every weapon but the
// landmine and the sentry gun, or kWeaponUndefined for a deed without a recorded weapon. Only
// the jetpack keeps state of its own, for one flight.
//
// The sources remember the most recent damage report of the turn (its weapon and the Grib hit),
// and whether kills are credited at all (not while the water rises between turns).
// Main thread only.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"

class StatsSourceEntity : public Entity
{
    ZEF_DECLARE_CLASS(StatsSourceEntity, Entity, "{d8cae078-0190-4b7e-be10-42e8e87cc0b8}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    // The acting Grib's slot (0 to 15), or -1: the active Grib's when the Grib manager has one,
    // else "ActiveGribIndex", else "LastActiveGribIndex". A slot outside 0 to 15 counts as none.
    static int32_t GetActingGrib();
    // The acting Grib's team: S_OK and its TeamIndex, or E_FAIL and -1 without Grib data.
    static ZefResult GetActingTeam(int32_t* team);
    // The Grib a deed with the weapon is credited to: S_OK and the acting Grib; S_FALSE and -1
    // when the weapon is not creditable or there is no acting Grib.
    static ZefResult GetCreditedGrib(int32_t* grib, uint32_t weaponId);
    static bool IsCreditableWeapon(uint32_t weaponId);
    // The first hit on the task recorded in "RecentDamage": S_OK with its sender and weapon;
    // S_FALSE, leaving both unchanged, when none is.
    static ZefResult FindRecentDamage(TaskId recipientTask, uint32_t* senderTask, uint32_t* weaponId);
    // While set, deaths count no kill.
    static void SetKillCreditSuspended(bool suspended);
    // Forgets the most recent damage report (at the end of every turn), so a bat blow of one
    // turn is not credited for a Grib that drowns in a later one.
    static void ResetLastDamage();
};

// Shots fired.
class WeaponStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(WeaponStatsSourceEntity, StatsSourceEntity, "{1372193c-e26d-406d-9c77-8b9df93d7e3f}")
public:
    static int32_t RecordShot();
};

// Damage, deaths, time alive and bat blows into the water.
class GribStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(GribStatsSourceEntity, StatsSourceEntity, "{80110a8c-8ea6-4c29-97dc-9ffebc8a61a3}")
public:
    static int32_t RecordDamage(int32_t amount, int32_t recipientGrib, TaskId recipientTask);
    static int32_t RecordDeath(int32_t grib);
    static int32_t RecordTurnTime(int32_t grib);
    static int32_t RecordBatIntoWater(int32_t grib);
};

// One jetpack flight: the jetpack sets the Grib and the fuel at take-off and at landing, then
// reports the fuel burnt.
class JetpackStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(JetpackStatsSourceEntity, StatsSourceEntity, "{ded4054c-2249-43fa-a8df-c6b28d5245c7}")
public:
    static int32_t RecordFuelUsed(int32_t grib, int32_t startFuel, int32_t endFuel);
    virtual int32_t SendFuelUsed();

    int32_t m_StartFuel = 0;
    int32_t m_EndFuel = 0;
    int32_t m_GribIndex = -1;
};

class SkipGoStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(SkipGoStatsSourceEntity, StatsSourceEntity, "{ed9f1dc0-ca7b-4855-abac-e890872c42ad}")
public:
    static int32_t RecordSkipGo(int32_t grib);
};

class CrateStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(CrateStatsSourceEntity, StatsSourceEntity, "{bec0a552-b895-453c-8bab-fd9e54fe7cfc}")
public:
    static int32_t RecordCrate(int32_t crateType);
};

class LandmineStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(LandmineStatsSourceEntity, StatsSourceEntity, "{93ecb6de-745c-46b3-b5c2-1ceec4da13bd}")
public:
    static int32_t RecordLandmine();
};

class BarrelStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(BarrelStatsSourceEntity, StatsSourceEntity, "{43b0ba16-21f2-444a-b122-aad65e745ad7}")
public:
    static int32_t RecordBarrel();
};

// The sentry gun's damage is never credited; the class only names the origin.
class SentryGunStatsSourceEntity : public StatsSourceEntity
{
    ZEF_DECLARE_CLASS(SentryGunStatsSourceEntity, StatsSourceEntity, "{c52cb6d5-0a0f-4f44-8b16-bbb7622f1e7e}")
};
