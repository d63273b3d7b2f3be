#include "engine/resources/convert/ZefShuffledRandom.h"

#include <algorithm>

namespace {
constexpr int32_t kModulus = 2147483647; // 2^31 - 1
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = 127773;       // kModulus / kMultiplier
constexpr int32_t kRemainder = 2836;        // kModulus % kMultiplier
constexpr int32_t kTableDivisor = 67108864; // 1 + (kModulus - 1) / 32
constexpr int kWarmUp = 8;
constexpr float kLargestBelowOne = 0.99999988f;
} // namespace

ZefShuffledRandom::ZefShuffledRandom()
{
    for (int step = 0; step < kWarmUp; ++step)
        Step();
    for (int entry = 31; entry >= 0; --entry)
        m_table[entry] = Step();
    m_last = m_table[0];
}

// Schrage's method: 16807 state mod 2^31 - 1 without overflowing 32 bits.
int32_t ZefShuffledRandom::Step()
{
    const int32_t high = m_state / kQuotient;
    m_state = kMultiplier * (m_state - high * kQuotient) - kRemainder * high;
    if (m_state < 0)
        m_state += kModulus;
    return m_state;
}

float ZefShuffledRandom::Draw()
{
    const int32_t value = Step();
    const int32_t slot = m_last / kTableDivisor;
    m_last = m_table[slot];
    m_table[slot] = value;
    const float result = float(double(m_last) * (1.0 / 2147483648.0));
    return std::min(result, kLargestBelowOne);
}
