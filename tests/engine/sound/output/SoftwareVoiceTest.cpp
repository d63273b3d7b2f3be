#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/EarFilterSet.h"
#include "engine/sound/dsp/EarGains.h"
#include "engine/sound/output/SoftwareVoice2D.h"
#include "engine/sound/output/SoftwareVoice3D.h"
#include "tests/engine/sound/SoundTestSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Keeps the block a voice adds into the first output channel.
class RecordingMixer : public SoftwareMixerBase
{
public:
    void AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain) override
    {
        if (dst == m_Acc[0])
            std::memcpy(Block, src, sizeof(Block));
        SoftwareMixerBase::AddPcm16(src, dst, gain);
    }
    int16_t Block[kMixBlock] = {};
};

struct VoiceFixture
{
    VoiceFixture()
    {
        mixer.SetChannelCount(2);
        context.Mixer = &mixer;
        context.Frequency = 44100; // one tick per frame
        context.Channels = 2;
    }
    void Bind(uint32_t format, uint32_t rate, uint32_t frames, bool loop)
    {
        buffer.Format = format;
        buffer.Channels = 1;
        buffer.Rate = rate;
        buffer.Length = frames * (format == 2 ? 1 : 2);
        buffer.Data = data;
        source.Buffer = &buffer;
        source.Loop = loop;
    }
    std::vector<int16_t> Block() const { return std::vector<int16_t>(mixer.Block, mixer.Block + kMixBlock); }

    RecordingMixer mixer;
    VoiceMixContext context;
    VoiceBufferFormat buffer;
    VoiceSource source;
    alignas(16) uint8_t data[8192] = {};
};

int16_t* Samples(VoiceFixture& f)
{
    return reinterpret_cast<int16_t*>(f.data);
}
} // namespace

TEST(SoftwareVoiceTest, MonoAtTheMixRateIsMixedStraightFromTheBuffer)
{
    VoiceFixture f;
    for (int i = 0; i < 1024; ++i)
        Samples(f)[i] = int16_t(i * 7 - 3000);
    f.Bind(1, 44100, 1024, false);
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    for (int block = 0; block < 2; ++block) {
        EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
        EXPECT_TRUE(voice.MixedInPlace());
        EXPECT_EQ(voice.Step(), 4096u);
        std::vector<int16_t> expected(Samples(f) + block * 128, Samples(f) + block * 128 + 128);
        EXPECT_EQ(f.Block(), expected);
    }
    EXPECT_EQ(voice.GetPosition(), 256u * 2);
}

TEST(SoftwareVoiceTest, ScheduledStartAndStopTimeCutTheBlock)
{
    VoiceFixture f;
    for (int i = 0; i < 1024; ++i)
        Samples(f)[i] = int16_t(1000 + i);
    f.Bind(1, 44100, 1024, false);
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    voice.SetScheduledStart(50);
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    std::vector<int16_t> block = f.Block();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(block[i], 0) << i;
    for (int i = 50; i < 128; ++i)
        ASSERT_EQ(block[i], 1000 + i - 50) << i;

    SoftwareVoice2D stopped(&f.context);
    ASSERT_EQ(stopped.Init(f.source), 0);
    stopped.Start(f.source);
    EXPECT_FALSE(stopped.SetStopTime(100));
    EXPECT_EQ(stopped.ProcessBlock(f.source, 0), DeviceVoice::kStopped);
    block = f.Block();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 1000 + i) << i;
    for (int i = 100; i < 128; ++i)
        ASSERT_EQ(block[i], 0) << i;
}

TEST(SoftwareVoiceTest, EightBitSamplesAreCentredAndWidened)
{
    VoiceFixture f;
    const uint8_t bytes[] = {128, 255, 0, 129};
    std::memcpy(f.data, bytes, sizeof(bytes));
    f.Bind(2, 44100, 4, false);
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    voice.ProcessBlock(f.source, 0);
    std::vector<int16_t> block = f.Block();
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 32512);
    EXPECT_EQ(block[2], -32768);
    EXPECT_EQ(block[3], 256);
    EXPECT_EQ(block[4], 0);
}

