#pragma once
// ParachuteLogicEntity: the parachute utility. Selected, it waits until the active Grib is in free
// flight; then it opens on the utility fire key, on "Parachute.AutoOpen", or by itself once the
// Grib falls fast enough. While open it carries the Grib every 20 ms tick: a canopy point glides
// along the Grib's heading, sinks with gravity and drifts with the wind (fixed at opening), and
// the Grib hangs 40 units below it on a pendulum that the movement input swings and steers. It
// closes for good when the hanging Grib would touch the land or on the utility key, and hands the
// Grib back to its own physics. The canopy and the Grib's hanging pose follow "ZNGrib.ParachuteLR"
// and "ZNGrib.ParachuteUD". Main thread only; deterministic maths only.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class GribDataContainer;

// The colour of the parachute's smoke trails for a side, from its allied-group colour: each byte b
// becomes (b / 255 + 0.8) x 0.5, a pale tint of the side's colour. The pack's presentation writes
// it into the trail effect's colour list when the parachute opens.
ZnColor3f ParachuteTrailColour(const Color4ub& side);

class ParachuteLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(ParachuteLogicEntity, LogicEntity, "{70E25AA3-20B7-4410-A816-4DA8A7BC78D1}")
public:
    // The Grib hangs this far below the canopy point.
    static constexpr float kLineLength = 40.0f;
    // The fall speed (units per ms, downward) beyond which the parachute opens by itself.
    static constexpr float kAutoOpenSpeed = 0.3f * 0.75f;
    // The override bit of the Grib's physics that the parachute sets and clears.
    static constexpr int32_t kOverrideOn = 2;
    static constexpr int32_t kOverrideOff = -3;
    static constexpr uint8_t kActorHangingFlag = 0x80;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Opens when closed and not blocked, closes for good when open.
    void Toggle();

    bool IsFinished() const { return m_bFinished; }
    bool IsBlocked() const { return m_bBlocked; }
    bool IsOpen() const { return m_bOpen; }
    const XVector3& GetWindForce() const { return m_WindForce; }
    const XVector3& GetCanopyPosition() const { return m_CanopyPosition; }
    float GetSwingAngle() const { return m_SwingAngle; }
    float GetSwingRate() const { return m_SwingRate; }
    float GetGlideBoost() const { return m_GlideBoost; }
    float GetSwingDrop() const { return m_SwingDrop; }
    void SetFreeOfCost(bool free) { m_bFreeOfCost = free; }
    void SetKillId(int32_t id) { m_KillId = id; }

private:
    void Initialise();
    void CleanUp();
    void Tick();
    void Steer(GribDataContainer* grib);
    // False when the Grib would touch the land: the parachute must close.
    bool Descend(GribDataContainer* grib);
    void Open();
    void Close();
    // The part of the closing that the clean-up shares.
    void ReleaseGrib();
    float ReadFloat(const ZefPtr<XDataResource>& value) const;
    void WriteFloat(const ZefPtr<XDataResource>& value, float number);

    enum Interest
    {
        kOnKill,
        kOnFirePressed,
        kOnUtilPressed,
        kOnUtilReleased,
        kOnAutoOpen,
        kOnTurnLeftPressed,
        kOnTurnLeftReleased,
        kOnTurnRightPressed,
        kOnTurnRightReleased,
        kOnEndTurn,
        kOnTurnEnded,
        kInterestCount
    };
    MessageInterestHolder m_Interests[kInterestCount];

    bool m_bFinished = false;
    bool m_bBlocked = true;
    bool m_bOpen = false;
    bool m_bFireLatch = false;
    XVector3 m_WindForce = {0.0f, 0.0f, 0.0f};
    XVector3 m_CanopyPosition = {0.0f, 0.0f, 0.0f};
    float m_SwingAngle = 0.0f;
    float m_SwingRate = 0.0f;
    float m_SwingDrop = 0.0f;
    float m_GlideBoost = 0.0f;
    float m_HeadingDrift = 0.0f;
    bool m_bFreeOfCost = false;
    int32_t m_KillId = -1;
    CollisionPointSet m_Hull;
    bool m_bHull = false;
    uint32_t m_LoopSound = 0;
    ZefPtr<XDataResource> m_LR;
    ZefPtr<XDataResource> m_UD;
};
