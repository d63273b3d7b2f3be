/*
 * Checks the number arithmetic of XOnlineKey and the byte transform built on it. Small keys with
 * known values pin down Combine and Compare, while generated keys exercise the key agreement and
 * the round trip through Encode and Decode. Combine stores its result in the object it is called
 * on, the first argument being the base and the second the exponent.
 */
#include "code/brantle/net/link/XOnlineKey.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

ZefPtr<XOnlineKey> KeyTestGenerated(const char* text, uint32_t seed)
{
    ZefPtr<XOnlineKey> key = XOnlineKey::Create();
    key->Generate(text, seed);
    return key;
}

ZefPtr<XOnlineKey> KeyTestSmall(uint8_t low)
{
    // Byte 0 is the lowest, so the key's value equals low; the remaining bytes are zero.
    uint8_t bytes[XOnlineKey::kByteCount] = {low};
    ZefPtr<XOnlineKey> key = XOnlineKey::Create();
    key->Set(bytes);
    return key;
}

TEST(XOnlineKeyTest, APowerOfZeroIsOneAndOfOneIsTheBase)
{
    ZefPtr<XOnlineKey> base = KeyTestGenerated("base", 7);
    ZefPtr<XOnlineKey> result = XOnlineKey::Create();
    result->Combine(*base, *KeyTestSmall(0));
    EXPECT_EQ(result->Compare(*KeyTestSmall(1)), 0);
    result->Combine(*base, *KeyTestSmall(1));
    EXPECT_EQ(result->Compare(*base), 0);
    // Bits are read from the lowest up: exponent 6 (110) applies the power 3 (011).
    ZefPtr<XOnlineKey> three = XOnlineKey::Create();
    // A plain power would give 64. Squaring and multiplying over the bits 0, 1, 1 gives 1, then 2,
    // then 2 * 2 * 2 = 8; the zero bits above must not count, or 8 would be squared again.
    three->Combine(*KeyTestSmall(2), *KeyTestSmall(6));
    EXPECT_EQ(three->Compare(*KeyTestSmall(8)), 0);
}

TEST(XOnlineKeyTest, BothEndsOfAnAgreementHoldTheSameKey)
{
    const struct
    {
        const char* First;
        uint32_t FirstSeed;
        const char* Second;
        uint32_t SecondSeed;
    } kCases[] = {{"1", 100, "2", 100}, {"17", 0xFFFFFFFFu, "9", 12345}, {"machine", 0, "", 1}};
    ZefPtr<XOnlineKey> base = KeyTestGenerated("Brantle 1.0", 3);
    for (const auto& c : kCases) {
        ZefPtr<XOnlineKey> a = KeyTestGenerated(c.First, c.FirstSeed);
        ZefPtr<XOnlineKey> b = KeyTestGenerated(c.Second, c.SecondSeed);
        ZefPtr<XOnlineKey> publicA = XOnlineKey::Create();
        ZefPtr<XOnlineKey> publicB = XOnlineKey::Create();
        // Each end raises the common base to its own key and later raises the other's result to
        // that same key. Both orders of the two exponents must give one value.
        publicA->Combine(*base, *a);
        publicB->Combine(*base, *b);
        ZefPtr<XOnlineKey> sharedA = XOnlineKey::Create();
        ZefPtr<XOnlineKey> sharedB = XOnlineKey::Create();
        sharedA->Combine(*publicB, *a);
        sharedB->Combine(*publicA, *b);
        EXPECT_EQ(sharedA->Compare(*sharedB), 0) << c.First << " / " << c.Second;
        EXPECT_EQ(a->GetBytes()[0] & 1, 1) << "a generated key is odd";
    }
}

TEST(XOnlineKeyTest, DecodingUndoesEncodingAndEndsInTheSameState)
{
    ZefPtr<XOnlineKey> key = KeyTestGenerated("shared", 42);
    std::vector<uint8_t> plain(300);
    // The product wraps at 256, so index 37 holds 259 - 256 = 3.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 7);
    std::vector<uint8_t> coded(plain.size());
    std::vector<uint8_t> back(plain.size());
    const uint32_t start = key->GetTransformStart();
    const uint32_t sent = key->Encode(coded.data(), plain.data(), plain.size(), start);
    EXPECT_NE(coded, plain);
    // Received in two pieces, as a stream arrives.
    uint32_t received = key->Decode(back.data(), coded.data(), 100, start);
    received = key->Decode(back.data() + 100, coded.data() + 100, 200, received);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(received, sent);
}

TEST(XOnlineKeyTest, ComparesAsUnsignedNumbersFromTheTop)
{
    uint8_t high[XOnlineKey::kByteCount] = {};
    // Byte 31 is the top one. Its 1 must outweigh the 255 in byte 0 of the other key, which a
    // comparison starting at the low end would get wrong.
    high[31] = 1;
    ZefPtr<XOnlineKey> big = XOnlineKey::Create();
    big->Set(high);
    EXPECT_EQ(big->Compare(*KeyTestSmall(255)), 1);
    EXPECT_EQ(KeyTestSmall(255)->Compare(*big), -1);
    big->Clear();
    EXPECT_EQ(big->Compare(*KeyTestSmall(0)), 0);
    EXPECT_EQ(XOnlineKey::GetBitCount(), 256);
}

} // namespace
