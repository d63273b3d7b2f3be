// The teams' energy lines: totals, standing, when they show and how the bars run down.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/hud/EnergyBarManagerEntity.h"
#include "code/brantle/rules/PodiumStandings.h"

#include <cmath>
#include <cstdint>

namespace {

class EnergyBarsFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        // The numbers in the tests rest on these two: a line runs down 5 a frame, and the largest
        // total is drawn 150 long.
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Energy.DecreaseRate"), 5.0f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Energy.MaxLength"), 150.0f, kMatchSection, 0), S_OK);
    }
    void SetGrib(int32_t slot, uint8_t team, uint16_t energy, int32_t pending = 0, bool active = true)
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &handle);
        // This ASSERT leaves only the helper; the calling test goes on with the slot unwritten.
        ASSERT_NE(d, nullptr);
        d->SetTeamIndex(team);
        d->SetEnergy(energy);
        d->SetDamagePending(pending);
        d->SetActive(active);
    }
    void Surrender(int32_t team)
    {
        TeamDataContainer* t = ZNGetTeamData(team);
        ASSERT_NE(t, nullptr);
        // Only the team is marked. Its Gribs stay active with their energy, so a total of 0 can
        // come from nothing but the surrender.
        t->SetSurrendered(true);
    }
    EnergyBarManagerEntity* Make()
    {
        ZefPtr<EnergyBarManagerEntity> bars(
            static_cast<EnergyBarManagerEntity*>(EnergyBarManagerEntity::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(bars.Get()), kNoTask);
        // The local reference ends here and the task manager keeps the manager alive, so the
        // pointer is good until RemoveTask has taken effect.
        return bars.Get();
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        // The pass delivers the message and also updates the lines, so a Send may move a displayed
        // value by itself.
        m_Tasks->Pass(m_Time += 20);
    }
    void SetInt(const char* name, int32_t value)
    {
        (void)m_Manager->AddResource(XString(name), value, kMatchSection, 0); // the match may hold it already
        // This is the call that decides: whether the name was added just now or was there before,
        // it must take the value.
        EXPECT_EQ(ZNSetDataInt(name, value), S_OK) << name;
    }
    // One frame of the manager and its lines, as the task manager runs them.
    void Frame(EnergyBarManagerEntity* bars)
    {
        // Calls the updates directly, without a pass, so no queued message is part of a frame. The
        // manager goes first, so that the lines see what it decided in the same frame.
        m_Time += 20;
        (void)bars->Update(m_Time);
        for (int32_t team = 0; team < EnergyBarManagerEntity::kTeams; ++team)
            if (EnergyBarEntity* bar = bars->GetBar(team))
                (void)bar->Update(m_Time);
    }

    uint32_t m_Time = 1000;
};

TEST_F(EnergyBarsFixture, TotalsCountActiveGribsLessPendingDamageAndSurrenderedTeamsNothing)
{
    // Team 0 ends with 100 - 30 = 70 from this Grib and nothing from the next, not 70 - 30.
    // Counted whole, the two give 100 + 50 = 150.
    SetGrib(0, 0, 100, 30);
    SetGrib(1, 0, 50, 80); // more damage pending than energy: adds nothing
    SetGrib(2, 1, 70);
    SetGrib(3, 1, 70, 0, false);
    SetGrib(4, 2, 40);
    SetGrib(5, 9, 500); // a team past the four lines
    Surrender(2);
    // With false, pending damage is taken off and a surrendered team has nothing. With true, both
    // are ignored, so team 2 keeps its 40. The inactive Grib and the one of team 9 count in
    // neither.
    EXPECT_EQ(EnergyBarManagerEntity::TeamTotals(false), (std::array<int32_t, 4>{70, 70, 0, 0}));
    EXPECT_EQ(EnergyBarManagerEntity::TeamTotals(true), (std::array<int32_t, 4>{150, 70, 40, 0}));
    // The podium counts from the same place: whole energy, surrendered teams nothing.
    std::array<int32_t, 4> podium{};
    PodiumStandings::TeamTotals(podium.data());
    EXPECT_EQ(podium, (std::array<int32_t, 4>{150, 70, 0, 0}));
    // Equal totals keep the lower slot first.
    EXPECT_EQ(EnergyBarManagerEntity::Standing({70, 70, 0, 0}), (std::array<int32_t, 4>{0, 1, 2, 3}));
    // The result lists team slots by place, not places by team: slots 1 and 3 tie at 30 and keep
    // their order, then slot 2 with 20, then slot 0 with 10.
    EXPECT_EQ(EnergyBarManagerEntity::Standing({10, 30, 20, 30}), (std::array<int32_t, 4>{1, 3, 2, 0}));
}

