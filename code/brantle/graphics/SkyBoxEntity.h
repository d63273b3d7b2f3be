#pragma once
// SkyBoxEntity: the level's sky dome (the mesh named by "Land.SkyBoxResource") with its one
// looping clip, the stars that twinkle on it ("Sky.Stars"), and the sun: a dome with a "Sun"
// locator places the process-wide sun position (ZNSunPosition.h) there and gets a lens flare.
// The world set-up makes it by class GUID; presentation only, it never touches match state
// other than the sun position, which comes from the level's own dome.
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>
#include <cstdint>
#include <vector>

class XMeshInstance;
class XSpriteSetInstance;

class SkyBoxEntity : public Entity
{
    ZEF_DECLARE_CLASS(SkyBoxEntity, Entity, "{76c3fefd-daec-440d-875a-60a0184a0670}")
public:
    static constexpr uint32_t kTwinkleSlots = 30;
    static constexpr uint32_t kMaxStarLocators = 40;
    // A twinkle fades a star's grey over 1 / 0.003 ms.
    static constexpr float kTwinkleRate = 0.003f;

    struct TwinkleSlot
    {
        uint32_t Star = 0; // 0: free
        float StartGrey = 0.0f;
        float TargetGrey = 0.0f;
        uint32_t ElapsedMs = 0;
    };

    SkyBoxEntity();
    ~SkyBoxEntity() override;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // The sky box that lives now, or null.
    static SkyBoxEntity* GetLive();

    // How many sprites a dome with that many placed stars shows: the placed ones alone past
    // ten, a hundred random ones added to a few, 201 random ones without any.
    static uint32_t StarCountFor(uint32_t placed);
    // A random star on the sphere of radius R above height h from four fractions: the position
    // and its brightness t (0 to 1, brighter higher up).
    static XVector3 RandomStarPosition(float radius, float height, float f1, float f2, float f3, float f4,
                                       float* brightness);

    XGraphicalInstanceCore* GetDome() const { return m_Dome.Get(); }
    XGraphicalInstanceCore* GetStars() const { return m_Stars.Get(); }
    uint32_t GetStarCount() const { return m_StarCount; }
    const std::vector<float>& GetStarAlphas() const { return m_StarAlpha; }
    const TwinkleSlot& GetTwinkle(uint32_t slot) const { return m_Twinkles[slot < kTwinkleSlots ? slot : 0]; }
    // The flare set the dome's "LF.<sky>" value picks; the lens flare asks for it.
    uint8_t GetFlareSetIndex() const { return m_FlareSet; }
    bool HasSun() const { return m_HasSun; }

    // One twinkle step of dtMs milliseconds (Update's work, callable alone).
    void Twinkle(uint32_t dtMs);

private:
    void BuildDome();
    void SetUpStars(XMeshInstance* dome);
    void AddLensFlare();
    void ReleaseInstances();

    ZefPtr<XGraphicalInstanceCore> m_Dome;
    ZefPtr<XGraphicalInstanceCore> m_Stars;
    uint32_t m_StarCount = 0;
    std::vector<float> m_StarAlpha;
    std::array<TwinkleSlot, kTwinkleSlots> m_Twinkles{};
    uint8_t m_FlareSet = 0;
    bool m_HasSun = false;
};
