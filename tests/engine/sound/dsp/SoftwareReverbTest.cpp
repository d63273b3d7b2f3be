/*
 * Drives the software reverb at three levels: the engine's memory layout, the block processing
 * with its tail, and the effect that feeds it from voice sends. A reverb must be configured with a
 * format before it will process; properties are then applied at once or by a cross-fade, and
 * blocks of up to 128 mono samples come out as four planes. Process returns false when it has
 * nothing to run, either because configuration failed or because the tail has ended. The effect
 * collects 16-bit sends into one input block, runs the reverb and adds the result to a mixer.
 */
#include "engine/sound/dsp/SoftwareReverb.h"
#include "engine/sound/dsp/DspMemory.h"
#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/dsp/SoftwareReverbEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The pointers refer to this object's own buffer, so a copy would still point into the object it
// was copied from.
struct ReverbPlanes
{
    // Must stay declared before ptr, whose initialisers read it.
    std::vector<float> data = std::vector<float>(4 * 128, 0.0f);
    float* ptr[4] = {data.data(), data.data() + 128, data.data() + 256, data.data() + 384};
    void Clear() { std::fill(data.begin(), data.end(), 0.0f); }
    // Summed in double so that the very small squares of a late tail are not lost beside larger
    // ones.
    double Energy() const
    {
        double e = 0;
        for (float v : data)
            e += double(v) * v;
        return e;
    }
    bool Finite() const
    {
        for (float v : data)
            if (!std::isfinite(v))
                return false;
        return true;
    }
};

// Sets only channels and rate; Configure fills in the lengths that follow from them.
ReverbFormat Format44()
{
    ReverbFormat f;
    f.channels = 4;
    f.rate = 44100;
    return f;
}

void Audible(ReverbProperties& p)
{
    p.SetRoom(0);
    p.SetReverb(1.0f);
    p.SetReflections(1.0f);
}

TEST(SoftwareReverbTest, FormatDefaultsAndRelayout)
{
    SoftwareReverb r;
    ASSERT_TRUE(r.Configure(Format44()));
    const ReverbFormat& f = r.GetFormat();
    // These defaults scale with the rate: at 44100 Hz, 4410 samples are 0.1 s, 22050 are 0.5 s and
    // 44100 are 1 s.
    EXPECT_EQ(f.inputLength, 23831u);
    EXPECT_EQ(f.lateLengthB, 4410u);
    EXPECT_EQ(f.lateLengthC, 44100u);
    EXPECT_EQ(f.lengthD, 22050u);
    EXPECT_EQ(f.lineLengths[0], 2145u);
    EXPECT_EQ(f.lineLengths[3], 3758u);
    EXPECT_EQ(r.GetEngine().GetInputRingSize(), 23832u);
    // The address of the current settings serves as the witness: it must be the same after the
    // format is set again.
    const ReverbSettings* before = r.GetEngine().GetCurrent();
    EXPECT_TRUE(r.GetEngine().SetFormat(f)); // same format: nothing laid out again
    EXPECT_EQ(before, r.GetEngine().GetCurrent());
    EXPECT_TRUE(r.GetEngine().IsReady());
}

TEST(SoftwareReverbTest, RefusesHostileFormatsAndAllocationFailure)
{
    // Each entry breaks one thing: no channels, too many channels, a rate of zero, a length of
    // 0xffffffff, and a rate of 4 MHz.
    for (ReverbFormat f : {ReverbFormat{0, 44100, 0, 0, 0, 0, {}}, ReverbFormat{9, 44100, 0, 0, 0, 0, {}},
                           ReverbFormat{2, 0, 0, 0, 0, 0, {}}, ReverbFormat{2, 44100, 0xffffffffu, 0, 0, 0, {}},
                           ReverbFormat{2, 4000000, 0, 0, 0, 0, {}}}) {
        SoftwareReverb r;
        EXPECT_FALSE(r.Configure(f));
        ReverbPlanes out;
        std::vector<float> in(128, 1.0f);
        // After a refused format Process must turn the block down, since no delay lines have been
        // laid out.
        EXPECT_FALSE(r.Process(in.data(), true, out.ptr, 128));
    }
    // The allocator is global to the process, so it has to be put back before another test
    // configures a reverb.
    DspSetAllocator([](size_t) -> void* { return nullptr; }, [](void*) {});
    SoftwareReverb starved;
    // EXPECT and not ASSERT: a failed ASSERT would leave the test here, with the failing allocator
    // still installed.
    EXPECT_FALSE(starved.Configure(Format44()));
    DspSetAllocator(nullptr, nullptr);
    EXPECT_FALSE(starved.GetEngine().IsReady());
}

