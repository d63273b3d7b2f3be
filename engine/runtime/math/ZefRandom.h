#pragma once
// Linear congruential generators. The logic generator alone may influence a match (its state is
// part of the validated game state); the graphics generator feeds effects no other machine repeats.
#include <cstdint>

class ZefRandom
{
public:
    // Debugging aid called on every seed and draw while the trace flag is set.
    using TraceHook = void (*)(const char* what, uint32_t value);

    ZefRandom();

    void Seed(uint32_t value);
    uint32_t Next();
    // Low 16 bits of Next() / 65536: [0, 1) in steps of 1/65536.
    float NextFloat();

    uint32_t GetState() const { return m_State; }
    uint8_t GetTraceFlag() const { return m_Trace; }
    void SetTraceFlag(uint8_t flag) { m_Trace = flag; }
    void SetTraceHook(TraceHook hook);

private:
    uint32_t m_State;
    uint8_t m_Trace;
    TraceHook m_Hook;
};

// Logic generator: every call also sets its trace flag, which doubles as its "used" flag.
uint32_t ZefLogicRandom();
float ZefLogicRandomFloat();
void ZefLogicRandomSeed(uint32_t value);
// Sets the used flag and answers its previous value (the network state check brackets its own work with it).
uint8_t ZefSetLogicRandomUsed(uint8_t value);
ZefRandom& ZefGetLogicRandom();

// Graphics generator: never touches its trace flag.
uint32_t ZefGraphicsRandom();
float ZefGraphicsRandomFloat();
void ZefGraphicsRandomSeed(uint32_t value);
ZefRandom& ZefGetGraphicsRandom();
