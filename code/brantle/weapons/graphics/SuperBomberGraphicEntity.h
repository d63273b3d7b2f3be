#pragma once
// SuperBomberGraphicEntity: the super bomber's helicopter ("SuperAirstrike"), drawn by the
// graphical spawning service as the bomber's child when the bomber announces itself. It faces the
// way the run flies, follows the logic entity's position every frame and plays the clip of the
// run's stage: "bombrun_start" while it flies in, "OpenDoorsSource" during the bomb run and
// "bombrun_end6" as it leaves. Empty ("NULL") models ride its "rear_rotor", "top_rotor" and
// "Chopper" nodes; its light hangs on the "Chopper" one, the "Bomber" rotor sound follows the top
// rotor from set-up to clean-up, and the trail effect named by "Bomber.EffectName" streams from
// "trail1" and "trail2". When the run asks for its cursor it makes the aiming marker as its own
// child, and removes it as the helicopter leaves. It writes its task id to "Bomber.Mesh" (0 without
// a model), by which the run asks to look through the helicopter's camera. It reads the logic entity by task id and
// never writes logic state; without a display it has no model and only keeps its position, clip and cursor.
#include "code/brantle/weapons/graphics/WeaponSceneCamera.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class SuperBomberLogicEntity;

class SuperBomberGraphicEntity : public Entity, public WeaponSceneCameraSource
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

    // The rotor sound fades out over this long when the helicopter is gone.
    static constexpr uint32_t kRotorFadeMs = 3000;
    // The empty models at the nodes, in this order.
    static constexpr int kNodeCount = 3;
    static const char* NodeName(int index);

    const char* GetCurrentClip() const { return m_CurrentClip; }
    const XVector3& GetPosition() const { return m_Position; }
    float GetYaw() const { return m_Yaw; }
    bool HasSound() const { return m_Sound != 0; }
    XGraphicalInstanceCore* GetModel() const { return m_Mesh.Get(); }
    XGraphicalInstanceCore* GetSceneCameraModel() override { return m_Mesh.Get(); }
    XGraphicalInstanceCore* GetNodeModel(int index) const;
    // The trail effects (0 when none started) and the light (0 without one).
    int32_t GetTrail(int index) const { return index >= 0 && index < 2 ? m_Trails[index] : 0; }
    uint32_t GetLight() const { return m_Light; }
    // The aiming marker's task, kNoTask while there is none.
    TaskId GetCursor() const { return m_Cursor; }

private:
    SuperBomberLogicEntity* Logic() const;
    void SetUp();
    void CleanUp();
    void PlayClip(const char* clip);
    void CreateCursor();
    void RemoveCursor();
    // The world position of a node of the model; false without the model or the node.
    bool NodePosition(const char* node, XVector3* position) const;

    TaskId m_LogicTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Mesh;
    int32_t m_ClipHandle = -1;
    const char* m_CurrentClip = "";
    int32_t m_State = -1;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    float m_Yaw = 0.0f;
    uint32_t m_Sound = 0;
    ZefPtr<XGraphicalInstanceCore> m_Nodes[kNodeCount];
    uint32_t m_Light = 0;
    int32_t m_Trails[2] = {0, 0};
    TaskId m_Cursor = kNoTask;
    MessageInterestHolder m_CursorRequest;
};
