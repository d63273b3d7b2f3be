#include "engine/runtime/math/ZefRandom.h"

#include <cstdlib>

// Default hook: tracing is cheap to leave on (the logic generator always is), so it records nothing.
static void DiscardTrace(const char*, uint32_t) {}

ZefRandom::ZefRandom() : m_State(uint32_t(rand())), m_Trace(0), m_Hook(&DiscardTrace) {}

void ZefRandom::SetTraceHook(TraceHook hook)
{
    m_Hook = hook ? hook : &DiscardTrace;
}

void ZefRandom::Seed(uint32_t value)
{
    m_State = value;
    if (m_Trace)
        m_Hook("Random seeded:", value);
}

uint32_t ZefRandom::Next()
{
    // Unsigned arithmetic wraps mod 2^32 by definition.
    m_State = m_State * 1103515245u + 12345u;
    if (m_Trace)
        m_Hook("Random generated:", m_State);
    return m_State;
}

float ZefRandom::NextFloat()
{
    return float(Next() & 0xFFFFu) / 65536.0f;
}

ZefRandom& ZefGetLogicRandom()
{
    static ZefRandom generator;
    return generator;
}

ZefRandom& ZefGetGraphicsRandom()
{
    static ZefRandom generator;
    return generator;
}

uint32_t ZefLogicRandom()
{
    ZefRandom& r = ZefGetLogicRandom();
    r.SetTraceFlag(1);
    return r.Next();
}

float ZefLogicRandomFloat()
{
    ZefRandom& r = ZefGetLogicRandom();
    r.SetTraceFlag(1);
    return r.NextFloat();
}

void ZefLogicRandomSeed(uint32_t value)
{
    ZefRandom& r = ZefGetLogicRandom();
    r.SetTraceFlag(1);
    r.Seed(value);
}

uint8_t ZefSetLogicRandomUsed(uint8_t value)
{
    ZefRandom& r = ZefGetLogicRandom();
    uint8_t old = r.GetTraceFlag();
    r.SetTraceFlag(value);
    return old;
}

uint32_t ZefGraphicsRandom()
{
    return ZefGetGraphicsRandom().Next();
}
float ZefGraphicsRandomFloat()
{
    return ZefGetGraphicsRandom().NextFloat();
}
void ZefGraphicsRandomSeed(uint32_t value)
{
    ZefGetGraphicsRandom().Seed(value);
}
