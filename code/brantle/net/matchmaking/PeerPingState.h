#pragma once
// PeerPingState: what the peer module knows of one player's pings (the last four, their average,
// time-outs, cross-ping reports), and the decisions made from it: whom to ping next, in what order,
// whom to report to the room as a cross ping. Times are millisecond tick counts.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct PeerPingState
{
    int64_t LastPingAt = 0;
    int64_t LastAnswerAt = 0;
    int64_t LastReportAt = 0;
    bool Pinging = false;
    int32_t Answers = 0;
    int32_t Timeouts = 0;
    int32_t AveragePing = 0;
    // Most recent first.
    int32_t Recent[4] = {};
    int32_t RecentCount = 0;
    bool Answered = false;
    bool Reported = false;
    bool PingThis = false;
    bool CrossPingThis = false;
    bool PingNow = false;
};

// A player as the ping step sees it: its state and where it stands in the module's rooms.
struct PeerPingCandidate
{
    PeerPingState* State = nullptr;
    std::string_view Nick;
    bool HasAddress = false;
    bool IsSelf = false;
    // Playing or away in a room shared with the module.
    bool Busy = false;
    bool InStaging = false;
    bool StagingOperatorOrVoice = false;
};

class PeerPing
{
public:
    static constexpr int64_t kStepMs = 40;
    static constexpr uint32_t kMaxPerStep = 12;
    static constexpr int64_t kTimeoutMs = 5000;
    static constexpr int64_t kStagingIntervalMs = 2000;
    static constexpr int64_t kNewPlayerIntervalMs = 5000;
    static constexpr int64_t kIntervalMs = 30000;
    static constexpr int64_t kAnswerGraceMs = 1500;
    static constexpr int64_t kSilentPlayerMs = 120000;
    static constexpr int32_t kSilentAfterTimeouts = 4;
    static constexpr int64_t kReportEveryMs = 2000;
    static constexpr int64_t kReportAgainMs = 5000;
    static constexpr size_t kMaxReportRoom = 32;

    static int64_t IntervalMs(const PeerPingState& state, bool inStaging);
    static bool Qualifies(const PeerPingCandidate& player, int64_t now);
    // The qualifying players in ping order (never answered, in the staging room, operator or voice
    // there, then by nick), at most `allowed` and never more than 12.
    static std::vector<const PeerPingCandidate*> Choose(const std::vector<PeerPingCandidate>& players, int64_t now,
                                                        uint32_t allowed);
    static void MarkSent(PeerPingState* state, int64_t now);
    // A ping's end: the round trip, or -1 for a time-out. True when an answer changed the average
    // (the lobby is told).
    static bool TakeResult(PeerPingState* state, int32_t roundTripMs, int64_t now);
    // The player to report as a cross ping (the oldest report first), or null.
    static const PeerPingCandidate* ChooseReport(const std::vector<PeerPingCandidate>& players, int64_t now);
    static void MarkReported(PeerPingState* state, int64_t now);
    // The ping value of a cross-ping report's parameters (from the twelfth character); false when
    // they are too short or hold no number there.
    static bool ReadReportValue(std::string_view parameters, int32_t* value);
};
