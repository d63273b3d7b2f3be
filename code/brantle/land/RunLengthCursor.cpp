/*
 * Finds the run holding a position by adding up run lengths, and remembers where it stopped so
 * that rising positions share one walk.
 */
#include "code/brantle/land/RunLengthCursor.h"

uint16_t RunLengthCursor::Advance(uint32_t position)
{
    if (m_Count == 0)
        return 0;
    if (position < m_RunStart) {
        m_Run = 0;
        m_RunStart = 0;
    }
    // Stopping at the last run keeps the index in range when no closing run exists. With lengths
    // 10 and 5 before the closing run, position 12 passes the first run and stops in the second,
    // as 12 < 15.
    while (m_Run + 1 < m_Count) {
        const uint32_t length = m_Runs[m_Run] & kRunLengthMask;
        if (length == kClosingRunLength || position < m_RunStart + length)
            break;
        m_RunStart += length;
        ++m_Run;
    }
    return uint16_t(m_Runs[m_Run] >> 16);
}

uint16_t LookupRunValue(const uint32_t* runs, uint32_t count, uint32_t position)
{
    RunLengthCursor cursor(runs, count);
    return cursor.Advance(position);
}
