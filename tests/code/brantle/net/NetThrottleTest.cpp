#include "code/brantle/net/NetThrottle.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

namespace {

// The application's speed and pause as the throttle sets them.
class ThrottleTestApp final : public ZefAppBase
{
public:
    float SetTimeScale(float scale) override
    {
        const float old = m_Scale;
        m_Scale = scale;
        return old;
    }
    int32_t Pause() override
    {
        ++m_Pauses;
        return 0;
    }
    int32_t Unpause() override
    {
        ++m_Unpauses;
        return 0;
    }
    float m_Scale = 1.0f;
    int m_Pauses = 0;
    int m_Unpauses = 0;
};

class ThrottleTestNet final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return m_Player && m_Player->m_Local; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    Player* GetCurrentTeamPlayer() override { return m_Player.Get(); }
    ZefPtr<Player> m_Player;
};

ZefPtr<Player> ThrottleTestPlayer(bool local)
{
    ZefPtr<Player> player = static_cast<Player*>(Player::sClass.CreateInstance());
    player->m_Local = local;
    return player;
}

TEST(NetThrottleTest, FollowersStallResumeAndDriftTowardsFiveSecondsBehind)
{
    const struct
    {
        const char* Name;
        bool Stalled;
        int32_t Lead;
        uint32_t Now;
        bool Local;
        float OldScale;
        bool ExpectStalled;
        float ExpectScale;
    } kCases[] = {
        {"2.5 s behind, stalled, stays stalled", true, 102500, 100000, false, 1.0f, true, 1.0f},
        {"2.5 s behind, running, blends h 0.5", false, 102500, 100000, false, 1.0f, false, 0.975f},
        {"12 s behind runs with h 2.4", false, 112000, 100000, false, 1.0f, false, 1.07f},
        {"20 s behind runs with h clamped to 3", false, 120000, 100000, false, 1.0f, false, 1.1f},
        {"blends into the old scale", false, 105000, 100000, false, 2.0f, false, 1.95f},
        {"no lead known: unstalled at 1", true, NetThrottle::kNoLead, 100000, false, 2.0f, false, 1.0f},
        {"game ended: unstalled at 1", true, NetThrottle::kGameEnded, 100000, false, 2.0f, false, 1.0f},
        {"the leader unstalls at once", true, 0, 100000, true, 2.0f, false, 1.0f},
        {"within 2 s of the lead: stall", false, 1000, 0, false, 1.0f, true, 1.0f},
        {"more than 3 s behind: resume", true, 4000, 0, false, 1.0f, false, 0.05f * 0.8f + 0.95f},
        {"exactly 3 s behind stays stalled", true, 3000, 0, false, 1.0f, true, 1.0f},
    };
    for (const auto& c : kCases) {
        ThrottleTestApp app;
        ThrottleTestNet net;
        net.m_Player = ThrottleTestPlayer(c.Local);
        NetThrottle throttle;
        throttle.SetActive(true);
        throttle.SetStalled(c.Stalled);
        app.m_Scale = c.OldScale;
        throttle.SetLeadTime(c.Lead);
        EXPECT_EQ(throttle.Update(c.Now), 0) << c.Name;
        EXPECT_EQ(throttle.IsStalled(), c.ExpectStalled) << c.Name;
        EXPECT_NEAR(app.m_Scale, c.ExpectScale, 1e-5f) << c.Name;
    }
}

TEST(NetThrottleTest, LostSyncsStallTheFollowerUntilTheNextOneArrives)
{
    ThrottleTestApp app;
    ThrottleTestNet net;
    net.m_Player = ThrottleTestPlayer(false);
    NetThrottle throttle;
    throttle.SetActive(true);
    throttle.SetLeadTime(10000);
    uint32_t now = 0;
    // The leader's syncs stop at 10 s: the follower runs on until it is 2 s from that time.
    for (; now < 20000 && !throttle.IsStalled(); now += 20)
        (void)throttle.Update(now);
    EXPECT_TRUE(throttle.IsStalled());
    EXPECT_EQ(now - 20, 8020u) << "the first update within 2 s of the lead";
    EXPECT_EQ(app.m_Pauses, 1);
    // A sync that arrives late still counts; the follower runs again once 3 s behind it.
    throttle.SetLeadTime(11000);
    (void)throttle.Update(now);
    EXPECT_TRUE(throttle.IsStalled());
    throttle.SetLeadTime(12000);
    (void)throttle.Update(now);
    EXPECT_FALSE(throttle.IsStalled());
    EXPECT_EQ(app.m_Unpauses, 1);
}

