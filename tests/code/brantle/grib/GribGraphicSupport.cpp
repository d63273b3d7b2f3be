/*
 * Records what the Grib graphics ask of the camera, voice, scene player and particle services, and
 * gives fixed answers, so a test can read the requests back from plain vectors. The vectors of a
 * recorder grow side by side, and the handle it gives out is worked out from an entry's place in
 * them. The fixture's constructor installs its members as the global services. Its destructor
 * clears the tasks, Gribs and scene manager before it takes out the voice, player and particles.
 */
#include "tests/code/brantle/grib/GribGraphicSupport.h"

bool FixedCamera::GetCurrentCameraState(ZNLogicalCameraState* state)
{
    // Only the position is written; the rest of the state stays as the caller left it.
    state->Position = Position;
    return true;
}

int32_t RecordingVoice::CreateSpeech(const char* name)
{
    Made.emplace_back(name);
    Playing.push_back(true);
    // Speech handles count from 0, so the first speech made is 0 and a negative handle is out of
    // range.
    return int32_t(Made.size() - 1);
}

bool RecordingVoice::IsSpeechPlaying(int32_t speech)
{
    return speech >= 0 && size_t(speech) < Playing.size() && Playing[size_t(speech)];
}

void RecordingVoice::ReleaseSpeech(int32_t speech)
{
    // The entry is marked, not erased, because erasing it would shift the handles of later
    // speeches.
    if (speech >= 0 && size_t(speech) < Playing.size())
        Playing[size_t(speech)] = false;
}

bool RecordingScenePlayer::PlayScene(const char* scene, const uint8_t (&cast)[kSceneCastPlaces])
{
    Played.emplace_back(scene);
    Casts.emplace_back(std::begin(cast), std::end(cast));
    return true;
}

uint32_t RecordingParticles::CreateParticleEffect(const XVector3& position, const char* effect, TaskId owner)
{
    Made.emplace_back(effect);
    Locators.emplace_back();
    Owners.push_back(owner);
    Positions.push_back(position);
    Suspended.push_back(false);
    Deleted.push_back(false);
    // Effect handles count from 1, unlike speeches: the first effect is 1 at index 0, which leaves
    // 0 for no effect.
    return uint32_t(Made.size());
}

uint32_t RecordingParticles::CreateParticleEffectAt(XGraphicalInstanceCore* instance, const char* locator,
                                                    const char* effect, TaskId owner)
{
    // Without an instance or a position the effect is recorded at the origin.
    const float* p = instance != nullptr ? instance->GetPosition() : nullptr;
    const uint32_t made = CreateParticleEffect(p != nullptr ? XVector3{p[0], p[1], p[2]} : XVector3{}, effect, owner);
    // The call above has just appended an empty locator, so the last entry belongs to this effect.
    Locators.back() = locator != nullptr ? locator : "";
    return made;
}

void RecordingParticles::SuspendParticleEffect(uint32_t effect, bool suspended)
{
    if (effect >= 1 && effect <= Made.size())
        Suspended[effect - 1] = suspended;
}

void RecordingParticles::DeleteParticleEffect(uint32_t effect)
{
    if (effect >= 1 && effect <= Made.size())
        Deleted[effect - 1] = true;
}

GribGraphicFixture::GribGraphicFixture()
    // A model for the Gribs to wear, a pair of gloves, their shadow and the carrier of their ripples.
    : m_Models({{"JetpackHat", "jetpackhat.zef", 47, 8},
                {"Gloves.Knight", "gloves_knight.zef", 47, 8},
                {"Test.Shadow", "shadow.zef", 47, 8},
                {"Random.Root", "random_root.zef", 47, 8}})
{
    EXPECT_EQ(m_Data->AddResource(XString("Opt.VoicesOn"), uint32_t(1), 14, 0), S_OK);

    m_Scenes = ZefPtr<ZNSceneManagerService>(
        static_cast<ZNSceneManagerService*>(ZNSceneManagerService::sClass.CreateInstance()));
    EXPECT_NE(m_Manager->AddTask(m_Scenes.Get()), kNoTask);
    ZNSetCameraDirector(&m_Camera);
    ZNSetGribVoice(&m_Voice);
    ZNSetGribScenePlayer(&m_Player);
    ZNSetParticleEffects(&m_Particles);
}

GribGraphicFixture::~GribGraphicFixture()
{
    // The graphics let their models go before the manager that made them.
    m_Manager->RemoveAllTasks();
    m_Gribs.clear();
    m_Scenes.Reset();
    // The services point at members of this fixture, which are destroyed right after this body.
    ZNSetGribVoice(nullptr);
    ZNSetGribScenePlayer(nullptr);
    ZNSetParticleEffects(nullptr);
}
