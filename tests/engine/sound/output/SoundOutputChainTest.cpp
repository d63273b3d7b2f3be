// A voice played through the whole chain (voice, mixer, device, platform stream) reaches the
// audio driver as the samples the mixer made: SDL's disk driver writes what it plays to a file.
#include "engine/platform/time/PlatClock.h"
#include "engine/sound/output/SoundMixDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Takes every block it is given (the reference the disk file is compared with).
class CaptureBackEnd : public OutputBackEnd
{
public:
    explicit CaptureBackEnd(std::vector<int16_t>* out) : m_out(out) {}
    bool Open(const void*, void*, bool) override { return true; }
    void Close() override {}
    bool Start(int32_t channels, int32_t) override
    {
        m_block.assign(size_t(channels) * kOutputBlockFrames, 0);
        return true;
    }
    void Stop() override {}
    bool HasFreeBlock() override { return true; }
    int16_t* GetBlock() override { return m_block.data(); }
    void CommitBlock() override { m_out->insert(m_out->end(), m_block.begin(), m_block.end()); }
    int32_t GetMinimumFrames() const override { return 4480; }

private:
    std::vector<int16_t>* m_out;
    std::vector<int16_t> m_block;
};

constexpr int kChainFrames = 2048;

// One block of the core's cycle with one 2-D source.
void ChainMixOneBlock(SoundMixDevice& device, DeviceVoice* voice, VoiceSource& source, bool* playing)
{
    device.PrepareBlock();
    if (*playing)
        *playing = voice->ProcessBlock(source, 0) != DeviceVoice::kFinished;
    device.MixBlock();
}

size_t ChainFirstSound(const std::vector<int16_t>& samples)
{
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0)
        ++i;
    return i;
}
// How many 16-bit samples the file holds so far (0 while it does not exist).
size_t ChainFileSamples(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    std::fseek(file, 0, SEEK_END);
    const long bytes = std::ftell(file);
    std::fclose(file);
    return bytes > 0 ? size_t(bytes) / sizeof(int16_t) : 0;
}
} // namespace

TEST(SoundOutputChainTest, AVoiceReachesTheDiskDriverAsMixed)
{
    // In the test's working folder (the build's), named apart from any other run.
    std::string path = "sound_chain_" + std::to_string(PlatMonotonicMicroseconds()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    // Far slower than real time, so the queue never runs dry even when the machine is busy.
    setenv("SDL_DISKAUDIODELAY", "200", 1);

    alignas(16) static int16_t data[kChainFrames];
    for (int i = 0; i < kChainFrames; ++i)
        data[i] = int16_t(1000 + (i % 256) * 8 - (i / 256) * 100);
    VoiceBufferFormat buffer{1, 1, 44100, kChainFrames * 2, 0, 0, reinterpret_cast<const uint8_t*>(data)};
    VoiceSource source;
    source.Buffer = &buffer;

    SoundDeviceInitParams params;
    params.Software2DVoices = 2;
    params.Software3DVoices = 0;
    std::vector<int16_t> reference;
    SoundMixDevice twin(new CaptureBackEnd(&reference));
    ASSERT_EQ(twin.Open(params), 0);
    {
        SoundMixDevice device;
        ASSERT_EQ(device.Open(params), 0);
        ASSERT_EQ(device.OutputChannels(), twin.OutputChannels());
        DeviceVoice* voice = nullptr;
        DeviceVoice* twinVoice = nullptr;
        ASSERT_EQ(device.AcquireVoice(SoundMixDevice::kSoftware2D, source, &voice), 0);
        ASSERT_EQ(twin.AcquireVoice(SoundMixDevice::kSoftware2D, source, &twinVoice), 0);
        voice->Start(source);
        twinVoice->Start(source);
        bool playing = true;
        bool twinPlaying = true;
        // The voice, then a whole buffering of silence behind it so every sample is played.
        const int64_t blocksWanted = kChainFrames / 128 + 4480 / 128 + 8;
        const uint64_t deadline = PlatMonotonicMilliseconds() + 10000;
        while (device.BlocksMixed() < blocksWanted && PlatMonotonicMilliseconds() < deadline) {
            while (device.IsBlockDue() && device.BlocksMixed() < blocksWanted) {
                ChainMixOneBlock(device, voice, source, &playing);
                ASSERT_TRUE(twin.IsBlockDue());
                ChainMixOneBlock(twin, twinVoice, source, &twinPlaying);
            }
            PlatSleepMilliseconds(2);
        }
        ASSERT_EQ(device.BlocksMixed(), blocksWanted);
        EXPECT_FALSE(playing);
        // The driver drains its queue into the file at its own pace: wait until the file holds
        // at least everything mixed (the twin captured the same blocks), however busy the machine.
        const uint64_t drained = PlatMonotonicMilliseconds() + 60000;
        while (ChainFileSamples(path) < reference.size() && PlatMonotonicMilliseconds() < drained)
            PlatSleepMilliseconds(10);
        device.ReleaseVoice(voice);
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    std::vector<int16_t> written;
    int16_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, sizeof(int16_t), 4096, file)) > 0)
        written.insert(written.end(), chunk, chunk + got);
    std::fclose(file);
    std::remove(path.c_str());

    const size_t channels = size_t(twin.OutputChannels());
    const size_t fromRef = ChainFirstSound(reference);
    const size_t fromFile = ChainFirstSound(written);
    ASSERT_LT(fromRef, reference.size());
    ASSERT_EQ(fromRef % channels, 0u);
    ASSERT_EQ(fromFile % channels, 0u) << "the file is out of frame step";
    const size_t count = size_t(kChainFrames) * channels;
    ASSERT_GE(reference.size() - fromRef, count);
    ASSERT_GE(written.size() - fromFile, count) << "the driver played less than the voice";
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(written[fromFile + i], reference[fromRef + i]) << "sample " << i;
    // The mix of a mono voice at full gain: the front left carries the data at the mixer's level.
    for (size_t frame = 0; frame < size_t(kChainFrames); frame += 97) {
        const int expected = data[frame] / 2;
        EXPECT_NEAR(reference[fromRef + frame * channels], expected, 2 + expected / 50) << frame;
    }
}
