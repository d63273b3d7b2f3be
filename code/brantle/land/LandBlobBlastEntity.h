#pragma once
// LandBlobBlastEntity: the graphic entity of the lumps that fly out of removed land: up to 300
// textured blobs that spin, fly ballistically under "Gravity" x "Low.Gravity.Multiplier" and
// vanish once below height 0. The landscape makes it as a child task; while it lives it is the
// land's debris sink (LandDebris.h). Its nodes and shapes are made once, at set-up: spawning and
// landing only attach and detach a shape and move a slot on the free stack. Pure decoration,
// drawing only from the graphics random generator.
#include "code/brantle/land/LandDebris.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/object/ZefPtr.h"

class XDirectionalLight;
class XGroup;
class XInteriorNode;
class XNode;
class XShape;
class XTransform;

class LandBlobBlastEntity : public Entity, public LandDebrisSink
{
    ZEF_DECLARE_CLASS(LandBlobBlastEntity, Entity, "{B1C61BA4-F288-4D01-9290-2B9FE1FDB99C}")
public:
    static constexpr uint32_t kSlotCount = 300;

    LandBlobBlastEntity();
    ~LandBlobBlastEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Starts one blob in the most recently freed slot; nothing when all 300 fly.
    void Spawn(const XVector3& position, const XVector3& velocity, uint32_t texture, bool smooth);
    // The land's debris sink throws through Spawn.
    void SpawnDebris(const XVector3& position, const XVector3& velocity, uint32_t texture, bool smooth) override
    {
        Spawn(position, velocity, texture, smooth);
    }
    // Light colours from "GlobalLight.Ambient" and "GlobalLight.Diffuse", direction minus the
    // normalised "Sun.LightVector".
    void RefreshLight();

    uint32_t GetFreeCount() const { return m_FreeCount; }
    bool IsFlying(uint32_t slot) const;
    XVector3 GetSlotPosition(uint32_t slot) const;
    XNode* GetRoot() const;

private:
    void Initialise();
    void CleanUp();

    struct Slot
    {
        XMatrix3 Spin;
        XVector3 Velocity;
        ZefPtr<XGroup> Group;
        ZefPtr<XTransform> Transform;
        ZefPtr<XShape> Shape;
    };

    ZefPtr<XInteriorNode> m_Root;
    ZefPtr<XGroup> m_Blobs;
    ZefPtr<XDirectionalLight> m_Light;
    Slot m_Slots[kSlotCount];
    uint16_t m_Free[kSlotCount];
    uint32_t m_FreeCount = 0;
    uint32_t m_LastUpdate = 0;
    XNode* m_Geometry[6] = {};
};
