#pragma once
// DirtBallGraphicEntity: the dirt ball's picture, made by the graphical spawning service when the
// ball announces itself: the "DirtBall" model with its light at the ball. Presentation only.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class DirtBallGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(DirtBallGraphicEntity, Entity, "{9A3E5C17-2B84-4D6F-A1C9-58E0B7D3F216}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the spawning rule before the task is added.
    TaskId m_LogicTask = kNoTask;

    const XVector3& GetPosition() const { return m_Position; }

private:
    ZefPtr<XGraphicalInstanceCore> m_Model;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    uint32_t m_Light = 0;
};
