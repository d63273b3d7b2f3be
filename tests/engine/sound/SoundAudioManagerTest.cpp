// The audio manager over the runtime: sounds made by name reach a source with their sample, end
// by themselves, hold their bank until let go; banks load once per name; broken banks are refused
// with a log line and leave the manager working. The banks are the bank tool's demo banks.
#include "engine/sound/SoundAudioManager.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/sound/SoundPcmStream.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundSampleBank.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/banks/SoundSampleChoiceInstance.h"
#include "engine/sound/core/SoundSource.h"
#include "engine/sound/core/SoundSourceEnvironment.h"
#include "engine/sound/support/SoundMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

namespace {
class SoundAudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager =
            ZefPtr<SoundAudioManager>(static_cast<SoundAudioManager*>(SoundAudioManager::sClass.CreateInstance()));
        ASSERT_TRUE(m_manager);
        m_manager->SetUpdateThread(false);
        ASSERT_EQ(m_manager->Initialise(), S_OK);
    }
    void TearDown() override { m_manager.Reset(); }

    void Start(const char* folder = ZEF_SOUND_TOOL_BANKS)
    {
        ASSERT_EQ(m_manager->LoadProject("demo", folder), S_OK);
        ASSERT_EQ(m_manager->LoadBank("weapons", 0), S_OK);
    }

    // Updates until the sound stops (the null output keeps real time), at most two seconds.
    bool PlaysOut(XSoundInstance* sound)
    {
        for (int i = 0; i < 400 && sound->IsPlaying(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            (void)m_manager->Update(5);
        }
        return !sound->IsPlaying();
    }

    static SoundSampleChannel* FirstChannel(XSoundInstance* sound)
    {
        auto* choice = sound->GetRuntimeInstance()->AsSampleChoice();
        return choice != nullptr && choice->ChannelCount() > 0 ? choice->ChannelAt(0) : nullptr;
    }

    ZefPtr<SoundAudioManager> m_manager;
};

TEST_F(SoundAudioManagerTest, ANamedSoundReachesASourceWithItsSampleAndEndsByItself)
{
    Start();
    ZefPtr<XSoundInstance> beep;
    ASSERT_EQ(m_manager->CreateSound("BEEP", beep), S_OK); // names are found in any case
    EXPECT_FALSE(beep->IsPlaying());
    ASSERT_EQ(beep->Play(), S_OK);
    EXPECT_TRUE(beep->IsPlaying());
    EXPECT_EQ(beep->Play(), E_FAIL); // already playing

    SoundSampleChannel* channel = FirstChannel(beep.Get());
    ASSERT_NE(channel, nullptr);
    SoundSystem* system = m_manager->System();
    const SoundObject* object = system->FindSound("beep");
    const SoundSampleDescription* wanted = system->SampleBank(3)->Description(object->Entries[0].Index);
    ASSERT_TRUE(channel->Source()->HasBuffer);
    EXPECT_EQ(channel->Source()->Buffer.Data, wanted->Data);
    EXPECT_EQ(channel->Source()->Buffer.Rate, 22050u);
    // The channel's volume (full) stands for the sound's own; half of it is about -602 mB.
    EXPECT_EQ(channel->Source()->Volume, 0);
    ASSERT_EQ(beep->SetFloatParam(kXSoundVolume, 0.5f), S_OK);
    (void)m_manager->Update(0);
    EXPECT_NEAR(channel->Source()->Volume, -602, 1);

    EXPECT_TRUE(PlaysOut(beep.Get()));
    // The instance is stopped, not gone: it plays again, sequentially the next entry.
    ASSERT_EQ(beep->Play(), S_OK);
    channel = FirstChannel(beep.Get());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->Source()->Buffer.Rate, 8000u);
    // A 2-D sound has no room-effect record.
    EXPECT_EQ(channel->Source()->Environment, nullptr);

    // A 3-D sound's source is heard through its room-effect record.
    ZefPtr<XSoundInstance> boom;
    ASSERT_EQ(m_manager->CreateSound("boom", boom), S_OK);
    ASSERT_EQ(boom->Play(), S_OK);
    channel = FirstChannel(boom.Get());
    ASSERT_NE(channel, nullptr);
    EXPECT_NE(channel->Source()->Environment, nullptr);
}

