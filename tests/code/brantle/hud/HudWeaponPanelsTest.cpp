// The weapon picture panel, the melee accuracy bar and the counter; every drawing panel's slide.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/hud/ActiveGribHudInfoEntity.h"
#include "code/brantle/hud/CounterGraphicEntity.h"
#include "code/brantle/hud/HealthPreviewEntity.h"
#include "code/brantle/hud/MeleeAccuracyBarGraphicEntity.h"
#include "code/brantle/hud/ScannerHudEntity.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sets match values and sends messages to the HUD panels, steps the time and reads back what they
// would draw. The first test needs no match: it looks up picture files by weapon id. The others
// make panels as tasks, then drive them either by calling Update directly or by passing a frame
// through the task manager. Both ways advance the same clock, so a panel never sees time run
// backwards and its slides can be followed from start to end.
TEST(ActiveGribHudInfo, EachWeaponHasItsPictureAndTheRestTheInvalidOne)
{
    // Known weapons without a picture and ids far outside the list, such as -5 and 1 << 30, get
    // the same fallback file.
    const struct
    {
        int32_t id;
        const char* file;
    } cases[] = {
        {kWeaponBazooka, "bazooka.tga"},
        {kWeaponRidoViriVavoziv, "hollyhandgrenade.tga"},
        {kWeaponHomingMissile, "HomingMissile.tga"},
        {kWeaponSuperAirstrike, "superairstrike.tga"},
        {kUtilityGirder, "girder.tga"},
        {kUtilityBubbleTrouble, "bubbletrubble.tga"},
        {kWeaponClusterBomb, "invalid_weapon.tga"},
        {kWeaponBananette, "invalid_weapon.tga"},
        {kMysteryFlood, "invalid_weapon.tga"},
        {kUtilityArmour, "invalid_weapon.tga"},
        {-5, "invalid_weapon.tga"},
        {1 << 30, "invalid_weapon.tga"},
    };
    // The std::string makes this compare the characters; two plain char pointers would be compared
    // by address.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ActiveGribHudInfoEntity::GetWeaponImageFile(c.id)), c.file) << c.id;
}

// Adds to the match the values these panels read. They have to exist before a test runs, since Set
// and Send expect success.
class HudWeaponPanelsFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        if (HasFatalFailure())
            return;
        // All start at 0, so the counter and the melee bar are off until a test turns them on.
        for (const char* name :
             {"WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive", "Weapon.Melee.TargetInRange",
              "Weapon.Melee.AccuracyBarActive", "HUD.Counter.Active", "HUD.Counter.Value", "HUD.Counter.Percent"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("Weapon.Melee.Accuracy"), 0.0f, kMatchSection, 0), S_OK);
        // Round numbers keep the sums easy: with a greatest angle of 1 the target angle equals the
        // accuracy, and a blend of 0.5 halves what is left.
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.MeleeBar.Radius"), 40.0f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.MeleeBar.MaxSwingAngle"), 1.0f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.MeleeBar.BlendSpeed"), 0.5f, kMatchSection, 0), S_OK);
    }
    // The local reference ends on return, so the plain pointer is good only as long as the task
    // manager keeps the panel.
    template <class Panel> Panel* Make()
    {
        ZefPtr<Panel> panel(static_cast<Panel*>(Panel::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(panel.Get()), kNoTask);
        return panel.Get();
    }
    void Set(const char* name, int32_t value) { EXPECT_EQ(ZNSetDataInt(name, value), S_OK) << name; }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(m_Time += 20);
    }

    // Shared by Send and the direct Update calls; each step adds to it.
    uint32_t m_Time = 1000;
};

TEST_F(HudWeaponPanelsFixture, TheMeleeMarkerPopsInOnceAndTheIconStaysHiddenWithoutAWeapon)
{
    ActiveGribHudInfoEntity* info = Make<ActiveGribHudInfoEntity>();
    EXPECT_EQ(ActiveGribHudInfoEntity::GetInstance(), info);
    // The plays are running totals. An animation plays when the value changes: the second 1 adds
    // no further play in, and the 0 at the start plays nothing out.
    const struct
    {
        int32_t inRange;
        int32_t ins, outs;
        bool marker;
    } steps[] = {{0, 0, 0, false}, {1, 1, 0, true}, {1, 1, 0, true}, {0, 1, 1, false}, {0, 1, 1, false}};
    for (const auto& step : steps) {
        Set("Weapon.Melee.TargetInRange", step.inRange);
        (void)info->Update(m_Time += 20);
        EXPECT_EQ(info->GetMeleeInPlays(), step.ins);
        EXPECT_EQ(info->GetMeleeOutPlays(), step.outs);
        EXPECT_EQ(info->IsMeleeMarkerShown(), step.marker);
    }
    // No weapon manager: the weapon counts as none and the icon stays hidden.
    Send("Weapon.Selected");
    EXPECT_FALSE(info->IsIconShown());
    Send("Weapon.Delete");
    EXPECT_FALSE(info->IsIconShown());
}

