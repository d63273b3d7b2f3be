#pragma once
// The pictures of the plainer world objects. TriggerGraphicEntity is a visible trigger's ball
// ("Trigger.Ball", scaled to the trigger's radius at its place), made once; a trigger asks for it
// only when the level shows its triggers. OilDrumGraphicEntity is an oil drum ("OilDrum", its
// "Bounce" clip looping) with a point light, following the drum every frame. Each reads its
// object by task id and never changes it; the graphics make it as a child of the object when the
// object announces itself. Without a display they draw nothing.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class TriggerGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(TriggerGraphicEntity, Entity, "{4d9e2c71-a035-4f68-b1e7-52c8f0a3d916}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetLogicTask(TaskId task) { m_TriggerTask = task; }
    XGraphicalInstanceCore* GetBall() const { return m_Ball.Get(); }

private:
    TaskId m_TriggerTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Ball;
};

class OilDrumGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(OilDrumGraphicEntity, Entity, "{91b3f6d2-7c48-4e05-8a2d-c6e0b4f71a38}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetLogicTask(TaskId task) { m_DrumTask = task; }
    const XVector3& GetPosition() const { return m_Position; }
    XGraphicalInstanceCore* GetModel() const { return m_Model.Get(); }
    bool HasLight() const { return m_Light != 0; }

private:
    TaskId m_DrumTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Model;
    uint32_t m_Light = 0;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
};
