#pragma once
// ZefShuffledRandom: the minimal standard generator (state = 16807 state mod 2^31 - 1) behind a
// 32-entry shuffle table, which breaks up the serial correlation of successive values. Seeded
// with a constant, so tools that draw from it give the same result on every run.
#include <cstdint>

class ZefShuffledRandom
{
public:
    ZefShuffledRandom();
    // The next value in [0, 1).
    float Draw();

private:
    int32_t Step();

    int32_t m_state = 1;
    int32_t m_last = 0;
    int32_t m_table[32] = {};
};
