#pragma once
// LandscapeGraphicEntity: the visible side of the destructible landscape. While it lives it owns
// the one land mesh builder (installed into the land's seam) and flushes its queues every frame
// (lighting allowed, a budget of 10), hangs the landscape's shape lists in the world's scene bin,
// keeps the material table (128 rows of six graphical resource names from the material file)
// and hands the builder one material per row, and keeps the 30 landscape point lights with the
// chunks each lights. It is the land's presentation (LandPresentation) for what it draws.
// Created by class id beside the landscape by the world's initialisation, which then sends it
// "Land.LoadMaterials". One exists at a time. The log says when play is first in view (PlayInViewWatch).
#include "code/brantle/graphics/PlayInViewWatch.h"
#include "code/brantle/graphics/PointLightHandle.h"
#include "code/brantle/land/LandMaterialFile.h"
#include "code/brantle/land/LandPresentation.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>
#include <memory>
#include <vector>

class LandFramePseudoEntity;
class LandSceneMeshBuilder;
class PC_LandChunk;
class XGroup;
class XTransform;

constexpr uint32_t kLandPointLights = 30;

struct LandPointLight
{
    XVector3 Position = {0, 0, 0};
    float Radius = 0.0f;
    XVector3 GivenPosition = {0, 0, 0};
    std::vector<std::pair<LandFramePseudoEntity*, PC_LandChunk*>> Chunks;
    uint32_t Colour = 0; // red, green, blue bytes from the lowest; 0: the slot is free
    uint8_t Flags = 0;   // kLandPointLightOn, kLandPointLightUnassigned
};
constexpr uint8_t kLandPointLightOn = 0x01;
constexpr uint8_t kLandPointLightUnassigned = 0x02;

class LandscapeGraphicEntity : public Entity, public LandPresentation
{
    ZEF_DECLARE_CLASS(LandscapeGraphicEntity, Entity, "{0447275c-ebd0-47f8-ba8f-a4ada6d414d6}")
public:
    LandscapeGraphicEntity();
    ~LandscapeGraphicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The material file into the table, then one builder material per row (rows after the last
    // read repeat it). E_FAIL when the file does not open: the table keeps its names and the
    // materials are built from them all the same.
    ZefResult LoadMaterials(const char* path);
    void ClearMaterials();
    const LandMaterialTable& GetMaterialTable() const { return m_Table; }
    LandSceneMeshBuilder* GetBuilder() const { return m_Builder.get(); }
    const LandPointLight* GetPointLight(uint8_t index) const;

    // LandPresentation.
    uint8_t AddPointLight(const XVector3& position, bool enabled, uint32_t colour, float radius) override;
    void RemovePointLight(uint8_t light) override;
    void SwitchPointLight(uint8_t light, bool on) override;
    void SetPointLightColour(uint8_t light, uint32_t colour) override;
    bool GetPointLightPosition(uint8_t light, XVector3* position) override;
    void AssignPointLightsToChunks() override;
    const char* GetMaterialTextureName(uint32_t material, int which) override;
    // Once a material is loaded: the builder's main light gradient (which 0, the shades) and side
    // gradient (1, the tints), so the heightmap is lit with the land's own ramp.
    const uint8_t* GetMaterialColourTable(int which) override;
    void ShowLandScene(XNode* root) override;
    void PlaceLandScene(const XVector3& centre) override;
    // A decoration's particle effect ("EMITTER <effect>") through the particle handler, owned by
    // this entity; 0 when none started. The effects still running go with the entity.
    uint32_t CreateEmitter(const XVector3& position, const char* effect) override;
    void DeleteEmitter(uint32_t emitter, bool immediately) override;
    uint32_t GetEmitterCount() const { return uint32_t(m_Emitters.size()); }
    // Decorations ("VISIBLE" details): instances in their default scene bins, held here under
    // handles that are never reused, so a stale handle of a landscape gone finds nothing. Those
    // still held go with the entity.
    uintptr_t CreateDetailInstance(const char* resource, const XVector3& position, const XVector3& orientation,
                                   const XVector3& scale, bool animate) override;
    void SetDetailVisible(uintptr_t instance, bool visible) override;
    void PlayDetailAnimation(uintptr_t instance, const char* clip) override;
    void SetDetailPlacement(uintptr_t instance, const XVector3& position, const XVector3& orientation) override;
    void ReleaseDetailInstance(uintptr_t instance) override;
    uint32_t GetDetailCount() const { return uint32_t(m_Details.size()); }
    // The instance behind a handle, or null.
    XGraphicalInstanceCore* GetDetailInstance(uintptr_t instance) const;

    // The live entity, or null.
    static LandscapeGraphicEntity* GetLive();
    // The builder's lighting from the sun vector and the theme's gradients (the level editor
    // applies it again after changing the theme or the lighting).
    void ApplyLandLighting();

private:
    void Initialise();
    void CleanUp();
    void RecolourLight(const LandPointLight& light);
    void ReleaseInstances();
    void HideLandScene();
    struct DetailGraphic
    {
        uintptr_t Handle = 0;
        ZefPtr<XGraphicalInstanceCore> Instance;
        // Only for a lit mesh.
        std::unique_ptr<PointLightHandle> Light;
    };
    DetailGraphic* FindDetail(uintptr_t handle);
    void LightDetail(DetailGraphic& detail);

    std::unique_ptr<LandSceneMeshBuilder> m_Builder;
    LandMaterialTable m_Table;
    // Per row, the instances of columns 1, 2, 3, 4 and 6.
    std::array<std::array<ZefPtr<XGraphicalInstanceCore>, 5>, kLandMaterialRows> m_Instances;
    std::vector<LandPointLight> m_Lights;
    std::vector<uint32_t> m_Emitters;
    std::vector<DetailGraphic> m_Details;
    bool m_MaterialLoaded = false;
    std::array<std::array<uint8_t, 96>, 2> m_ColourTables{};
    MessageInterestHolder m_ClearMaterialsInterest;
    uint16_t m_ClearMaterialsId = 0;
    ZefPtr<XGroup> m_SceneGroup;
    ZefPtr<XTransform> m_SceneTransform;
    // Logs the first frame of the match drawn with the land and the Gribs.
    PlayInViewWatch m_PlayInView;
};
