#pragma once
// Repeated lines counted apart for each of their causes (a script's call site, say): a cause's line
// is logged the first time, then at its 10th, 100th, 1,000th, ... repeat with the count
// (ZefCountRepeatedLine), so a loop that repeats a line a million times leaves seven of them.
// At most kMaxCauses causes are told apart; the ones after them share one count.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class ZefRepeatedLineCauses
{
public:
    static constexpr size_t kMaxCauses = 1024;

    // Counts one more line of the cause; true when this one is logged. *count: the cause's count
    // so far, this line included.
    bool Count(const std::string& cause, uint64_t* count);

private:
    std::unordered_map<std::string, uint64_t> m_counts;
    uint64_t m_others = 0;
};
