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
