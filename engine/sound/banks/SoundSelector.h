#pragma once
// Chooses which entry of a sample-choice object plays next: in order, at random, at random
// without repeating the previous entry, or shuffled (every entry once before any repeats). The
// runtime draws from a generator of its own with the C library's range (0 to 32767).
#include <cstdint>

// a + r x (b - a) / 32767 for a draw r in 0..32767, rounded to the nearest integer.
int32_t SoundRandomRange(int32_t a, int32_t b);
// A float in [-spread, +spread] (0 when spread is 0).
float SoundRandomSpread(float spread);
// Restarts the runtime's generator: the same seed gives the same draws after it.
void SoundRandomSeed(uint32_t seed);

class SoundSelector
{
public:
    // Modes 3 or -1 sequential, 1 or -3 without repeat, 2 or -2 shuffle, 0, 4 or -4 random; none
    // for another mode, no entries or no memory. The selector starts reset.
    static SoundSelector* Create(int32_t mode, int32_t count);
    static void Destroy(SoundSelector* selector);

    bool Reset();
    int32_t Next();
    int32_t Count() const { return m_count; }

    enum class Kind
    {
        Sequential,
        NoRepeat,
        Shuffle,
        Random,
    };
    SoundSelector(Kind kind, int32_t count) : m_kind(kind), m_count(count) {}
    ~SoundSelector();
    SoundSelector(const SoundSelector&) = delete;
    SoundSelector& operator=(const SoundSelector&) = delete;

private:
    Kind m_kind;
    int32_t m_count;
    int32_t m_index = 0;
    int32_t* m_order = nullptr;
};
