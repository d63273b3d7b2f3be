/*
 * Records links between table entries as flat runs of target indexes, then walks them from a root
 * to see whether every object is reached. Start comes first, then each record's BeginRecord and
 * notes.
 */
#include "engine/runtime/described/XNotedLinks.h"

namespace {
constexpr uint32_t kNotBegun = UINT32_MAX;
}

void XNotedLinks::Start(size_t count)
{
    m_targets.clear();
    m_targets.reserve(count); // about one link per object
    m_first.assign(count, kNotBegun);
}

bool XNotedLinks::RootReachesAll(uint32_t root, const std::vector<ZefObjectBase*>& objects) const
{
    const size_t count = m_first.size();
    if (root == 0 || root >= count || objects.size() != count || objects[root] == nullptr)
        return false;
    // Where each begun record's notes end: at the next begun record's first note.
    std::vector<uint32_t> end(count, 0);
    uint32_t next = uint32_t(m_targets.size());
    // Runs backwards so each record ends where the next begun one starts: with first notes 0 and 2
    // and five notes in all, the ends are 2 and 5.
    for (size_t r = count; r-- > 0;)
        if (m_first[r] != kNotBegun) {
            end[r] = next;
            next = m_first[r];
        }
    std::vector<uint8_t> reached(count, 0);
    std::vector<uint32_t> work{root};
    reached[root] = 1;
    size_t reachedCount = 1;
    while (!work.empty()) {
        const uint32_t r = work.back();
        work.pop_back();
        if (m_first[r] == kNotBegun)
            continue;
        for (uint32_t k = m_first[r]; k < end[r]; ++k) {
            const uint32_t target = m_targets[k];
            if (target < count && objects[target] != nullptr && reached[target] == 0) {
                // Marked when queued, so cycles end and no object counts twice.
                reached[target] = 1;
                ++reachedCount;
                work.push_back(target);
            }
        }
    }
    size_t objectCount = 0;
    for (const ZefObjectBase* object : objects)
        objectCount += object != nullptr ? 1 : 0;
    return reachedCount == objectCount;
}
