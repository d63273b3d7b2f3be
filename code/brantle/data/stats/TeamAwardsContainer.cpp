/*
 * Marks awards in a list that may stay empty until the first mark, and refuses on reading a list
 * whose length is neither 0 nor 15.
 */
#include "code/brantle/data/stats/TeamAwardsContainer.h"

#include <algorithm>

ZN_IMPLEMENT_RECORD(TeamAwardsContainer, XContainer, ZN_TEAM_AWARDS_CONTAINER_FIELDS)

bool TeamAwardsContainer::MarkReceived(uint32_t award)
{
    if (award >= kAwardCount)
        return false;
    // The zeros are needed because the test below reads the entry: award 3 on an empty list passes
    // it, becomes 1 and gives true, and a second call gives false.
    if (m_AwardsReceived.GetCount() == 0) {
        uint32_t* entries = m_AwardsReceived.Edit(kAwardCount);
        if (entries == nullptr)
            return false;
        std::fill(entries, entries + kAwardCount, 0u);
    }
    if (award >= m_AwardsReceived.GetCount() || m_AwardsReceived[award] != 0)
        return false;
    uint32_t* entries = m_AwardsReceived.Edit(m_AwardsReceived.GetCount());
    if (entries == nullptr)
        return false;
    entries[award] = 1;
    return true;
}

namespace {

const char* CheckAwards(const XContainer* record)
{
    uint32_t count = static_cast<const TeamAwardsContainer*>(record)->m_AwardsReceived.GetCount();
    return count == 0 || count == TeamAwardsContainer::kAwardCount ? nullptr : "AwardsReceived";
}

} // namespace

ZefResult TeamAwardsContainer::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckAwards);
}
