#pragma once
// LandscapeGraphicEntity: the visible side of the destructible landscape. While it lives it owns
// the one land mesh builder (installed into the land's seam) and flushes its queues every frame
// (lighting allowed, a budget of 10), hangs the landscape's shape lists in the world's scene bin,
// keeps the material table (128 rows of six graphical resource names from the material file)
// and hands the builder one material per row, and keeps the 30 landscape point lights with the
// chunks each lights. It is the land's presentation (LandPresentation) for what it draws.
// Created by class id beside the landscape by the world's initialisation, which then sends it
// "Land.LoadMaterials". One exists at a time.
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
    void ShowLandScene(XNode* root) override;
    void PlaceLandScene(const XVector3& centre) override;
    // A decoration's particle effect ("EMITTER <effect>") through the particle handler, owned by
    // this entity; 0 when none started. The effects still running go with the entity.
    uint32_t CreateEmitter(const XVector3& position, const char* effect) override;
    void DeleteEmitter(uint32_t emitter, bool immediately) override;
    uint32_t GetEmitterCount() const { return uint32_t(m_Emitters.size()); }

    // The live entity, or null.
    static LandscapeGraphicEntity* GetLive();

private:
    void Initialise();
    void CleanUp();
    void ApplyLandLighting();
    void RecolourLight(const LandPointLight& light);
    void ReleaseInstances();
    void HideLandScene();

    std::unique_ptr<LandSceneMeshBuilder> m_Builder;
    LandMaterialTable m_Table;
    // Per row, the instances of columns 1, 2, 3, 4 and 6.
    std::array<std::array<ZefPtr<XGraphicalInstanceCore>, 5>, kLandMaterialRows> m_Instances;
    std::vector<LandPointLight> m_Lights;
    std::vector<uint32_t> m_Emitters;
    MessageInterestHolder m_ClearMaterialsInterest;
    uint16_t m_ClearMaterialsId = 0;
    ZefPtr<XGroup> m_SceneGroup;
    ZefPtr<XTransform> m_SceneTransform;
};
