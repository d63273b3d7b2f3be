// The game's sound service over the engine's audio manager and the game's own banks: a named
// sound played through the service reaches a source with its sample, the level's music follows
// the theme and halves while paused, a sound on the right of the listener placed as the camera
// places it is heard on the right, and with sound off nothing is made.
#include "code/brantle/audio/AudioService.h"
#include "code/brantle/audio/RainAudioEntity.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/sound/SoundAudioManager.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundLayeredInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSampleBank.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/banks/SoundSampleChoiceInstance.h"
#include "engine/sound/core/SoundSource.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace {
class AudioServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The service loads its project from the game's data folder under the working folder.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(ZEF_GAME_SOUND_ROOT);
        GetAppData()->SoundOff = false;
        GetAppData()->Music = true;
        m_manager =
            ZefPtr<SoundAudioManager>(static_cast<SoundAudioManager*>(SoundAudioManager::sClass.CreateInstance()));
        ASSERT_TRUE(m_manager);
        m_manager->SetUpdateThread(false);
        ASSERT_EQ(m_manager->Initialise(), S_OK);
        m_service = ZefPtr<AudioService>(static_cast<AudioService*>(AudioService::sClass.CreateInstance()));
        ASSERT_TRUE(m_service);
    }
    void TearDown() override
    {
        m_service.Reset();
        m_manager.Reset();
        GetAppData()->SoundOff = false;
        std::filesystem::current_path(m_previous);
    }

    // The sample of that name in the bank of that name.
    const SoundSampleDescription* Sample(const char* bank, const char* name)
    {
        SoundSystem* system = m_manager->System();
        for (int32_t id = 0; id < 64; ++id) {
            const SoundSampleBank* samples = system->SampleBank(id);
            if (samples == nullptr)
                continue;
            for (int32_t i = 0; i < samples->NameCount(); ++i)
                if (std::strcmp(samples->Name(i)->Name, name) == 0 && m_manager->IsBankLoaded(bank))
                    return samples->Description(int32_t(samples->Name(i)->Word));
        }
        return nullptr;
    }

    std::filesystem::path m_previous;
    ZefPtr<SoundAudioManager> m_manager;
    ZefPtr<AudioService> m_service;
};

TEST_F(AudioServiceTest, ANamedSoundPlayedThroughTheServiceReachesASourceWithItsSample)
{
    ASSERT_TRUE(m_service->StartSound());
    EXPECT_EQ(ZNGetGameSounds(), static_cast<ZNGameSounds*>(m_service.Get()));
    ASSERT_NE(ZNGetAudioBanks(), nullptr);
    ZNGetAudioBanks()->LoadBank("weapons");
    const uint32_t gong = ZNGetGameSounds()->PlaySound("Gong");
    ASSERT_NE(gong, 0u);
    XSoundInstance* sound = m_service->GetSound(gong);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsPlaying());
    SoundSampleChoiceInstance* instance = sound->GetRuntimeInstance()->AsSampleChoice();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->ChannelCount(), 1);
    const SoundSource* source = instance->ChannelAt(0)->Source();
    const SoundSampleDescription* wanted = Sample("weapons", "Gong");
    ASSERT_NE(wanted, nullptr);
    EXPECT_EQ(source->Buffer.Data, wanted->Data);
    EXPECT_EQ(source->Buffer.Length, wanted->Length);
    EXPECT_TRUE(source->IsActive());

    ZNGetGameSounds()->SetVolume(gong, 0.25f);
    EXPECT_NEAR(ZNGetGameSounds()->GetVolume(gong), 0.25f, 0.01f);
    ZNGetGameSounds()->ReleaseSound(gong);
    EXPECT_EQ(m_service->GetSound(gong), nullptr);
    EXPECT_EQ(ZNGetGameSounds()->PlaySound("NoSuchSound"), 0u);
    // A sound played where it happens.
    EXPECT_EQ(AudioService::PlaySoundAt("ExplosionLarge", XVector3{4.0f, 5.0f, 6.0f}), S_OK);
    // The camera's placing of the listener reaches the manager's listener.
    ASSERT_EQ(AudioService::GetAudioListener(), m_manager->GetListener());
    ZNGetGameSounds()->PlaceListener({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_manager->GetListener()->GetPosition(), (XVector3{1.0f, 2.0f, 3.0f}));
}