// At a hand-over the leader has nothing on its way for stretches every machine knows: from its
// turn-end record on (its input of the turn is all here) and through the next hot seat (the new
// leader's input is held off until the turn clock starts). A follower held back by the margins
// there made the hot seat last twice its clock on the machine whose team had just played.
TEST(NetThrottleTest, AtAHandOverTheFollowerRunsTheHotSeatThroughAndCatchesUpAfterTheLeadersTurnEnd)
{
    const struct
    {
        const char* Name;
        NetThrottle::Phase Phase;
        bool Stalled;
        int32_t LastHeard; // the last time the leader told, then what it says now
        int32_t Lead;
        uint32_t Now;
        bool ExpectStalled;
        float ExpectScale;
    } kCases[] = {
        {"hot seat, lead reset by the turn start: runs at 1", NetThrottle::kHotSeat, false, 0, 0, 100000, false, 1.0f},
        {"hot seat, stalled before: runs at 1", NetThrottle::kHotSeat, true, 0, 0, 100000, false, 1.0f},
        {"hot seat, ahead of the new leader's sync: runs at 1", NetThrottle::kHotSeat, false, 99000, 99000, 100000,
         false, 1.0f},
        {"leader done, 5 s behind its last time: top speed", NetThrottle::kLeaderDone, false, 105000, 105000, 100000,
         false, NetThrottle::kMaxScale},
        {"leader done and said nobody leads: still catches up", NetThrottle::kLeaderDone, true, 105000,
         NetThrottle::kNoLead, 100000, false, NetThrottle::kMaxScale},
        {"leader done, caught up: runs at 1", NetThrottle::kLeaderDone, false, 105000, NetThrottle::kNoLead, 105000,
         false, 1.0f},
        {"leader done, game ended: runs at 1", NetThrottle::kLeaderDone, false, 105000, NetThrottle::kGameEnded, 100000,
         false, 1.0f},
        {"the leader's turn runs: the margins hold", NetThrottle::kLeaderPlays, false, 101000, 101000, 100000, true,
         1.0f},
    };
    for (const auto& c : kCases) {
        ThrottleTestApp app;
        ThrottleTestNet net;
        net.m_Player = ThrottleTestPlayer(false);
        NetThrottle throttle;
        throttle.SetActive(true);
        throttle.SetStalled(c.Stalled);
        throttle.SetLeadTime(c.LastHeard);
        throttle.SetLeadTime(c.Lead);
        throttle.SetPhase(c.Phase);
        EXPECT_EQ(throttle.Update(c.Now), 0) << c.Name;
        EXPECT_EQ(throttle.IsStalled(), c.ExpectStalled) << c.Name;
        EXPECT_NEAR(app.m_Scale, c.ExpectScale, 1e-5f) << c.Name;
    }
}

// The whole hand-over on the machine whose team just played, frame by frame at 20 ms: its hot
// seat of 10 s (the new leader's turn start said its time, then nothing while this machine is
// ahead) takes 10 s. And on the machine whose team plays next, 5 s short of where its leader had
// come when its turn-end record arrived: it gets there in a third of that.
TEST(NetThrottleTest, AHandOverTakesTheClocksTimeOnTheFollower)
{
    ThrottleTestApp app;
    ThrottleTestNet net;
    net.m_Player = ThrottleTestPlayer(false);
    NetThrottle throttle;
    throttle.SetActive(true);
    // The turn start: lead 0, then the new leader's sync from 5 s back.
    throttle.SetLeadTime(0);
    throttle.SetStalled(true);
    throttle.SetPhase(NetThrottle::kHotSeat);
    throttle.SetLeadTime(45000);
    uint32_t logic = 50000;
    uint32_t wall = 0;
    while (logic < 60000 && wall < 60000) {
        (void)throttle.Update(logic);
        if (!throttle.IsStalled())
            logic += uint32_t(20.0f * app.m_Scale);
        wall += 20;
    }
    EXPECT_EQ(wall, 10000u) << "the hot seat took " << wall << " ms of the clock's 10000";

    // The other side: its leader's turn-end record came while it was 5 s behind.
    throttle.SetPhase(NetThrottle::kLeaderDone);
    throttle.SetLeadTime(NetThrottle::kNoLead);
    logic = 40000;
    wall = 0;
    throttle.SetLeadTime(45000);
    throttle.SetLeadTime(NetThrottle::kNoLead);
    while (logic < 45000 && wall < 60000) {
        (void)throttle.Update(logic);
        if (!throttle.IsStalled())
            logic += uint32_t(20.0f * app.m_Scale);
        wall += 20;
    }
    EXPECT_LE(wall, 1680u) << "caught up in " << wall << " ms";
}

TEST(NetThrottleTest, OnlyChangesPauseAndNothingRunsWhileInactive)
{
    ThrottleTestApp app;
    NetThrottle throttle;
    throttle.SetStalled(true);
    throttle.SetStalled(true);
    EXPECT_EQ(app.m_Pauses, 1) << "stalling twice pauses once";
    throttle.SetStalled(false);
    throttle.SetStalled(false);
    EXPECT_EQ(app.m_Unpauses, 1);
    app.m_Scale = 2.0f;
    throttle.SetLeadTime(NetThrottle::kNoLead);
    (void)throttle.Update(0);
    EXPECT_FLOAT_EQ(app.m_Scale, 2.0f) << "an inactive throttle leaves the speed alone";
    throttle.SetActive(true);
    (void)throttle.Update(0);
    EXPECT_FLOAT_EQ(app.m_Scale, 1.0f);
    // Without a current team's player nobody leads (a game that has loaded but not begun its
    // first turn, which only the running game can begin): speed 1 and the game runs on.
    throttle.SetStalled(true);
    throttle.SetLeadTime(50000);
    app.m_Scale = 2.0f;
    (void)throttle.Update(0);
    EXPECT_FALSE(throttle.IsStalled());
    EXPECT_FLOAT_EQ(app.m_Scale, 1.0f);
}

} // namespace
