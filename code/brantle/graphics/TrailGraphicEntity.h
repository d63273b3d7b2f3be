#pragma once
// TrailGraphicEntity: ribbons behind moving things (a payload's smoke, the ninja rope, the sentry
// gun's tracers, particle trails). Each strand is a textured, additively blended triangle strip
// whose newest end follows the owner while older samples move back along it; the ribbon lives in
// a custom graphical resource ("Trail", or "ShortTrail" for kind 2) built for this trail. Finished,
// it runs on for its fade count, collapsing onto its last point, hidden for the last nine updates,
// then removes itself. Owners create it by class id, add it to the task tree and Start it.
// Presentation only. Main thread only.
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>
#include <cstdint>
#include <vector>

class XCoord3fSet;
class XCustomInstance;
class XGroup;
class XShape;
class XTextureStage;

class TrailGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(TrailGraphicEntity, Entity, "{053e7c0b-b2c5-4849-b5ee-6d5c3e2a224b}")
public:
    static constexpr uint32_t kMaxStrands = 100;
    // Longest ribbon: every strand's vertices must be counted in 16 bits.
    static constexpr uint32_t kMaxLength = 1024;
    static constexpr uint32_t kDefaultLength = 10;
    static constexpr uint32_t kShortLength = 2;
    static constexpr uint32_t kShortFade = 17;
    static constexpr uint32_t kHiddenBelow = 10;

    TrailGraphicEntity();
    ~TrailGraphicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The ribbon of kind's length (its lowest bit cleared; 2: a short trail) with strands strands,
    // textured by the named bitmap, in the scene bin. unused is kept for the callers' sake.
    // Hostile lengths and counts are logged and held to the limits above.
    void Start(const char* texture, int32_t kind, int32_t unused, int32_t strands, uint8_t sceneBin);
    void AddPoint(const XVector3& a, const XVector3& b, uint32_t strand);
    // A camera-facing ribbon: a negative half width holds the strand on its last centre.
    void AddCentrePoint(const XVector3& centre, float halfWidth, uint32_t strand);
    void Finish();

    // The custom resource rows of the ribbons, for the game's tables.
    static const ZefCustomResourceRow* GetResourceRows(uint32_t* count);
    static ZefResult BuildRoot(XCustomDescriptor* descriptor);
    static ZefResult BuildInstance(XCustomInstance* instance);

    uint32_t GetLength() const { return m_Length; }
    uint32_t GetStrandCount() const { return m_StrandCount; }
    bool IsShort() const { return m_Length == kShortLength; }
    bool IsFinishing() const { return m_Finishing; }
    uint32_t GetFadeCount() const { return m_FadeCount; }
    uint32_t GetSampleCount(uint32_t strand) const;
    // The coordinates the ribbon shows now (strand s from s x (2L + 4)).
    const XVector3* GetShownCoords() const;
    uint32_t GetVertexCount() const;
    const XShape* GetShape() const { return m_Shape.Get(); }
    XGraphicalInstanceCore* GetInstance() const { return m_Instance.Get(); }
    bool IsShown() const { return m_Shown; }

private:
    struct Strand
    {
        uint32_t Samples = 0;
        XVector3 HeadA = {0, 0, 0}, HeadB = {0, 0, 0};
        XVector3 PreviousA = {0, 0, 0}, PreviousB = {0, 0, 0};
        XVector3 PreviousCentre = {0, 0, 0};
        bool Updated = false;
    };

    bool BuildRibbon();
    void SwitchCoordSets();
    void Push(uint32_t strand, const XVector3& a, const XVector3& b);
    void Show(bool shown);
    void ReleaseAll();

    uint32_t m_Length = 0;
    uint32_t m_StrandCount = 0;
    std::vector<Strand> m_Strands;
    ZefPtr<XGraphicalInstanceCore> m_Bitmap;
    ZefPtr<XTextureStage> m_Texture;
    ZefPtr<XGraphicalInstanceCore> m_Instance;
    ZefPtr<XGroup> m_Ribbon;
    ZefPtr<XShape> m_Shape;
    std::array<ZefPtr<XCoord3fSet>, 2> m_Coords;
    uint32_t m_ShownSet = 0;
    uint32_t m_FadeCount = 0;
    bool m_Begun = false;
    bool m_Started = false;
    bool m_Updated = false;
    bool m_Finishing = false;
    bool m_Shown = true;
};