TEST_F(EnergyBarsFixture, LinesShowAfterDamageAndRunDownOnlyOnceAllAreIn)
{
    SetGrib(0, 0, 100);
    SetGrib(1, 1, 60);
    EnergyBarManagerEntity* bars = Make();
    EnergyBarEntity *bar0 = bars->GetBar(0), *bar1 = bars->GetBar(1), *bar2 = bars->GetBar(2);
    ASSERT_NE(bar0, nullptr);
    ASSERT_NE(bar1, nullptr);
    ASSERT_NE(bar2, nullptr);
    Send("GameLogic.Turn.Started");
    // The turn's start takes the totals over at once without showing the lines, so the later run
    // down begins at 100.
    EXPECT_FALSE(bars->AreBarsUp());
    EXPECT_FLOAT_EQ(bar0->GetDisplayed(), 100.0f);
    // The leader on the upper of the two lowest rows; empty teams below the screen's rows.
    EXPECT_EQ(bar0->GetRow(), 2);
    EXPECT_EQ(bar1->GetRow(), 3);
    EXPECT_GE(bar2->GetRow(), 4);
    // The largest total, 100, gets the full 150, so here one unit of energy is 1.5 long.
    EXPECT_FLOAT_EQ(bar0->GetLength(), 150.0f);
    Frame(bars);
    EXPECT_FALSE(bar0->GetPanel().IsVisible());

    SetGrib(0, 0, 80);
    Send("Grib.Damaged");
    EXPECT_TRUE(bars->AreBarsUp());
    // Only the target moves. The displayed value waits at 100 until the lines are in, which the
    // loop below checks frame by frame.
    EXPECT_FLOAT_EQ(bar0->GetTarget(), 80.0f);
    Frame(bars); // the lines come in
    EXPECT_TRUE(bar0->GetPanel().IsVisible());
    EXPECT_TRUE(bar1->GetPanel().IsVisible());
    EXPECT_FALSE(bar2->GetPanel().IsVisible()); // no energy: never wanted
    // Nothing runs down while they slide in; the names come in from the side with their lines.
    const float before = bar0->GetDisplayed();
    // One sample from partway in: the name's position and the panel's offset in the same frame. A
    // slide of 0 means that no sample has been taken yet.
    float slidX = 0.0f, slide = 0.0f;
    // Waits for the second line, because nothing may run down until all wanted lines are in. The
    // limit of kInMs ends the loop if it never arrives, and the asserts after it then fail.
    for (uint32_t ms = 0; ms < HudPanelPriority::kInMs && bar1->GetPanel().GetStatus() != kHPS_Shown; ms += 20) {
        EXPECT_FLOAT_EQ(bar0->GetDisplayed(), before);
        if (slide == 0.0f && std::fabs(bar0->GetPanel().GetOffsetX()) > 50.0f) {
            slidX = bar0->GetNameText().GetX();
            slide = bar0->GetPanel().GetOffsetX();
        }
        Frame(bars);
    }
    ASSERT_EQ(bar0->GetPanel().GetStatus(), kHPS_Shown);
    ASSERT_EQ(bar1->GetPanel().GetStatus(), kHPS_Shown);
    ASSERT_NE(slide, 0.0f) << "no frame part of the way in";
    // The name must have moved by exactly the panel's offset: its place while sliding, less its
    // place at rest, is the sampled slide.
    EXPECT_NEAR(slidX - bar0->GetNameText().GetX(), slide, 0.01f);
    Frame(bars); // 5 a frame once all are in (the task manager's passes step it too)
    EXPECT_LT(bar0->GetDisplayed(), 100.0f);
    EXPECT_GT(bar0->GetDisplayed(), 80.0f);
    // How many steps were taken depends on the passes as well, so the test asks only that the drop
    // is a whole number of steps of 5.
    EXPECT_FLOAT_EQ(std::fmod(100.0f - bar0->GetDisplayed(), 5.0f), 0.0f);
    // From 100 to 80 takes four steps, so ten frames also show that the line stops on its target
    // and does not run past it.
    for (int i = 0; i < 10; ++i)
        Frame(bars);
    EXPECT_FLOAT_EQ(bar0->GetDisplayed(), 80.0f);
    Send("GameLogic.Turn.Started");
    Frame(bars);
    // A new turn sends the lines away, but they slide out over kOutMs and stay visible until that
    // is over.
    EXPECT_EQ(bar0->GetPanel().GetStatus(), kHPS_GoingOut);
    for (uint32_t ms = 0; ms < HudPanelPriority::kOutMs; ms += 20)
        Frame(bars);
    EXPECT_FALSE(bar0->GetPanel().IsVisible());
}

