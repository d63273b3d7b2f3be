#pragma once
// Records of every kind of field the net stream meets, for its tests (and its fuzz target):
// WireLeaf holds one number; WireSample one field or array of each streamed type, a compound the
// stream skips, and references to leaves and to another sample (for nesting); WireMatrix the
// 4 x 4 matrices and a 64-bit number, which the stream does not carry.
#include "code/brantle/data/records/GameRecord.h"
#include "engine/runtime/math/XMatrix4.h"

class NetStream;

#define ZN_WIRE_MODES(VALUE) VALUE(kWireModeA) VALUE(kWireModeB) VALUE(kWireModeC)
ZN_DECLARE_RECORD_ENUM(WireModeEnum, ZN_WIRE_MODES)

#define ZN_WIRE_LEAF_FIELDS(FIELD, ARRAY) FIELD(0, Value, int32_t, 0, 0)

class WireLeaf : public XContainer
{
    ZN_DECLARE_RECORD(WireLeaf, XContainer, "{0c1f6a2e-51d3-4a0b-9d6e-5a1e00000001}", ZN_WIRE_LEAF_FIELDS)
};

class WireSample;

#define ZN_WIRE_SAMPLE_FIELDS(FIELD, ARRAY)                                                                            \
    FIELD(0, Flag, bool, false, false)                                                                                 \
    FIELD(1, Small, int8_t, 0, 0)                                                                                      \
    FIELD(2, Half, int16_t, 0, 0)                                                                                      \
    FIELD(3, Word, uint32_t, 0, 0)                                                                                     \
    FIELD(4, Real, float, 0.0f, 0.0f)                                                                                  \
    FIELD(5, Mode, WireModeEnum, kWireModeA, kWireModeA)                                                               \
    FIELD(6, Name, XString, "", "")                                                                                    \
    FIELD(7, Where, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                              \
    FIELD(8, Colour, Color4ub, (Color4ub{1, 2, 3, 4}), (Color4ub{1, 2, 3, 4}))                                         \
    ARRAY(9, Modes, WireModeEnum)                                                                                      \
    ARRAY(10, Flags, bool)                                                                                             \
    ARRAY(11, Names, XString)                                                                                          \
    FIELD(12, Leaf, ZnRecordRef<WireLeaf>, nullptr, nullptr)                                                           \
    ARRAY(13, Leaves, WireLeaf*)                                                                                       \
    FIELD(14, Next, ZnRecordRef<WireSample>, nullptr, nullptr)

class WireSample : public XContainer
{
    ZN_DECLARE_RECORD(WireSample, XContainer, "{0c1f6a2e-51d3-4a0b-9d6e-5a1e00000002}", ZN_WIRE_SAMPLE_FIELDS)
};

class WireMatrix : public XContainer
{
    ZEF_DECLARE_CLASS(WireMatrix, XContainer, "{0c1f6a2e-51d3-4a0b-9d6e-5a1e00000003}")
public:
    XMatrix4 m_Matrix{};
    int64_t m_Big = 0;
    MFieldArray<XMatrix4> m_Matrices;
};

// Registers WireLeaf, WireSample and WireMatrix (positions 0, 1, 2).
void RegisterWireTestClasses(NetStream* stream);
