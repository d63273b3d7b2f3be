/*
 * Checks the parts of the reverb around its filters: the delay lines, the mapping from user
 * properties to engine settings, and the staged change from one settings snapshot to the next. The
 * lines get their memory by the two-pass layout, measured first and carved second. The mapper
 * needs a format before it is applied, and applying it clears the dirty flags that the property
 * setters raise. The snapshot tests replace the audio engine with a recorder, so they check the
 * order and length of the stages without any sound.
 */
#include "engine/sound/dsp/ReverbLines.h"
#include "engine/sound/dsp/ReverbParameterMapper.h"
#include "engine/sound/dsp/ReverbSnapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A component with its memory from the two-pass layout.
template <typename T> struct Laid
{
    T part;
    std::vector<float> memory;
    explicit Laid(uint32_t rate)
    {
        // The first pass adds up the bytes needed. The second, with the cursor on real memory,
        // repeats the same Setup to place the buffers, so both passes must be given the same rate.
        DspCarver measure;
        Setup(measure, rate);
        // The four extra floats cover the remainder lost in the division and leave some slack; the
        // zeros make each line start silent.
        memory.assign(measure.total / sizeof(float) + 4, 0.0f);
        DspCarver carve;
        carve.cursor = reinterpret_cast<uint8_t*>(memory.data());
        Setup(carve, rate);
    }
    void Setup(DspCarver& c, uint32_t rate)
    {
        // AllpassPair's Setup has no third argument, so the choice has to be made at compile time:
        // the other call would not compile for it.
        if constexpr (std::is_same_v<T, AllpassPair>)
            part.Setup(rate, c);
        else
            part.Setup(rate, c, 0);
    }
};

TEST(ReverbLinesTest, AllpassLengthsArePrimesOfTheRate)
{
    const struct
    {
        // The lengths fit scaling with the rate and going up to the next prime: 1051 * 44100 /
        // 48000 is about 965.6, and the next prime is 967.
        uint32_t rate, l1, l2;
    } cases[] = {{48000, 1051, 337}, {44100, 967, 311}, {22050, 487, 157}};
    for (const auto& c : cases) {
        Laid<AllpassPair> a(c.rate);
        EXPECT_EQ(a.part.GetLength(0), c.l1);
        EXPECT_EQ(a.part.GetLength(1), c.l2);
    }
    // 2 is prime but even, so the answer is 3; 9 is odd but 3 * 3, so it moves on to 11.
    EXPECT_EQ(AllpassPair::OddPrimeAtLeast(2), 3u);
    EXPECT_EQ(AllpassPair::OddPrimeAtLeast(9), 11u);
}

TEST(ReverbLinesTest, AllpassImpulseResponse)
{
    Laid<AllpassPair> a(44100);
    std::vector<float> buf(128, 0.0f);
    buf[0] = 1.0f;
    a.part.Process(buf.data(), 128);
    // The direct path crosses both stages in series, so their gains multiply to 0.49. The shorter
    // line is 311 samples at this rate, so nothing fed back can show within these 128.
    EXPECT_FLOAT_EQ(buf[0], 0.49f);
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(buf[i], 0.0f);
}

TEST(ReverbLinesTest, ModulatedDelayWithoutDepthDelaysOneSample)
{
    Laid<ModulatedDelay> m(44100);
    std::vector<float> in(128), out(128);
    for (int i = 0; i < 128; ++i)
        in[i] = float(i + 1);
    // The first value is the modulation period, the second its depth. With no depth the read point
    // stays one sample behind the write point.
    m.part.Process({1000.0f, 0.0f}, in.data(), out.data(), 128);
    EXPECT_EQ(out[0], 0.0f);
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(out[i], in[i - 1]);
    // A period of 1 or less steps the phase by a whole turn: it stays put.
    const float phase = m.part.GetPhase();
    m.part.Process({0.5f, 100.0f}, in.data(), out.data(), 128);
    EXPECT_FLOAT_EQ(m.part.GetPhase(), phase);
}

TEST(ReverbLinesTest, EchoWithoutGainStillFeedsItsRing)
{
    Laid<EchoLine> e(44100);
    std::vector<float> in(128, 0.0f), out(128, 0.0f);
    in[0] = 1.0f;
    // The last field is the output gain. At 0 nothing is heard, but the impulse must still be
    // written to the ring, or the next call would find nothing there.
    const EchoSettings silent{128, 0.5f, 0.0f};
    e.part.Process(silent, in.data(), out.data(), 128);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    const EchoSettings heard{128, 0.5f, 1.0f};
    std::vector<float> zeros(128, 0.0f);
    e.part.Process(heard, zeros.data(), out.data(), 128);
    EXPECT_FLOAT_EQ(out[0], 0.5f); // the impulse, 128 samples on, with its feedback
}

