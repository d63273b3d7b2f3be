/*
 * Gives each cause its own counter until the table is full, then one shared counter to newcomers;
 * causes already in the table keep theirs, and ZefCountRepeatedLine decides on whichever was
 * picked.
 */
#include "engine/runtime/log/ZefRepeatedLineCauses.h"

#include "engine/runtime/log/ZefRepeatedLine.h"

bool ZefRepeatedLineCauses::Count(const std::string& cause, uint64_t* count)
{
    auto found = m_counts.find(cause);
    uint64_t* counter = &m_others;
    if (found != m_counts.end())
        counter = &found->second;
    else if (m_counts.size() < kMaxCauses)
        counter = &m_counts.emplace(cause, 0).first->second;
    const bool logged = ZefCountRepeatedLine(counter);
    if (count != nullptr)
        *count = *counter;
    return logged;
}
