#pragma once
// WindMeterEntity: the HUD panel with the match's wind, as a figure in tenths of the strongest
// wind and an arrow of up to five signs showing which way it blows across the screen as the world
// camera looks. It only reads the wind's values.
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"

class WindMeterEntity : public Entity
{
    ZEF_DECLARE_CLASS(WindMeterEntity, Entity, "{e25b9d47-6c1a-4f38-8d90-3a7f4c16b2e5}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const HudTextLine& GetFigureText() const { return m_Figure; }
    const HudTextLine& GetArrowText() const { return m_Arrow; }
    float GetStrength() const { return m_Strength; }

private:
    void Initialise();

    HudPanelPriority m_Panel;
    HudTextLine m_Figure, m_Arrow;
    float m_Strength = 0.0f;
    float m_X = 250.0f, m_Y = -205.0f; // the meter's place in the 640 x 480 screen
    float m_TextScale = 18.0f;
};
