#pragma once
// The Grib tests' surroundings with the Gribs drawn: a graphical resource manager without a
// display holding the built "KQ.Grib" model, the scene manager service, and recording stand-ins
// for the camera, the voices and the scene player.
#include "code/brantle/grib/graphics/GribScenePlayer.h"
#include "code/brantle/grib/graphics/GribVoice.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/grib/GribTestSupport.h"

#include <string>
#include <vector>

// The current camera, placed by the test.
class FixedCamera : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return Kind; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState* state) override;

    XVector3 Position{0.0f, 5000.0f, 0.0f};
    int32_t Kind = 0;
};

// Every speech made plays until stopped.
class RecordingVoice : public GribVoice
{
public:
    int32_t CreateSpeech(const char* name) override;
    void PlaceSpeech(int32_t, const XVector3&) override {}
    void PlaySpeech(int32_t) override {}
    bool IsSpeechPlaying(int32_t speech) override;
    void ReleaseSpeech(int32_t speech) override;
    bool FindLipSync(uint8_t, int32_t, std::vector<LipSyncEntry>*) override { return false; }

    std::vector<std::string> Made;
    std::vector<bool> Playing;
};

// Plays every scene it is given and writes it down with its cast.
class RecordingScenePlayer : public GribScenePlayer
{
public:
    bool PlayScene(const char* scene, const uint8_t (&cast)[kSceneCastPlaces]) override;
    void StopScene(int32_t sceneSlot) override { Stopped.push_back(sceneSlot); }

    std::vector<std::string> Played;
    std::vector<std::vector<uint8_t>> Casts;
    std::vector<int32_t> Stopped;
};

// Every particle effect asked for, with what became of it.
class RecordingParticles : public ZNParticleEffects
{
public:
    uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId) override;
    uint32_t CreateParticleEffectAt(XGraphicalInstanceCore* instance, const char* locator, const char* effect,
                                    TaskId owner) override;
    void SuspendParticleEffect(uint32_t effect, bool suspended) override;
    void DeleteParticleEffect(uint32_t effect) override;

    std::vector<std::string> Made;
    std::vector<std::string> Locators; // empty for an effect started at a position
    std::vector<TaskId> Owners;
    std::vector<XVector3> Positions;
    std::vector<bool> Suspended;
    std::vector<bool> Deleted;
};

class GribGraphicFixture : public GribFixture
{
protected:
    GribGraphicFixture();
    ~GribGraphicFixture() override;

    GribModelResources m_Models;
    ZefPtr<ZNSceneManagerService> m_Scenes;
    FixedCamera m_Camera;
    RecordingVoice m_Voice;
    RecordingScenePlayer m_Player;
    RecordingParticles m_Particles;
};
