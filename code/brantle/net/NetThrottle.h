#pragma once
// NetThrottle: keeps a following machine of a network game behind the leading one (the machine
// whose team plays), so it never runs past a logic time for which input may still be on its way.
// The leader sends its logic time in time syncs (SetLeadTime); a follower stalls the whole
// simulation when it comes within 2 s of the last time heard, resumes when more than 3 s behind,
// and in between blends its time scale towards running 5 s behind. The leader runs at 1.0.
//
// A lost sync only makes the follower stall sooner; the next one lets it go on. Lead time -1
// means no lead is known (a turn ends, a round is replayed), -2 that the game has ended: both
// run at 1.0 unstalled. So does a game whose current team has no player yet: a loaded game
// waits for nobody before its first turn, which only the running game can begin. The network game service owns it as a
// child task.
#include "engine/kernel/tasks/Service.h"

#include <cstdint>

class NetThrottle : public Service
{
    ZEF_DECLARE_CLASS(NetThrottle, Service, "{8daf332b-1ca8-42a0-b68d-88141558ec2c}")
public:
    static constexpr uint32_t kTimeSyncPeriodMs = 1000;
    static constexpr uint32_t kStallMarginMs = 2000;
    static constexpr uint32_t kResumeMarginMs = 3000;
    static constexpr uint32_t kTargetLeadMs = 5000;
    static constexpr float kMinScale = 0.3f;
    static constexpr float kMaxScale = 3.0f;
    static constexpr float kBlendNew = 0.05f;
    static constexpr float kBlendOld = 0.95f;
    static constexpr int32_t kNoLead = -1;
    static constexpr int32_t kGameEnded = -2;

    NetThrottle() = default;

    // One throttle pass at the task manager's time; every frame.
    int32_t Update(uint32_t now) override;

    // Pauses or unpauses the application and posts "Net.Stalled" and "Net.NetworkBusy" with 1 or
    // 0 when the state changes; nothing when it does not.
    void SetStalled(bool stalled);
    bool IsStalled() const { return m_Stalled; }
    void SetActive(bool active) { m_Active = active; }
    bool IsActive() const { return m_Active; }
    void SetLeadTime(int32_t leadTime) { m_LeadTime = leadTime; }
    int32_t GetLeadTime() const { return m_LeadTime; }

private:
    bool m_Stalled = false;
    bool m_Active = false;
    int32_t m_LeadTime = 0;
};