TEST_F(EnergyBarsFixture, BeforeTheFirstTurnDamageShowsWithoutNewTargetsAndHostileEnergyStaysInRange)
{
    // 65535 is the most the 16-bit energy argument holds. Beside it the other team's 1 is drawn
    // almost without length, which tests both ends of the range.
    SetGrib(0, 0, 65535); // far over any Grib's maximum
    SetGrib(1, 1, 1);
    EnergyBarManagerEntity* bars = Make();
    EnergyBarEntity* bar0 = bars->GetBar(0);
    ASSERT_NE(bar0, nullptr);
    Send("GameLogic.ApplyDamage");
    EXPECT_TRUE(bars->AreBarsUp());
    // Damage alone brings the lines up. Targets have not been set before a turn has started, so
    // this one is still 0.
    EXPECT_FLOAT_EQ(bar0->GetTarget(), 0.0f);
    Send("GameLogic.Turn.Started");
    Frame(bars);
    for (int32_t team = 0; team < EnergyBarManagerEntity::kTeams; ++team) {
        EXPECT_GE(bars->GetBar(team)->GetLength(), 0.0f);
        EXPECT_LE(bars->GetBar(team)->GetLength(), 150.0f);
    }
    EXPECT_FLOAT_EQ(bar0->GetLength(), 150.0f);
}

TEST_F(EnergyBarsFixture, TheManagerMakesFourLinesAsChildTasksAndRemovesThemWithItself)
{
    EnergyBarManagerEntity* bars = Make();
    EXPECT_EQ(EnergyBarManagerEntity::GetInstance(), bars);
    // The ids are taken while the lines exist; after the removal the pointers must not be touched,
    // and only the ids can still be looked up.
    std::array<TaskId, EnergyBarManagerEntity::kTeams> ids{};
    for (int32_t team = 0; team < EnergyBarManagerEntity::kTeams; ++team) {
        EnergyBarEntity* bar = bars->GetBar(team);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetTeamSlot(), team);
        EXPECT_EQ(bar->GetRow(), team);
        EXPECT_FALSE(bar->IsDestruction());
        ids[size_t(team)] = bar->GetTaskId();
    }
    // A slot outside 0 to 3 gives null rather than a neighbour's line, at either end.
    EXPECT_EQ(bars->GetBar(4), nullptr);
    EXPECT_EQ(bars->GetBar(-1), nullptr);
    (void)bars->RemoveTask();
    // The removal is checked only after two passes, by when the child lines must be gone as well
    // as the manager.
    m_Tasks->Pass(m_Time += 20);
    m_Tasks->Pass(m_Time += 20);
    for (TaskId id : ids)
        EXPECT_EQ(m_Tasks->m_Manager->GetTask(id), nullptr);
    EXPECT_EQ(EnergyBarManagerEntity::GetInstance(), nullptr);
}

