// The type converter: the base conversions, the pairs that do not convert, replacing functions.
#include "engine/runtime/described/XTypeConverter.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/text/XString.h"
#include "tests/engine/runtime/object/ReleaseServicesAtExit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Uses EXPECT because the fatal ASSERT macros return without a value and so cannot stand in a
// function that returns a pointer.
XTypeConverter* Converter()
{
    XTypeConverter* c = XTypeConverter::Get();
    EXPECT_NE(c, nullptr);
    return c;
}

} // namespace

TEST(XTypeConverter, IsOneServiceWithTheNineteenBasePairs)
{
    XTypeConverter* c = Converter();
    EXPECT_EQ(XTypeConverter::Get(), c);
    EXPECT_EQ(XTypeConverter::GetInstance(), c);

    const XValueType* all[] = {&XVT_Boolean, &XVT_Int8,   &XVT_Uint8,   &XVT_Int16,   &XVT_Uint16,
                               &XVT_Int32,   &XVT_Uint32, &XVT_Float32, &XVT_Float64, &XVT_String};
    int pairs = 0;
    // Asks about all 100 ordered pairs of the ten types, a type with itself included, so a pair
    // added or lost changes the sum.
    for (const XValueType* s : all)
        for (const XValueType* d : all)
            if (c->CanConvert(s, d))
                ++pairs;
    EXPECT_EQ(pairs, 19);
    EXPECT_TRUE(c->CanConvert(&XVT_Float32, &XVT_Int8));
    EXPECT_TRUE(c->CanConvert(&XVT_Uint8, &XVT_Boolean));
    // Direction and width both matter: a Uint8 becomes a Boolean but a Uint16 does not, and the
    // narrowing from Float64 to Float32 is missing as well.
    EXPECT_FALSE(c->CanConvert(&XVT_Uint16, &XVT_Boolean));
    EXPECT_FALSE(c->CanConvert(&XVT_Float64, &XVT_Float32));
}

TEST(XTypeConverter, FloatToIntegerTruncatesThenKeepsTheLowBits)
{
    XTypeConverter* c = Converter();
    struct Row
    {
        float Value;
        const XValueType* Type;
        int64_t Expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fraction is dropped towards zero first, then the low bits are kept: 300 is 0x12C and
    // leaves 0x2C, which is 44; 70000 - 65536 leaves 4464; -1 fills 16 bits and reads as 65535.
    // 2^32 has no bits in the low 32, and NaN gives 0.
    const Row rows[] = {
        {-2.7f, &XVT_Int8, -2},          {2.7f, &XVT_Int32, 2},        {300.0f, &XVT_Uint8, 44},
        {-1.0f, &XVT_Uint16, 65535},     {70000.0f, &XVT_Int16, 4464}, {-0.5f, &XVT_Int32, 0},
        {4294967296.0f, &XVT_Uint32, 0}, {nan, &XVT_Int32, 0},         {1e30f, &XVT_Uint8, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Type->GetName()) + " " + std::to_string(row.Value));
        // Wide enough for any row's type and zeroed first, as a conversion fills just the bytes of
        // its own type.
        int64_t out = 0;
        EXPECT_EQ(c->ConvertOne(&row.Value, &XVT_Float32, &out, row.Type), S_OK);
        // Compares only the bytes the type has: an Int8 uses the mask 0xFF, so -2 is compared as
        // 0xFE on both sides.
        int64_t mask = row.Type->GetSize() == 4 ? 0xFFFFFFFF : (int64_t(1) << (8 * row.Type->GetSize())) - 1;
        EXPECT_EQ(out & mask, row.Expected & mask);
    }
}

