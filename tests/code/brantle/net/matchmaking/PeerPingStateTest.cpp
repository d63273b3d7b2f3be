/*
 * Checks which players are pinged, whose ping is reported and how results change a player's state.
 * Times are set relative to the fixed kPingNow, so a limit can be met exactly or missed by one
 * millisecond. A candidate only points to its state, so the states must stay in place while
 * candidates are in use, and a change to a state shows through the candidate at once.
 */
#include "code/brantle/net/matchmaking/PeerPingState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr int64_t kPingNow = 1000000;

// The first two arguments are ages, not times: a lastPing of 2000 gives LastPingAt 998000.
// Answered follows from the count, so 0 answers makes a player who was never heard.
PeerPingState PeerPingTestState(int64_t lastPing, int64_t lastAnswer, int32_t answers, int32_t timeouts)
{
    PeerPingState s;
    s.PingThis = true;
    s.LastPingAt = kPingNow - lastPing;
    s.LastAnswerAt = kPingNow - lastAnswer;
    s.Answers = answers;
    s.Answered = answers > 0;
    s.Timeouts = timeouts;
    return s;
}
} // namespace

TEST(PeerPingTest, PlayersQualifyByIntervalAnswersAndTimeouts)
{
    // Most rows come in pairs on both sides of a limit. In staging, 2000 ms since the ping and
    // 3500 ms since the answer must both have passed. Outside it the wait is 5000 ms with two
    // answers and 30000 ms with three. A fourth time-out in a row without an answer raises it to
    // 120000 ms, while three still leave 5000.
    const struct
    {
        const char* Name;
        int64_t SincePing;
        int64_t SinceAnswer;
        int32_t Answers;
        int32_t Timeouts;
        bool InStaging;
        bool Expected;
    } cases[] = {
        {"staging, prompt answers: 2000 and 3500 suffice", 2000, 3500, 5, 0, true, true},
        {"staging, answer too recent", 2000, 3499, 5, 0, true, false},
        {"staging, ping too recent", 1999, 3500, 5, 0, true, false},
        {"new player every 5 s", 5000, 6500, 2, 0, false, true},
        {"new player too soon", 4999, 6500, 2, 0, false, false},
        {"known player every 30 s", 30000, 31500, 3, 0, false, true},
        {"known player too soon", 29999, 31500, 3, 0, false, false},
        {"silent player waits 120 s", 119999, 200000, 0, 4, false, false},
        {"silent player after 120 s", 120000, 200000, 0, 4, false, true},
        {"three time-outs keep the interval", 5000, 200000, 0, 3, false, true},
    };
    for (const auto& c : cases) {
        PeerPingState s = PeerPingTestState(c.SincePing, c.SinceAnswer, c.Answers, c.Timeouts);
        PeerPingCandidate player{&s, "nick", true, false, false, c.InStaging, false};
        EXPECT_EQ(PeerPing::Qualifies(player, kPingNow), c.Expected) << c.Name;
    }
    // Never for the module itself, one without address, one busy or being pinged, or one not to
    // ping; always when asked to ping now.
    PeerPingState s = PeerPingTestState(1, 1, 5, 9);
    // Asking for a ping now overrides the waits: this player was pinged 1 ms ago and has nine
    // time-outs, yet qualifies.
    s.PingNow = true;
    PeerPingCandidate player{&s, "nick", true, false, false, false, false};
    EXPECT_TRUE(PeerPing::Qualifies(player, kPingNow));
    // Each round sets up exactly one obstacle and keeps PingNow on, which shows that the request
    // does not override any of the five.
    for (int which = 0; which < 5; ++which) {
        PeerPingState t = s;
        PeerPingCandidate other{&t, "nick", which != 0, which == 1, which == 2, false, false};
        // Set after the candidate is built, and still seen by it through its state pointer.
        t.Pinging = which == 3;
        t.PingThis = which != 4;
        EXPECT_FALSE(PeerPing::Qualifies(other, kPingNow)) << which;
    }
}

TEST(PeerPingTest, ChoosesNewStagingAndOperatorsFirstUpToTwelve)
{
    // With 60000 ms since ping and answer, all twenty players are due, so the order and the limit
    // alone decide who is chosen.
    std::vector<PeerPingState> states(20, PeerPingTestState(60000, 60000, 5, 0));
    states[3].Answered = false;
    std::vector<PeerPingCandidate> players;
    for (size_t i = 0; i < states.size(); ++i)
        players.push_back({&states[i], "", true, false, false, false, false});
    const std::string nicks[] = {"b", "a", "c", "z"};
    // The views point into nicks, which must outlive players.
    for (size_t i = 0; i < states.size(); ++i)
        players[i].Nick = i < 4 ? std::string_view(nicks[i]) : std::string_view("n");
    players[2].InStaging = true;
    players[1].InStaging = true;
    players[1].StagingOperatorOrVoice = true;
    // Expected order: "z" has never answered, "a" is in staging with the operator or voice flag,
    // "c" is merely in staging. "b" and the players named "n" have nothing to put them ahead and
    // miss the limit of 3.
    const std::vector<const PeerPingCandidate*> three = PeerPing::Choose(players, kPingNow, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0]->Nick, "z");
    EXPECT_EQ(three[1]->Nick, "a");
    EXPECT_EQ(three[2]->Nick, "c");
    // A larger limit is cut to kMaxPerStep although twenty players are due.
    EXPECT_EQ(PeerPing::Choose(players, kPingNow, 100).size(), PeerPing::kMaxPerStep);
}

