#pragma once
// The turning 3-D preview of a random landscape, which the landscape picker shows: the root
// instance "Random.PreviewRoot" (the custom resource of RandomLandPreviewRootRow: an empty group;
// "Random.Root" is the match's effect carrier, a model of a section the menus never load) in the
// scene bin "ZND.PreviewScene", scaled to a fifth, holding the preview heightmap's terrain, the
// "PreviewWater" instance when the data has one, and the light "ZNPreviewLight". Each update
// turns the root one degree about its y axis and the light with it, every 20 ms.
//
// A theme generator makes it, by class name, as its child task when it is initialised: a program
// without this class (a headless match) has no preview. Presentation only: it reads the heightmap
// and changes nothing of the landscape; the turning is timed by the task's frame time. Main
// thread only.
#include "code/brantle/land/generators/LandPreviewModels.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

class XCustomInstance;
class XDirectionalLight;
class XGraphicalInstanceCore;

// The registration row of the custom resource "Random.PreviewRoot"; the game registers it in its
// permanent section.
ZefCustomResourceRow RandomLandPreviewRootRow(SectionId section);

class RandomLandPreviewGraphicEntity : public Entity, public LandPreviewModels
{
    ZEF_DECLARE_CLASS(RandomLandPreviewGraphicEntity, Entity, "{6F2B8C1E-4A7D-4E59-9B3C-D81E0A5F7C24}")
public:
    static constexpr const char* kRootResource = "Random.PreviewRoot";
    static constexpr const char* kWaterResource = "PreviewWater";
    static constexpr float kRootScale = 0.2f;
    static constexpr float kWaterScale = 16.0f;
    // One degree a step, one step every 20 ms.
    static constexpr float kTurnStep = 0.017453292f;
    static constexpr int32_t kTurnMs = 20;

    RandomLandPreviewGraphicEntity();
    ~RandomLandPreviewGraphicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The light of a root turned by y radians: the unit vector of (cos a, -0.5, sin a), a = pi/2
    // - y, tilted 36 degrees about x.
    static XVector3 LightDirection(float y);
    // The light's colours: a dark blue ambient and a warm diffuse ((B - A) / 255 of the two
    // colours, red first).
    static XVector3 AmbientColour();
    static XVector3 DiffuseColour();

    bool HasModelRoot() const override { return bool(m_Root); }
    ZefResult MakePieceModel(const char* resource, const XVector3& at, const XVector3& angles, const XVector3& size,
                             XGraphicalInstanceCore** made) override;

    XGraphicalInstanceCore* GetRoot() const { return m_Root.Get(); }
    XGraphicalInstanceCore* GetWater() const { return m_Water.Get(); }
    XDirectionalLight* GetLight() const { return m_Light.Get(); }
    // The root's turn about y so far (radians).
    float GetTurn() const { return m_Turn; }

    // The resource's load (an empty node) and each instance's build (an empty group).
    static ZefResult LoadResource(XCustomDescriptor* descriptor);
    static ZefResult BuildScene(XCustomInstance* instance);

private:
    void BuildPreview();
    void ReleasePreview();
    void Turn();

    ZefPtr<XGraphicalInstanceCore> m_Root;
    ZefPtr<XGraphicalInstanceCore> m_Water;
    ZefPtr<XGraphicalInstanceCore> m_Terrain;
    ZefPtr<XDirectionalLight> m_Light;
    float m_Turn = 0.0f;
};
