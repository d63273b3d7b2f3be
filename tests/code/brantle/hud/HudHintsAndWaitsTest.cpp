// The blimp hint's wait, the carried weapon's picture, the hot-seat countdown and the network sign.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/hud/HotSeatTimeGraphicEntity.h"
#include "code/brantle/hud/HudHintPanels.h"
#include "code/brantle/hud/NetworkIndicatorEntity.h"
#include "code/brantle/hud/SecondaryWeaponGraphicEntity.h"

#include <string>

namespace {

// Runs HUD entities against a small set of match values, with a task manager but no running game.
// The fixture puts the values the entities read into the match section, and the tests then change
// them through ZNSetDataInt or ZNSetDataString. Time is passed by hand to Step or Update, so each
// wait, fade and picture change can be checked to the millisecond. Entities are added as tasks
// before they are stepped, and the steps of a test build on one another, so their order matters.
class HudHintsFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        AddMatch();
        for (const char* name : {"WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive", "HotSeatTimeRemaining"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HST.TimeTextScale"), 50.0f, kMatchSection, 0), S_OK);
        // The countdown is held as a string, unlike the integers above, so it can also carry text
        // that is no number.
        EXPECT_EQ(m_Manager->AddResource(XString("Net.Client.TimeToDie"), "30", kMatchSection, 0), S_OK);
    }
    void TearDown() override
    {
        // The tasks go first, the reverse of SetUp, while the game data they read is still there.
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }
    // The local ZefPtr ends on return, so the caller's plain pointer is good only while the task
    // manager keeps the task.
    template <class Panel> Panel* Make()
    {
        ZefPtr<Panel> panel(static_cast<Panel*>(Panel::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(panel.Get()), kNoTask);
        return panel.Get();
    }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
};

// Kinds 3 and 19 both count as the blimp view, and the view must last more than 800 ms: from 1000
// the hint is still off at 1800 and on at 1820. Leaving the view starts the wait afresh, so the
// short stay from 2100 shows nothing, and the one from 2600 shows the hint at 3420.
TEST_F(HudHintsFixture, TheBlimpHintWaitsForTheBlimpViewToStay)
{
    BlimpHelpEntity* hint = Make<BlimpHelpEntity>();
    const struct
    {
        uint32_t t;
        int32_t kind;
        bool shown;
        bool onScreen; // still sliding away after the view left the blimp
    } steps[] = {{1000, 3, false, false},  {1700, 3, false, false}, {1800, 3, false, false}, {1820, 3, true, true},
                 {1900, 19, true, true},   {2000, 1, false, true},  {2100, 3, false, true},  {2500, 1, false, false},
                 {2600, 19, false, false}, {3420, 19, true, true}};
    for (const auto& step : steps) {
        hint->Step(step.t, step.kind);
        EXPECT_EQ(hint->IsShown(), step.shown) << step.t;
        EXPECT_EQ(hint->GetPanel().GetLevel() == kHPL_Show, step.shown) << step.t;
        EXPECT_EQ(hint->GetPanel().IsVisible(), step.onScreen) << step.t;
    }
}

TEST(SecondaryWeaponGraphic, ShowsTheThreeCarriedWeaponsOnly)
{
    EXPECT_EQ(std::string(SecondaryWeaponGraphicEntity::GetCarriedImageFile(kWeaponDynamite)), "dynamite.tga");
    EXPECT_EQ(std::string(SecondaryWeaponGraphicEntity::GetCarriedImageFile(kWeaponLandmine)), "landmine.tga");
    EXPECT_EQ(std::string(SecondaryWeaponGraphicEntity::GetCarriedImageFile(kWeaponSheep)), "sheep.tga");
    // Other weapons and bad numbers give an empty string and not null, from which a std::string
    // could not be built.
    EXPECT_EQ(std::string(SecondaryWeaponGraphicEntity::GetCarriedImageFile(kWeaponBazooka)), "");
    EXPECT_EQ(std::string(SecondaryWeaponGraphicEntity::GetCarriedImageFile(-1)), "");
}

TEST_F(HudHintsFixture, TheHotSeatCountShowsWholeSecondsThatSwellAndThenGoes)
{
    // The test keeps its own reference, so the entity can still be updated and looked at while its
    // task is ending.
    ZefPtr<HotSeatTimeGraphicEntity> seat(
        static_cast<HotSeatTimeGraphicEntity*>(HotSeatTimeGraphicEntity::sClass.CreateInstance()));
    const TaskId id = m_Tasks->m_Manager->AddTask(seat.Get());
    ASSERT_NE(id, kNoTask);
    EXPECT_EQ(ZNSetDataInt("HotSeatTimeRemaining", 5000), S_OK);
    (void)seat->Update(20); // builds
    EXPECT_EQ(seat->GetState(), HotSeatTimeGraphicEntity::kCounting);
    // Every line over its shadow; the names and the word dance.
    for (const HudTextLine* line : {&seat->GetGribText(), &seat->GetTeamText(), &seat->GetReadyText()}) {
        EXPECT_TRUE(line->HasShadow());
        EXPECT_EQ(line->GetAnimation(), "HUD.FontAnim");
    }
    EXPECT_TRUE(seat->GetTimeText().HasShadow());
    // The number is rounded up and the scale is 1 + 0.3 times the part of the second left: 4300 ms
    // reads 5 at 1 + 0.3 * 0.3 = 1.09, or 54.5 with the text scale of 50. A new number thus starts
    // large and shrinks. Going from 1 back to 999 shows that no earlier value is remembered.
    const struct
    {
        int32_t left;
        const char* text;
        float scale;
    } steps[] = {{4300, "5", 1.09f}, {4000, "4", 1.0f}, {1, "1", 1.0003f}, {999, "1", 1.2997f}};
    for (const auto& step : steps) {
        EXPECT_EQ(ZNSetDataInt("HotSeatTimeRemaining", step.left), S_OK);
        (void)seat->Update(40);
        EXPECT_EQ(seat->GetTimeText().GetText(), step.text) << step.left;
        EXPECT_NEAR(seat->GetTimeText().GetScale(), step.scale * 50.0f, 1e-3f) << step.left;
    }
    EXPECT_EQ(ZNSetDataInt("HotSeatTimeRemaining", 0), S_OK);
    (void)seat->Update(100);
    EXPECT_EQ(seat->GetState(), HotSeatTimeGraphicEntity::kOutro);
    (void)seat->Update(100 + HotSeatTimeGraphicEntity::kOutroMs);
    m_Tasks->Pass(2000);
    // The lookup goes by id, since the test's own reference outlives the task.
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(id), nullptr);
}

TEST_F(HudHintsFixture, TheNetworkCountdownReddensAndTheSignTurnsWithTheClock)
{
    NetworkIndicatorEntity* sign = Make<NetworkIndicatorEntity>();
    EXPECT_EQ(sign->GetShownValue(), 30);
    sign->Step(1000); // the clock's start, whatever the process's own clock said before
    // The rows fit green and blue at 40 + 11 for each second left, held at 255: 3 gives 73, 15
    // gives 205 and 25 is white. A negative count or a text that is no number is coloured as 0,
    // giving 40.
    const struct
    {
        const char* value;
        Color4ub colour;
    } cases[] = {{"15", {255, 205, 205, 255}},
                 {"3", {255, 73, 73, 255}},
                 {"25", {255, 255, 255, 255}},
                 {"-8", {255, 40, 40, 255}},
                 {"soon", {255, 40, 40, 255}}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZNSetDataString("Net.Client.TimeToDie", c.value), S_OK);
        sign->RefreshCountdown();
        const Color4ub got = sign->GetCountdownColour();
        EXPECT_EQ(got.g, c.colour.g) << c.value;
        EXPECT_EQ(got.b, c.colour.b) << c.value;
        EXPECT_EQ(got.a, 255) << c.value;
    }
    // A frame of 250 ms counts as 100: five ticks, no picture change yet, the count fading by 20.
    sign->Step(1250);
    EXPECT_EQ(sign->GetFrame(), 0);
    EXPECT_EQ(sign->GetCountdownColour().a, 235);
    // The last step taken is at 1390, so seven ticks of 20 ms join the five before them to make
    // twelve.
    for (int64_t t = 1270; t <= 1400; t += 20)
        sign->Step(t);
    EXPECT_EQ(sign->GetFrame(), 1); // twelve ticks make a picture
    // Busy with no flow: on screen at once; idle again: off.
    sign->SetBusy(true);
    EXPECT_TRUE(sign->IsOnScreen());
    sign->SetBusy(false);
    EXPECT_FALSE(sign->IsOnScreen());
}

} // namespace
