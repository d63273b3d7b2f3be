// The health preview: the active Grib's figure, its icon, and the teams' cards and their blink.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/hud/HealthPreviewEntity.h"
#include "code/brantle/hud/HudMiniPanel.h"

#include <climits>

namespace {

// Checks the health preview from its smallest parts up to the whole entity. Two plain tests call
// the digit functions and a single bar panel with no match behind them. The fixture's tests write
// Gribs and values into the data banks, create the entity with Make, then advance it with Frames
// or deliver a message with Send. Both of those move the same m_Time, so time never runs backwards
// between them.
class HealthPreviewFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the manager is used.
        if (HasFatalFailure())
            return;
        // The names starting with H are the teams' energy switches and begin at 1; the panel, game
        // over and border states begin at 0.
        for (const char* name : {"WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive", "HUD.Energy.Visible.Team00",
                                 "HUD.Energy.Visible.Team01", "HUD.Energy.Visible.Team02", "HUD.Energy.Visible.Team03"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(name[0] == 'H' ? 1 : 0), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("GameOver.GameType"), "Normal", kMatchSection, 0), S_OK);
        // Set, not added: the value must already be in the banks from the base fixture. -1 leaves
        // no Grib active until a test picks one.
        EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", -1), S_OK);
    }
    // Writes the whole state: leaving flags out clears those set earlier, and the Grib is made
    // active again even with an energy of 0.
    void SetGrib(int32_t slot, uint8_t team, uint16_t energy, uint32_t flags = 0)
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &handle);
        ASSERT_NE(d, nullptr);
        d->SetTeamIndex(team);
        d->SetEnergy(energy);
        d->SetFlags(flags);
        d->SetActive(true);
    }
    // The task manager keeps the preview alive once the local ZefPtr is gone, so the raw pointer
    // must not be used after the task is removed.
    HealthPreviewEntity* Make()
    {
        ZefPtr<HealthPreviewEntity> made(
            static_cast<HealthPreviewEntity*>(HealthPreviewEntity::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(made.Get()), kNoTask);
        return made.Get();
    }
    // Calls only this preview's Update. Messages are delivered by the task pass in Send.
    void Frames(HealthPreviewEntity* preview, int32_t count, uint32_t step = 20)
    {
        for (int32_t i = 0; i < count; ++i)
            (void)preview->Update(m_Time += step);
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        // The pass delivers the message before Send returns, so a test can check its effect on the
        // next line.
        m_Tasks->Pass(m_Time += 20);
    }

    uint32_t m_Time = 1000;
};

TEST(HealthPreviewDigits, FramesShowALeadingTensDigitCapAt999AndASignForNoFigure)
{
    using F = std::array<int32_t, 3>;
    constexpr int32_t B = HealthPreviewEntity::kBlank;
    struct Case
    {
        int32_t n;
        F frames;
    };
    // Two digits always show, so 7 gives a blank, 0 and 7. Frame 10 is the sign, placed in the
    // middle with blanks on both sides. 65535 is the largest energy a Grib's 16 bits can hold, and
    // it shows as 999.
    for (const Case& c : {Case{0, F{B, 0, 0}}, Case{7, F{B, 0, 7}}, Case{42, F{B, 4, 2}}, Case{100, F{1, 0, 0}},
                          Case{999, F{9, 9, 9}}, Case{65535, F{9, 9, 9}}, Case{-1, F{B, 10, B}}})
        EXPECT_EQ(HealthPreviewEntity::DigitFrames(c.n), c.frames) << c.n;
    // The digits step right by 0.88 of the scaled glyph widths; a blank hundreds adds nothing.
    const std::array<float, 3> x = HealthPreviewEntity::DigitPlaces(F{B, 1, 1}, 0.0f, 10.0f);
    // 1.76 is twice 0.88, so the row starts two full steps of about 7.10 to the left of 0, at
    // about -14.19.
    EXPECT_FLOAT_EQ(x[0], -1.76f * 10.0f * (50.0f / 62.0f));
    EXPECT_FLOAT_EQ(x[1] - x[0], 0.88f * 10.0f * 25.0f / 62.0f);
    EXPECT_FLOAT_EQ(x[2] - x[1], 0.88f * 10.0f * 50.0f / 62.0f);
}

