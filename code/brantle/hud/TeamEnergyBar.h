#pragma once
// TeamEnergyBar: one team's line of the energy display, its name beside a bar in the team's
// colour whose length is the team's energy. The displayed energy runs down towards its target a
// step at a time and jumps up at once. The energy bar manager owns the four lines.
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class TeamEnergyBar
{
public:
    void Create(int32_t team);
    void Release();

    void SetRow(int32_t row) { m_Row = row; }
    void SetTarget(float total) { m_Target = total; }
    void SetScale(float s) { m_Scale = s; }
    void SetName(const std::string& name) { m_Name.SetText(name); }
    void SetFlashing(bool on) { m_Flashing = on; }
    // One step towards the target; true once there.
    bool StepEnergy(float rate);
    // The panel's frame: wanted while the team has energy, its line may show and the bars are up.
    void Update(uint32_t timeMs, bool barsUp);

    int32_t GetRow() const { return m_Row; }
    float GetDisplayed() const { return m_Displayed; }
    float GetTarget() const { return m_Target; }
    float GetLength() const; // the bar's length on screen
    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const HudTextLine& GetNameText() const { return m_Name; }

private:
    void Layout();

    HudPanelPriority m_Panel;
    HudTextLine m_Name;
    ZefPtr<XGraphicalInstanceCore> m_Fill, m_Back;
    int32_t m_Team = 0;
    int32_t m_Row = 0;
    float m_Target = 0.0f, m_Displayed = 0.0f, m_Scale = 1.0f;
    bool m_Flashing = false;
    Color4ub m_Colour{255, 255, 255, 255};
};