TEST_F(AudioServiceTest, ASoundMadeNowIsStartedLaterPlacedAndToldApartFromALoop)
{
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadBank("weapons");
    ZNGameSounds* sounds = ZNGetGameSounds();
    const uint32_t gong = sounds->CreateStoppedSound("Gong");
    const uint32_t loop = sounds->CreateStoppedSound("ParachuteLoop");
    ASSERT_NE(gong, 0u);
    ASSERT_NE(loop, 0u);
    EXPECT_EQ(sounds->CreateStoppedSound("NoSuchSound"), 0u);
    EXPECT_EQ(sounds->CreateStoppedSound(nullptr), 0u);
    EXPECT_FALSE(sounds->IsSoundPlaying(gong));
    EXPECT_FALSE(sounds->IsSoundLooping(gong));
    EXPECT_TRUE(sounds->IsSoundLooping(loop));
    // The world's sounds are heard at a place.
    ASSERT_TRUE(sounds->IsSoundPositional(gong));
    sounds->SetSoundPosition(gong, XVector3{4.0f, 5.0f, 6.0f});
    XVector3 at{};
    ASSERT_EQ(m_service->GetSound(gong)->GetVectorParam(kXSoundPosition, &at), S_OK);
    // (Read back in the sound runtime's frame, whose x runs the other way.)
    EXPECT_FLOAT_EQ(std::fabs(at.x), 4.0f);
    EXPECT_FLOAT_EQ(at.y, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 6.0f);
    sounds->StartSound(gong);
    EXPECT_TRUE(sounds->IsSoundPlaying(gong));
    sounds->ReleaseSound(gong);
    sounds->ReleaseSound(loop);
    EXPECT_FALSE(sounds->IsSoundPlaying(gong));
    EXPECT_FALSE(sounds->IsSoundPositional(gong));
}

SoundDevice* CaptureMixDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