TEST(HudMiniPanelSize, TheBarFillsItsShareOfTheInnerWidthAndSmallFramesHaveNone)
{
    HudMiniPanel mini;
    mini.Create(0, 30);
    struct Case
    {
        float a, h, p, inner, filled;
    };
    // The percentage is held to 0 to 100: 250 fills the whole 14.5 and -5 fills nothing. A width
    // of 2 gives an inner width of 0, not a negative one, and a huge width stops at 634.5.
    for (const Case& c : {Case{10, 8, 50, 14.5f, 7.25f}, Case{10, 8, 250, 14.5f, 14.5f}, Case{10, 8, -5, 14.5f, 0},
                          Case{2, 8, 100, 0, 0}, Case{1e30f, 8, 100, 634.5f, 634.5f}}) {
        // One panel goes through all the rows, so nothing from the row before may show in the
        // next.
        mini.Resize(c.a, c.h, c.p);
        EXPECT_FLOAT_EQ(mini.GetInnerWidth(), c.inner) << c.a << " " << c.p;
        EXPECT_FLOAT_EQ(mini.GetFilledWidth(), c.filled) << c.a << " " << c.p;
    }
}

TEST_F(HealthPreviewFixture, CardsShowEachCountedTeamsShareOfTheBestTotalEverSeen)
{
    // Team 0 totals 150 and team 1 totals 75, so their shares are 100 and 75 / 150 = 50 percent.
    SetGrib(0, 0, 100);
    SetGrib(1, 0, 50);
    SetGrib(2, 1, 75);
    SetGrib(3, 2, 60); // switched off below
    SetGrib(4, 3, 40); // surrendered below
    EXPECT_EQ(ZNSetDataInt("HUD.Energy.Visible.Team02", 0), S_OK);
    ZNGetTeamData(3)->SetSurrendered(true);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 2), S_OK);
    HealthPreviewEntity* preview = Make();
    // 40 frames make 800 ms, time enough for the drawn percentage to arrive at its target.
    Frames(preview, 40);
    EXPECT_EQ(preview->GetPresentCount(), 2);
    EXPECT_EQ(preview->GetActiveTeam(), 1);
    EXPECT_TRUE(preview->GetMiniPanel(0).Exists());
    EXPECT_TRUE(preview->GetMiniPanel(1).Exists());
    EXPECT_FALSE(preview->GetMiniPanel(2).Exists());
    EXPECT_FALSE(preview->GetMiniPanel(3).Exists());
    EXPECT_FLOAT_EQ(preview->GetTargetShare(0), 100.0f);
    EXPECT_FLOAT_EQ(preview->GetTargetShare(1), 50.0f);
    EXPECT_FLOAT_EQ(preview->GetMiniPanel(0).GetPercent(), 100.0f);
    // The active team's card comes first.
    EXPECT_LT(preview->GetMiniX(1), preview->GetMiniX(0));
    EXPECT_EQ(preview->GetFrames(), (std::array<int32_t, 3>{HealthPreviewEntity::kBlank, 7, 5}));
    EXPECT_EQ(preview->GetFigureText().GetText(), "75");

    // Losing energy keeps the largest total: the leader's card drops too.
    SetGrib(0, 0, 40);
    // Team 0 now has 40 + 50 = 90, and 90 of the remembered 150 is 60 percent. Measured against
    // the current best total it would still be 100.
    Frames(preview, 40);
    EXPECT_FLOAT_EQ(preview->GetLargestTotal(), 150.0f);
    EXPECT_FLOAT_EQ(preview->GetTargetShare(0), 60.0f);
    // A team gone leaves no card.
    SetGrib(2, 1, 0);
    GameDataWriteHandle handle;
    // SetGrib has just made the Grib active, so this has to come after it.
    ZNGetGribDataForWrite(2, &handle)->SetActive(false);
    Frames(preview, 2);
    EXPECT_FALSE(preview->GetMiniPanel(1).Exists());
}

TEST_F(HealthPreviewFixture, InvulnerableGribsShowTheSignAndArmourOrVitalTheirIcons)
{
    SetGrib(0, 0, 100, kGribInvulnerable);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
    HealthPreviewEntity* preview = Make();
    Frames(preview, 2);
    // The same frames as DigitFrames gives for -1: the energy of 100 is not shown.
    EXPECT_EQ(preview->GetFrames(),
              (std::array<int32_t, 3>{HealthPreviewEntity::kBlank, 10, HealthPreviewEntity::kBlank}));
    // 1200 is past the three digits, so the figure's text must stop at 999 as the frames do.
    SetGrib(0, 0, 1200, kGribArmourCollected);
    Send("Armour.Collected");
    Frames(preview, 60);
    EXPECT_EQ(preview->GetIcon(), kHealthPreviewShield);
    EXPECT_EQ(preview->GetFigureText().GetText(), "999");
    // With both flags set, the vital icon wins over the shield.
    SetGrib(0, 0, 1200, kGribArmourCollected | kGribVital);
    Frames(preview, 1);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(preview->GetIcon(), kHealthPreviewVital);
}