// Once the project is loaded, the runtime's objects and its device's come from the engine heap:
// the heap counts every block the runtime's hooks hand out.
TEST_F(SoundAudioManagerTest, TheRuntimesBlocksComeFromTheEngineHeap)
{
    Start();
    struct Case
    {
        const char* name;
        void* (*allocate)(size_t);
        void (*free)(void*);
    };
    const Case cases[] = {{"object hooks", &SoundAlloc, &SoundFree},
                          {"device hooks", &SoundDeviceAlloc, &SoundDeviceFree}};
    constexpr int kBlocks = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZefHeapStatistics before = ZefHeapStats();
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(c.allocate(size_t(24 + i % 300)));
        const ZefHeapStatistics during = ZefHeapStats();
        for (void* block : blocks)
            c.free(block);
        const ZefHeapStatistics after = ZefHeapStats();
        // Counters roll once a frame; none is rolled here, so each difference holds these blocks.
        EXPECT_GE(during.runningAllocations - before.runningAllocations, kBlocks);
        EXPECT_GE(after.runningFrees - during.runningFrees, kBlocks);
    }
}

TEST_F(SoundAudioManagerTest, PausedSoundsHoldTheirPlaceAndResume)
{
    Start();
    ZefPtr<XSoundInstance> beep;
    ASSERT_EQ(m_manager->CreateSound("beep", beep), S_OK);
    ASSERT_EQ(beep->Play(), S_OK);
    ASSERT_EQ(beep->Pause(), S_OK);
    EXPECT_TRUE(beep->IsPaused());
    EXPECT_FALSE(beep->IsPlaying());
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        (void)m_manager->Update(5);
    }
    EXPECT_TRUE(beep->IsPaused()); // 200 ms later a 100 ms sound still waits
    ASSERT_EQ(beep->Resume(), S_OK);
    EXPECT_TRUE(beep->IsPlaying());
    EXPECT_TRUE(PlaysOut(beep.Get()));
}

TEST_F(SoundAudioManagerTest, ABankLoadsOnceAndGoesOnlyWhenNoSoundOfItIsHeld)
{
    Start();
    EXPECT_EQ(m_manager->LoadBank("weapons", 0), S_OK);
    // Names are file names in the project's folder, never paths.
    for (const char* name : {"../sound_manager_broken/weapons", "/tmp/weapons", "a\\b", "", "x:y"})
        EXPECT_EQ(m_manager->LoadBank(name, 0), E_FAIL) << name;
    EXPECT_EQ(m_manager->GetLoadedBankCount(), 1);
    ZefPtr<XSoundInstance> beep;
    ASSERT_EQ(m_manager->CreateSound("beep", beep), S_OK);
    ASSERT_EQ(m_manager->UnLoadBank("weapons"), S_OK);
    (void)m_manager->Update(0);
    EXPECT_TRUE(m_manager->IsBankLoaded("weapons"));
    beep.Reset();
    (void)m_manager->Update(0);
    EXPECT_FALSE(m_manager->IsBankLoaded("weapons"));
    EXPECT_EQ(m_manager->UnLoadBank("weapons"), E_FAIL);
    // Loading again before the update cancels a scheduled unload.
    ASSERT_EQ(m_manager->LoadBank("weapons", 0), S_OK);
    ASSERT_EQ(m_manager->UnLoadBank("weapons"), S_OK);
    ASSERT_EQ(m_manager->LoadBank("weapons", 0), S_OK);
    (void)m_manager->Update(0);
    EXPECT_TRUE(m_manager->IsBankLoaded("weapons"));
}

TEST_F(SoundAudioManagerTest, SoundsHeldPastTheManagerLetGoSafely)
{
    Start();
    ZefPtr<XSoundInstance> beep;
    ASSERT_EQ(m_manager->CreateSound("beep", beep), S_OK);
    ASSERT_EQ(beep->Play(), S_OK);
    m_manager.Reset(); // the shell lets the manager go before the game's services end
    EXPECT_EQ(beep->GetRuntimeInstance(), nullptr);
    EXPECT_FALSE(beep->IsPlaying());
    EXPECT_EQ(beep->Play(), E_FAIL);
    EXPECT_EQ(ZefGetAudioManager(), nullptr);
    beep.Reset();
}