// The HUD's own sounds (the power bar's charge 0.7 above the listener, the clock's ticking, the
// refusal gong) are heard at the level of the same sound placed at the listener, as the mixer
// writes them, with the listener far from the world's origin; at the origin they would be faint.
TEST_F(AudioServiceTest, TheHudsSoundsAreHeardAtTheListenersLevel)
{
    m_manager->SetOutputDevice(&CaptureMixDevice);
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadBank("weapons");
    ZNGameSounds* sounds = ZNGetGameSounds();
    const XVector3 eye{600.0f, 80.0f, -450.0f};
    sounds->PlaceListener(eye, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    XVector3 heardFrom{};
    ASSERT_TRUE(sounds->GetListenerPosition(&heardFrom));
    EXPECT_EQ(heardFrom, eye);
    // The mixed output's level in dB (full scale 0) over 40 blocks after the start.
    const auto level = [&](const std::function<uint32_t()>& start) {
        BlockCaptureBackEnd::s_budget = 0;
        BlockCaptureBackEnd::s_written.clear();
        const uint32_t sound = start();
        EXPECT_NE(sound, 0u);
        for (int block = 0; block < 40; ++block) {
            BlockCaptureBackEnd::s_budget = 1;
            EXPECT_EQ(m_manager->Update(20), S_OK);
        }
        double energy = 0.0;
        for (int16_t s : BlockCaptureBackEnd::s_written)
            energy += double(s) * double(s);
        const size_t count = std::max<size_t>(1, BlockCaptureBackEnd::s_written.size());
        sounds->ReleaseSound(sound);
        for (int block = 0; block < 8; ++block) { // what is left of it fades out
            BlockCaptureBackEnd::s_budget = 1;
            EXPECT_EQ(m_manager->Update(20), S_OK);
        }
        return 10.0 * std::log10(energy / double(count) / (32768.0 * 32768.0) + 1e-20);
    };
    struct Case
    {
        const char* Sound;
        float Raise;
    };
    for (const Case c : {Case{"RocketPowerUp", 0.7f}, Case{"ClockSlow", 0.0f}, Case{"Gong", 0.0f}}) {
        SCOPED_TRACE(c.Sound);
        const double placed = level([&] {
            const uint32_t sound = sounds->CreateStoppedSound(c.Sound);
            sounds->SetSoundPosition(sound, {eye.x, eye.y + c.Raise, eye.z});
            sounds->StartSound(sound);
            return sound;
        });
        const double heard = level([&] { return ZNPlaySoundAtListener(sounds, c.Sound, c.Raise); });
        const double origin = level([&] { return sounds->PlaySound(c.Sound); });
        EXPECT_GT(placed, -60.0) << "the sound at the listener is not heard";
        EXPECT_NEAR(heard, placed, 0.5);
        EXPECT_LT(origin, placed - 20.0);
    }
}

TEST_F(AudioServiceTest, AWeaponsLoopPlaysWhereTheWeaponIsUntilTheWeaponStopsIt)
{
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadBank("weapons");
    WeaponWorld& weapons = GetWeaponWorld();
    const uint32_t loop = weapons.StartLoopSound("ParachuteLoop", XVector3{4.0f, 5.0f, 6.0f});
    ASSERT_NE(loop, 0u);
    XSoundInstance* sound = m_service->GetSound(loop);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsPlaying() || sound->IsStarting());
    EXPECT_TRUE(sound->IsLooping());
    EXPECT_TRUE(weapons.IsLoopSoundPlaying(loop));
    XVector3 at{};
    ASSERT_EQ(sound->GetVectorParam(kXSoundPosition, &at), S_OK);
    EXPECT_FLOAT_EQ(std::fabs(at.x), 4.0f);
    EXPECT_FLOAT_EQ(at.z, 6.0f);
    // It follows the weapon.
    weapons.MoveLoopSound(loop, XVector3{-7.0f, 8.0f, 9.0f});
    ASSERT_EQ(sound->GetVectorParam(kXSoundPosition, &at), S_OK);
    EXPECT_FLOAT_EQ(std::fabs(at.x), 7.0f);
    EXPECT_FLOAT_EQ(at.y, 8.0f);
    // The weapon's stop ends it and lets it go, fade or not.
    weapons.StopLoopSound(loop, 250);
    EXPECT_EQ(m_service->GetSound(loop), nullptr);
    EXPECT_FALSE(weapons.IsLoopSoundPlaying(loop));
    // A sound that is not there starts nothing; a handle of nothing is silently ignored.
    EXPECT_EQ(weapons.StartLoopSound("NoSuchSound", XVector3{}), 0u);
    weapons.MoveLoopSound(0, XVector3{});
    weapons.StopLoopSound(0);
    EXPECT_FALSE(weapons.IsLoopSoundPlaying(0));
    // A parameter by the runtime's own numbering reaches the instance.
    const uint32_t jet = weapons.StartLoopSound("jetpackmatrix", XVector3{});
    ASSERT_NE(jet, 0u);
    weapons.SetLoopSoundParameter(jet, kXSoundVolume, 0.5f);
    float volume = 0.0f;
    ASSERT_EQ(m_service->GetSound(jet)->GetFloatParam(kXSoundVolume, &volume), S_OK);
    EXPECT_NEAR(volume, 0.5f, 0.01f);
    // Without the service the weapons' loops are silent again.
    m_service.Reset();
    EXPECT_EQ(weapons.StartLoopSound("ParachuteLoop", XVector3{}), 0u);
}

// A sound the game places under the water is heard through it: its source takes the low-pass, and
// loses it again when it comes out; with no water level nothing is under water.
TEST_F(AudioServiceTest, ASoundUnderTheWaterIsMuffled)
{
    XDataResourceManager* data = ZefGetDataResourceManager();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->AddResource(XString("Water.Level"), 10.0f, 14, 0), S_OK);
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadBank("weapons");
    WeaponWorld& weapons = GetWeaponWorld();
    const uint32_t loop = weapons.StartLoopSound("ParachuteLoop", XVector3{4.0f, 5.0f, 6.0f});
    ASSERT_NE(loop, 0u);
    XSoundInstance* sound = m_service->GetSound(loop);
    ASSERT_NE(sound, nullptr);
    const auto heardThrough = [&]() {
        float cutOff = -1.0f;
        EXPECT_EQ(sound->GetFloatParam(kXSoundLowpass, &cutOff), S_OK);
        SoundSampleChoiceInstance* instance = sound->GetRuntimeInstance()->AsSampleChoice();
        EXPECT_TRUE(instance != nullptr && instance->ChannelCount() == 1);
        const SoundSource* source = instance && instance->ChannelCount() ? instance->ChannelAt(0)->Source() : nullptr;
        const uint32_t filtered = source && source->Voicing.Lowpass ? source->Voicing.Lowpass->frequency : 0u;
        EXPECT_EQ(uint32_t(cutOff), filtered);
        return filtered;
    };
    EXPECT_EQ(heardThrough(), uint32_t(AudioService::kUnderWaterCutOff));
    // A cut-off that is no number of hertz is refused and changes nothing; one beyond the
    // filter's range is held to it.
    EXPECT_EQ(sound->SetFloatParam(kXSoundLowpass, std::nanf("")), E_FAIL);
    EXPECT_EQ(sound->SetFloatParam(kXSoundLowpass, -5.0f), E_FAIL);
    (void)m_manager->Update(20);
    EXPECT_EQ(heardThrough(), uint32_t(AudioService::kUnderWaterCutOff));
    EXPECT_EQ(sound->SetFloatParam(kXSoundLowpass, 1.0e9f), S_OK);
    (void)m_manager->Update(20);
    EXPECT_EQ(heardThrough(), 8000u);
    weapons.MoveLoopSound(loop, XVector3{4.0f, 12.0f, 6.0f});
    (void)m_manager->Update(20);
    EXPECT_EQ(heardThrough(), 0u);
    weapons.MoveLoopSound(loop, XVector3{4.0f, 9.0f, 6.0f});
    (void)m_manager->Update(20);
    EXPECT_EQ(heardThrough(), uint32_t(AudioService::kUnderWaterCutOff));
    ASSERT_EQ(ZNSetDataFloat("Water.Level", -1.0e30f), S_OK);
    weapons.MoveLoopSound(loop, XVector3{4.0f, -500.0f, 6.0f});
    (void)m_manager->Update(20);
    EXPECT_EQ(heardThrough(), 0u);
    weapons.StopLoopSound(loop);
    EXPECT_EQ(data->Reset(), S_OK);
}