TEST_F(HealthPreviewFixture, DestructionCountersAreSharesHeldToTheirRange)
{
    // This sub game type makes the figure and the cards follow the counters instead of the Gribs'
    // energy.
    EXPECT_EQ(m_Manager->AddResource(XString("GameOver.SubGameType"), "Destruction", kMatchSection, 0), S_OK);
    for (const char* name : {"HUD.Counter.Team00", "HUD.Counter.Team01"})
        EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
    // Both Gribs stay at 100 throughout, so a figure of 01 can only come from a counter.
    SetGrib(0, 0, 100);
    SetGrib(1, 1, 100);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
    struct Case
    {
        int32_t counter0, counter1;
        const char* figure;
        float share1;
    };
    // A script's value past 100 is a whole keep; one below 0 is as good as none (read as 1).
    for (const Case& c :
         {Case{5000, 50, "100", 50.0f}, Case{-3, 100, "01", 100.0f}, Case{99, INT32_MIN, "100", 1.0f}}) {
        EXPECT_EQ(ZNSetDataInt("HUD.Counter.Team00", c.counter0), S_OK);
        EXPECT_EQ(ZNSetDataInt("HUD.Counter.Team01", c.counter1), S_OK);
        // A preview remembers the largest total it has seen, so each row gets a new one.
        HealthPreviewEntity* preview = Make();
        Frames(preview, 60);
        EXPECT_EQ(preview->GetIcon(), kHealthPreviewDestruct) << c.counter0;
        EXPECT_EQ(preview->GetFigureText().GetText(), c.figure) << c.counter0;
        EXPECT_FLOAT_EQ(preview->GetLargestTotal(), 100.0f) << c.counter0;
        EXPECT_FLOAT_EQ(preview->GetTargetShare(1), c.share1) << c.counter0;
        // The old preview is removed and a pass run, so that it is out of the task manager before
        // the next row.
        EXPECT_EQ(preview->RemoveTask(), S_OK);
        m_Tasks->Pass(m_Time += 20);
    }
}

TEST_F(HealthPreviewFixture, TheActiveCardBlinksAfterTheTurnStartsExceptInQuietGameTypes)
{
    SetGrib(0, 0, 100);
    SetGrib(1, 1, 100);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
    HealthPreviewEntity* preview = Make();
    // A new preview starts with its blinks loaded, before any message has come.
    EXPECT_EQ(preview->GetBlinksLeft(), 100);
    bool grey = false;
    // Looks after every frame, because the card is grey for only part of a blink. The 50 frames
    // cover one second, and the other team's card must keep its full tint in all of them.
    for (int32_t i = 0; i < 50; ++i) {
        Frames(preview, 1);
        grey = grey || preview->GetMiniPanel(0).GetTint().r < 200;
        EXPECT_EQ(preview->GetMiniPanel(1).GetTint().r, 255);
    }
    EXPECT_TRUE(grey);
    // 1300 steps of 100 ms are 130 seconds, enough for all 100 blinks to run out.
    Frames(preview, 1300, 100); // a blink lasts about a second
    EXPECT_EQ(preview->GetBlinksLeft(), 0);
    EXPECT_EQ(preview->GetMiniPanel(0).GetTint().r, 255);
    Send("Timer.StartTurn");
    EXPECT_EQ(preview->GetBlinksLeft(), 100);

    // Changed before the second preview is made, so that one knows only the quiet game type.
    EXPECT_EQ(ZNSetDataString("GameOver.GameType", "Deathmatch"), S_OK);
    HealthPreviewEntity* quiet = Make();
    // Reaches both previews, as the first is still in the task manager; only the quiet one is
    // checked from here.
    Send("Timer.StartTurn");
    Frames(quiet, 30);
    EXPECT_EQ(quiet->GetBlinksLeft(), 0);
    EXPECT_EQ(quiet->GetMiniPanel(0).GetTint().r, 255);
}

} // namespace