TEST_F(HudWeaponPanelsFixture, TheMeleeMarkerEasesTowardsTheAccuracyWhileTheBarIsUp)
{
    MeleeAccuracyBarGraphicEntity* bar = Make<MeleeAccuracyBarGraphicEntity>();
    Send("Weapon.PlayFireAnim");
    EXPECT_EQ(bar->GetFirePlays(), 0); // the bar is not up
    Set("Weapon.Melee.AccuracyBarActive", 1);
    (void)bar->Update(m_Time += 20);
    EXPECT_TRUE(bar->GetPanel().IsVisible());
    // The bar being up is not enough for the marker, which waits for the wind-up message below.
    EXPECT_FALSE(bar->IsMarkerShown());
    // Accuracy 0 puts the target at angle 0, so the frame passed by the next Send leaves the
    // marker at rest.
    EXPECT_EQ(ZNSetDataFloat("Weapon.Melee.Accuracy", 0.0f), S_OK);
    Send("Weapon.PlayWindupAnim");
    EXPECT_TRUE(bar->IsSwinging());
    EXPECT_FLOAT_EQ(bar->GetMarkerX(), 0.0f); // at rest
    EXPECT_FLOAT_EQ(bar->GetMarkerY(), 0.0f);
    // Blend 0.5 halves the distance to the target each frame.
    EXPECT_EQ(ZNSetDataFloat("Weapon.Melee.Accuracy", 1.0f), S_OK);
    // Towards a target of 1: 0 + 0.5, then + 0.25, then + 0.125.
    const float angles[] = {0.5f, 0.75f, 0.875f};
    for (float angle : angles) {
        (void)bar->Update(m_Time += 20);
        EXPECT_NEAR(bar->GetAngle(), angle, 1e-5f);
    }
    // The marker runs on a circle of radius 40 that passes through its resting point at 0, 0. At
    // angle 0.875 it stands at about x 30.7, y 14.4.
    EXPECT_NEAR(bar->GetMarkerX(), std::sin(0.875f) * 40.0f, 1e-3f);
    EXPECT_NEAR(bar->GetMarkerY(), 40.0f - std::cos(0.875f) * 40.0f, 1e-3f);
    Send("Weapon.PlayFireAnim");
    EXPECT_EQ(bar->GetFirePlays(), 1);
    Set("Weapon.Melee.AccuracyBarActive", 0);
    (void)bar->Update(m_Time += 20);
    // The swing ends in the same frame as the bar is turned off, while the panel itself is still
    // on its way out.
    EXPECT_FALSE(bar->IsSwinging());
    EXPECT_EQ(bar->GetPanel().GetStatus(), kHPS_GoingOut); // it slides away
    (void)bar->Update(m_Time += HudPanelPriority::kOutMs);
    EXPECT_FALSE(bar->GetPanel().IsVisible());
}

