#pragma once
// PayloadWorldGraphics: the world graphics' answer to what payloads, crates and ropes ask of them
// (PayloadGraphicWorld): point lights are PointLightHandles of the lighting service, with lights
// of their own, on the model's mesh; trails are TrailGraphicEntitys under the task named. The
// lighting service installs it while it lives. Effects at a model's locators are the particle
// handler's; texts are the HUD's, through the hooks it installs (PayloadTextHooks). What neither is
// there to answer goes on to the world installed before it. Presentation only. Main thread only.
#include "code/brantle/graphics/PointLightHandle.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <map>
#include <memory>

class XGraphicalInstanceCore;
class TrailGraphicEntity;

// The HUD draws the texts of payloads, crates and jetpacks (it lives above the world graphics): how
// one is made under a task at a scale (kNoTask: none), shown and hidden. Installed once at start-up;
// without them the world before answers.
struct PayloadTextHooks
{
    TaskId (*create)(TaskId parent, float scale) = nullptr;
    void (*show)(TaskId text, const char* string, const XVector3& position, const PayloadTextColour& colour,
                 const PayloadTextColour& outline) = nullptr;
    void (*hide)(TaskId text) = nullptr;
};
void SetPayloadTextHooks(const PayloadTextHooks& hooks);

class PayloadWorldGraphics : public PayloadGraphicWorld
{
public:
    // Installs this world in front of the one installed now; Uninstall puts that one back.
    void Install();
    void Uninstall();
    bool IsInstalled() const { return m_Installed; }

    uint32_t CreatePointLight(XGraphicalInstanceCore* model) override;
    void AttachPointLight(uint32_t light, XGraphicalInstanceCore* model) override;
    void ReleasePointLight(uint32_t light) override;
    void SetPointLightColour(uint32_t light, float red, float green, float blue) override;
    void SetPointLightPosition(uint32_t light, const XVector3& position) override;

    TaskId StartTrail(TaskId parent, const char* bitmap, float length) override;
    void AddTrailPoints(TaskId trail, const XVector3& first, const XVector3& second) override;
    void FinishTrail(TaskId trail) override;
    TaskId StartStrandTrail(TaskId parent, const char* bitmap, int32_t kind, uint32_t strands) override;
    void AddTrailCentrePoint(TaskId trail, const XVector3& centre, float halfWidth, uint32_t strand) override;

    TaskId CreateText(TaskId parent, float scale) override;
    void ShowText(TaskId text, const char* string, const XVector3& position, const PayloadTextColour& colour,
                  const PayloadTextColour& outline) override;
    void HideText(TaskId text) override;
    int32_t CreateEffectAtLocator(XGraphicalInstanceCore* model, const char* locator, const char* effect, TaskId owner,
                                  uint32_t emitterFlags) override;
    bool EffectHasCollider(const char* effect) override;
    void DeleteEffect(int32_t effect) override;

    // Lights placed by nobody follow their model; run before the lighting service's update.
    void FollowModels();
    uint32_t GetLightCount() const { return uint32_t(m_Lights.size()); }
    PointLightHandle* GetLight(uint32_t light);

private:
    struct Light
    {
        PointLightHandle Handle;
        ZefPtr<XGraphicalInstanceCore> Model;
        bool Placed = false;
    };
    // The world behind this one (one that answers nothing when there is none).
    PayloadGraphicWorld* Previous() const;
    TrailGraphicEntity* FindTrail(TaskId trail) const;
    TaskId AddTrail(TaskId parent, const char* bitmap, int32_t kind, int32_t strands);

    std::map<uint32_t, std::unique_ptr<Light>> m_Lights;
    uint32_t m_NextLight = 1;
    PayloadGraphicWorld* m_Previous = nullptr;
    bool m_Installed = false;
};