TEST(PeerPingTest, AnswersAverageTheLastFourAndTimeoutsCount)
{
    PeerPingState s = PeerPingTestState(0, 0, 0, 2);
    s.Reported = true;
    PeerPing::MarkSent(&s, kPingNow);
    EXPECT_TRUE(s.Pinging);
    // A result of -1 is a time-out: it ends the ping and raises the count from 2 to 3, but is no
    // answer.
    EXPECT_FALSE(PeerPing::TakeResult(&s, -1, kPingNow));
    EXPECT_EQ(s.Timeouts, 3);
    EXPECT_FALSE(s.Pinging);
    const int32_t times[] = {100, 50, 61, 10, 200};
    // Whole-number averages: 100, 150/2 = 75, 211/3 = 70, 221/4 = 55. The fifth answer overwrites
    // the oldest, the 100 in slot 0, giving 321/4 = 80.
    const int32_t averages[] = {100, 75, 70, 55, 80};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(PeerPing::TakeResult(&s, times[i], kPingNow + i));
        EXPECT_EQ(s.AveragePing, averages[i]) << i;
    }
    EXPECT_EQ(s.Answers, 5);
    // An answer clears the time-outs and also Reported, so the new average can be reported.
    EXPECT_EQ(s.Timeouts, 0);
    EXPECT_EQ(s.RecentCount, 4);
    EXPECT_EQ(s.Recent[0], 200);
    EXPECT_EQ(s.LastAnswerAt, kPingNow + 4);
    EXPECT_FALSE(s.Reported);
}

TEST(PeerPingTest, ReportsTheOldestUnreportedAnsweringPlayer)
{
    std::vector<PeerPingState> states(4, PeerPingTestState(0, 0, 1, 0));
    for (PeerPingState& s : states)
        s.CrossPingThis = true;
    states[0].LastReportAt = kPingNow - 9000;
    states[1].LastReportAt = kPingNow - 20000;
    states[2].LastReportAt = kPingNow - 4999;
    states[3].LastReportAt = kPingNow - 30000;
    std::vector<PeerPingCandidate> players;
    for (PeerPingState& s : states)
        players.push_back({&s, "", true, false, false, false, false});
    players[3].IsSelf = true;
    // Player 3 waited longest but is the module itself, so player 1 with 20000 ms comes first.
    // Once that is marked, player 0 with 9000 ms follows. Player 2, at 4999 ms, is still too
    // recent, so nobody is left when player 0 no longer counts as answered.
    const PeerPingCandidate* first = PeerPing::ChooseReport(players, kPingNow);
    ASSERT_EQ(first, &players[1]);
    PeerPing::MarkReported(first->State, kPingNow);
    EXPECT_EQ(PeerPing::ChooseReport(players, kPingNow), &players[0]);
    states[0].Answered = false;
    EXPECT_EQ(PeerPing::ChooseReport(players, kPingNow), nullptr);
}

TEST(PeerPingTest, ReportValuesStartAtTheTwelfthCharacter)
{
    // "XaBcDeFgHX " takes eleven characters, so the number begins at index 11. Reading stops at
    // the first character that is no digit, and a number too large for 32 bits ends at 2147483647.
    const struct
    {
        const char* Parameters;
        bool Read;
        int32_t Value;
    } cases[] = {
        {"XaBcDeFgHX 87", true, 87},
        {"XaBcDeFgHX 0", true, 0},
        {"XaBcDeFgHX -3", true, -3},
        {"XaBcDeFgHX 12x", true, 12},
        {"XaBcDeFgHX ", false, 0},
        {"XaBcDeFgHX x", false, 0},
        {"", false, 0},
        {"XaBcDeFgHX 99999999999", true, 2147483647},
    };
    for (const auto& c : cases) {
        // Compared only after a successful read; what a failed read leaves here is not laid down.
        int32_t value = -99;
        EXPECT_EQ(PeerPing::ReadReportValue(c.Parameters, &value), c.Read) << c.Parameters;
        if (c.Read) {
            EXPECT_EQ(value, c.Value) << c.Parameters;
        }
    }
}