TEST(SoftwareVoiceTest, HalfRateDataIsInterpolatedAcrossBlocks)
{
    VoiceFixture f;
    for (int i = 0; i < 1024; ++i)
        Samples(f)[i] = int16_t(i * 100);
    f.Bind(1, 22050, 300, false);
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    for (int block = 0; block < 2; ++block) {
        EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
        EXPECT_EQ(voice.Step(), 2048u);
        EXPECT_FALSE(voice.MixedInPlace());
        std::vector<int16_t> out = f.Block();
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(out[i], (block * 128 + i) * 50) << block << " " << i;
    }
}

TEST(SoftwareVoiceTest, LoopingDataWrapsInsideTheBlock)
{
    VoiceFixture f;
    for (int i = 0; i < 100; ++i)
        Samples(f)[i] = int16_t(i + 1);
    f.Bind(1, 44100, 100, true);
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
        std::vector<int16_t> out = f.Block();
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(out[i], (block * 128 + i) % 100 + 1) << block << " " << i;
    }
}

TEST(SoftwareVoiceTest, TurningTheLoopOffPlaysOnToTheEnd)
{
    VoiceFixture f;
    for (int i = 0; i < 300; ++i)
        Samples(f)[i] = int16_t(i + 1);
    f.Bind(1, 44100, 300, true);
    f.buffer.LoopEnd = 100 * 2;
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(f.Block()[99], 100);
    EXPECT_EQ(f.Block()[100], 1); // back to the start at the loop end
    f.source.Loop = false;
    f.source.Dirty = kVoiceDirtyPlay;
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    f.source.Dirty = 0;
    EXPECT_EQ(f.Block()[0], 29);
    EXPECT_EQ(f.Block()[127], 156);
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(f.Block()[127], 284);
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kFinished);
    EXPECT_EQ(f.Block()[15], 300);
    EXPECT_EQ(f.Block()[16], 0);
}

namespace {
std::vector<const VoiceBufferFormat*> g_voiceTestDone;
void VoiceTestBufferDone(VoiceSource&, const VoiceBufferFormat* buffer)
{
    g_voiceTestDone.push_back(buffer);
}
} // namespace