TEST_F(EnergyBarsFixture, ArrangingWritesThePodiumAndTheNamesAndFlagsOfTheTeams)
{
    // The totals 30, 90, 90 and 60 put teams 1, 2, 3 and 0 in that order, so no team stands in the
    // place of its own number.
    SetGrib(0, 0, 30);
    SetGrib(1, 1, 90);
    SetGrib(2, 2, 90);
    SetGrib(3, 3, 60);
    ZNGetTeamData(2)->m_Name = XString("Rovers");
    ZNGetTeamData(1)->m_FlagGfxName = XString("Flag.Missing"); // names no record: the default flag
    // 4 is not a team slot, so each place must really be written for the check to find its team.
    for (const char* place :
         {"PodiumPosition.Team0", "PodiumPosition.Team1", "PodiumPosition.Team2", "PodiumPosition.Team3"})
        SetInt(place, 4); // as the banks hold them
    EnergyBarManagerEntity* bars = Make();
    Send("GameLogic.Turn.Started");
    // Equal totals rank the lower slot first.
    for (auto [place, team] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 0}}) {
        char name[32];
        std::snprintf(name, sizeof(name), "PodiumPosition.Team%d", place);
        // The fallback of -1 is no team either, so a missing entry cannot pass for team 0.
        EXPECT_EQ(ZNDataIntOr(name, -1), team) << name;
        EXPECT_EQ(bars->GetBar(team)->GetRow(), place);
    }
    EXPECT_EQ(bars->GetBar(2)->GetNameText().GetText(), "Rovers");
    EXPECT_EQ(bars->GetBar(1)->GetFlagFile(), "UK.tga");
    // A team number outside the four slots gets the default picture too.
    EXPECT_EQ(EnergyBarEntity::FlagFile(7), "UK.tga");
    // The scale is the longest bar over the largest total.
    EXPECT_FLOAT_EQ(bars->GetBar(1)->GetLength(), 150.0f);
    // The largest total is 90, so the scale is 150 / 90 and 30 units come to 50. The filled share
    // is the same ratio: 30 / 90.
    EXPECT_FLOAT_EQ(bars->GetBar(0)->GetLength(), 50.0f);
    EXPECT_FLOAT_EQ(bars->GetBar(0)->GetFillShare(), 1.0f / 3.0f);
}

TEST_F(EnergyBarsFixture, StepsJumpUpTakeSmallDropsAtOnceAndRunLargeDropsDownAtTheRate)
{
    EnergyBarManagerEntity* bars = Make();
    EnergyBarEntity* bar = bars->GetBar(0);
    ASSERT_NE(bar, nullptr);
    // One step is taken from "from" towards "to"; "after" is the value then shown, and "there" is
    // whether the step reached the target.
    struct Case
    {
        float from, to, after;
        bool there;
    };
    // The rate is 5 a frame (see the fixture).
    for (const Case& c :
         {Case{20.0f, 80.0f, 80.0f, true}, Case{80.0f, 79.8f, 79.8f, true}, Case{80.0f, 77.0f, 77.0f, true},
          Case{80.0f, 60.0f, 75.0f, false}, Case{80.0f, std::nanf(""), 0.0f, true}}) {
        // This first step only brings the line to "from", and it works because a rise is taken in
        // one jump. Each case must therefore start no lower than the one before it ended: after
        // 80, a "from" of 20 would stop at 75.
        bar->SetTarget(c.from);
        (void)bar->StepEnergy();
        bar->SetTarget(c.to);
        // A drop of 3 is less than the rate and is taken whole, while one of 20 stops at 75. A
        // target that is not a number counts as 0 and is reached at once, not in steps.
        EXPECT_EQ(bar->StepEnergy(), c.there) << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(bar->GetDisplayed(), c.after) << c.from << " to " << c.to;
    }
}

