#pragma once
// SnowParticleEmitterEntity: rain and snow (the class name is the older one). A fixed number of
// particles falls inside a box around the camera and wraps round its sides, so the fall never runs
// out and costs the same wherever the camera looks: a flake that leaves the bottom comes back at
// the top with fresh attributes. Under an overhang (land within 600 units above the camera while
// a Grib is active) the weather fades out in about 425 ms and fades in again in the open; rain
// streaks stand in the plane facing the camera, leaning against the flight of the fly and jetpack
// cameras; rain also puts splashes on the ground ahead (RainGraphicEntity, its child) and asks
// for its sound ("RainAudio.Create", ended by "RainAudio.Kill"). The ground stays slippery while
// it lives. Only a delete with its own id fades it out for good. Started in camera space (a caller
// flag) the box stays round the origin and is carried in front of the camera, turned with it, and
// rain fades out in the fly and jetpack cameras. Presentation only: it never touches the match beyond
// the slipperiness it is started with.
#include "code/brantle/graphics/ParticleEmitterEffectEntity.h"

#include <cstdint>

class SnowParticleEmitterEntity : public ParticleEmitterEffectEntity
{
    ZEF_DECLARE_CLASS(SnowParticleEmitterEntity, ParticleEmitterEffectEntity, "{000fff3d-d5dd-4ef6-9b91-c9241311f2a4}")
public:
    static constexpr uint8_t kFadeRunning = 0x1;
    static constexpr uint8_t kFadeIn = 0x2;
    // A fade loses this much alpha per ms: about 425 ms from 255.
    static constexpr float kFadeRate = 0.6f;
    static constexpr float kCoverReach = 600.0f;

    SnowParticleEmitterEntity();

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // Wraps a position into the box round its centre; true when y was outside.
    static bool WrapIntoBox(XVector3* position, const XVector3& minimum, const XVector3& maximum,
                            const uint32_t half[3]);

    uint8_t GetFadeFlags() const { return m_FadeFlags; }
    uint8_t GetFadeRemaining() const { return m_FadeRemaining; }
    const XVector3& GetBoxMinimum() const { return m_BoxMin; }
    const XVector3& GetBoxMaximum() const { return m_BoxMax; }
    bool IsCovered() const { return m_Block.Hidden; }
    // The rain's splashes (its child task), or none.
    TaskId GetRainTask() const { return m_RainTask; }

private:
    void StartWeather(uint32_t now);
    // The world camera's position, forward direction and axes (its turn in the world); false
    // without a world camera.
    bool CameraPose(XVector3* position, XVector3* forward, XVector3 axes[3]) const;
    // Camera space: a place of the box round the origin, turned with the camera and put in
    // front of it at the view distance.
    XVector3 ToCameraFront(const XVector3& local, const XVector3& camera, const XVector3& forward,
                           const XVector3 axes[3]) const;
    void CentreBox(const XVector3& centre);
    void StartFade(bool fadeIn);
    // One fade step of elapsed ms; true when a stopped emitter's fade has run out.
    bool StepFade(uint32_t elapsed);
    void SetStreakPlane(const XVector3& camera, const XVector3& forward);
    void StartRain();
    // Stops the splashes and the rain's sound; true while splashes are still fading.
    bool RainSplashesLeft() const;

    TaskId m_RainTask = kNoTask;

    uint8_t m_FadeFlags = 0;
    XVector3 m_BoxMin{};
    XVector3 m_BoxMax{};
    XVector3 m_BoxCentre{};
    uint32_t m_Half[3] = {200, 200, 200};
    float m_ViewDistance = 60.0f;
    uint8_t m_FadeRemaining = 255;
    uint8_t m_TargetAlpha = 255;
    int32_t m_CameraKind = 2;
    uint32_t m_WeatherLastTime = 0;
    bool m_WeatherStarted = false;
    bool m_HasPreviousCamera = false;
    XVector3 m_PreviousCamera{};
    MessageInterestHolder m_ModeChanged;
};
