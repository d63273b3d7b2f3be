/*
 * Keeps four energy lines in step with the match and decides when they show, change places and run
 * down. Initialise makes the lines as child tasks and keeps their ids, and GetBar turns an id back
 * into a line. The first turn start clears m_Waiting and lets Arrange set names, targets, rows and
 * the common scale. Damage, turn ends and counter changes go to ShowBars, which raises m_BarsUp,
 * and the next turn start lowers it. Update steps the lines towards their targets once the wanted
 * ones are in.
 */
#include "code/brantle/hud/EnergyBarManagerEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/rules/PodiumStandings.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(EnergyBarManagerEntity, Entity)

namespace {

EnergyBarManagerEntity* gEnergyBarManager = nullptr;

float EnergyBarMaxLength()
{
    const float v = ZNDataFloatOr("HUD.Energy.MaxLength", 150.0f);
    // A length that is not finite or not above zero falls back to 150, and a larger one stops at
    // 600: 900 gives 600, -5 gives 150.
    return std::isfinite(v) && v > 0.0f ? std::fmin(v, 600.0f) : 150.0f;
}

bool EnergyBarDestructionGame()
{
    const char* sub = nullptr;
    return ZefSucceeded(ZNGetDataString("GameOver.SubGameType", &sub)) && sub != nullptr &&
           std::strcmp(sub, "Destruction") == 0;
}

const char* EnergyBarCounterName(int32_t team)
{
    // The index is not checked: callers must pass 0 to kTeams - 1, as the loop in Initialise does.
    static const char* const kCounters[EnergyBarManagerEntity::kTeams] = {"HUD.Counter.Team00", "HUD.Counter.Team01",
                                                                          "HUD.Counter.Team02", "HUD.Counter.Team03"};
    return kCounters[team];
}

int32_t EnergyBarActiveTeam()
{
    // Between turns and once the match is over no Grib is active: nothing to look up.
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* d = slot >= 0 ? ZNGetGribData(slot) : nullptr;
    return d != nullptr && d->GetActive() ? int32_t(d->GetTeamIndex()) : -1;
}

} // namespace

EnergyBarManagerEntity::EnergyBarManagerEntity()
{
    m_Bars.fill(kNoTask);
    gEnergyBarManager = this;
}

EnergyBarManagerEntity::~EnergyBarManagerEntity()
{
    // A manager made later takes over the pointer in its constructor; the test keeps the older
    // one's end from clearing it.
    if (gEnergyBarManager == this)
        gEnergyBarManager = nullptr;
}

EnergyBarManagerEntity* EnergyBarManagerEntity::GetInstance()
{
    return gEnergyBarManager;
}

EnergyBarEntity* EnergyBarManagerEntity::GetBar(int32_t team) const
{
    const TaskManager* tasks = ZefGetTaskManager();
    // A slot out of range and a slot without a line both become kNoTask, so callers have one null
    // to test for.
    const TaskId id = team >= 0 && team < kTeams ? m_Bars[size_t(team)] : kNoTask;
    return tasks != nullptr && id != kNoTask ? dynamic_cast<EnergyBarEntity*>(tasks->GetTask(id)) : nullptr;
}

void EnergyBarManagerEntity::RemoveBars()
{
    for (int32_t team = 0; team < kTeams; ++team) {
        if (EnergyBarEntity* bar = GetBar(team))
            (void)bar->RemoveTask(); // a line already going answers a failure: nothing more to do
        m_Bars[size_t(team)] = kNoTask;
    }
}

int32_t EnergyBarManagerEntity::CounterTotal(int32_t counter)
{
    return PodiumStandings::CounterTotal(counter);
}

std::array<int32_t, EnergyBarManagerEntity::kTeams> EnergyBarManagerEntity::TeamTotals(bool arranging, bool counters)
{
    static_assert(kTeams == int32_t(PodiumStandings::kPlaces));
    // Arranging measures the bars by what the Gribs have; the targets they run down to, and the
    // standing, by what they keep.
    std::array<int32_t, kTeams> totals{};
    PodiumStandings::TeamTotals(totals.data(), counters, !arranging, !arranging);
    return totals;
}