TEST_F(EnergyBarsFixture, TheActiveTeamsNameBlinksWhiteAndOthersKeepTheirColours)
{
    SetGrib(0, 0, 100);
    SetGrib(1, 1, 100);
    // This is a Grib slot, not a team: slot 1 belongs to team 1 through the SetGrib above, and so
    // the second line is the one to blink.
    SetInt("ActiveGribIndex", 1);
    EnergyBarManagerEntity* bars = Make();
    Send("GameLogic.Turn.Started");
    EnergyBarEntity *still = bars->GetBar(0), *blinking = bars->GetBar(1);
    EXPECT_FALSE(still->IsFlashing());
    EXPECT_TRUE(blinking->IsFlashing());
    const Color4ub white{255, 255, 255, 255};
    int whiteFrames = 0, colourFrames = 0;
    for (int i = 0; i < 50; ++i) { // one second
        Frame(bars);
        const Color4ub c = blinking->GetNameColour();
        (c.r == white.r && c.g == white.g && c.b == white.b ? whiteFrames : colourFrames) += 1;
        // The three channels add up to 765 only when all are 255, so this fails for pure white and
        // nothing else.
        EXPECT_NE(still->GetNameColour().r + still->GetNameColour().g + still->GetNameColour().b, 3 * 255);
    }
    // Asks only for a fair part of the 50 frames on each side, so the test does not fix the exact
    // rhythm of the blinking.
    EXPECT_GT(whiteFrames, 10);
    EXPECT_GT(colourFrames, 10);
    blinking->SetFlashing(false);
    // No frame runs in between: switching the blinking off has to give the team's colour back at
    // once, even if the name was white at that moment.
    EXPECT_NE(blinking->GetNameColour().r + blinking->GetNameColour().g + blinking->GetNameColour().b, 3 * 255);
}

// With no Grib at its turn (the game is over) no line blinks, and nothing asks for a Grib slot
// that does not exist.
TEST_F(EnergyBarsFixture, WithoutAnActiveGribNoLineBlinksAndNoSlotIsAskedFor)
{
    SetGrib(0, 0, 100);
    SetGrib(1, 1, 100);
    SetInt("ActiveGribIndex", 1);
    EnergyBarManagerEntity* bars = Make();
    Send("GameLogic.Turn.Started");
    ASSERT_TRUE(bars->GetBar(1)->IsFlashing());
    // Begins after the first turn's start, so that only reports made while no Grib is active are
    // counted.
    ErrorReportCapture errors;
    SetInt("ActiveGribIndex", -1);
    // Both messages are sent with the index at -1, so the handling of each has to cope without a
    // slot to look up.
    Send("GribManager.Reinitialise");
    Send("GameLogic.Turn.Started");
    EXPECT_FALSE(bars->GetBar(0)->IsFlashing());
    EXPECT_FALSE(bars->GetBar(1)->IsFlashing());
    EXPECT_EQ(errors.Occurrences("out of range"), 0) << errors.Text();
}