class MapperTest : public ::testing::Test
{
protected:
    ReverbFormat Format(uint32_t rate, uint32_t channels)
    {
        ReverbFormat f;
        f.rate = rate;
        f.channels = channels;
        // Lengths are simple fractions of the rate that leave room for the delays: at 48000 they
        // are 4800, 48000 and 24000, with lines of 2400 to 2700 samples.
        f.lateLengthB = uint32_t(rate / 10);
        f.lateLengthC = rate;
        f.lengthD = rate / 2;
        for (int k = 0; k < 4; ++k)
            f.lineLengths[k] = rate / 20 + 100 * uint32_t(k);
        return f;
    }
};

TEST_F(MapperTest, DefaultsComputeEverythingAndClearDirty)
{
    const ReverbFormat f = Format(48000, 4);
    ReverbParameterMapper m;
    m.SetFormat(&f);
    ReverbProperties p;
    // Starts at all zeros, so a nonzero field below proves that Apply computed it from the
    // defaults.
    ReverbSettings s = {};
    m.Apply(s, p);
    EXPECT_EQ(p.dirty, 0u);
    EXPECT_EQ(s.reflectionLines[0].length, 48000u);
    EXPECT_EQ(s.reflectionLines[1].length, 48000u);
    EXPECT_EQ(s.inputHighCut.gain, 0.0f); // room -10000
    EXPECT_GT(s.lateLines[0].decay.gain, 0.0f);
    EXPECT_LT(s.lateLines[0].decay.gain, 1.0f);
    for (const LateLineSettings& l : s.lateLines)
        EXPECT_EQ(l.tapA % 4, 0u);
    // 3600 samples are 75 ms at 48 kHz.
    EXPECT_EQ(s.echoDelay, 3600u);
    EXPECT_GT(s.segmentTaps[2], s.segmentTaps[0]);
}

TEST_F(MapperTest, RoomLevelsAndDelayScaling)
{
    const ReverbFormat f = Format(44100, 2);
    ReverbParameterMapper m;
    m.SetFormat(&f);
    ReverbSettings s = {};
    ReverbProperties p;
    m.Apply(s, p);
    const struct
    {
        int32_t room;
        // Levels are in hundredths of a decibel: -2000 gives 10^(-2000 / 2000) = 0.1. The bottom
        // value -10000 is full silence, not the 0.00001 that the formula would give.
        float gain;
    } rooms[] = {{0, 1.0f}, {-2000, 0.1f}, {-10000, 0.0f}};
    for (const auto& r : rooms) {
        p.SetRoom(r.room);
        m.Apply(s, p);
        EXPECT_NEAR(s.inputHighCut.gain, r.gain, 1e-5f) << r.room;
    }
    // A delay of zero still leaves a base comb length, which is what the threefold length at 0.1
    // is measured against.
    p.SetReverbDelay(0.0f);
    m.Apply(s, p);
    const uint32_t comb = s.earlyTaps[0].combDelay;
    p.SetReverbDelay(0.1f);
    m.Apply(s, p);
    EXPECT_NEAR(double(s.earlyTaps[0].combDelay), 3.0 * comb, 8.0); // each rounded up to 4
}

TEST_F(MapperTest, PanWeights)
{
    float w[4];
    // The third argument is the number of weights to fill, the fourth the channel layout. A vector
    // pointing halfway between right and front puts everything into channel 1, and a zero vector
    // spreads evenly.
    ComputePanWeights({0.707f, 0.0f, 0.707f}, w, 4, 4);
    EXPECT_EQ(w[1], 1.0f);
    EXPECT_EQ(w[0] + w[2] + w[3], 0.0f);
    ComputePanWeights({0.0f, 0.0f, 0.0f}, w, 4, 4);
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    // With a two-channel layout just the sideways part counts: (1 - 0.5) / 2 = 0.25 left and (1 +
    // 0.5) / 2 = 0.75 right, repeated for the second pair.
    ComputePanWeights({0.5f, 0.0f, 0.0f}, w, 4, 2);
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.75f);
    EXPECT_FLOAT_EQ(w[2], 0.25f);
    EXPECT_FLOAT_EQ(w[3], 0.75f);
    float pair[2];
    ComputePanWeights({-1.0f, 0.0f, 0.0f}, pair, 2, 1);
    EXPECT_FLOAT_EQ(pair[0] + pair[1], 1.0f);
}