TEST_F(AudioServiceTest, TheRainLoopFadesInAndAfterItsKillFadesOutAndGoes)
{
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadBank("streamfx");
    KernelFixtureBase tasks;
    ZefPtr<MessageRegistrationService> messages(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    ASSERT_NE(tasks.m_Manager->AddTask(messages.Get()), kNoTask);
    ASSERT_EQ(ZNRegisterMessageCatalogue(messages.Get()), kZNMessageCount);
    ZefPtr<RainAudioEntity> rain(static_cast<RainAudioEntity*>(RainAudioEntity::sClass.CreateInstance()));
    const TaskId id = tasks.m_Manager->AddTask(rain.Get());
    ASSERT_NE(id, kNoTask);
    uint32_t now = tasks.m_Manager->GetCurrentTime();
    tasks.Pass(now += 1000);
    EXPECT_NEAR(rain->GetVolume(), 0.3f, 1e-4f);
    tasks.Pass(now += 4000);
    EXPECT_FLOAT_EQ(rain->GetVolume(), 1.0f);
    MessageNameHandle kill("RainAudio.Kill");
    EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(kill));
    tasks.Pass(now += 20);
    tasks.Pass(now += 1000);
    EXPECT_TRUE(rain->IsDying());
    EXPECT_LT(rain->GetVolume(), 0.8f);
    tasks.Pass(now += 3000);
    tasks.Pass(now += 20);
    EXPECT_EQ(tasks.m_Manager->GetTask(id), nullptr);
    messages.Reset();
}

// The listener as the camera places it: at the eye, facing the view with the view's up on top.
struct ListenerSideCase
{
    XVector3 Eye;
    XVector3 Front;
    XVector3 Top;
    XVector3 Sound;
    bool Right;
};

class AudioServiceListener : public AudioServiceTest, public ::testing::WithParamInterface<ListenerSideCase>
{
};

