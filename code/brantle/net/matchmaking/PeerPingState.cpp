/*
 * Decides which players to ping and which to report, from times and counters kept per player.
 * Choose filters by Qualifies and sorts; for a ping that goes out the caller uses MarkSent, and
 * for its end TakeResult, which updates the average and makes the player reportable again.
 * ChooseReport and MarkReported do the same for cross pings. Nothing here reads a clock or sends,
 * so the caller must pass times from one clock throughout.
 */
#include "code/brantle/net/matchmaking/PeerPingState.h"

#include <algorithm>

int64_t PeerPing::IntervalMs(const PeerPingState& state, bool inStaging)
{
    if (inStaging)
        return kStagingIntervalMs;
    // The first three answers are gathered at the short interval to get an average soon; after
    // that the long one applies.
    return state.Answers < 3 ? kNewPlayerIntervalMs : kIntervalMs;
}

bool PeerPing::Qualifies(const PeerPingCandidate& player, int64_t now)
{
    const PeerPingState* s = player.State;
    if (s == nullptr || !s->PingThis || !player.HasAddress || s->Pinging || player.IsSelf || player.Busy)
        return false;
    // A requested ping skips the waiting times below, but not the conditions above.
    if (s->PingNow)
        return true;
    // Timeouts counts failures in a row, as any answer resets it. From the fourth on, the player
    // is tried only every 120000 ms.
    if (s->Timeouts >= kSilentAfterTimeouts && now - s->LastPingAt < kSilentPlayerMs)
        return false;
    const int64_t interval = IntervalMs(*s, player.InStaging);
    // Both waits must be over. For a new player pinged at 10000 who answered at 10200, the first
    // ends at 15000 and the second at 16700, so the next ping is due at 16700.
    return now - s->LastPingAt >= interval && now - s->LastAnswerAt >= interval + kAnswerGraceMs;
}

std::vector<const PeerPingCandidate*> PeerPing::Choose(const std::vector<PeerPingCandidate>& players, int64_t now,
                                                       uint32_t allowed)
{
    std::vector<const PeerPingCandidate*> chosen;
    for (const PeerPingCandidate& player : players)
        if (Qualifies(player, now))
            chosen.push_back(&player);
    // Sorting comes before the cut, so players without any measurement get the few places first.
    // The pointers refer into players, which must outlive the result.
    std::stable_sort(chosen.begin(), chosen.end(), [](const PeerPingCandidate* a, const PeerPingCandidate* b) {
        if (a->State->Answered != b->State->Answered)
            return !a->State->Answered;
        if (a->InStaging != b->InStaging)
            return a->InStaging;
        if (a->StagingOperatorOrVoice != b->StagingOperatorOrVoice)
            return a->StagingOperatorOrVoice;
        return a->Nick < b->Nick;
    });
    const size_t most = std::min<size_t>(std::min(allowed, kMaxPerStep), chosen.size());
    chosen.resize(most);
    return chosen;
}

void PeerPing::MarkSent(PeerPingState* state, int64_t now)
{
    state->Pinging = true;
    state->PingNow = false;
    state->LastPingAt = now;
}

bool PeerPing::TakeResult(PeerPingState* state, int32_t roundTripMs, int64_t now)
{
    state->Pinging = false;
    // A time-out leaves the average and the recent values as they were.
    if (roundTripMs < 0) {
        ++state->Timeouts;
        return false;
    }
    ++state->Answers;
    state->Timeouts = 0;
    state->Answered = true;
    state->LastAnswerAt = now;
    // Shifts from the oldest slot down so that no value is overwritten before it is copied. With
    // 40 and 60 stored, a new 80 gives 80, 40, 60 and an average of 60.
    for (int i = 3; i > 0; --i)
        state->Recent[i] = state->Recent[i - 1];
    state->Recent[0] = roundTripMs;
    state->RecentCount = std::min(state->RecentCount + 1, 4);
    int64_t sum = 0;
    for (int i = 0; i < state->RecentCount; ++i)
        sum += state->Recent[i];
    state->AveragePing = int32_t(sum / state->RecentCount);
    // The average is new, so it may be reported again once kReportAgainMs has passed.
    state->Reported = false;
    return true;
}

const PeerPingCandidate* PeerPing::ChooseReport(const std::vector<PeerPingCandidate>& players, int64_t now)
{
    const PeerPingCandidate* oldest = nullptr;
    for (const PeerPingCandidate& player : players) {
        const PeerPingState* s = player.State;
        if (s == nullptr || !s->CrossPingThis || player.IsSelf || !s->Answered || s->Reported ||
            now - s->LastReportAt < kReportAgainMs)
            continue;
        // The strict comparison keeps the earlier player on a tie.
        if (oldest == nullptr || s->LastReportAt < oldest->State->LastReportAt)
            oldest = &player;
    }
    return oldest;
}

void PeerPing::MarkReported(PeerPingState* state, int64_t now)
{
    state->Reported = true;
    state->LastReportAt = now;
}

bool PeerPing::ReadReportValue(std::string_view parameters, int32_t* value)
{
    if (parameters.size() < 12)
        return false;
    // Reading starts at index 11 and stops at the first non-digit, so "-12abc" there gives -12.
    std::string_view digits = parameters.substr(11);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.remove_prefix(1);
    if (digits.empty() || digits[0] < '0' || digits[0] > '9')
        return false;
    int64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            break;
        // Clamping at each digit keeps a long number from overflowing; the result stays within
        // plus or minus INT32_MAX.
        v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
    }
    *value = int32_t(negative ? -v : v);
    return true;
}