TEST_F(EnergyBarsFixture, AHiddenTeamNeverShowsAndAlliedTeamsShareTheirGroupsColour)
{
    SetGrib(0, 0, 100);
    SetGrib(1, 1, 100);
    SetInt("HUD.Energy.Visible.Team01", 0);
    // The groups differ from the slots on purpose: team 1 is in group 0 and team 0 in group 2, so
    // a colour taken from the slot number would fail.
    ZNGetTeamData(1)->m_AlliedGroup = 0;
    ZNGetTeamData(0)->m_AlliedGroup = 2;
    EnergyBarManagerEntity* bars = Make();
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(bars->GetBar(0)->GetColourGroup(), 2);
    EXPECT_EQ(bars->GetBar(1)->GetColourGroup(), 0);
    // The end of a turn brings the lines up as well. Team 1 has energy and would come in with the
    // other, so only its visibility entry keeps it away.
    Send("GameLogic.EndTurn");
    Frame(bars);
    EXPECT_TRUE(bars->GetBar(0)->GetPanel().IsVisible());
    EXPECT_FALSE(bars->GetBar(1)->GetPanel().IsVisible());
}

} // namespace

TEST_F(EnergyBarsFixture, InTheDestructionGameTheLinesShowTheTeamsCountersAndACounterChangeShowsThem)
{
    struct Case
    {
        int32_t counter, total;
    };
    // A share left: 99 reads as 100 and 0 as 1 (the line stays); a script's value out of range is held.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{50, 50}, Case{99, 100}, Case{100, 100}, Case{-7, 1},
                          Case{250, 100}, Case{INT32_MIN, 1}})
        EXPECT_EQ(EnergyBarManagerEntity::CounterTotal(c.counter), c.total) << c.counter;

    // Put in place before the manager is made, as both the manager and its lines are asked for
    // their mode straight afterwards.
    EXPECT_EQ(m_Manager->AddResource(XString("GameOver.SubGameType"), "Destruction", kMatchSection, 0), S_OK);
    SetInt("HUD.Counter.Team00", 99);
    SetInt("HUD.Counter.Team01", 40);
    SetInt("HUD.Counter.Team02", 70); // no active Grib: no line
    SetGrib(0, 0, 10);
    // Energy and counters point opposite ways: by energy team 1 leads 400 to 10, by counter team 0
    // leads 100 to 40. The podium below therefore shows which of them was used.
    SetGrib(1, 1, 200);
    SetGrib(2, 1, 200);
    // Assigned once per team, not added per Grib; energy plays no part.
    EXPECT_EQ(EnergyBarManagerEntity::TeamTotals(false, true), (std::array<int32_t, 4>{100, 40, 0, 0}));
    // The second argument alone chooses the source. With false the counters are ignored and the
    // energies add up again, 200 + 200 for team 1.
    EXPECT_EQ(EnergyBarManagerEntity::TeamTotals(false, false), (std::array<int32_t, 4>{10, 400, 0, 0}));

    for (const char* place : {"PodiumPosition.Team0", "PodiumPosition.Team1"})
        SetInt(place, 4); // as the banks hold them
    EnergyBarManagerEntity* bars = Make();
    EXPECT_TRUE(bars->IsCounterMode());
    EnergyBarEntity *bar0 = bars->GetBar(0), *bar1 = bars->GetBar(1);
    ASSERT_NE(bar0, nullptr);
    ASSERT_NE(bar1, nullptr);
    EXPECT_TRUE(bar0->IsDestruction());
    Send("GameLogic.Turn.Started");
    EXPECT_FALSE(bars->AreBarsUp());
    EXPECT_FLOAT_EQ(bar0->GetDisplayed(), 100.0f);
    EXPECT_FLOAT_EQ(bar1->GetDisplayed(), 40.0f);
    EXPECT_EQ(ZNDataIntOr("PodiumPosition.Team0", -1), 0); // the counters stand, not the energy
    EXPECT_EQ(ZNDataIntOr("PodiumPosition.Team1", -1), 1);

    // The level script writes a counter: the lines show with it as their target.
    EXPECT_EQ(ZNSetDataInt("HUD.Counter.Team00", 0), S_OK);
    // Nothing is sent and no pass is run before this: writing the value is enough to bring the
    // lines up. The 0 becomes a target of 1, as in the table above.
    EXPECT_TRUE(bars->AreBarsUp());
    EXPECT_FLOAT_EQ(bar0->GetTarget(), 1.0f);
    EXPECT_FLOAT_EQ(bar1->GetTarget(), 40.0f);

    // Once cleaned up a change does nothing more.
    Send("GameLogic.Turn.Started");
    EXPECT_FALSE(bars->AreBarsUp());
    (void)bars->RemoveTask();
    m_Tasks->Pass(m_Time += 20);
    m_Tasks->Pass(m_Time += 20);
    // The write must still succeed with the manager gone, so a change of the counter may not
    // depend on anyone being there to hear it.
    EXPECT_EQ(ZNSetDataInt("HUD.Counter.Team01", 10), S_OK);
    EXPECT_EQ(EnergyBarManagerEntity::GetInstance(), nullptr);
}

