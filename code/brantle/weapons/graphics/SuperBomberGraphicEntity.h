#pragma once
// SuperBomberGraphicEntity: the super bomber's helicopter ("SuperAirstrike"). It faces the way the
// run flies, follows the logic entity's position every frame and plays the clip of the run's
// stage: "bombrun_start" while it flies in, "OpenDoorsSource" during the bomb run and
// "bombrun_end6" as it leaves; the "Bomber" rotor sound plays from set-up to clean-up. It reads the
// logic entity by task id and never writes logic state; without a display it has no model and
// only keeps its position and clip.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class SuperBomberLogicEntity;

class SuperBomberGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(SuperBomberGraphicEntity, Entity, "{5e2b8c41-a07d-4f93-b6c5-1d8e3f9a2c70}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the creator before the entity is added.
    void SetLogicTask(TaskId task) { m_LogicTask = task; }

    // The clip for a stage of the run.
    static const char* ClipOfState(int32_t state);
    // The turn about y that faces a flight direction (its horizontal part).
    static float YawOf(const XVector3& direction);

    const char* GetCurrentClip() const { return m_CurrentClip; }
    const XVector3& GetPosition() const { return m_Position; }
    float GetYaw() const { return m_Yaw; }
    bool HasSound() const { return m_Sound != 0; }

private:
    SuperBomberLogicEntity* Logic() const;
    void SetUp();
    void PlayClip(const char* clip);

    TaskId m_LogicTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Mesh;
    int32_t m_ClipHandle = -1;
    const char* m_CurrentClip = "";
    int32_t m_State = -1;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    float m_Yaw = 0.0f;
    uint32_t m_Sound = 0;
};
