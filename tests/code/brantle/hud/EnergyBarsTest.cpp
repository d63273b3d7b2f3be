// The teams' energy lines: totals, standing, when they show and how the bars run down.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/hud/EnergyBarManagerEntity.h"

#include <cmath>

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
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Energy.DecreaseRate"), 5.0f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Energy.MaxLength"), 150.0f, kMatchSection, 0), S_OK);
    }
    void SetGrib(int32_t slot, uint8_t team, uint16_t energy, int32_t pending = 0, bool active = true)
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &handle);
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
        t->SetSurrendered(true);
    }
    EnergyBarManagerEntity* Make()
    {
        ZefPtr<EnergyBarManagerEntity> bars(
            static_cast<EnergyBarManagerEntity*>(EnergyBarManagerEntity::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(bars.Get()), kNoTask);
        return bars.Get();
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(m_Time += 20);
    }
    void Frame(EnergyBarManagerEntity* bars) { (void)bars->Update(m_Time += 20); }

    uint32_t m_Time = 1000;
};

TEST_F(EnergyBarsFixture, TotalsCountActiveGribsLessPendingDamageAndSurrenderedTeamsNothing)
{
    SetGrib(0, 0, 100, 30);
    SetGrib(1, 0, 50, 80); // more damage pending than energy: adds nothing
    SetGrib(2, 1, 70);
    SetGrib(3, 1, 70, 0, false);
    SetGrib(4, 2, 40);
    SetGrib(5, 9, 500); // a team past the four lines
    Surrender(2);
    EXPECT_EQ(EnergyBarManagerEntity::TeamTotals(false), (std::array<int32_t, 4>{70, 70, 0, 0}));
    EXPECT_EQ(EnergyBarManagerEntity::TeamTotals(true), (std::array<int32_t, 4>{150, 70, 40, 0}));
    // Equal totals keep the lower slot first.
    EXPECT_EQ(EnergyBarManagerEntity::Standing({70, 70, 0, 0}), (std::array<int32_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(EnergyBarManagerEntity::Standing({10, 30, 20, 30}), (std::array<int32_t, 4>{1, 3, 2, 0}));
}

TEST_F(EnergyBarsFixture, LinesShowAfterDamageAndRunDownOnlyOnceAllAreIn)
{
    SetGrib(0, 0, 100);
    SetGrib(1, 1, 60);
    EnergyBarManagerEntity* bars = Make();
    Send("GameLogic.Turn.Started");
    EXPECT_FALSE(bars->AreBarsUp());
    EXPECT_FLOAT_EQ(bars->GetBar(0).GetDisplayed(), 100.0f);
    // The leader on the upper of the two lowest rows; empty teams below the screen's rows.
    EXPECT_EQ(bars->GetBar(0).GetRow(), 2);
    EXPECT_EQ(bars->GetBar(1).GetRow(), 3);
    EXPECT_GE(bars->GetBar(2).GetRow(), 4);
    EXPECT_FLOAT_EQ(bars->GetBar(0).GetLength(), 150.0f);
    Frame(bars);
    EXPECT_FALSE(bars->GetBar(0).GetPanel().IsVisible());

    SetGrib(0, 0, 80);
    Send("Grib.Damaged");
    EXPECT_TRUE(bars->AreBarsUp());
    EXPECT_FLOAT_EQ(bars->GetBar(0).GetTarget(), 80.0f);
    Frame(bars); // the lines come in
    EXPECT_TRUE(bars->GetBar(0).GetPanel().IsVisible());
    EXPECT_TRUE(bars->GetBar(1).GetPanel().IsVisible());
    EXPECT_FALSE(bars->GetBar(2).GetPanel().IsVisible()); // no energy: never wanted
    Frame(bars); // 5 a frame once all are in (the task manager's passes step it too)
    EXPECT_LT(bars->GetBar(0).GetDisplayed(), 100.0f);
    EXPECT_GT(bars->GetBar(0).GetDisplayed(), 80.0f);
    EXPECT_FLOAT_EQ(std::fmod(100.0f - bars->GetBar(0).GetDisplayed(), 5.0f), 0.0f);
    for (int i = 0; i < 10; ++i)
        Frame(bars);
    EXPECT_FLOAT_EQ(bars->GetBar(0).GetDisplayed(), 80.0f);
    Send("GameLogic.Turn.Started");
    Frame(bars);
    EXPECT_FALSE(bars->GetBar(0).GetPanel().IsVisible());
}

TEST_F(EnergyBarsFixture, BeforeTheFirstTurnDamageShowsWithoutNewTargetsAndHostileEnergyStaysInRange)
{
    SetGrib(0, 0, 65535); // far over any Grib's maximum
    SetGrib(1, 1, 1);
    EnergyBarManagerEntity* bars = Make();
    Send("GameLogic.ApplyDamage");
    EXPECT_TRUE(bars->AreBarsUp());
    EXPECT_FLOAT_EQ(bars->GetBar(0).GetTarget(), 0.0f);
    Send("GameLogic.Turn.Started");
    Frame(bars);
    for (int32_t team = 0; team < EnergyBarManagerEntity::kTeams; ++team) {
        EXPECT_GE(bars->GetBar(team).GetLength(), 0.0f);
        EXPECT_LE(bars->GetBar(team).GetLength(), 150.0f);
    }
    EXPECT_FLOAT_EQ(bars->GetBar(0).GetLength(), 150.0f);
}

} // namespace