TEST_P(AudioServiceListener, ASoundOnTheRightOfTheViewIsHeardOnTheRight)
{
    const ListenerSideCase& c = GetParam();
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadBank("weapons");
    ZNGetGameSounds()->PlaceListener(c.Eye, c.Front, c.Top, {0.0f, 0.0f, 0.0f});
    ZefPtr<XSoundInstance> sound;
    ASSERT_EQ(AudioService::CreateSound("Gong", sound), S_OK);
    ASSERT_EQ(sound->SetVectorParam(4, c.Sound), S_OK);
    ASSERT_EQ(sound->Play(), S_OK);
    const SoundSource* source = sound->GetRuntimeInstance()->AsSampleChoice()->ChannelAt(0)->Source();
    // The sources are placed when the output asks for its next block, which a loaded machine may
    // delay past the first update: update until the source has its distance (every case's sound
    // stands away from the listener).
    auto placed = [&] { return source->Voicing.Distance > 1.0f; };
    for (int update = 0; update < 400 && !placed(); ++update) {
        ASSERT_EQ(m_manager->Update(20), S_OK);
        if (!placed())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(placed());
    ASSERT_TRUE(source->IsActive());
    if (c.Right)
        EXPECT_GT(source->Voicing.Direction[0], 0.5f);
    else
        EXPECT_LT(source->Voicing.Direction[0], -0.5f);
    EXPECT_GT(source->Voicing.Direction[2], 0.5f); // ahead of the listener
}

INSTANTIATE_TEST_SUITE_P(
    Views, AudioServiceListener,
    ::testing::Values(
        // Looking down -z: +x is on the right.
        ListenerSideCase{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {10.0f, 0.0f, -10.0f}, true},
        ListenerSideCase{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {-10.0f, 0.0f, -10.0f}, false},
        // Looking down +x from elsewhere: +z is on the right.
        ListenerSideCase{{50.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {60.0f, 5.0f, 10.0f}, true},
        ListenerSideCase{{50.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {60.0f, 5.0f, -10.0f}, false}));

TEST_F(AudioServiceTest, TheLevelMusicFollowsTheThemeAndHalvesWhilePaused)
{
    ASSERT_TRUE(m_service->StartSound());
    struct Case
    {
        const char* Theme;
        const char* Tracks;
        const char* Ambience;
    };
    for (const Case& c : {Case{"CAMELOT", "mucamel", "ambcamel"}, Case{"WILDWEST", "muwildw", "ambwildw"},
                          Case{"PREHISTORIC", "muprehi", "ambprehi"}, Case{"nonsense", "muarabi", "ambarabi"}}) {
        ZNGetAudioBanks()->LoadLevelMusic(c.Theme);
        EXPECT_EQ(m_service->GetMusicBank().rfind(c.Tracks, 0), 0u) << c.Theme;
        ASSERT_TRUE(m_service->HasMusic()) << c.Theme;
        EXPECT_TRUE(m_service->HasAmbience()) << c.Theme;
        EXPECT_EQ(m_service->GetAmbienceSound(), c.Ambience) << c.Theme;
        EXPECT_TRUE(m_manager->IsBankLoaded("musudden"));
        ZNGetAudioBanks()->UnloadLevelBanks();
        EXPECT_FALSE(m_service->HasMusic());
        (void)m_manager->Update(0);
        EXPECT_FALSE(m_manager->IsBankLoaded(m_service->GetMusicBank().c_str())) << c.Theme;
    }
    // The music starts on the service's update, and plays at half its volume while paused.
    ZNGetAudioBanks()->LoadLevelMusic("CAMELOT");
    XSoundInstance* music = m_service->GetMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->IsPlaying());
    (void)m_service->Update(0u);
    EXPECT_TRUE(music->IsPlaying());
    float volume = 0.0f;
    ZNGetAudioBanks()->PauseSounds();
    ASSERT_EQ(music->GetFloatParam(kXSoundVolume, &volume), S_OK);
    EXPECT_NEAR(volume, 0.5f, 0.01f);
    ZNGetAudioBanks()->ResumeSounds();
    ASSERT_EQ(music->GetFloatParam(kXSoundVolume, &volume), S_OK);
    EXPECT_NEAR(volume, 1.0f, 0.01f);
    m_service->StopMusic();
    EXPECT_FALSE(m_service->HasMusic());
    ZNGetAudioBanks()->UnloadLevelBanks();
}

// The level's music and its ambience bed are read from their banks' files as they play, and loop
// on their channels, so that the stream runs on into its start at the seam.
TEST_F(AudioServiceTest, TheMusicAndTheAmbienceAreStreamedAndLoopOnTheirChannels)
{
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadLevelMusic("CAMELOT");
    for (XSoundInstance* sound : {m_service->GetMusic(), m_service->GetAmbience()}) {
        ASSERT_NE(sound, nullptr);
        const SoundObject* object = sound->GetRuntimeInstance()->Object();
        ASSERT_EQ(object->EntryCount, 1);
        EXPECT_EQ(object->LoopCount, -1);
        EXPECT_EQ(object->Entries[0].EntryFlag, 1u) << "the sample does not loop on its channel";
        const SoundSampleBank* bank = m_manager->System()->SampleBank(object->Entries[0].BankId);
        ASSERT_NE(bank, nullptr);
        EXPECT_TRUE(bank->IsStreamed());
    }
    // The effects stay in memory.
    ZNGetAudioBanks()->LoadBank("weapons");
    const SoundObject* gong = m_manager->System()->FindSound("Gong");
    ASSERT_NE(gong, nullptr);
    EXPECT_FALSE(m_manager->System()->SampleBank(gong->Entries[0].BankId)->IsStreamed());
    ZNGetAudioBanks()->UnloadLevelBanks();
}

// The jetpack's jet is a layered bed: the thrust the utility sets as the first control value
// crossfades from the quiet layer to the roaring one.
TEST_F(AudioServiceTest, TheJetpacksThrustCrossfadesItsLayeredJet)
{
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadBank("weapons");
    WeaponWorld& weapons = GetWeaponWorld();
    const uint32_t jet = weapons.StartLoopSound("jetpackmatrix", XVector3{});
    ASSERT_NE(jet, 0u);
    XSoundInstance* sound = m_service->GetSound(jet);
    ASSERT_NE(sound, nullptr);
    SoundLayeredInstance* layered = sound->GetRuntimeInstance()->AsLayered();
    ASSERT_NE(layered, nullptr) << "the jet is not a layered sound";
    struct Case
    {
        float Thrust;
        float Quiet, Roar;
    };
    for (const Case& c : {Case{0.05f, 1.0f, 0.0f}, Case{0.5f, 0.75f, 0.75f}, Case{1.0f, 0.0f, 1.0f}}) {
        weapons.SetLoopSoundParameter(jet, kXSoundLayerA, c.Thrust);
        float value = -1.0f;
        ASSERT_EQ(sound->GetFloatParam(kXSoundLayerA, &value), S_OK);
        EXPECT_FLOAT_EQ(value, c.Thrust);
        EXPECT_NEAR(layered->LayerWeight(0), c.Quiet, 1e-4f) << c.Thrust;
        EXPECT_NEAR(layered->LayerWeight(1), c.Roar, 1e-4f) << c.Thrust;
    }
    weapons.StopLoopSound(jet);
}

TEST_F(AudioServiceTest, TheAmbienceStartsAtTheAmbientVolumeNotTheEffectsOne)
{
    XDataResourceManager* data = ZefGetDataResourceManager();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->AddResource(XString("Audio.Vol.Ambient"), 0.25f, 14, 0), S_OK);
    ASSERT_EQ(data->AddResource(XString("Audio.Vol.Sfx"), 0.75f, 14, 0), S_OK);
    ASSERT_TRUE(m_service->StartSound());
    ZNGetAudioBanks()->LoadLevelMusic("CAMELOT");
    XSoundInstance* ambience = m_service->GetAmbience();
    ASSERT_NE(ambience, nullptr);
    float volume = 0.0f;
    ASSERT_EQ(ambience->GetFloatParam(kXSoundVolume, &volume), S_OK);
    EXPECT_NEAR(volume, 0.25f, 0.01f); // from its start, not only after a pause
    ZNGetAudioBanks()->PauseSounds();
    ZNGetAudioBanks()->ResumeSounds();
    ASSERT_EQ(ambience->GetFloatParam(kXSoundVolume, &volume), S_OK);
    EXPECT_NEAR(volume, 0.25f, 0.01f);
    ZNGetAudioBanks()->UnloadLevelBanks();
    EXPECT_EQ(data->Reset(), S_OK);
}

TEST_F(AudioServiceTest, WithSoundOffNothingIsMadeOrInstalled)
{
    GetAppData()->SoundOff = true;
    EXPECT_FALSE(m_service->StartSound());
    EXPECT_EQ(ZNGetGameSounds(), nullptr);
    EXPECT_EQ(ZNGetAudioBanks(), nullptr);
    ZefPtr<XSoundInstance> sound;
    EXPECT_EQ(AudioService::CreateSound("Gong", sound), S_FALSE);
    EXPECT_FALSE(sound);
    EXPECT_EQ(AudioService::PlaySoundAt("Gong", XVector3{0, 0, 0}), S_FALSE);
    EXPECT_EQ(AudioService::GetAudioListener(), nullptr);
    EXPECT_EQ(GetWeaponWorld().StartLoopSound("ParachuteLoop", XVector3{}), 0u);
    EXPECT_FALSE(m_manager->IsRunning());
}

TEST_F(AudioServiceTest, AProjectThatCannotLoadSwitchesSoundOffForTheRun)
{
    std::filesystem::current_path(m_previous); // no game data folder here
    EXPECT_FALSE(m_service->StartSound());
    EXPECT_TRUE(GetAppData()->SoundOff);
    EXPECT_FALSE(GetAppData()->Music);
    EXPECT_EQ(ZNGetGameSounds(), nullptr);
}
} // namespace
