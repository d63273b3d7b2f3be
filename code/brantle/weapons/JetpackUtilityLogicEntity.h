#pragma once
// JetpackUtilityLogicEntity: the jetpack utility. The utility fire key switches the jet on (the
// first press charges the inventory and lifts off) and off. While the jet burns it spends
// "Jetpack.Fuel" (milliseconds of thrust, 20 a tick) and pushes the Grib up, or up and forward
// while the Grib is steered forward; the movement input turns the Grib; thrust fades toward a
// ceiling "Jetpack.MaxAltitude" above the water and stops rising above it, grows a super thrust
// while the Grib falls fast, and drag slows the motion over the ground. Landing on the feet or on
// top of an object ends the flight but keeps the utility; running out of fuel ends both. While it
// flies the Grib is held in the overridden physics state and the jetpack moves it every 20 ms
// tick. The computer players fly it with the same fire presses and movement input. The jet's
// sound swells while the jet is off and falls back while it burns, the controller rumbles while
// it burns, and the fuel burnt is reported to the match statistics when the jetpack goes (and
// when asked to by "Jetpack.UpdateFuel").
// Main thread only; deterministic maths only.
#include "code/brantle/land/CollisionPointSet.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class GribDataContainer;

// The fuel the player sees: (2 x fuel + 500) / 1000 in integers (saturating for hostile values).
int32_t JetpackFuelShown(int32_t fuel);
// The thrust factor below the ceiling: the sine of (1 - height / ceiling) x pi / 2 (ZefDetSin); a ceiling of 0 or
// less gives full thrust (1) at and below it.
float JetpackCeilingFactor(float height, float ceiling);

class JetpackUtilityLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(JetpackUtilityLogicEntity, LogicEntity, "{4E0B9D63-7C25-4A18-9F6E-B3D1A8C05E72}")
public:
    static constexpr int32_t kInventoryId = 37;
    static constexpr int32_t kOverrideOn = 1;
    static constexpr int32_t kOverrideOff = -2;
    // A press with less fuel than this does nothing.
    static constexpr int32_t kMinimumFuel = 21;
    // The jet sound's level stays within these; it starts and stops at the least.
    static constexpr float kJetSoundQuietest = 0.05f;
    static constexpr float kJetSoundLoudest = 1.0f;
    // The jet sound's instance parameters: its place and its level.
    static constexpr int32_t kJetSoundPosition = 4;
    static constexpr int32_t kJetSoundLevel = 9;
    static constexpr int32_t kJetSoundSecond = 10;
    // The controller's light motor while the jet burns; a stop of -1 lets the rumble service choose.
    static constexpr uint8_t kJetRumbleStrength = 100;
    static constexpr uint32_t kJetRumbleStop = 0xFFFFFFFFu;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    bool IsThrustOn() const { return m_bThrust; }
    bool IsStarted() const { return m_bStarted; }
    bool IsCharged() const { return m_bCharged; }
    float GetSuperThrust() const { return m_SuperThrust; }
    // The thrust of the last flight step (per tick), before drag and gravity.
    const XVector3& GetLastThrust() const { return m_LastThrust; }
    // Where the fuel text floats: above the Grib where it last flew freely.
    const XVector3& GetFuelTextPosition() const { return m_FuelTextPosition; }
    float GetJetSoundLevel() const { return m_JetLevel; }
    // The fuel shown at the start and at the end of the span the statistics will be told of.
    int32_t GetStatsStartFuel() const { return m_StatsStartFuel; }
    int32_t GetStatsEndFuel() const { return m_StatsEndFuel; }

private:
    void Initialise();
    void CleanUp();
    void JetOn();
    void Turn(GribDataContainer* grib);
    void FlightStep(GribDataContainer* grib);
    void Land();
    void OutOfFuel();
    void GrowSuperThrust(float fallSpeed);
    void DecaySuperThrust();
    void ThrustOff();
    void StopRumble();
    void FollowJetSound(const XVector3& position);
    void ReportFuel();
    void UpdateFuelStats();
    static int32_t OnFuelChanged(XDataResource* resource, uintptr_t context);

    enum Interest
    {
        kOnFirePressed,
        kOnFireReleased,
        kOnForwardPressed,
        kOnForwardReleased,
        kOnKill,
        kOnTurnEnded,
        kOnEndTurn,
        kOnCameraChanged,
        kOnUpdateFuel,
        kInterestCount
    };
    MessageInterestHolder m_Interests[kInterestCount];

    bool m_bThrust = false;
    bool m_bForward = false;
    bool m_bCharged = false;
    bool m_bStarted = false;
    bool m_bHull = false;
    // A landing or an empty tank inside the Grib's edit: the Grib is told after the edit.
    bool m_bLandedThisTick = false;
    bool m_bEmptyThisTick = false;
    float m_SuperThrust = 0.0f;
    int32_t m_GribSlot = -1;
    CollisionPointSet m_Hull;
    uint32_t m_JetSound = 0;
    float m_JetLevel = kJetSoundQuietest;
    bool m_bStatsSource = false;
    int32_t m_StatsStartFuel = 0;
    int32_t m_StatsEndFuel = 0;
    // Once the statistics have been told, the next change of the fuel starts a new span.
    ZefPtr<DataUpdateHook> m_FuelHook;
    XVector3 m_LastThrust{0.0f, 0.0f, 0.0f};
    XVector3 m_FuelTextPosition{0.0f, 0.0f, 0.0f};
};
