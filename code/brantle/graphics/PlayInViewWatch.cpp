/*
 * Requires two good updates in a row: one bad update clears m_Seen, while m_Told, once set, ends
 * all further testing.
 */
#include "code/brantle/graphics/PlayInViewWatch.h"

bool PlayInViewWatch::Step(const PlayInViewFacts& facts)
{
    if (m_Told)
        return false;
    const bool inView = facts.LandChunksBuilt > 0 && !facts.LandQueued && facts.GribsShown > 0 && !facts.ScreenCovered;
    if (!inView) {
        m_Seen = false;
        return false;
    }
    if (!m_Seen) {
        m_Seen = true;
        return false;
    }
    m_Told = true;
    return true;
}
