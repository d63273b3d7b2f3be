#pragma once
// EnergyBarManagerEntity: the teams' energy display. It totals each team's energy over its living
// Gribs, orders the four lines by standing (leader on top, teams without energy below), shows the
// lines after damage and at the end of a turn, lets the bars run down once they are all on screen,
// keeps one length scale for all bars and makes the active team's name blink. The four lines are
// its child tasks (EnergyBarEntity), reached by their task ids. It only reads the match's records.
// In the "Destruction" game a team's line shows its counter ("HUD.Counter.Team00" to "...03",
// written by the level script) instead of its energy, and a counter's change shows the lines.
#include "code/brantle/hud/EnergyBarEntity.h"
#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <array>

class EnergyBarManagerEntity : public Entity
{
    ZEF_DECLARE_CLASS(EnergyBarManagerEntity, Entity, "{5c82f1a9-0e3d-4b76-a418-9d2e67c0b3f1}")
public:
    static constexpr int32_t kTeams = 4;

    EnergyBarManagerEntity();
    ~EnergyBarManagerEntity() override;
    // The one live manager, or none; the lines ask it whether the bars are up.
    static EnergyBarManagerEntity* GetInstance();

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Each team's total over its active Gribs: energy less pending damage for targets, energy
    // alone for arranging; with counters, the team's counter (CounterTotal) for a team with an
    // active Grib; surrendered teams total 0 unless arranging.
    static std::array<int32_t, kTeams> TeamTotals(bool arranging, bool counters = false);
    // A counter as a total, as the podium reads it (PodiumStandings::CounterTotal).
    static int32_t CounterTotal(int32_t counter);
    // The team slots by standing, largest total first, equal totals lower slot first.
    static std::array<int32_t, kTeams> Standing(const std::array<int32_t, kTeams>& totals);

    // Team k's line; none once the lines are gone.
    EnergyBarEntity* GetBar(int32_t team) const;
    bool AreBarsUp() const { return m_BarsUp; }
    bool AllBarsIn(HudPanelStatus status) const;
    bool IsCounterMode() const { return m_CounterMode; }

private:
    void Initialise();
    void Arrange();
    void ShowBars();
    void MarkActiveTeam();
    void SetRows(const std::array<int32_t, kTeams>& totals);

    void RemoveBars();
    std::array<int32_t, kTeams> Totals(bool arranging) const { return TeamTotals(arranging, m_CounterMode); }
    static int32_t OnCounterChanged(XDataResource* resource, uintptr_t context);

    std::array<ZefPtr<DataUpdateHook>, kTeams> m_CounterHooks;
    std::array<TaskId, kTeams> m_Bars{};
    MessageInterestHolder m_Reinitialise, m_TurnStarted, m_EndTurn, m_ApplyDamage, m_Damaged;
    float m_LargestTotal = 0.0f;
    bool m_BarsUp = false;
    bool m_Waiting = true;
    bool m_Initialised = false;
    bool m_CounterMode = false;
};
