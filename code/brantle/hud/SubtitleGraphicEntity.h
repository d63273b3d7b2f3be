#pragma once
// SubtitleGraphicEntity: one line of text low on the screen, without a frame, that shows the
// commentary service's lines while a cut-scene has subtitles.
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"

class SubtitleGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(SubtitleGraphicEntity, Entity, "{3b9f5d12-c7e8-4a06-9b4d-82f6e1a0c5d7}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // Idle, the line hidden.
    void Hide();

    bool IsShowing() const { return m_Showing; }
    const HudTextLine& GetText() const { return m_Text; }

private:
    bool m_Showing = false;
    uint32_t m_Start = 0;
    uint32_t m_DisplayTime = 0;
    HudTextLine m_Text;
};
