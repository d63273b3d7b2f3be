// The label over a Grib without a display: the health it shows and counts, when its two texts
// show, and what the modifiers and the Grib's flags change.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/hud/GribHealthNameEntity.h"
#include "code/brantle/hud/HealthText3DEntity.h"

namespace {

// Drives the label over a Grib with a clock of the fixture's own and reads back what it shows.
// SetUp fills the data banks and starts a task manager, Label puts a label into that manager and
// ties it to a slot, and Frame moves m_Time on and calls the label's Update. A test changes the
// banks or the Grib between frames, so what it checks is how the next Update takes the change in.
class GribLabelFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        AddMatch();
        // Added directly because SetValue writes only integers.
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.3DText.CountdownSpeed"), 0.05f, kMatchSection, 0), S_OK);
        // All three switches start on, so a case that turns one off shows that switch's effect
        // alone. Team02 is the team of the Grib in slot 3.
        for (const char* name : {"Grib.ShowName", "Grib.ShowHealth", "HUD.Energy.Visible.Team02"})
            SetValue(name, 1);
        // -1 names no slot, as the active Grib's own label shows neither text.
        SetValue("ActiveGribIndex", -1);
        SetGrib(3, 2, 100, "Nibbles");
    }
    void TearDown() override
    {
        // The reverse of SetUp: the tasks go while the data they read is still there.
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }
    // The value set, or added when the banks have none.
    void SetValue(const char* name, int32_t value)
    {
        // Setting fails for a name the banks lack, which lets a case use a value that SetUp did
        // not add.
        if (ZefFailed(ZNSetDataInt(name, value))) {
            EXPECT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK);
        }
    }
    // The flags are left as they were, and the write handle is let go on return, before a Frame
    // reads the Grib.
    void SetGrib(int32_t slot, uint8_t team, uint16_t energy, const char* name)
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &handle);
        ASSERT_NE(d, nullptr);
        d->SetTeamIndex(team);
        d->SetEnergy(energy);
        d->m_Name = name;
    }
    // The local ZefPtr ends at the return, so the pointer handed back is good only while the task
    // manager keeps the label.
    GribHealthNameEntity* Label(int32_t slot)
    {
        ZefPtr<GribHealthNameEntity> label(
            static_cast<GribHealthNameEntity*>(GribHealthNameEntity::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(label.Get()), kNoTask);
        label->SetGrib(slot);
        return label.Get();
    }
    void Frame(GribHealthNameEntity* label, uint32_t ms = 20)
    {
        // Update is given the running time, not the step, so m_Time must only grow.
        m_Time += ms;
        (void)label->Update(m_Time);
    }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
    uint32_t m_Time = 1000;
};

TEST_F(GribLabelFixture, ANewLabelShowsTheEnergyAtOnceAndCountsDamageDownToTheNewEnergy)
{
    GribHealthNameEntity* label = Label(3);
    ASSERT_NE(label->GetHealthText(), nullptr);
    ASSERT_NE(label->GetNameText(), nullptr);
    EXPECT_EQ(label->GetShownHealth(), 100);
    Frame(label);
    EXPECT_EQ(label->GetShownHealth(), 100);
    SetGrib(3, 2, 70, "Nibbles");
    // 0.05 a millisecond: one unit a 20 ms frame, then 10 in 200 ms, stopping on the energy.
    Frame(label);
    // The target jumps to the new energy at once; only the shown number lags behind it.
    EXPECT_EQ(label->GetTargetHealth(), 70);
    EXPECT_EQ(label->GetShownHealth(), 99);
    Frame(label, 200);
    EXPECT_EQ(label->GetShownHealth(), 89);
    // 100000 ms is worth 5000 units, far more than the 19 left from 89 to 70, so the count has to
    // stop on the target.
    Frame(label, 100000);
    EXPECT_EQ(label->GetShownHealth(), 70);
    // A step shorter than one unit leaves it.
    SetGrib(3, 2, 90, "Nibbles");
    Frame(label, 10);
    EXPECT_EQ(label->GetShownHealth(), 70);
    // 400 ms is worth 20 units, just the way from 70 to 90: healing counts up at the speed damage
    // counts down.
    Frame(label, 400);
    EXPECT_EQ(label->GetShownHealth(), 90);
}

struct GribLabelShowCase
{
    const char* Name;
    // Null leaves the banks as SetUp made them.
    const char* Value;
    int32_t Set;
    bool NameShown;
    bool HealthShown;
};

class GribLabelShows : public GribLabelFixture, public ::testing::WithParamInterface<GribLabelShowCase>
{
};

TEST_P(GribLabelShows, TheSwitchesAndTheSceneDecideWhichTextsShow)
{
    const GribLabelShowCase& c = GetParam();
    // The label is made before the value changes, so the change has to reach a label that already
    // exists.
    GribHealthNameEntity* label = Label(3);
    if (c.Value != nullptr)
        SetValue(c.Value, c.Set);
    Frame(label);
    EXPECT_EQ(label->GetNameText()->IsShown(), c.NameShown);
    EXPECT_EQ(label->GetHealthText()->IsShown(), c.HealthShown);
}

const GribLabelShowCase kGribLabelShowCases[] = {
    {"Both", nullptr, 0, true, true},
    {"NamesOff", "Grib.ShowName", 0, false, true},
    {"HealthOff", "Grib.ShowHealth", 0, true, false},
    {"TeamsHealthHidden", "HUD.Energy.Visible.Team02", 0, true, false},
    {"ActiveGribHasNone", "ActiveGribIndex", 3, false, false},
    {"AnotherGribActive", "ActiveGribIndex", 4, true, true},
    {"CutScene", "EFMV.Active", 1, false, false},
    {"WeaponPanelOpen", "WeaponPanel.Open", 1, false, false},
    {"GameOver", "FCS.GameOver", 1, false, false},
    {"HotSeatScreen", "HotSeatTimeRemaining", 3000, false, false},
};
// The case's Name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GribLabelShows, ::testing::ValuesIn(kGribLabelShowCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GribLabelFixture, TheFlagsOfTheGribLightTheIconsAndTheDrowningModifierHidesTheNumber)
{
    GribHealthNameEntity* label = Label(3);
    {
        // The block ends the write handle before the frame reads the flags.
        GameDataWriteHandle handle;
        ZNGetGribDataForWrite(3, &handle)->SetFlags(0x80 | 0x200);
    }
    Frame(label);
    EXPECT_EQ(label->GetHealthText()->IconFlags, kHealthIconArmour | kHealthIconVampire);
    ZefPtr<GribPotContainer> pot(static_cast<GribPotContainer*>(GribPotContainer::sClass.CreateInstance()));
    pot->SetGribsOnlyDrown(true);
    // Added after the label's first frame, so the label has to find the modifier on a later one.
    EXPECT_EQ(m_Manager->AddResource(XString("GribPot"), static_cast<XContainer*>(pot.Get()), kMatchSection, 0), S_OK);
    SetGrib(3, 2, 10, "Nibbles");
    Frame(label, 100000);
    EXPECT_EQ(label->GetShownHealth(), 100); // not counted while the number is not shown
}

TEST_F(GribLabelFixture, ALabelForASlotWithoutAGribStaysEmptyAndHidden)
{
    // Both text objects must exist even here, as the checks below call them without a null test.
    GribHealthNameEntity* label = Label(99);
    Frame(label);
    EXPECT_FALSE(label->GetNameText()->IsShown());
    EXPECT_FALSE(label->GetHealthText()->IsShown());
}

} // namespace