// Arrays convert in blocks; each value must come out as it does alone, whatever its neighbours.
TEST(XTypeConverter, FloatArraysGiveWhatEachValueGivesAlone)
{
    XTypeConverter* c = Converter();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {2147483648.0f, -2147483648.0f, -2147483904.0f, 3e9f, -3e9f, nan, 1e30f, -0.9f, 65535.5f};
    std::vector<float> values;
    // Ordinary values between -11.25 and 10.75, with fractions, so that truncation shows on both
    // sides of zero.
    for (int i = 0; i < 41; ++i)
        values.push_back(float(i * 37 % 23) - 11.25f);
    // One block with no special value, blocks with one, and specials in the tail.
    values[9] = specials[0];
    // Counted in eights, values 0 to 7 hold no special, 9 lies in the second eight, 17 and 18 in
    // the third, 26 in the fourth and 36 to 39 in the fifth; 40 is left over after them.
    values[17] = specials[1];
    values[18] = specials[2];
    values[26] = specials[5];
    for (size_t i = 0; i < 5; ++i)
        values[36 + i] = specials[i + 3];
    for (const XValueType* type : {&XVT_Int32, &XVT_Uint32, &XVT_Int16, &XVT_Uint8}) {
        SCOPED_TRACE(type->GetName());
        const size_t size = type->GetSize();
        std::vector<uint8_t> all(values.size() * size);
        ASSERT_EQ(c->Convert(values.data(), &XVT_Float32, all.data(), type, uint32_t(values.size())), S_OK);
        for (size_t i = 0; i < values.size(); ++i) {
            // Four bytes hold the widest of the types tried here.
            uint8_t one[4] = {};
            ASSERT_EQ(c->ConvertOne(&values[i], &XVT_Float32, one, type), S_OK);
            EXPECT_EQ(std::memcmp(one, &all[i * size], size), 0) << "value " << values[i] << " at " << i;
        }
    }
    // In place, float32 to int32: each value read before its place is written.
    std::vector<float> inPlace = values;
    ASSERT_EQ(c->Convert(inPlace.data(), &XVT_Float32, inPlace.data(), &XVT_Int32, uint32_t(inPlace.size())), S_OK);
    std::vector<int32_t> expected(values.size());
    ASSERT_EQ(c->Convert(values.data(), &XVT_Float32, expected.data(), &XVT_Int32, uint32_t(values.size())), S_OK);
    // The float vector now holds integer bit patterns, so it is compared as bytes. As floats it
    // would mislead: the bits of -1 are a NaN, which is not equal even to itself.
    EXPECT_EQ(std::memcmp(inPlace.data(), expected.data(), expected.size() * 4), 0);
}

// Every special value in every lane of a block, beside ordinary values (and INT32_MIN itself,
// which a packed truncation also answers for values it cannot hold).
TEST(XTypeConverter, SpecialValuesInAnyLaneOfABlockGiveTheirOwnResult)
{
    XTypeConverter* c = Converter();
    // -2147483648 is INT32_MIN and fits, while -2147483904 is the next float below it and does
    // not: the two sides of the lower limit.
    const float specials[] = {2147483648.0f,
                              -2147483648.0f,
                              -2147483904.0f,
                              3e9f,
                              -3e9f,
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::infinity()};
    for (float special : specials)
        for (int lane = 0; lane < 8; ++lane) {
            // The two large values, 2^31 - 128 with either sign, are the floats closest to the
            // limits that are still inside them; they must not be taken for overflow.
            float block[8] = {1.5f, -2.5f, 7.9f, -0.1f, 100.0f, -2147483520.0f, 2147483520.0f, 0.0f};
            block[lane] = special;
            int32_t all[8] = {};
            ASSERT_EQ(c->Convert(block, &XVT_Float32, all, &XVT_Int32, 8), S_OK);
            // Checks the neighbours as well as the special lane, since special handling of one
            // lane could spoil the others.
            for (int k = 0; k < 8; ++k) {
                int32_t one = 0;
                ASSERT_EQ(c->ConvertOne(&block[k], &XVT_Float32, &one, &XVT_Int32), S_OK);
                EXPECT_EQ(all[k], one) << "special " << special << " in lane " << lane << ", lane " << k;
            }
        }
}

