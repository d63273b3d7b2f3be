// A sound played through the audio manager is heard: its source borrows a voice of the software
// mixer, and the mixed samples reach SDL's disk driver, which writes what it plays to a file.
#include "engine/platform/time/PlatClock.h"
#include "engine/sound/SoundAudioManager.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundSampleBank.h"
#include "engine/sound/output/SoundMixDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
std::vector<int16_t> AudioOutputReadFile(const std::string& path)
{
    std::vector<int16_t> samples;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return samples;
    int16_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, sizeof(int16_t), 4096, file)) > 0)
        samples.insert(samples.end(), chunk, chunk + got);
    std::fclose(file);
    return samples;
}

// The sample's 16-bit mono data at the output's rate, as the voice interpolates it.
std::vector<double> AudioOutputExpected(const SoundSampleDescription& d)
{
    std::vector<int16_t> in(d.Length / 2);
    std::memcpy(in.data(), d.Data, in.size() * 2);
    std::vector<double> out;
    const double step = double(d.Rate) / 44100.0;
    for (double at = 0.0; at + 1.0 < double(in.size()); at += step) {
        const size_t k = size_t(at);
        const double f = at - double(k);
        out.push_back((1.0 - f) * in[k] + f * in[k + 1]);
    }
    return out;
}

class SoundAudioOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = "sound_manager_" + std::to_string(PlatMonotonicMicroseconds()) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    std::string m_path;
};

TEST_F(SoundAudioOutputTest, APlayedSoundReachesTheDiskDriverAsItsSamples)
{
    auto* manager = static_cast<SoundAudioManager*>(SoundAudioManager::sClass.CreateInstance());
    ZefPtr<SoundAudioManager> hold(manager);
    ASSERT_TRUE(manager);
    manager->SetUpdateThread(false);
    ASSERT_EQ(manager->Initialise(), S_OK);
    ASSERT_EQ(manager->LoadProject("demo", ZEF_SOUND_TOOL_BANKS), S_OK);
    ASSERT_EQ(manager->LoadBank("weapons", 0), S_OK);
    SoundSystem* system = manager->System();
    ASSERT_TRUE(system->Core().Device()->LendsVoices()) << "the manager plays through the mixer";
    const size_t channels = size_t(static_cast<SoundMixDevice*>(system->Core().Device())->OutputChannels());
    ASSERT_GE(channels, 1u);

    const SoundObject* object = system->FindSound("beep");
    ASSERT_NE(object, nullptr);
    const SoundSampleDescription* sample = system->SampleBank(3)->Description(object->Entries[0].Index);
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(sample->Format, 1u);
    ASSERT_EQ(sample->Channels, 1u);
    std::vector<double> expected = AudioOutputExpected(*sample);
    // Silence is not told apart from silence: both start at the first sound.
    const auto sound = std::find_if(expected.begin(), expected.end(), [](double e) { return std::abs(e) >= 1.0; });
    expected.erase(expected.begin(), sound);
    ASSERT_GT(expected.size(), 4000u);

    ZefPtr<XSoundInstance> beep;
    ASSERT_EQ(manager->CreateSound("beep", beep), S_OK);
    ASSERT_EQ(beep->Play(), S_OK);
    // The sound, then the output's buffering behind it (a block is mixed only when the driver has
    // taken one), so that all of it has been played; a loaded machine gets ten seconds.
    auto* device = static_cast<SoundMixDevice*>(system->Core().Device());
    const int64_t behind = 2 * (4480 / 128) + 16;
    const uint64_t deadline = PlatMonotonicMilliseconds() + 10000;
    int64_t endedAt = -1;
    while (PlatMonotonicMilliseconds() < deadline && (endedAt < 0 || device->BlocksMixed() < endedAt + behind)) {
        PlatSleepMilliseconds(5);
        (void)manager->Update(5);
        if (endedAt < 0 && !beep->IsPlaying())
            endedAt = device->BlocksMixed();
    }
    ASSERT_GE(endedAt, 0) << "the sound never ended";
    ASSERT_GE(device->BlocksMixed(), endedAt + behind);
    beep.Reset();
    hold.Reset(); // closes the stream and the file

    const std::vector<int16_t> written = AudioOutputReadFile(m_path);
    ASSERT_FALSE(written.empty()) << m_path;
    size_t first = 0;
    while (first < written.size() && written[first] == 0)
        ++first;
    ASSERT_EQ(first % channels, 0u) << "the file is out of frame step";
    ASSERT_LT(first + expected.size() * channels, written.size()) << "the driver played less than the sound";
    // The sound at full volume, at the mixer's half scale; a mono 2-D sound at the centre is the
    // same on the front pair.
    for (size_t i = 0; i < expected.size(); ++i) {
        const int16_t* frame = &written[first + i * channels];
        ASSERT_NEAR(frame[0], 0.5 * expected[i], 3.0) << "frame " << i;
        if (channels > 1) {
            ASSERT_EQ(frame[0], frame[1]) << "frame " << i;
        }
    }
    // After the sound the output is silent again.
    for (size_t i = first + (expected.size() + 64) * channels; i < written.size(); ++i)
        ASSERT_EQ(written[i], 0) << "sample " << i;
}

