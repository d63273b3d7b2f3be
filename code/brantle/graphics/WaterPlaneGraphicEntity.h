#pragma once
// WaterPlaneGraphicEntity: the sea round the land. A flat disc of 81 vertices (a centre and four
// rings of 20) drawn in four blended layers (sky blend, shadow, detail, glint) that follows the
// viewer, spreads wider as the camera rises, carries a sun streak toward -z and rises smoothly
// to "Water.Level", the height the match logic keeps (the level script raises it in sudden
// death, the flood weapon at once). Its content is the custom graphical resource "WaterPlane"
// (in a game) or "FE.WaterPlane" (the front end's), built here; its look comes from the
// WaterPlaneTweaks record named by "Water.TweakName" ("FE.Water" outside a game): the layers'
// colours, and the pictures of the glint, shadow and detail layers, each drawn on two texture
// stages with two sets of texture coordinates (A and B) of their own scales, shifted by the
// camera's place so the sea's pattern stays put in the world, and drifting with "Water.Speed".
// Presentation only: it reads the level and never writes match state.
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneValues.h"

#include <array>
#include <cstdint>

class XShape;
class WaterPlaneTweaks;

class WaterPlaneGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(WaterPlaneGraphicEntity, Entity, "{02d1438f-1689-408e-8ca8-882ba22e80be}")
public:
    static constexpr uint32_t kDirections = 20;
    static constexpr uint32_t kVertexCount = 1 + 4 * kDirections;
    static constexpr uint32_t kIndexCount = kDirections * 7 * 3;
    static constexpr float kDiscScale = 9000.0f;
    static constexpr float kUnsetLevel = 9999.0f;

    enum Layer : uint32_t
    {
        kGlint,
        kShadow,
        kSkyBlend,
        kDetail,
        kLayerCount
    };
    // The render bins of the layers within the water's scene bin, in the order they blend.
    static const std::array<SceneBinIndex, kLayerCount> kLayerBins;

    WaterPlaneGraphicEntity();
    ~WaterPlaneGraphicEntity() override;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    static WaterPlaneGraphicEntity* GetLive();
    // The custom resource rows of the game and the front end.
    static const ZefCustomResourceRow* GetResourceRows(uint32_t* count);
    // The custom resource's build: the four layer shapes under one group.
    static ZefResult BuildWater(XCustomDescriptor* descriptor);

    // The height the disc stands at for a smoothed level: on an odd sixteenth, in steps of 1/16.
    static float PlacedHeight(float smoothed);
    // The radii of the two inner rings for a camera at that height.
    static void RingRadii(float cameraHeight, float* a, float* b);
    // The sun-streak byte of rim direction k (1 to 20): 255 only toward (0, 0, -1).
    static uint8_t StreakByte(uint32_t k);
    // A glint ring colour with the extra-glint colour added by the streak, byte by byte.
    static ZefColor4ub AddStreak(ZefColor4ub glint, ZefColor4ub extra, uint8_t streak);
    // The sky blend alphas of the inner, middle, outer and rim rings at a water level.
    static std::array<uint8_t, 4> BlendAlphas(float level);

    // Follows the viewer: the ring radii from the camera's height, and the water layer's camera
    // (the application's backdrop camera) made the world camera moved over the origin.
    void UpdateSurface();
    // Rewrites the disc's rings, the layers' colours and their texture coordinates for the
    // texture offset pair (o1, o2) (the camera's x and z over the disc's scale).
    void FillSurface(float a, float b, float o1 = 0.0f, float o2 = 0.0f);
    // The texture coordinate of a disc point (x, z) in an A set (or a B set) with offset (p, q)
    // and scale s.
    static ZefVec2f TextureCoordinate(bool setB, float x, float z, float p, float q, float s);

    XGraphicalInstanceCore* GetInstance() const { return m_Instance.Get(); }
    XShape* GetLayerShape(uint32_t layer) const;
    float GetSmoothedLevel() const { return m_SmoothedLevel; }
    float GetDrift() const { return m_Drift; }
    bool IsInGame() const { return m_InGame; }
    // Outside the flow's knowledge (tests, tools), say which resource and tweaks to use.
    void SetInGame(bool inGame) { m_InGame = inGame; }

private:
    void Initialise();
    void FindLayers();
    const WaterPlaneTweaks* FindTweaks() const;

    ZefPtr<XGraphicalInstanceCore> m_Instance;
    std::array<ZefPtr<XShape>, kLayerCount> m_Layers;
    std::array<float, kDirections> m_DirectionX{};
    std::array<float, kDirections> m_DirectionZ{};
    std::array<uint8_t, kDirections> m_Streak{};
    float m_Drift = 0.0f;
    float m_SmoothedLevel = kUnsetLevel;
    bool m_InGame = true;
};
