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
//
// Around a hand-over the leader has nothing on its way for stretches the game itself knows, and a
// follower held back there would only make its people wait longer than the game's clock:
// - from the leader's turn-end record (or this machine's own end of the turn's input) until the
//   match rules end the turn here ("GameLogic.Turn.Ended") the leader's input of the turn is all
//   here: the follower never stalls and runs at the top speed until it has caught up with the
//   last lead time heard, then at 1.0;
// - through the hot seat the new leader's input is held off (the store takes none while it runs),
//   so a follower runs it at 1.0 unstalled, and the network game service stalls it at the exact
//   logic time the turn clock starts, from where the margins above hold it again.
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

    // What the leader may still send: input at any time, nothing more of its turn, or nothing
    // before the turn clock starts.
    enum Phase : uint8_t
    {
        kLeaderPlays,
        kLeaderDone,
        kHotSeat,
    };

    NetThrottle() = default;

    // One throttle pass at the task manager's time; every frame.
    int32_t Update(uint32_t now) override;

    // Pauses or unpauses the application and posts "Net.Stalled" and "Net.NetworkBusy" with 1 or
    // 0 when the state changes; nothing when it does not.
    void SetStalled(bool stalled);
    bool IsStalled() const { return m_Stalled; }
    void SetActive(bool active) { m_Active = active; }
    bool IsActive() const { return m_Active; }
    void SetLeadTime(int32_t leadTime)
    {
        m_LeadTime = leadTime;
        if (leadTime >= 0)
            m_LastHeard = leadTime;
    }
    int32_t GetLeadTime() const { return m_LeadTime; }
    // The last lead time that was a time: where the leader had come when it last spoke.
    int32_t GetLastHeard() const { return m_LastHeard; }
    void SetPhase(Phase phase) { m_Phase = phase; }
    Phase GetPhase() const { return m_Phase; }

private:
    bool m_Stalled = false;
    bool m_Active = false;
    int32_t m_LeadTime = 0;
    int32_t m_LastHeard = 0;
    Phase m_Phase = kLeaderPlays;
};