// A stream written block by block (a movie's sound) reaches the driver whole and in order, each
// block straight after the one before, and the output is silent once it has been played.
TEST_F(SoundAudioOutputTest, AStreamReachesTheDiskDriverInOrderAndThenSilence)
{
    auto* manager = static_cast<SoundAudioManager*>(SoundAudioManager::sClass.CreateInstance());
    ZefPtr<SoundAudioManager> hold(manager);
    ASSERT_TRUE(manager);
    manager->SetUpdateThread(false);
    ASSERT_EQ(manager->Initialise(), S_OK);
    ASSERT_EQ(manager->LoadProject("demo", ZEF_SOUND_TOOL_BANKS), S_OK);
    SoundSystem* system = manager->System();
    ASSERT_TRUE(system->Core().Device()->LendsVoices()) << "the manager plays through the mixer";
    auto* device = static_cast<SoundMixDevice*>(system->Core().Device());
    const size_t channels = size_t(device->OutputChannels());
    ASSERT_GE(channels, 1u);

    // A second and a bit at the output's rate (more than the stream holds ahead), never zero.
    const uint32_t total = 44100 + 3000;
    std::vector<int16_t> sound(total);
    for (uint32_t n = 0; n < total; ++n)
        sound[n] = int16_t(2 * (1000 + int32_t((uint64_t(n) * 37u) % 8000u)));
    std::unique_ptr<XAudioStream> stream = manager->OpenStream(44100, 1);
    ASSERT_NE(stream, nullptr);
    uint32_t written = 0;
    const uint64_t deadline = PlatMonotonicMilliseconds() + 10000;
    while (PlatMonotonicMilliseconds() < deadline && stream->GetPlayedFrames() < total) {
        written += stream->Write(sound.data() + written, total - written);
        PlatSleepMilliseconds(5);
        (void)manager->Update(5);
    }
    ASSERT_EQ(stream->GetPlayedFrames(), uint64_t(total)) << "the stream never played out";
    // The output's buffering behind it, so that all of it has been played.
    const int64_t endedAt = device->BlocksMixed();
    while (PlatMonotonicMilliseconds() < deadline && device->BlocksMixed() < endedAt + 2 * (4480 / 128) + 16) {
        PlatSleepMilliseconds(5);
        (void)manager->Update(5);
    }
    stream.reset();
    hold.Reset(); // closes the stream and the file

    const std::vector<int16_t> heard = AudioOutputReadFile(m_path);
    size_t first = 0;
    while (first < heard.size() && heard[first] == 0)
        ++first;
    ASSERT_EQ(first % channels, 0u) << "the file is out of frame step";
    ASSERT_LT(first + size_t(total) * channels, heard.size()) << "the driver played less than the stream";
    for (uint32_t n = 0; n < total; ++n) {
        const int16_t* frame = &heard[first + size_t(n) * channels];
        ASSERT_NEAR(frame[0], sound[n] / 2, 1) << "frame " << n;
    }
    for (size_t i = first + size_t(total + 64) * channels; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0) << "sample " << i;
}
} // namespace