std::array<int32_t, EnergyBarManagerEntity::kTeams>
EnergyBarManagerEntity::Standing(const std::array<int32_t, kTeams>& totals)
{
    std::array<int32_t, kTeams> order{};
    PodiumStandings::OrderOfStanding(totals.data(), order.data());
    return order;
}

ZefResult EnergyBarManagerEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Lowered before the lines and hooks go, so that OnCounterChanged ignores a change
        // arriving meanwhile. The message then runs on to Entity at the end of the function.
        m_Initialised = false;
        RemoveBars();
        for (ZefPtr<DataUpdateHook>& hook : m_CounterHooks)
            hook.Reset();
    }
    if (ZNIsInterestMessage(message, m_Reinitialise)) {
        Arrange();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_TurnStarted)) {
        if (m_Waiting) {
            // Must be cleared first, as Arrange returns at once while it is set. Later turn starts
            // skip this and leave rows and scale as they are.
            m_Waiting = false;
            Arrange();
        }
        m_BarsUp = false;
        MarkActiveTeam();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_EndTurn) || ZNIsInterestMessage(message, m_ApplyDamage) ||
        ZNIsInterestMessage(message, m_Damaged)) {
        ShowBars();
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

int32_t EnergyBarManagerEntity::OnCounterChanged(XDataResource*, uintptr_t context)
{
    // The context is the manager's own address, given with the hook in Initialise; m_Initialised
    // keeps out calls that come before the lines exist or after clean-up has begun.
    auto* self = reinterpret_cast<EnergyBarManagerEntity*>(context);
    if (self != nullptr && self->m_Initialised)
        self->ShowBars(); // as at the end of a turn
    return 0;
}

void EnergyBarManagerEntity::Initialise()
{
    m_CounterMode = EnergyBarDestructionGame();
    for (int32_t team = 0; team < kTeams && m_CounterMode; ++team)
        if (ZefFailed(ZNRegisterDataUpdateHook(EnergyBarCounterName(team), &EnergyBarManagerEntity::OnCounterChanged,
                                               reinterpret_cast<uintptr_t>(this), &m_CounterHooks[size_t(team)])))
            m_CounterHooks[size_t(team)].Reset(); // banks without the counter: its line shows at turn ends only
    TaskManager* tasks = ZefGetTaskManager();
    for (int32_t team = 0; team < kTeams && tasks != nullptr; ++team) {
        ZefPtr<EnergyBarEntity> bar(static_cast<EnergyBarEntity*>(EnergyBarEntity::sClass.CreateInstance()));
        m_Bars[size_t(team)] = bar ? tasks->AddTask(bar.Get(), GetTaskId()) : kNoTask; // it starts up at once
        // A line that could not be made or added is passed over. Row and team start out equal
        // until a standing is known.
        if (EnergyBarEntity* made = GetBar(team)) {
            made->SetRow(team);
            made->SetTeam(team);
        }
    }
    struct Interest
    {
        const char* name;
        MessageInterestHolder* holder;
    };
    for (const Interest& interest :
         {Interest{"GribManager.Reinitialise", &m_Reinitialise}, Interest{"GameLogic.Turn.Started", &m_TurnStarted},
          Interest{"GameLogic.EndTurn", &m_EndTurn}, Interest{"GameLogic.ApplyDamage", &m_ApplyDamage},
          Interest{"Grib.Damaged", &m_Damaged}})
        if (ZefFailed(ZNRegisterInterest(this, interest.name, interest.holder)))
            *interest.holder = MessageInterestHolder(); // the bars then miss that moment
    m_Initialised = true;
}

// Puts the lines in order of standing, with the teams that have energy ending at row 3 and the
// others from row 4 on. For totals 0, 120, 80, 0 the order is 1, 2, 0, 3 and two teams live, so
// team 1 gets row 2, team 2 row 3, team 0 row 4 and team 3 row 5.
void EnergyBarManagerEntity::SetRows(const std::array<int32_t, kTeams>& totals)
{
    const std::array<int32_t, kTeams> order = Standing(totals);
    int32_t living = 0;
    for (int32_t total : totals)
        living += total > 0 ? 1 : 0;
    for (int32_t place = 0; place < kTeams; ++place)
        if (EnergyBarEntity* bar = GetBar(order[size_t(place)]))
            bar->SetRow(place + kTeams - living);
}

void EnergyBarManagerEntity::Arrange()
{
    if (m_Waiting)
        return;
    const std::array<int32_t, kTeams> totals = Totals(true);
    int32_t largest = 0;
    for (int32_t total : totals)
        largest = total > largest ? total : largest;
    m_LargestTotal = float(largest);
    // Length per point of energy, shared by the lines: with a length of 150 and a largest total of
    // 300 it is 0.5, so a total of 120 comes to 60. Without energy anywhere 100 stands in, which
    // avoids dividing by zero.
    const float scale = EnergyBarMaxLength() / (largest < 1 ? 100.0f : float(largest));
    std::array<int32_t, kTeams> places{};
    const std::array<int32_t, kTeams> order = Standing(Totals(false));
    // Turns the order round, from the team at a place to the place of a team, since the loop below
    // goes by team.
    for (int32_t place = 0; place < kTeams; ++place)
        places[size_t(order[size_t(place)])] = place;
    PodiumStandings::PublishOrder(order.data());
    const int32_t active = EnergyBarActiveTeam();
    int32_t living = 0;
    for (int32_t total : Totals(false))
        living += total > 0 ? 1 : 0;
    for (int32_t team = 0; team < kTeams; ++team) {
        EnergyBarEntity* bar = GetBar(team);
        if (bar == nullptr)
            continue;
        bar->SetFlashing(team == active);
        bar->SetScale(scale);
        bar->SetTarget(float(totals[size_t(team)]));
        const TeamDataContainer* t = ZNGetTeamData(team);
        bar->SetName(t != nullptr ? t->m_Name.c_str() : "");
        bar->SetFlag(team);
        (void)bar->StepEnergy(); // a rise to the new total is taken at once
        bar->SetTeam(team);
        bar->SetRow(places[size_t(team)] + kTeams - living);
    }
    MarkActiveTeam();
}

void EnergyBarManagerEntity::MarkActiveTeam()
{
    const int32_t active = EnergyBarActiveTeam();
    for (int32_t team = 0; team < kTeams; ++team)
        if (EnergyBarEntity* bar = GetBar(team))
            bar->SetFlashing(team == active);
}

// A missing line, or one whose panel is not wanted, does not hold up the answer; with no other
// lines left it is true.
bool EnergyBarManagerEntity::AllBarsIn(HudPanelStatus status) const
{
    for (int32_t team = 0; team < kTeams; ++team)
        if (const EnergyBarEntity* bar = GetBar(team);
            bar != nullptr && bar->GetPanel().IsWanted() && bar->GetPanel().GetStatus() != status)
            return false;
    return true;
}

void EnergyBarManagerEntity::ShowBars()
{
    if (AllBarsIn(kHPS_Hidden))
        SetRows(Totals(false)); // rows change only while every line is off screen
    if (!m_Waiting) {
        const std::array<int32_t, kTeams> targets = Totals(false);
        for (int32_t team = 0; team < kTeams; ++team)
            if (EnergyBarEntity* bar = GetBar(team))
                bar->SetTarget(float(targets[size_t(team)]));
    }
    m_BarsUp = true;
}

int32_t EnergyBarManagerEntity::Update(uint32_t)
{
    if (!AllBarsIn(kHPS_Shown))
        return 0;
    float displayed = 0.0f;
    for (int32_t team = 0; team < kTeams; ++team)
        if (EnergyBarEntity* bar = GetBar(team)) {
            (void)bar->StepEnergy();
            displayed = std::fmax(displayed, bar->GetDisplayed());
        }
    // A line showing more than the largest total so far would overrun the length, so the scale
    // shrinks for all: with a length of 150, a rise from 150 to 200 takes it from 1 to 0.75. It
    // does not grow back here; Arrange starts it afresh.
    if (displayed > m_LargestTotal) {
        m_LargestTotal = displayed;
        for (int32_t team = 0; team < kTeams; ++team)
            if (EnergyBarEntity* bar = GetBar(team))
                bar->SetScale(EnergyBarMaxLength() / displayed);
    }
    return 0;
}
