#pragma once
// XOnlineKey: the link's 256-bit number (32 bytes, least significant first). Both ends of a link
// start from one base key, each raises it to a private power (Combine) and sends the result; each
// then raises the other's value to its own power, so both hold the same shared key, which drives
// a byte-stream transform when the machine settings enable it.
//
// This keeps the wire form that peers speak and is no protection: powers modulo 2^256 are easy
// to undo, the private numbers come from a clock and a counter, the transform is a linear
// generator's stream, and nothing authenticates the ends. The program leaves the transform off.
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstddef>
#include <cstdint>

class XOnlineKey : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XOnlineKey, ZefNoParent, "{9185d486-d12f-4a3b-954d-1ff1d2a136f1}")
public:
    static constexpr size_t kByteCount = 32;
    // The generator behind key making and the transform; both ends must use the same constants.
    static constexpr uint32_t kGeneratorMultiplier = 1664525u;
    static constexpr uint32_t kGeneratorIncrement = 1013904223u;
    static constexpr int kStirPasses = 96;
    static constexpr int kStirDistance = 7;

    XOnlineKey() = default;
    static XOnlineKey* Create();

    void Clear();
    // A number from the text (used cyclically; an empty text counts as one zero character) and
    // the seed; always odd.
    void Generate(const char* text, uint32_t seed);
    void Set(const uint8_t bytes[kByteCount]);
    const uint8_t* GetBytes() const { return m_Bytes; }
    static int GetBitCount() { return int(kByteCount * 8); }
    // -1, 0 or 1 as unsigned numbers.
    int Compare(const XOnlineKey& other) const;
    // This key = base to the power of the exponent's bits read from the lowest up, modulo 2^256.
    // Two such powers commute.
    void Combine(const XOnlineKey& base, const XOnlineKey& exponent);
    // The transform's two directions; each returns the state after the last byte. out may be in.
    uint32_t Encode(uint8_t* out, const uint8_t* in, size_t length, uint32_t state) const;
    uint32_t Decode(uint8_t* out, const uint8_t* in, size_t length, uint32_t state) const;
    // The state both directions start at: bytes 0 to 3, little-endian.
    uint32_t GetTransformStart() const;

    static uint32_t StepGenerator(uint32_t state) { return state * kGeneratorMultiplier + kGeneratorIncrement; }

private:
    uint8_t m_Bytes[kByteCount] = {};
};
