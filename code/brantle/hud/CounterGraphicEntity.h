#pragma once
// CounterGraphicEntity: a number (with a percent sign when asked) on a backing, on screen while
// "HUD.Counter.Active" is set; the level script or the rules write its values.
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudQuad.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"

class CounterGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(CounterGraphicEntity, Entity, "{91b7c3e5-4f2a-4d68-8e1b-c05a7d39f264}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const HudTextLine& GetText() const { return m_Text; }

private:
    void Initialise();

    HudPanelPriority m_Panel;
    HudTextLine m_Text;
    HudQuad m_Backing;
    Color4ub m_TextColour{255, 255, 255, 255}, m_ShadowColour{0, 0, 0, 255};
    XVector3 m_Position{0.0f, 150.0f, 0.0f};
    float m_BackScale = 30.0f, m_TextScale = 24.0f;
};
