#pragma once
// AlienAbductionLogicEntity: the abduction itself. A saucer arrives high above the chosen point,
// lifts every Grib standing in its area of effect (in reach by a clear line from the saucer) into
// itself one after the other, nearest first, holds them, drops them again one every 2100 ms, each
// losing half of its energy and its poison and taking no damage from the fall, and leaves. With
// nobody in range it arrives, fails and is gone after 9833 ms. It holds the turn open for its whole
// life and runs as a cut-scene ("EFMV.Active") with a camera that follows the lifted Grib. Timers
// are logic times of the 20 ms ticks; clip lengths are the saucer clips' stored lengths, and the
// Grib's beam-up loop the stored length of its clip, so the timing is the same with or without a
// display. Main thread only; deterministic maths only.
//
// States: 0 set-up, 1 arriving, 2 beaming up, 3 closing the beam, 4 spitting out, 5 leaving,
// 6 failed (nobody in range), 7 finished (the task removes itself).
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

class AlienAbductionPresentation;

// One Grib in the abduction's lists.
struct AlienAbductee
{
    virtual ~AlienAbductee() = default;
    bool Arrived = false;
    // 1 when added, 0 once its beam-up loop restarted.
    uint8_t LoopRestart = 1;
    int32_t Grib = 0;
    // The logic time at which its "BeamUpLoop" ends.
    uint32_t LoopEnd = 0;
    // The squared distance from the saucer when it was found.
    float DistanceKey = 0.0f;
    // Where it stood when it was found.
    XVector3 Position{0.0f, 0.0f, 0.0f};
};

class AlienAbductionLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(AlienAbductionLogicEntity, LogicEntity, "{A4D93B70-6E1C-4F85-B2A7-5C08E91D3F46}")
public:
    enum State : int32_t
    {
        kSettingUp = 0,
        kArriving = 1,
        kBeamingUp = 2,
        kClosingBeam = 3,
        kSpittingOut = 4,
        kLeaving = 5,
        kFailed = 6,
        kFinished = 7,
    };
    // The saucer clips' lengths (milliseconds, truncated from their stored seconds).
    static constexpr uint32_t kArrivalMs = 8333;
    static constexpr uint32_t kFailureMs = 9833;
    static constexpr uint32_t kViolateMs = 4665;
    static constexpr uint32_t kOpenDoorsMs = 2250;
    static constexpr uint32_t kCloseBeamMs = 2289;
    static constexpr uint32_t kLeavingMs = 3250;
    static constexpr uint32_t kSpitIntervalMs = 2100;
    static constexpr uint32_t kGribSlots = 16;

    ~AlienAbductionLogicEntity() override;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // The picture hands itself over when it is made, and takes itself back (null) at its clean-up.
    void SetPresentation(AlienAbductionPresentation* presentation) { m_Graphic = presentation; }

    // What the following "Simple" camera looks at, and where it stands.
    XVector3 GetCameraLookAt() const;
    XVector3 GetCameraPosition() const;

    int32_t GetState() const { return m_State; }
    uint32_t GetTimer() const { return m_Timer; }
    float GetLiftSpeed() const { return m_LiftSpeed; }
    uint32_t GetBeamUpLoopLength() const { return m_BeamUpLoopLength; }
    const XVector3& GetSaucerPosition() const { return m_SaucerPosition; }
    const std::vector<AlienAbductee>& GetCandidates() const { return m_Candidates; }
    const std::vector<AlienAbductee>& GetLifted() const { return m_Lifted; }
    int32_t GetFollowedGrib() const { return m_FollowedGrib; }

private:
    void SetUp();
    void CleanUp();
    void GatherCandidates();
    void AddGribToAbducteeList(int32_t grib, float key, const XVector3& position);
    void StartBeaming(uint32_t now);
    void ReleaseCandidate(uint32_t now);
    void LiftStep(uint32_t now);
    void CloseBeam(uint32_t now);
    // False when nobody was left to spit out.
    bool SpitOutGrib();
    void StartLeaving(uint32_t now);
    void FollowGribCamera();

    XVector3 m_SaucerPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_Target{0.0f, 0.0f, 0.0f};
    uint32_t m_Timer = 0;
    uint32_t m_BeamUpLoopLength = 0;
    int32_t m_State = kSettingUp;
    float m_LiftSpeed = 1.0f;
    AlienAbductionPresentation* m_Graphic = nullptr;
    std::vector<AlienAbductee> m_Candidates;
    std::vector<AlienAbductee> m_Lifted;
    ActiveObjectHandle m_Registration;
    uint32_t m_GroundEffect = 0;
    int32_t m_FollowedGrib = -1;
};
