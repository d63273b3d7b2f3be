#pragma once
// Shared pieces of the landscape tests: a task manager with the registration service and the
// land's messages, the data values the land reads and writes, a live landscape entity, stored
// frames made in code, and recording stand-ins for the presentation and the world.
#include "code/brantle/land/LandDebris.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandMeshBuilder.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the land asked of the presentation side.
class RecordingPresentation : public LandPresentation
{
public:
    struct Light
    {
        XVector3 Position;
        uint32_t Colour;
        float Radius;
    };
    uint8_t AddPointLight(const XVector3& position, bool, uint32_t colour, float radius) override
    {
        m_Lights.push_back({position, colour, radius});
        return uint8_t(m_Lights.size() - 1);
    }
    void RemovePointLight(uint8_t light) override { m_RemovedLights.push_back(light); }
    void SwitchPointLight(uint8_t light, bool on) override { m_Switched.push_back({light, on}); }
    uintptr_t CreateDetailInstance(const char* resource, const XVector3&, const XVector3&, const XVector3&,
                                   bool) override
    {
        m_Instances.push_back(resource);
        return m_Instances.size();
    }
    void PlayDetailAnimation(uintptr_t instance, const char* clip) override
    {
        m_Animations.push_back(std::to_string(instance) + ":" + clip);
    }
    void MarkMaterialUsed(uint32_t material) override { m_UsedMaterials.push_back(material); }

    std::vector<Light> m_Lights;
    std::vector<uint8_t> m_RemovedLights;
    std::vector<std::pair<uint8_t, bool>> m_Switched;
    std::vector<std::string> m_Instances;
    std::vector<std::string> m_Animations;
    std::vector<uint32_t> m_UsedMaterials;
};

// Debris thrown by voxel removal.
struct ThrownDebris
{
    XVector3 Position;
    XVector3 Velocity;
    uint32_t Texture;
    bool Smooth;
};

// A fresh task manager, registration service, data values and landscape per test.
class LandFixture : public ::testing::Test, public KernelFixtureBase
{
protected:
    LandFixture();
    ~LandFixture() override;

    // A stored frame of the given size, every voxel word set to fill, Visible set, scale 1.
    static ZefPtr<LandFrameStore> MakeStore(const char* name, uint32_t x, uint32_t y, uint32_t z, uint32_t fill = 0);
    // A level root (not built itself) holding the children.
    static ZefPtr<LandFrameStore> MakeRoot(const char* name, const std::vector<LandFrameStore*>& children);
    // Builds the land from the root (lighting computed, no cache).
    void Build(LandFrameStore* root);
    // Text messages travel as pointer-sized messages.
    void SendText(MessageNameHandle& name, const char* text);
    void SendInt(MessageNameHandle& name, int32_t value);
    uint16_t IdOf(MessageNameHandle& name);
    LandFramePseudoEntity* Frame(uint32_t index) { return GetLandFrame(index); }

    XDataResourceManager* m_Data = nullptr;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<LandscapeLogicEntity> m_Land;
    ZefPtr<LogicAlpha> m_Listener;
    std::vector<MessageInterestHolder> m_ListenerInterests;
    // "Land.NewShape" broadcasts (centre, radius) and "Land.LoadCompleted" broadcasts seen.
    std::vector<std::pair<XVector3, float>> m_NewShapes;
    int m_LoadCompleted = 0;
    std::vector<ThrownDebris> m_Debris;
    RecordingPresentation m_Presentation;
    RecordingLandMeshBuilder* m_Builder = nullptr;
    KernelLogCapture m_Log;

private:
    class DebrisRecorder : public LandDebrisSink
    {
    public:
        explicit DebrisRecorder(std::vector<ThrownDebris>* out) : m_Out(out) {}
        void SpawnDebris(const XVector3& p, const XVector3& v, uint32_t texture, bool smooth) override
        {
            m_Out->push_back({p, v, texture, smooth});
        }

    private:
        std::vector<ThrownDebris>* m_Out;
    };
    DebrisRecorder m_DebrisRecorder{&m_Debris};
};

// Registers the classes before the first test; releases the services and storages after the last.
class LandTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};