TEST_F(SoundAudioManagerTest, SoundsThatPlayThemselvesGoWhenTheyEndAndTakeTheirPosition)
{
    Start();
    ASSERT_EQ(m_manager->AutoPlaySound("boom", XVector3{1.0f, 2.0f, 3.0f}, 1.0f), S_OK);
    SoundObject* boom = m_manager->System()->FindSound("boom");
    ASSERT_NE(boom->Params3D, nullptr);
    EXPECT_EQ(boom->Params3D->Position[0], -1.0f);
    EXPECT_EQ(boom->Params3D->Position[1], 2.0f);
    EXPECT_EQ(boom->AutoInstanceCount(), 1);
    for (int i = 0; i < 200 && boom->AutoInstanceCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        (void)m_manager->Update(5);
    }
    EXPECT_EQ(boom->AutoInstanceCount(), 0);
    EXPECT_EQ(m_manager->AutoPlaySound("no such sound", XVector3{0, 0, 0}, 1.0f), E_FAIL);
    ZefPtr<XSoundInstance> none;
    EXPECT_EQ(m_manager->CreateSound("no such sound", none), E_FAIL);
    EXPECT_FALSE(none);
}

TEST_F(SoundAudioManagerTest, BrokenBanksAreRefusedAndTheManagerPlaysOn)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "sound_manager_broken";
    fs::create_directories(folder);
    for (const char* file : {"demo.cpd", "weapons.sab", "weapons.sob"})
        fs::copy_file(fs::path(ZEF_SOUND_TOOL_BANKS) / file, folder / file, fs::copy_options::overwrite_existing);
    struct Broken
    {
        const char* Name;
        const char* Extension;
        size_t Keep; // bytes kept of the weapons bank's file
        const char* Garbage;
    };
    const Broken cases[] = {
        {"cut_objects", ".sob", 20, nullptr},
        {"cut_samples", ".sab", 30, nullptr},
        {"bad_magic", ".sob", 0, "CTF9 not an object bank"},
        {"old_samples", ".sab", 0, "CSW1"},
    };
    for (const Broken& c : cases) {
        const fs::path from = folder / (std::string("weapons") + c.Extension);
        std::ifstream in(from, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes = c.Garbage ? std::string(c.Garbage) : bytes.substr(0, c.Keep);
        const bool objects = std::string(c.Extension) == ".sob";
        std::ofstream(folder / (std::string(c.Name) + c.Extension), std::ios::binary) << bytes;
        // The whole half of the pair gets an id of its own: a bank of the same id would replace
        // the weapons bank.
        std::ifstream whole(folder / (std::string("weapons") + (objects ? ".sab" : ".sob")), std::ios::binary);
        std::string pair((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        pair[objects ? 20 : 12] = 9;
        std::ofstream(folder / (std::string(c.Name) + (objects ? ".sab" : ".sob")), std::ios::binary) << pair;
    }
    Start((folder.string() + "/").c_str());
    for (const Broken& c : cases) {
        EXPECT_EQ(m_manager->LoadBank(c.Name, 0), E_FAIL) << c.Name;
        EXPECT_FALSE(m_manager->IsBankLoaded(c.Name)) << c.Name;
    }
    // Names are file names in the project's folder, never paths.
    for (const char* name : {"../sound_manager_broken/weapons", "/tmp/weapons", "a\\b", "", "x:y"})
        EXPECT_EQ(m_manager->LoadBank(name, 0), E_FAIL) << name;
    EXPECT_EQ(m_manager->GetLoadedBankCount(), 1);
    ZefPtr<XSoundInstance> beep;
    ASSERT_EQ(m_manager->CreateSound("beep", beep), S_OK);
    EXPECT_EQ(beep->Play(), S_OK);
    EXPECT_EQ(m_manager->LoadProject("demo", "/no/such/folder/"), E_FAIL);
}

// A stream of the program's own sound (a movie's): what is written plays in full and no more,
// a stream holds only so much ahead, holds its place while paused, and lets its source go.
TEST_F(SoundAudioManagerTest, AStreamPlaysWhatIsWrittenHoldsWhilePausedAndLetsGo)
{
    EXPECT_EQ(m_manager->OpenStream(22050, 2), nullptr); // the runtime does not run yet
    Start();
    EXPECT_EQ(m_manager->OpenStream(4000, 2), nullptr);
    EXPECT_EQ(m_manager->OpenStream(22050, 3), nullptr);
    std::unique_ptr<XAudioStream> stream = m_manager->OpenStream(22050, 2);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(m_manager->GetStreamCount(), 1);

    std::vector<int16_t> sound(size_t(22050) * 2 * 2);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t((i * 37) % 20000 - 10000);
    EXPECT_LT(stream->Write(sound.data(), 22050 * 2), 22050u); // two seconds are more than it holds ahead
    stream.reset();
    EXPECT_EQ(m_manager->GetStreamCount(), 0);

    stream = m_manager->OpenStream(22050, 2);
    ASSERT_NE(stream, nullptr);
    const uint32_t half = 22050 / 2;
    ASSERT_EQ(stream->Write(sound.data(), half), half);
    // Played only forwards, never past what was written, and all of it in the end.
    auto playOut = [&](uint64_t until) {
        uint64_t last = 0;
        for (int i = 0; i < 400 && stream->GetPlayedFrames() < until; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            (void)m_manager->Update(5);
            const uint64_t played = stream->GetPlayedFrames();
            EXPECT_GE(played, last);
            EXPECT_LE(played, until);
            last = played;
        }
        return stream->GetPlayedFrames();
    };
    EXPECT_EQ(playOut(half), half);
    // After running dry it plays on with what comes next.
    ASSERT_EQ(stream->Write(sound.data(), half), half);
    stream->Pause(true);
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        (void)m_manager->Update(5);
    }
    EXPECT_EQ(stream->GetPlayedFrames(), half);
    stream->Pause(false);
    EXPECT_EQ(playOut(2 * half), 2 * half);
    stream.reset();
    EXPECT_EQ(m_manager->GetStreamCount(), 0);
}

// A stream plays at the volume it is given, never louder than written; a volume outside 0 to 1
// is taken as the nearest end.
TEST_F(SoundAudioManagerTest, AStreamPlaysAtItsVolume)
{
    Start();
    std::unique_ptr<XAudioStream> stream = m_manager->OpenStream(22050, 1);
    ASSERT_NE(stream, nullptr);
    const SoundSource* source = static_cast<SoundPcmStream*>(stream.get())->Source();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Volume, 0); // as written
    struct Case
    {
        float Gain;
        int32_t Millibels;
    };
    for (const Case& c : {Case{0.5f, -602}, Case{1.0f, 0}, Case{4.0f, 0}, Case{0.0f, -10000}, Case{-1.0f, -10000},
                          Case{std::numeric_limits<float>::quiet_NaN(), -10000}, Case{0.25f, -1204}}) {
        stream->SetVolume(c.Gain);
        EXPECT_NEAR(source->Volume, c.Millibels, 1) << c.Gain;
    }
    // What is written after plays at that volume.
    std::vector<int16_t> sound(2205, 1000);
    ASSERT_EQ(stream->Write(sound.data(), 2205), 2205u);
    (void)m_manager->Update(5);
    EXPECT_NEAR(source->Volume, -1204, 1);
}

TEST_F(SoundAudioManagerTest, AStreamHeldPastTheManagerFallsSilentSafely)
{
    Start();
    std::unique_ptr<XAudioStream> stream = m_manager->OpenStream(22050, 1);
    ASSERT_NE(stream, nullptr);
    std::vector<int16_t> sound(2205, 1000);
    ASSERT_EQ(stream->Write(sound.data(), 2205), 2205u);
    m_manager.Reset(); // the shell lets the manager go before the movie service ends
    EXPECT_EQ(stream->Write(sound.data(), 2205), 0u);
    stream->Pause(true);
    EXPECT_LE(stream->GetPlayedFrames(), 2205u);
    stream.reset();
}
} // namespace