TEST_F(MapperTest, PropertySettersClamp)
{
    ReverbProperties p;
    // A fresh object already has flags raised; clearing them lets the last check see just the bits
    // the setters below add.
    p.dirty = 0;
    p.SetLFReference(5.0f);
    EXPECT_EQ(p.lfReference, 20.0f);
    p.SetLFReference(3000.0f);
    EXPECT_EQ(p.lfReference, 2000.0f);
    p.SetModulationTime(4.5f);
    EXPECT_EQ(p.modulationTime, 4.5f);
    // NaN fails every comparison, so a plain clamp could let it through; here it has to end at the
    // lower bound.
    p.SetDecayTime(std::nanf(""));
    EXPECT_EQ(p.decayTime, 0.1f);
    p.SetReflections(1e30f);
    EXPECT_EQ(p.reflections, 3.163f);
    EXPECT_EQ(p.dirty,
              kReverbDirtyLFReference | kReverbDirtyModulationTime | kReverbDirtyDecayTime | kReverbDirtyReflections);
}

TEST_F(MapperTest, FieldsWrittenPastTheSettersStayFinite)
{
    const ReverbFormat f = Format(44100, 4);
    ReverbParameterMapper m;
    m.SetFormat(&f);
    ReverbProperties p;
    // Direct writes skip both the clamping and the dirty flags. The values still reach Apply
    // because a fresh object starts out dirty, so the mapper itself must keep the results finite.
    p.decayTime = 0.0f;
    p.decayLFRatio = -1.0f;
    p.decayHFRatio = std::nanf("");
    p.echoTime = 1e30f;
    p.environmentSize = -5.0f;
    p.reverbPan = {1e30f, 0.0f, -1e30f};
    p.reflectionsPan = {std::nanf(""), 0.0f, 0.0f};
    ReverbSettings s = {};
    m.Apply(s, p);
    EXPECT_EQ(p.dirty, 0u);
    EXPECT_TRUE(std::isfinite(s.echoFeedback));
    for (const LateLineSettings& l : s.lateLines) {
        EXPECT_TRUE(std::isfinite(l.decay.gain) && std::isfinite(l.decay.b0) && std::isfinite(l.outputGain));
    }
    for (const EarlyTapSettings& e : s.earlyTaps)
        EXPECT_TRUE(std::isfinite(e.outputGain));
}

// Snapshots over a fake engine of three stages that records what it saw.
class CountingSnapshots : public ReverbSnapshots
{
public:
    CountingSnapshots() { m_StageCount = 3; }
    bool Process(const float*, bool, float* const*, uint32_t) override
    {
        // The base class has already set m_Stage for this block when it calls Process, so the list
        // shows the stage of each block in order.
        stages.push_back(m_Stage);
        if (m_Fading && m_Countdown >= 0 && uint32_t(m_Countdown) <= 128)
            *m_Current = *m_Next; // the last component hands over as the engine's would
        return true;
    }
    // The tests use echoGain as a label that tells which of the settings is current.
    float CurrentEcho() const { return m_Current->echoGain; }
    std::vector<int> stages;
};

TEST(ReverbSnapshotsTest, StagedFadeTakesFourBlocksAStageAndQueuesChanges)
{
    CountingSnapshots s;
    ASSERT_TRUE(s.Allocate());
    ReverbSettings a = {}, b = {}, c = {};
    a.echoGain = 1;
    b.echoGain = 2;
    c.echoGain = 3;
    s.SetSettings(a, true);
    s.SetSettings(b, false);
    s.SetSettings(c, false); // replaces b before the fade starts
    // Null outputs are enough, as the overridden Process never touches the audio pointers.
    float* out[4] = {};
    // Three stages of four 128-sample blocks, 512 samples each, make up exactly one fade.
    for (int i = 0; i < 12; ++i)
        s.ProcessBlock(nullptr, false, out, 128);
    EXPECT_FALSE(s.IsFading());
    EXPECT_EQ(s.CurrentEcho(), 3.0f);
    const std::vector<int> expected = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    EXPECT_EQ(s.stages, expected);
    // A change during a fade waits for it to end.
    s.stages.clear();
    s.SetSettings(a, false);
    s.ProcessBlock(nullptr, false, out, 128);
    // The fade to a is already one block in, so b must queue instead of replacing it, unlike c
    // above, which arrived before the first block.
    s.SetSettings(b, false);
    for (int i = 0; i < 11; ++i)
        s.ProcessBlock(nullptr, false, out, 128);
    EXPECT_EQ(s.CurrentEcho(), 1.0f);
    EXPECT_EQ(s.stages.back(), 2);
    // Block 13 is the first after the fade to a, and the queued b must start its own fade there,
    // back at stage 0.
    s.ProcessBlock(nullptr, false, out, 128);
    EXPECT_TRUE(s.IsFading());
    EXPECT_EQ(s.GetStage(), 0);
}

} // namespace
