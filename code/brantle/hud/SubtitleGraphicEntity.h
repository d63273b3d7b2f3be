#pragma once
// SubtitleGraphicEntity: one line of text low on the screen that shows the commentary service's
// lines while a cut-scene has subtitles. The line is a flat HUD text (Text2DEntity), its child
// task: placed once, shown, hidden and given each line by this entity.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"

#include <string>

class Text2DEntity;

class SubtitleGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(SubtitleGraphicEntity, Entity, "{3b9f5d12-c7e8-4a06-9b4d-82f6e1a0c5d7}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // Idle, the line hidden.
    void Hide();

    bool IsShowing() const { return m_Showing; }
    // The line last given to the text.
    const std::string& GetLine() const { return m_Line; }
    // The flat text child, or null when it could not be made (or has gone).
    Text2DEntity* GetText() const;

private:
    bool m_Showing = false;
    uint32_t m_Start = 0;
    uint32_t m_DisplayTime = 0;
    std::string m_Line;
    TaskId m_TextTask = kNoTask;
};
