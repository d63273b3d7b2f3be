#pragma once
// LensFlareGraphicEntity: the chain of glows seen when the view turns toward the sun. The sky box
// makes it under itself when its dome has a sun. Its sprites lie on the line from the sun's place
// on the screen through the screen centre, drawn in front of the world camera; the flare fades out
// over 200 ms when the land hides the sun, and in again when the view clears; a collision sphere
// on the line of sight holds the fade where it is. The look is a LensFlareContainer named
// "Sky.Flare1" to "Sky.Flare3" by the flare set index, read again at every draw; each draw follows
// "Camera.HasUpdated". Presentation only. Main thread only.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class LensFlareContainer;
class XCamera;

class LensFlareGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(LensFlareGraphicEntity, Entity, "{7a034873-9f74-477e-9d39-67bdca4ff51b}")
public:
    static constexpr uint32_t kFrames = 7;
    // More elements than this are not drawn (a hostile set stays cheap).
    static constexpr uint32_t kMaxElements = 64;
    static constexpr uint32_t kSightSteps = 20000;
    // Fade per millisecond: a full fade takes 200 ms.
    static constexpr float kFadePerMs = 0.005f;
    // The element sizes are in thousandths of half the screen's width.
    static constexpr float kSizeUnitsPerHalfScreen = 1000.0f;

    // What one element looks like at one draw.
    struct Sprite
    {
        float ScreenX, ScreenY; // -1 to 1 across the view
        float Depth;            // along the view, times the flare plane's distance
        float Size;             // thousandths of half the screen's width
        uint8_t Frame;
        uint8_t Red, Green, Blue;
    };

    LensFlareGraphicEntity();
    ~LensFlareGraphicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // 0 to 2: "Sky.Flare1" to "Sky.Flare3"; set before the entity is added.
    void SetFlareSet(uint8_t index) { m_FlareSet = index; }
    uint8_t GetFlareSet() const { return m_FlareSet; }
    // One draw: the sun placed, hidden or faded as the view and the land say.
    void Draw();

    // The sun's place in the camera's view, -1 to 1 across each axis; false behind the camera.
    static bool ProjectSun(XCamera* camera, const XVector3& sun, float* x, float* y);
    // Element j's sprite for the sun at (x, y) of the view at distance r from its centre.
    static Sprite ElementSprite(const LensFlareContainer& set, uint32_t j, float x, float y, float r, float fade);
    // The frame table of the sprite texture: u, v, width, height.
    static const float kFrameTable[kFrames][4];

    float GetFade() const { return m_Fade; }
    bool IsShown() const { return m_Shown; }
    bool IsOccluded() const { return m_Occluded; }
    uint32_t GetSpriteCount() const { return m_SpriteCount; }
    const Sprite& GetSprite(uint32_t j) const { return m_Sprites[j < kMaxElements ? j : 0]; }
    XGraphicalInstanceCore* GetSprites() const { return m_Instance.Get(); }
    const CollisionObjectHandle& GetSphere() const { return m_Sphere; }

private:
    void Initialise();
    const LensFlareContainer* FlareSet() const;
    void Show(bool shown);
    void PlaceSprites(XCamera* camera);

    uint8_t m_FlareSet = 0;
    ZefPtr<XGraphicalInstanceCore> m_Instance;
    MessageInterestHolder m_CameraInterest;
    uint16_t m_CameraUpdatedId = 0;
    CollisionObjectHandle m_Sphere;
    uint32_t m_CurrentTime = 0;
    uint32_t m_LastDraw = 0;
    float m_Fade = 1.0f;
    bool m_Shown = false;
    bool m_Occluded = false;
    uint32_t m_SpriteCount = 0;
    Sprite m_Sprites[kMaxElements] = {};
};
