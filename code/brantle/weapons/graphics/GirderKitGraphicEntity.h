#pragma once
// GirderKitGraphicEntity: the girder kit's ghost ("Girder"), drawn where the girder would go with
// a point light on it, white where it may be placed and red where it may not (blocked, or the
// match's girders used up). Between the kit's ticks it glides along the last accepted move. It
// hides once the kit has placed its girder. It reads the kit by task id and never changes it; the
// graphics make it as a child of the kit when the kit announces itself.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class GirderKitLogicEntity;

struct GirderGhostTint
{
    float Red, Green, Blue, Alpha;
};

class GirderKitGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(GirderKitGraphicEntity, Entity, "{b61f2a94-0c7d-4e35-a8d1-3f92e6c0b457}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetLogicTask(TaskId task) { m_KitTask = task; }

    // The ghost's tint: white, or red where it may not be placed.
    static GirderGhostTint TintOf(bool red);
    // Where the ghost is drawn at the time: gliding along the last move within its first 20 ms,
    // within the distance limit around the start, else at the ghost position.
    static XVector3 GhostPositionAt(const GirderKitLogicEntity& kit, uint32_t timeMs);

    const XVector3& GetPosition() const { return m_Position; }
    const GirderGhostTint& GetTint() const { return m_Tint; }
    bool IsShown() const { return m_bShown; }
    XGraphicalInstanceCore* GetGhost() const { return m_Ghost.Get(); }

private:
    TaskId m_KitTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Ghost;
    uint32_t m_Light = 0;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    GirderGhostTint m_Tint{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_bShown = true;
};
