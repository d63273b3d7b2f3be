#pragma once
// AngleMeterEntity: the HUD panel whose arrow turns with the active Grib's weapon angle, held
// between straight down and straight up, with the angle in degrees beside it. Between turns it
// keeps the last angle. It only reads the Grib records and the HUD's values.
#include "code/brantle/hud/HudBarPicture.h"
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/runtime/math/XVector3.h"

class AngleMeterEntity : public Entity
{
    ZEF_DECLARE_CLASS(AngleMeterEntity, Entity, "{3f6a1d82-9b47-4c05-8e2d-71c4a9b0e5d3}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    float GetAngle() const { return m_Angle; }
    // The arrow's place within the panel: the offset plus the swing about the pivot.
    const XVector3& GetArrowPosition() const { return m_ArrowPosition; }
    const HudBarPicture& GetArrow() const { return m_Arrow; }
    const HudTextLine& GetFigureText() const { return m_Figure; }

private:
    void Initialise();
    void Draw();

    HudPanelPriority m_Panel;
    HudBarPicture m_Arrow, m_Base;
    HudTextLine m_Figure;
    XVector3 m_Place{250.0f, -130.0f, 0.0f};
    XVector3 m_ArrowPosition{0.0f, 0.0f, 0.0f};
    float m_Angle = 0.0f;
};