TEST(SoftwareVoiceTest, QueuedBuffersPlayBackToBackAndAreGivenBack)
{
    VoiceFixture f;
    for (int i = 0; i < 200; ++i)
        Samples(f)[i] = int16_t(i + 1);
    const uint8_t* second = f.data + 100 * 2;
    const VoiceBufferFormat first{1, 1, 44100, 100 * 2, 0, 0, f.data};
    const VoiceBufferFormat next{1, 1, 44100, 100 * 2, 0, 0, second};
    const VoiceQueuedBuffer queue[2] = {{&first, 0}, {&next, 0}};
    f.source.Queue = queue;
    f.source.QueueCount = 2;
    f.source.BufferDone = &VoiceTestBufferDone;
    g_voiceTestDone.clear();
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    EXPECT_EQ(voice.Cue(f.source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(f.Block()[i], i + 1) << i;
    ASSERT_EQ(g_voiceTestDone.size(), 1u);
    EXPECT_EQ(g_voiceTestDone[0], &first);
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kFinished);
    EXPECT_EQ(f.Block()[71], 200);
    EXPECT_EQ(f.Block()[72], 0);
    ASSERT_EQ(g_voiceTestDone.size(), 2u);
    EXPECT_EQ(f.source.QueueRead, 2u);

    // A late entry waits for its start time.
    const VoiceQueuedBuffer late[1] = {{&first, 1000}};
    f.source.Queue = late;
    f.source.QueueCount = 1;
    f.source.QueueRead = 0;
    SoftwareVoice2D waiting(&f.context);
    ASSERT_EQ(waiting.Init(f.source), 0);
    waiting.Start(f.source);
    EXPECT_EQ(waiting.Cue(f.source, 0), DeviceVoice::kWaiting);
    EXPECT_EQ(waiting.Cue(f.source, 900), DeviceVoice::kPlaying);
}

TEST(SoftwareVoiceTest, PitchIsHeldBetweenAHundredthAndFifteenTimesTheRate)
{
    VoiceFixture f;
    f.Bind(1, 44100, 1024, true);
    const float pitches[][2] = {{0.0f, 41.0f}, {1.0f, 4096.0f}, {2.0f, 8192.0f}, {20.0f, 61440.0f}};
    for (const auto& row : pitches) {
        f.source.Pitch = row[0];
        SoftwareVoice2D voice(&f.context);
        ASSERT_EQ(voice.Init(f.source), 0);
        voice.Start(f.source);
        voice.ProcessBlock(f.source, 0);
        EXPECT_EQ(voice.Step(), uint32_t(row[1])) << row[0];
    }
}

TEST(SoftwareVoiceTest, AReleasedEnvelopeFadesAndEndsTheSound)
{
    VoiceFixture f;
    for (int i = 0; i < 4096; ++i)
        Samples(f)[i] = 8000;
    f.Bind(1, 44100, 4096, true);
    const VolumeEnvelope envelope{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.02f};
    f.source.VolumeEnv = &envelope;
    SoftwareVoice2D voice(&f.context);
    ASSERT_EQ(voice.Init(f.source), 0);
    voice.Start(f.source);
    EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(voice.Modulator().GetLevel(), 1.0f);
    voice.SetReleaseTime(1);
    int32_t result = voice.ProcessBlock(f.source, 128);
    EXPECT_EQ(result, DeviceVoice::kReleasing);
    int blocks = 1;
    while (result == DeviceVoice::kReleasing && blocks < 100) {
        result = voice.ProcessBlock(f.source, 128);
        ++blocks;
    }
    EXPECT_EQ(result, DeviceVoice::kFinished);
    // Twenty milliseconds are about seven blocks; the fall of 90 dB ends within a few more.
    EXPECT_GE(blocks, 5);
    EXPECT_LE(blocks, 12);
}

TEST(SoftwareVoiceTest, HostileBuffersPlaySilenceAndEnd)
{
    // A loop end past the data and a one-frame loop play only what the buffer holds; a format the
    // mixer does not know, too many channels or no data at all play silence and end.
    struct Case
    {
        const char* name;
        uint32_t format, channels, length, loopStart, loopEnd;
        bool loop, withData, plays;
    };
    const Case cases[] = {
        {"loop end past data", 1, 1, 64, 0, 1 << 30, true, true, true},
        {"one frame loop", 1, 1, 2, 0, 0, true, true, true},
        {"unknown format", 7, 1, 256, 0, 0, false, true, false},
        {"seven channels", 1, 7, 256, 0, 0, false, true, false},
        {"no data", 1, 1, 256, 0, 0, false, false, false},
    };
    constexpr int16_t kLevel = 1000;
    for (const Case& c : cases) {
        VoiceFixture f;
        for (size_t i = 0; i < sizeof f.data / 2; ++i)
            Samples(f)[i] = kLevel;
        f.buffer = VoiceBufferFormat{
            c.format, c.channels, 44100, c.length, c.loopStart, c.loopEnd, c.withData ? f.data : nullptr};
        f.source.Buffer = &f.buffer;
        f.source.Loop = c.loop;
        f.source.Pitch = 1000.0f; // held at 15 times the rate
        SoftwareVoice2D voice(&f.context);
        ASSERT_EQ(voice.Init(f.source), 0) << c.name;
        voice.Start(f.source);
        int32_t result = DeviceVoice::kPlaying;
        int blocks = 0;
        for (; blocks < 8 && result != DeviceVoice::kFinished; ++blocks) {
            std::memset(f.mixer.Block, 0x55, sizeof f.mixer.Block); // marks what the voice does not write
            result = voice.ProcessBlock(f.source, 0);
            for (int16_t sample : f.Block())
                if (c.plays) // the data, or silence where a loop too short to resample is held
                    ASSERT_TRUE(sample == kLevel || sample == 0 || sample == 0x5555) << c.name << ": " << sample;
                else
                    ASSERT_TRUE(sample == 0 || sample == 0x5555) << c.name << ": " << sample;
        }
        if (c.plays)
            EXPECT_EQ(result, DeviceVoice::kPlaying) << c.name << " stopped looping";
        else
            EXPECT_EQ(result, DeviceVoice::kFinished) << c.name << " still plays after " << blocks << " blocks";
    }
}

TEST(SoftwareVoiceTest, ThreeDVoicesRunOneTailBlockAndTwoDVoicesNone)
{
    VoiceFixture f;
    for (int i = 0; i < 200; ++i)
        Samples(f)[i] = 500;
    f.Bind(1, 44100, 200, false);
    SoftwareVoice2D flat(&f.context);
    ASSERT_EQ(flat.Init(f.source), 0);
    flat.Start(f.source);
    EXPECT_EQ(flat.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(flat.ProcessBlock(f.source, 0), DeviceVoice::kFinished);

    f.source.Direction[0] = 1.0f; // to the right
    f.source.Direction[2] = 0.0f;
    f.source.OutputKind = 0x400000; // the gain panner
    f.mixer.Clear();
    SoftwareVoice3D placed(&f.context);
    ASSERT_EQ(placed.Init(f.source), 0);
    ASSERT_NE(placed.Positioner(), nullptr);
    placed.Start(f.source);
    EXPECT_EQ(placed.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    EXPECT_FLOAT_EQ(placed.Azimuth(), 90.0f);
    EXPECT_EQ(placed.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
    EXPECT_EQ(placed.ProcessBlock(f.source, 0), DeviceVoice::kFinished);
    // The placed voice reached the mixer louder on the right.
    int64_t left = 0, right = 0;
    for (int n = 0; n < kMixBlock; ++n) {
        left += f.mixer.Accumulator(0)[n] < 0 ? -f.mixer.Accumulator(0)[n] : f.mixer.Accumulator(0)[n];
        right += f.mixer.Accumulator(1)[n] < 0 ? -f.mixer.Accumulator(1)[n] : f.mixer.Accumulator(1)[n];
    }
    EXPECT_GT(right, left);
}

// The panner hears a spread only from a source made to pass it on, with the system's scales.
TEST(SoftwareVoiceTest, OnlyASourceThatPassesItsSpreadOnSpreadsTheEars)
{
    struct SpreadVoiceCase
    {
        uint32_t Flags;
        float Spread, SpreadScale, Distance, DistanceScale;
        float Left, Right;
    };
    const SpreadVoiceCase cases[] = {
        {0, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {kVoiceSpreadPassedOn, 0.0f, 1.0f, 1.0f, 1.0f, 1.5f, 0.5f},
        {kVoiceSpreadPassedOn, 1.0f, 0.5f, 1.0f, 1.0f, 1.25f, 0.75f},
        {kVoiceSpreadPassedOn, 0.0f, 1.0f, 1.0f, 4.0f, 1.125f, 0.875f},
    };
    for (const SpreadVoiceCase& c : cases) {
        VoiceFixture f;
        f.Bind(1, 44100, 400, false);
        f.source.Flags = c.Flags;
        f.source.Direction[0] = 1.0f; // to the right
        f.source.Direction[2] = 0.0f;
        f.source.OutputKind = 0x400000;
        f.source.Spread = c.Spread;
        f.source.SpreadScale = c.SpreadScale;
        f.source.Distance = c.Distance;
        f.source.DistanceScale = c.DistanceScale;
        SoftwareVoice3D voice(&f.context);
        ASSERT_EQ(voice.Init(f.source), 0);
        voice.Start(f.source);
        EXPECT_EQ(voice.ProcessBlock(f.source, 0), DeviceVoice::kPlaying);
        EXPECT_NEAR(voice.SpreadValues()[0], c.Left, 1e-5f) << c.Flags << " " << c.SpreadScale;
        EXPECT_NEAR(voice.SpreadValues()[1], c.Right, 1e-5f) << c.Flags << " " << c.SpreadScale;
    }
}

// On four speakers a source to the left and behind is heard from the left rear speaker, one to the
// left and ahead from the left front one, through every positioner the device offers; through the
// ear filters the one behind is also duller.
TEST(SoftwareVoiceTest, LeftBehindAndLeftAheadDifferOnFourSpeakers)
{
    EarFilterSetInstall();
    struct Render
    {
        double Energy[4] = {0, 0, 0, 0};
        double Changes[4] = {0, 0, 0, 0}; // energy of the sample-to-sample differences: the high band
        std::vector<int32_t> Output;
        std::vector<int32_t> Speaker[4];
    };
    const auto render = [](uint32_t kind, float z) {
        VoiceFixture f;
        f.mixer.SetChannelCount(4);
        f.context.Channels = 4;
        f.context.SpeakerMode = 8;
        uint32_t seed = 7;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1664525u + 1013904223u;
            Samples(f)[i] = int16_t(int32_t(seed >> 16) - 32768) / 4;
        }
        f.Bind(1, 44100, 4096, true);
        f.source.OutputKind = kind;
        f.source.Direction[0] = -0.70710678f; // to the left...
        f.source.Direction[2] = z;            // ...and ahead (+) or behind (-)
        Render r;
        SoftwareVoice3D voice(&f.context);
        EXPECT_EQ(voice.Init(f.source), 0);
        voice.Start(f.source);
        for (int block = 0; block < 12; ++block) {
            f.mixer.Clear();
            voice.ProcessBlock(f.source, 0);
            if (block < 2)
                continue; // past the fade-in
            for (int c = 0; c < 4; ++c) {
                const int32_t* acc = f.mixer.Accumulator(c);
                for (int n = 0; n < kMixBlock; ++n) {
                    r.Energy[c] += double(acc[n]) * acc[n];
                    r.Output.push_back(acc[n]);
                    r.Speaker[c].push_back(acc[n]);
                    if (n > 0)
                        r.Changes[c] += std::pow(double(acc[n]) - acc[n - 1], 2.0);
                }
            }
        }
        return r;
    };
    for (uint32_t kind : {0x100000u, 0x200000u, 0x400000u}) {
        const Render ahead = render(kind, 0.70710678f);
        const Render behind = render(kind, -0.70710678f);
        EXPECT_NE(ahead.Output, behind.Output) << std::hex << kind;
        // Left front (0) over left rear (2) ahead, the other way round behind; left over right.
        EXPECT_GT(ahead.Energy[0], 1.5 * ahead.Energy[2]) << std::hex << kind;
        EXPECT_GT(behind.Energy[2], 1.5 * behind.Energy[0]) << std::hex << kind;
        EXPECT_GT(ahead.Energy[0], ahead.Energy[1]) << std::hex << kind;
        EXPECT_GT(behind.Energy[2], behind.Energy[3]) << std::hex << kind;
        if (kind == 0x100000u) {
            // The ear filters: the loud pair's high-band share falls for the source behind.
            const double aheadShare = (ahead.Changes[0] + ahead.Changes[1]) / (ahead.Energy[0] + ahead.Energy[1]);
            const double behindShare = (behind.Changes[2] + behind.Changes[3]) / (behind.Energy[2] + behind.Energy[3]);
            EXPECT_LT(behindShare, 0.8 * aheadShare);
            // In the spectrum of the loud speaker: the band above 4 kHz against the one below 1 kHz.
            const auto tilt = [](const Render& r, size_t speaker) {
                return SoundTestBandEnergy(r.Speaker[speaker], 1, 0, 0, 1024, 44100.0, 4000, 16000) /
                       SoundTestBandEnergy(r.Speaker[speaker], 1, 0, 0, 1024, 44100.0, 100, 1000);
            };
            EXPECT_LT(tilt(behind, 2), 0.5 * tilt(ahead, 0));
        }
    }
    DspSetDirectionFilters(nullptr);
}

// Close to the listener the ear on the source's side is louder, the other less so, by the
// near-field gains of the direction and distance; measured through the mixer on the ear filters.
// A unit away, or at the listener's own place, they are 1; panners that place by gains alone do
// not hear the ears apart.
TEST(SoftwareVoiceTest, ANearSourceIsLouderInTheNearEarThanInTheFar)
{
    EarFilterSetInstall();
    struct Heard
    {
        double Energy[2] = {0, 0};
        float Gains[2] = {1, 1};
    };
    const auto render = [](uint32_t kind, float distance) {
        VoiceFixture f;
        f.context.SpeakerMode = 4;
        uint32_t seed = 11;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1664525u + 1013904223u;
            Samples(f)[i] = int16_t(int32_t(seed >> 16) - 32768) / 4;
        }
        f.Bind(1, 44100, 4096, true);
        f.source.OutputKind = kind;
        f.source.Gain = 0.1f;                 // quiet enough that no ear's gain reaches full level
        f.source.Direction[0] = -0.70710678f; // to the left and ahead
        f.source.Direction[2] = 0.70710678f;
        f.source.Distance = distance;
        Heard heard;
        SoftwareVoice3D voice(&f.context);
        EXPECT_EQ(voice.Init(f.source), 0);
        voice.Start(f.source);
        for (int block = 0; block < 12; ++block) {
            f.mixer.Clear();
            voice.ProcessBlock(f.source, 0);
            if (block < 2)
                continue; // past the fade-in
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < kMixBlock; ++n)
                    heard.Energy[c] += double(f.mixer.Accumulator(c)[n]) * f.mixer.Accumulator(c)[n];
        }
        heard.Gains[0] = voice.NearFieldGains()[0];
        heard.Gains[1] = voice.NearFieldGains()[1];
        return heard;
    };
    const Heard away = render(0x100000u, 2.0f);
    EXPECT_EQ(away.Gains[0], 1.0f);
    EXPECT_EQ(away.Gains[1], 1.0f);
    for (float distance : {0.3f, 0.6f}) {
        float expected[2];
        EarGains(-45.0f, 0.0f, distance, 1.0f, expected);
        const Heard near = render(0x100000u, distance);
        EXPECT_EQ(near.Gains[0], expected[0]) << distance;
        EXPECT_EQ(near.Gains[1], expected[1]) << distance;
        EXPECT_GT(expected[0], expected[1] * 1.2f) << "the near ear gains the more";
        // Energy goes as the square of the gain.
        EXPECT_NEAR(std::sqrt(near.Energy[0] / away.Energy[0]), expected[0], 0.02 * expected[0]) << distance;
        EXPECT_NEAR(std::sqrt(near.Energy[1] / away.Energy[1]), expected[1], 0.02 * expected[1]) << distance;
    }
    const Heard atTheListener = render(0x100000u, 0.0f);
    EXPECT_EQ(atTheListener.Gains[0], 1.0f);
    EXPECT_NEAR(atTheListener.Energy[0], away.Energy[0], 0.01 * away.Energy[0]);
    const Heard pannedNear = render(0x400000u, 0.3f);
    const Heard pannedAway = render(0x400000u, 2.0f);
    EXPECT_NEAR(pannedNear.Energy[0], pannedAway.Energy[0], 0.01 * pannedAway.Energy[0]);
    DspSetDirectionFilters(nullptr);
}

// A source's filter records shape what the mixer hears of it: a low-pass or a shelf cut takes the
// high band of noise away (measured as the energy of the sample-to-sample changes against the
// whole), a unity shelf leaves it; a 3-D voice filters the same way; the modulators' filter factor
// moves the cut-off.
TEST(SoftwareVoiceTest, FilterRecordsTakeTheHighBandAwayInTheMix)
{
    struct Heard
    {
        double Energy = 0;
        double Changes = 0;
        bool Filtering = false;
        std::vector<int32_t> Output;
        double Share() const { return Changes / Energy; }
        // The spectrum's energy between low and high hertz, over the first 1024 frames heard.
        double Band(double low, double high) const
        {
            return SoundTestBandEnergy(Output, 1, 0, 0, 1024, 44100.0, low, high);
        }
    };
    const auto render = [](bool is3D, const LowpassParams* lowpass, const ShelfParams* shelf,
                           const PitchEnvelope* pitchEnvelope) {
        VoiceFixture f;
        uint32_t seed = 5;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1664525u + 1013904223u;
            Samples(f)[i] = int16_t(int32_t(seed >> 16) - 32768) / 4;
        }
        f.Bind(1, 44100, 4096, true);
        f.source.Lowpass = lowpass;
        f.source.Shelf = shelf;
        f.source.PitchEnv = pitchEnvelope;
        f.source.OutputKind = 0x400000;
        Heard heard;
        SoftwareVoice2D voice2D(&f.context);
        SoftwareVoice3D voice3D(&f.context);
        SoftwareVoice& voice = is3D ? static_cast<SoftwareVoice&>(voice3D) : voice2D;
        EXPECT_EQ(voice.Init(f.source), 0);
        voice.Start(f.source);
        for (int block = 0; block < 12; ++block) {
            f.mixer.Clear();
            voice.ProcessBlock(f.source, 0);
            if (block < 2)
                continue; // past the fade-in and the filters' first glide
            const int32_t* acc = f.mixer.Accumulator(0);
            heard.Output.insert(heard.Output.end(), acc, acc + kMixBlock);
            for (int n = 1; n < kMixBlock; ++n) {
                heard.Energy += double(acc[n]) * acc[n];
                heard.Changes += std::pow(double(acc[n]) - acc[n - 1], 2.0);
            }
        }
        heard.Filtering = voice.Filtering();
        return heard;
    };
    const LowpassParams lowpass{500, 0.7f};
    const ShelfParams cut{1000, 0.1f, 0.7f};
    const ShelfParams unity{1000, 1.0f, 0.7f};
    for (bool is3D : {false, true}) {
        const Heard plain = render(is3D, nullptr, nullptr, nullptr);
        const Heard low = render(is3D, &lowpass, nullptr, nullptr);
        const Heard shelved = render(is3D, nullptr, &cut, nullptr);
        const Heard level = render(is3D, nullptr, &unity, nullptr);
        EXPECT_FALSE(plain.Filtering);
        EXPECT_TRUE(low.Filtering);
        // White noise has twice its energy in its changes; a 500 Hz low-pass leaves a few percent.
        EXPECT_GT(plain.Share(), 1.5) << is3D;
        EXPECT_LT(low.Share(), 0.1 * plain.Share()) << is3D;
        EXPECT_LT(shelved.Share(), 0.8 * plain.Share()) << is3D;
        EXPECT_NEAR(level.Share(), plain.Share(), 0.05 * plain.Share()) << is3D;
        EXPECT_NEAR(level.Energy, plain.Energy, 0.05 * plain.Energy) << is3D;
        // And in the spectrum: the low-pass keeps what lies well below its cut-off and leaves
        // almost nothing above 4 kHz; the shelf takes the highs down (at this resonance to about
        // |1 + 1.1 x (0.1 - 1) / 0.7| of their amplitude) and keeps the lows; the unity shelf
        // changes neither.
        const double plainLow = plain.Band(80, 300);
        const double plainHigh = plain.Band(4000, 16000);
        EXPECT_GT(low.Band(80, 300), 0.6 * plainLow) << is3D;
        EXPECT_LT(low.Band(4000, 16000), 0.005 * plainHigh) << is3D;
        EXPECT_GT(shelved.Band(80, 300), 0.9 * plainLow) << is3D;
        EXPECT_LT(shelved.Band(4000, 16000), 0.5 * plainHigh) << is3D;
        EXPECT_NEAR(level.Band(80, 300), plainLow, 0.05 * plainLow) << is3D;
        EXPECT_NEAR(level.Band(4000, 16000), plainHigh, 0.05 * plainHigh) << is3D;
    }
    // A pitch envelope held two octaves up lifts the cut-off by its filter depth: more highs pass.
    const PitchEnvelope raised{0.0f, 0.0f, 100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f};
    const Heard low = render(false, &lowpass, nullptr, nullptr);
    const Heard lifted = render(false, &lowpass, nullptr, &raised);
    EXPECT_GT(lifted.Share(), 4.0 * low.Share());
}