TEST(SoftwareReverbTest, ImpulseResponseRingsAndDecays)
{
    SoftwareReverb r;
    ASSERT_TRUE(r.Configure(Format44()));
    ReverbProperties p;
    p.dirty = 0;
    Audible(p);
    p.SetDecayTime(1.0f);
    r.SetProperties(p, true);
    std::vector<float> impulse(128, 0.0f);
    impulse[64] = 10000.0f; // past the fade-in of input after silence
    ReverbPlanes out;
    ASSERT_TRUE(r.Process(impulse.data(), true, out.ptr, 128));
    std::vector<double> energy;
    for (int block = 0; block < 1400; ++block) {
        // Without this, samples left over from the block before could be counted again in the
        // energy.
        out.Clear();
        r.Process(nullptr, false, out.ptr, 128);
        ASSERT_TRUE(out.Finite());
        energy.push_back(out.Energy());
    }
    double early = 0, late = 0;
    // The early window is 100 * 128 samples, about 0.29 s, and starts with the block after the
    // impulse.
    for (int b = 0; b < 100; ++b)
        early += energy[size_t(b)];
    for (int b = 1000; b < 1100; ++b)
        late += energy[size_t(b)];
    EXPECT_GT(early, 0.0);
    // Energy is a squared quantity, so a factor of 1e-4 is 40 dB.
    EXPECT_LT(late, early * 1e-4); // decay time 1 s: well past -40 dB after 3 s
}

TEST(SoftwareReverbTest, TailEndsAfterTwiceItsLength)
{
    SoftwareReverb r;
    ASSERT_TRUE(r.Configure(Format44()));
    ReverbProperties p;
    p.dirty = 0;
    p.SetDecayTime(2.5f);
    r.SetProperties(p, true);
    // 2.5 s of decay after 11 ms of reflections delay and 40 ms of late delay, and the quarter
    // second the engine's own lines ring.
    EXPECT_EQ(r.GetTailLength(), 123525u);
    std::vector<float> in(128, 100.0f);
    ReverbPlanes out;
    EXPECT_TRUE(r.Process(in.data(), true, out.ptr, 128));
    uint32_t silent = 0;
    while (r.Process(nullptr, false, out.ptr, 128))
        silent += 128;
    // The call that returns false is not counted by the loop, hence the extra 128. Twice the tail
    // is 247050 samples, and 1931 blocks of 128 are the first to pass it.
    EXPECT_EQ(silent + 128, 247168u); // first count beyond 247050
    EXPECT_FALSE(r.Process(nullptr, false, out.ptr, 128));
    EXPECT_TRUE(r.Process(in.data(), true, out.ptr, 128)); // input brings it back
    // A room under one second still rings: its tail is counted to the sample, not in whole seconds.
    p.SetDecayTime(0.5f);
    r.SetProperties(p, true);
    // (0.5 + 0.301) * 44100 = 35324.1, again rounded up.
    EXPECT_EQ(r.GetTailLength(), 35325u);
    silent = 0;
    while (r.Process(nullptr, false, out.ptr, 128))
        silent += 128;
    EXPECT_EQ(silent + 128, 70656u); // first count beyond 70650
    // A high band that decays twice as slowly as the decay time keeps the tail twice as long.
    p.SetDecayHFRatio(2.0f);
    r.SetProperties(p, true);
    // The high band takes 2 * 0.5 = 1 s, so the tail is (1 + 0.301) * 44100 = 57374.1, rounded up.
    EXPECT_EQ(r.GetTailLength(), 57375u);
    // Broken values from outside are held to their ranges by the setters.
    p.SetDecayTime(std::numeric_limits<float>::quiet_NaN());
    p.SetReverbDelay(std::numeric_limits<float>::infinity());
    r.SetProperties(p, true);
    // The high band ratio is still 2, so the bound allows twice a decay of 20 s, then 0.4 s of
    // delays and the 0.25 s of ringing.
    EXPECT_LE(r.GetTailLength(), uint32_t(44100 * (2 * 20.0 + 0.4 + 0.25)) + 1);
}

