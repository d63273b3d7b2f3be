/*
 * Turns draws from ZefLogicRandom into fractions, small integers and scaled values; a draw
 * advances the shared sequence, so the number and order of calls matter.
 */
#include "code/brantle/ai/AIRandom.h"

#include "engine/runtime/math/ZefRandom.h"

float AIRandom()
{
    return float((ZefLogicRandom() >> 16) & 0x7fffu) / 32767.0f;
}

int32_t AIRandomInt(int32_t n)
{
    // Returns before drawing, so the sequence stays where it was.
    if (n <= 0)
        return 0;
    uint32_t r = ZefLogicRandom();
    if (n <= 256)
        r >>= 16;
    return int32_t(r % uint32_t(n));
}

float RandomiseScalar(float value, float spread)
{
    const float r = AIRandom();
    return value * (1.0f + (2.0f * r - 1.0f) * spread);
}

XVector3 RandomiseVector(const XVector3& value, float spread)
{
    XVector3 result;
    result.x = RandomiseScalar(value.x, spread);
    result.y = RandomiseScalar(value.y, spread);
    result.z = RandomiseScalar(value.z, spread);
    return result;
}
