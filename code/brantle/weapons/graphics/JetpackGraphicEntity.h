#pragma once
// JetpackGraphicEntity: the jetpack's fuel gauge, a 3-D text over the flying Grib that shows the
// fuel left in whole units, light grey on black; hidden while the Grib stands. It reads the
// jetpack by task id each frame and never changes it; the graphics make it as a child of the
// jetpack when the jetpack announces itself.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>

class JetpackGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(JetpackGraphicEntity, Entity, "{c58e3f07-1b92-4d6a-a4e0-9d27b5c16f83}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetLogicTask(TaskId task) { m_JetpackTask = task; }

    // What the gauge shows: the fuel shown, or nothing while it is hidden.
    const std::string& GetShownText() const { return m_Shown; }
    TaskId GetTextEntity() const { return m_Text; }

private:
    TaskId m_JetpackTask = kNoTask;
    TaskId m_Text = kNoTask;
    std::string m_Shown;
};