TEST(SoftwareReverbTest, PropertyChangeCrossFadesWithoutClicks)
{
    SoftwareReverb r;
    ASSERT_TRUE(r.Configure(Format44()));
    ReverbProperties p;
    p.dirty = 0;
    Audible(p);
    r.SetProperties(p, true);
    std::vector<float> in(128);
    ReverbPlanes out;
    uint32_t seed = 7;
    float maxStep = 0.0f, maxStepDuringFade = 0.0f, last = 0.0f;
    for (int block = 0; block < 200; ++block) {
        for (float& v : in) {
            seed = seed * 1664525u + 1013904223u;
            v = float(int32_t(seed >> 16) % 2000 - 1000);
        }
        // The change comes at block 100, after the reverb has filled and blocks 50 to 99 have
        // measured the usual step between samples of the same noise.
        if (block == 100) {
            p.SetReverbDelay(0.1f);
            p.SetReflectionsDelay(0.25f);
            p.SetEchoDepth(1.0f);
            p.SetDecayTime(5.0f);
            p.SetEnvironmentSize(1.0f);
            // Passing false asks for the cross-fade; true, as at the start, applies the properties
            // at once.
            r.SetProperties(p, false);
        }
        out.Clear();
        ASSERT_TRUE(r.Process(in.data(), true, out.ptr, 128));
        ASSERT_TRUE(out.Finite());
        for (int i = 0; i < 128; ++i) {
            // The last sample is carried from block to block, so a jump at a block border is
            // measured too.
            const float step = std::fabs(out.ptr[0][i] - last);
            last = out.ptr[0][i];
            if (block >= 50 && block < 100)
                maxStep = std::max(maxStep, step);
            if (block >= 100)
                maxStepDuringFade = std::max(maxStepDuringFade, step);
        }
        if (block == 101) {
            EXPECT_TRUE(r.GetEngine().IsFading());
        }
    }
    // The fade takes 14 * 4 = 56 blocks, so one begun at block 100 is over well before block 200.
    EXPECT_FALSE(r.GetEngine().IsFading()); // 14 stages of four blocks
    EXPECT_LT(maxStepDuringFade, 4.0f * maxStep + 1.0f);
}

TEST(SoftwareReverbTest, InputFadesInFromSilence)
{
    SoftwareReverb r;
    ASSERT_TRUE(r.Configure(Format44()));
    ReverbProperties p;
    p.dirty = 0;
    Audible(p);
    // Without a delay the reflections read the newest input, so the first output sample shows the
    // first value of the fade-in.
    p.SetReflectionsDelay(0.0f);
    r.SetProperties(p, true);
    std::vector<float> in(128, 1000.0f);
    ReverbPlanes out;
    r.Process(in.data(), true, out.ptr, 128);
    // Early taps read the filtered input ring: the first sample starts from zero.
    EXPECT_EQ(out.ptr[0][0], 0.0f);
}

TEST(SoftwareReverbTest, HostileInputAndBlockSizes)
{
    SoftwareReverb r;
    ASSERT_TRUE(r.Configure(Format44()));
    ReverbProperties p;
    Audible(p);
    // The extreme levels go through the setters, as an outside caller's would.
    p.SetRoomHF(INT32_MIN);
    p.SetRoomLF(INT32_MAX);
    p.SetRoom(INT32_MAX);
    r.SetProperties(p, true);
    ReverbPlanes out;
    std::vector<float> in(256, 1e30f);
    EXPECT_FALSE(r.Process(in.data(), true, out.ptr, 0));
    // 128 is the largest block; 0 and 129 are refused outright and not shortened.
    EXPECT_FALSE(r.Process(in.data(), true, out.ptr, 129));
    for (int b = 0; b < 50; ++b)
        EXPECT_TRUE(r.Process(in.data(), true, out.ptr, 128));
    in.assign(256, std::numeric_limits<float>::quiet_NaN());
    r.Process(in.data(), true, out.ptr, 100); // an odd count runs too
    // NaN that gets into a feedback line would circulate for good, so the lines have to be wiped
    // before finite output can be expected again.
    r.GetEngine().Clear();
    out.Clear();
    in.assign(256, 1.0f);
    r.Process(in.data(), true, out.ptr, 128);
    EXPECT_TRUE(out.Finite());
}

