#pragma once
// RainGraphicEntity: the splashes of rain on the ground in front of the camera. Each frame up to
// three drops land at a random place within 500 units ahead (all round when the camera looks
// steeply up or down) on the land or the water, and every splash widens and fades in about a
// dozen steps of 7 ms. The rain emitter makes it as its child and tells it to stop; it lives until
// its emitter goes. Presentation only: it reads the land and never changes the match.
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>
#include <cstdint>

class XSpriteSetInstance;

class RainGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(RainGraphicEntity, Entity, "{b4df6534-ba13-4969-b37d-1ee64c62ffc6}")
public:
    static constexpr uint32_t kSplashes = 50;
    static constexpr uint32_t kAttempts = 3;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // No new splashes from now on; those there fade out.
    void Stop() { m_Stopped = true; }
    bool IsStopped() const { return m_Stopped; }
    uint32_t GetSplashCount() const { return m_SplashCount; }
    const XVector3& GetSplashPosition(uint32_t i) const { return m_Splashes[i < kSplashes ? i : 0].position; }

    // The heading (radians) from the camera towards what it looks at, for w the unit vector from
    // the camera's target to the camera.
    static float SplashHeading(const XVector3& w);
    // Half the spread of the splashes around the heading, in degrees.
    static float SplashHalfSpread(const XVector3& w);
    // Adds a splash at the place (nothing once 49 live); true when added.
    bool AddSplash(const XVector3& at);
    // One fade step at time t (the steps are 7 ms apart): old splashes widen and fade out.
    void FadeSplashes(uint32_t timeMs);

private:
    struct Splash
    {
        XVector3 position;
        float size;
        uint8_t alpha;
    };

    void Initialise();
    // Where a drop lands ahead of the camera c looking along -w; false for a steep face.
    bool FindSplashPoint(const XVector3& c, const XVector3& w, XVector3* at) const;
    void Draw(const XVector3& w);
    XSpriteSetInstance* GetSprites() const;

    ZefPtr<XGraphicalInstanceCore> m_SplashSprites;
    std::array<Splash, kSplashes> m_Splashes{};
    uint32_t m_SplashCount = 0;
    uint32_t m_NextFadeTime = 0;
    float m_WaterLevel = 0.0f;
    bool m_Stopped = false;
};
