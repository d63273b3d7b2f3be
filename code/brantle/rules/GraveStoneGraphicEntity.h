#pragma once
// The picture of a grave stone: the model of the stone's style, its "Go" clip looping, standing on
// the stone's base with the stone's rotation, every frame until the stone is gone. The graphics
// make it for a new stone (from the stone's "LogicEntity.Created") as a child task of the stone,
// and copy the stone's task id, style, orientation and value into it first. Without a graphical
// resource manager (a run without a display) it draws nothing and only follows the stone.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class GraveStoneGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(GraveStoneGraphicEntity, Entity, "{c47e0b18-2d93-4a65-8f1c-5b7a9e30d4f2}")
public:
    // Every frame.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by its creator before it is added.
    TaskId m_StoneTask = kNoTask;
    uint8_t m_Style = 0;
    XVector3 m_Orientation{0.0f, 0.0f, 0.0f};
    int32_t m_Value = 0;

    bool HasModel() const { return m_Model.Get() != nullptr; }

private:
    void StartUp();

    ZefPtr<XGraphicalInstanceCore> m_Model;
};