TEST_F(EnergyBarsFixture, OutsideTheDestructionGameCountersAreNotRead)
{
    EXPECT_EQ(m_Manager->AddResource(XString("GameOver.SubGameType"), "Fort", kMatchSection, 0), S_OK);
    SetInt("HUD.Counter.Team00", 30);
    SetGrib(0, 0, 80);
    EnergyBarManagerEntity* bars = Make();
    EXPECT_FALSE(bars->IsCounterMode());
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(ZNSetDataInt("HUD.Counter.Team00", 5), S_OK);
    EXPECT_FALSE(bars->AreBarsUp());
    // Neither the counter's first value of 30 nor the new 5 reaches the line; it keeps to the
    // Grib's energy.
    EXPECT_FLOAT_EQ(bars->GetBar(0)->GetDisplayed(), 80.0f);
}

// The team's flag record names the picture its line flies; anything else flies the default.
TEST_F(EnergyBarsFixture, TheLineFliesThePictureOfTheTeamsFlagRecord)
{
    ZefPtr<FlagDataContainer> japan(static_cast<FlagDataContainer*>(FlagDataContainer::sClass.CreateInstance()));
    japan->m_TargaName = XString("Japan");
    // A flag record without a picture name, and below it a record of another type under a flag's
    // name. Both exist in the section, so they test more than a failed lookup.
    ZefPtr<FlagDataContainer> blank(static_cast<FlagDataContainer*>(FlagDataContainer::sClass.CreateInstance()));
    ZefPtr<TeamDataContainer> other(static_cast<TeamDataContainer*>(TeamDataContainer::sClass.CreateInstance()));
    for (const auto& [name, record] : {std::pair<const char*, XContainer*>{"Flag.Japan", japan.Get()},
                                       {"Flag.Blank", blank.Get()},
                                       {"Flag.NotAFlag", other.Get()}})
        ASSERT_EQ(m_Manager->AddResource(XString(name), record, kMatchSection, 0), S_OK) << name;
    const struct
    {
        const char* FlagName;
        const char* File;
    } kCases[] = {{"Flag.Japan", "Japan.tga"},
                  {"Flag.Blank", "UK.tga"},
                  {"Flag.NotAFlag", "UK.tga"},
                  {"Flag.Missing", "UK.tga"},
                  {"", "UK.tga"}};
    for (const auto& c : kCases) {
        // FlagFile reads the team's data when it is called, so the name can be changed between
        // calls and no manager is needed yet.
        ZNGetTeamData(2)->m_FlagGfxName = XString(c.FlagName);
        EXPECT_EQ(EnergyBarEntity::FlagFile(2), c.File) << c.FlagName;
    }
    // The line takes it when its team is set up; without a display there is no picture to fill.
    ZNGetTeamData(2)->m_FlagGfxName = XString("Flag.Japan");
    // Grib slot 0 in team 2: the line belongs to the Grib's team, not to its slot.
    SetGrib(0, 2, 50);
    EnergyBarManagerEntity* bars = Make();
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(bars->GetBar(2)->GetFlagFile(), "Japan.tga");
    EXPECT_EQ(bars->GetBar(2)->GetFlagPicture(), nullptr);
}