TEST(ReverbEffectTest, SendOperations)
{
    SoftwareReverbEffect e;
    std::vector<int16_t> blocks(3 * 128, 10000);
    // A gain of zero must not mark the send as used, or a silent voice would keep the reverb
    // supplied with input.
    e.MixSend(blocks.data(), 0);
    EXPECT_FALSE(e.HasInput());
    e.MixSendSplit(blocks.data(), 3, 100); // 33 per block
    EXPECT_TRUE(e.HasInput());
    // The gain is divided among the blocks, 100 / 3 = 33. Each block adds (330000 >> 16) * 2 = 10,
    // which makes 30; the doubling comes after the shift, so results are even.
    EXPECT_EQ(e.GetSend()[0], 3 * (((10000 * 33) >> 16) * 2));
    e.ClearSend();
    e.MixSendRamp(blocks.data(), 0, 256);
    EXPECT_EQ(e.GetSend()[0], 0);
    // The gain has climbed to 127 * 256 = 32512, and 10000 * 32512 >> 16 = 4960, doubled to 9920.
    EXPECT_EQ(e.GetSend()[127], ((10000 * 127 * 256) >> 16) * 2);
    e.ClearSend();
    std::vector<int16_t> six(6 * 128, 1000);
    e.MixSendSplitRamp(six.data(), 1u << 31, 32767, -32768); // held to a 5.1 block's count
    EXPECT_TRUE(e.HasInput());
}

TEST(ReverbEffectTest, EnvironmentTranslationAndMixing)
{
    SoftwareMixer mixer;
    ASSERT_TRUE(mixer.SetChannelCount(2));
    SoftwareReverbEffect e;
    ASSERT_EQ(e.Init(&mixer), 0);
    EXPECT_TRUE(e.IsSoftware());
    ReverbEnvironmentRecord env = DefaultReverbEnvironment();
    e.SetEnvironment(env);
    // The default environment leaves the effect off, so that it costs nothing until a real one is
    // set.
    EXPECT_FALSE(e.IsEnabled());
    env.room = 0;
    env.reverb = 0;
    env.reflections = 1000;
    env.lfReference = 5;
    env.modulationTime = 4.5f;
    e.SetEnvironment(env);
    EXPECT_TRUE(e.IsEnabled());
    // Levels arrive in hundredths of a decibel: 1000 is 10 dB, a factor of 10^0.5, about 3.162.
    EXPECT_NEAR(e.GetProperties().reflections, 3.163f, 1e-3f);
    EXPECT_EQ(e.GetProperties().lfReference, 20.0f);
    EXPECT_EQ(e.GetProperties().modulationTime, 4.5f);
    env.reflections = 5000;
    env.lfReference = 3000;
    e.SetEnvironment(env);
    // 5000 would be a factor of about 316, so it is held to the upper limit of 3.163; the
    // reference frequency is likewise held between 20 and 2000.
    EXPECT_EQ(e.GetProperties().reflections, 3.163f);
    EXPECT_EQ(e.GetProperties().lfReference, 2000.0f);
    std::vector<int16_t> block(128, 20000);
    bool heard = false;
    for (int b = 0; b < 200; ++b) {
        // Both the mixer and the send accumulate, so each must be cleared for every block before
        // new sound is added.
        mixer.Clear();
        e.ClearSend();
        if (b < 20)
            e.MixSend(block.data(), 16384);
        e.Process();
        for (int n = 0; n < 128; ++n)
            heard = heard || mixer.Accumulator(0)[n] != 0;
    }
    EXPECT_TRUE(heard);
    // The last input came 180 blocks earlier, so output added in the final block comes from the
    // tail.
    EXPECT_TRUE(e.AddedOutput());
}

} // namespace