TEST_F(HudWeaponPanelsFixture, TheCounterPrintsItsValueWithAPercentSignOnlyForOne)
{
    CounterGraphicEntity* counter = Make<CounterGraphicEntity>();
    (void)counter->Update(m_Time += 20);
    EXPECT_FALSE(counter->GetText().IsVisible());
    Set("HUD.Counter.Active", 1);
    Set("HUD.Counter.Value", 42);
    // Just the value 1 adds the sign; 2 prints like 0.
    for (const auto& [percent, text] : {std::pair{1, "42%"}, std::pair{0, "42"}, std::pair{2, "42"}}) {
        Set("HUD.Counter.Percent", percent);
        (void)counter->Update(m_Time += 20);
        EXPECT_EQ(counter->GetText().GetText(), text) << percent;
        EXPECT_TRUE(counter->GetText().IsVisible());
        EXPECT_TRUE(counter->GetText().HasShadow()) << "the shadow colour is the text's shadow";
    }
    // The lowest int, written as a sum because 2147483648 does not fit an int. Its sign cannot be
    // turned round without overflow, yet all its digits must print.
    Set("HUD.Counter.Value", -2147483647 - 1);
    (void)counter->Update(m_Time += 20);
    EXPECT_EQ(counter->GetText().GetText(), "-2147483648");
    Set("HUD.Counter.Active", 0);
    (void)counter->Update(m_Time += 20);
    EXPECT_EQ(counter->GetPanel().GetStatus(), kHPS_GoingOut); // it slides away first
    (void)counter->Update(m_Time += HudPanelPriority::kOutMs);
    EXPECT_FALSE(counter->GetText().IsVisible());
}

// Each panel that draws stands where its slide has it: part of the way in half way through the
// slide, by the slide's offset, and in its own place at the end. (The clock, wind and the aim and
// power meters have tests of their own; the energy bars and the commentary box with theirs.)
TEST_F(HudWeaponPanelsFixture, EveryPanelMovesOnTheScreenWithItsSlide)
{
    // These two panels stay hidden while their values are 0, so both are set before the first
    // frame to start along with the rest.
    Set("HUD.Counter.Active", 1);
    Set("Weapon.Melee.AccuracyBarActive", 1);
    struct Row
    {
        const char* name;
        const HudPanelPriority* panel;
        // Functions rather than numbers, because the same place is read twice: half way in and at
        // rest.
        std::function<float()> x, y; // where one of its pieces stands
    };
    auto* info = Make<ActiveGribHudInfoEntity>();
    auto* counter = Make<CounterGraphicEntity>();
    auto* melee = Make<MeleeAccuracyBarGraphicEntity>();
    auto* scanner = Make<ScannerHudEntity>();
    auto* health = Make<HealthPreviewEntity>();
    const std::vector<Row> rows = {
        {"weapon information", &info->GetPanel(), [=] { return info->GetPlace().x; },
         [=] { return info->GetPlace().y; }},
        {"counter", &counter->GetPanel(), [=] { return counter->GetText().GetX(); },
         [=] { return counter->GetText().GetY(); }},
        {"melee bar", &melee->GetPanel(), [=] { return melee->GetBase().GetX(); },
         [=] { return melee->GetBase().GetY(); }},
        {"scanner", &scanner->GetPanel(), [=] { return scanner->GetDisc().GetX(); },
         [=] { return scanner->GetDisc().GetY(); }},
        {"health preview", &health->GetPanel(), [=] { return health->GetIconPicture().GetX(); },
         [=] { return health->GetIconPicture().GetY(); }},
    };
    // The time is not advanced here: this frame at 1000 is the start from which half of kInMs is
    // counted.
    m_Tasks->Pass(m_Time); // the first frame starts each slide in
    m_Tasks->Pass(m_Time += HudPanelPriority::kInMs / 2);
    std::vector<float> midX, midY, offset;
    for (const Row& row : rows) {
        EXPECT_EQ(row.panel->GetStatus(), kHPS_ComingIn) << row.name;
        midX.push_back(row.x());
        midY.push_back(row.y());
        offset.push_back(row.panel->GetOffsetX());
        // With an offset near 0 the comparison below would pass even for a piece that ignored its
        // slide.
        EXPECT_GT(std::fabs(offset.back()), 100.0f) << row.name;
    }
    // One and a half slide times after the start, well past the end.
    m_Tasks->Pass(m_Time += HudPanelPriority::kInMs);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].panel->GetStatus(), kHPS_Shown);
        EXPECT_FLOAT_EQ(rows[i].panel->GetOffsetX(), 0.0f);
        // The piece must be off its resting place by exactly the slide's offset. For example, one
        // that rests at x -300 with an offset of -200 stands at -500 half way.
        EXPECT_NEAR(midX[i] - rows[i].x(), offset[i], 0.01f);
        // These slides run sideways, so the height is the same at both times.
        EXPECT_NEAR(midY[i], rows[i].y(), 0.01f);
        // Off the nearer side of the screen.
        EXPECT_EQ(offset[i] < 0.0f, rows[i].x() <= 0.0f);
    }
}

} // namespace