TEST(XTypeConverter, WideningAndBooleans)
{
    XTypeConverter* c = Converter();
    int16_t s[3] = {-3, 0, 7};
    float f[3] = {};
    EXPECT_EQ(c->Convert(s, &XVT_Int16, f, &XVT_Float32, 3), S_OK);
    EXPECT_EQ(f[0], -3.0f);
    EXPECT_EQ(f[2], 7.0f);
    // Lies above INT32_MAX, so reading it as signed would give a negative float. The value is
    // exact in a float, which allows the plain comparison.
    uint32_t big = 4000000000u;
    float g = 0;
    EXPECT_EQ(c->ConvertOne(&big, &XVT_Uint32, &g, &XVT_Float32), S_OK);
    EXPECT_EQ(g, 4000000000.0f);
    uint8_t bytes[2] = {5, 0};
    // Starts as 9 so that a 0 below proves the byte was written; the 5 comes out as exactly 1.
    uint8_t flags[2] = {9, 9};
    EXPECT_EQ(c->Convert(bytes, &XVT_Uint8, flags, &XVT_Boolean, 2), S_OK);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    uint8_t t = 1;
    int32_t wide = 0;
    EXPECT_EQ(c->ConvertOne(&t, &XVT_Boolean, &wide, &XVT_Int32), S_OK);
    EXPECT_EQ(wide, 1);
}

TEST(XTypeConverter, UnregisteredPairsAreNotImplemented)
{
    XTypeConverter* c = Converter();
    uint16_t v = 3;
    uint8_t b = 7;
    EXPECT_EQ(c->ConvertOne(&v, &XVT_Uint16, &b, &XVT_Boolean), E_NOTIMPL);
    // A refused pair leaves the destination as it was.
    EXPECT_EQ(b, 7);
    float f = 1;
    double d = 0;
    EXPECT_EQ(c->ConvertOne(&f, &XVT_Float32, &d, &XVT_Float64), E_NOTIMPL);
}

TEST(XTypeConverter, SameTypeCopiesValues)
{
    XTypeConverter* c = Converter();
    uint32_t a[2] = {1, 2}, b[2] = {};
    EXPECT_EQ(c->Convert(a, &XVT_Uint32, b, &XVT_Uint32, 2), S_OK);
    EXPECT_EQ(b[1], 2u);
    XString s[1] = {"shared"};
    XString t[1];
    EXPECT_EQ(c->Convert(s, &XVT_String, t, &XVT_String, 1), S_OK);
    EXPECT_EQ(t[0], "shared");
    // Copying a string shares its text: one text, with s[0] and t[0] as its two references.
    EXPECT_EQ(s[0].GetRefCount(), 2);
}

TEST(XTypeConverter, RegisterReplacesAndReturnsTheOldFunction)
{
    XTypeConverter* c = Converter();
    // Writes a constant no real conversion of 1 would give, so the result shows which function
    // ran.
    XConvertFunction custom = [](const void*, const XValueType*, void* d, const XValueType*, uint32_t n) -> ZefResult {
        for (uint32_t i = 0; i < n; ++i)
            static_cast<double*>(d)[i] = 42.0;
        return S_OK;
    };
    // Null means the pair had no function before, not that registering failed.
    EXPECT_EQ(c->Register(&XVT_Int32, &XVT_Float64, custom), nullptr);
    EXPECT_EQ(c->Find(&XVT_Int32, &XVT_Float64), custom);
    int32_t i = 1;
    double d = 0;
    EXPECT_EQ(c->ConvertOne(&i, &XVT_Int32, &d, &XVT_Float64), S_OK);
    EXPECT_EQ(d, 42.0);
    // Registering null removes the pair. The converter is shared by the tests of this process, so
    // a leftover function would add a twentieth pair to the count made above.
    EXPECT_EQ(c->Register(&XVT_Int32, &XVT_Float64, nullptr), custom);
    EXPECT_FALSE(c->CanConvert(&XVT_Int32, &XVT_Float64));
}

TEST(XTypeConverter, CreationByClassGuidGivesTheRegisteredService)
{
    XTypeConverter* c = Converter();
    // Creating by guid hands back the running service instead of a second converter. The pointer
    // brings no reference of its own, as the count of 1 below shows, so it must not be released
    // here.
    ZefObjectBase* created = ZefCreateInstance(XTypeConverter::kClassGuid);
    EXPECT_EQ(created, static_cast<ZefObjectBase*>(c));
    EXPECT_EQ(ZefGetCore()->GetService(XTypeConverter::kClassGuid), static_cast<XUnknown*>(c));
    EXPECT_EQ(c->GetRefCount(), 1); // the service table's reference
}
