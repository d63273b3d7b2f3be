// The landscape picker: the box chooses a picture or a generated landscape from the level its
// data value names, asks the preview wrapper for the theme and seed, fills in a seed of 0 without
// rebuilding for its own write, rebuilds once more for a change that arrives while it rebuilds,
// frames every rebuild of a network game with the two lobby messages, pulses the preview between
// its two sizes, and shows the seed as a landscape code. The wrapper regenerates only when asked
// to and rebuilds from scratch after a game start. Level picture files load into the shared
// level picture, and only from inside the data; a generated landscape, its hills and its pieces, is
// drawn as a picture seen from above.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/ZNFE_LandscapeEntity.h"
#include "code/brantle/frontend/ZNFE_LandscapePreviewPicture.h"
#include "code/brantle/frontend/ZNFE_LandscapeWrapperEntity.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/OrientedBox.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"
#include "code/brantle/land/generators/StatueDefendLandscapeGeneratorService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/scene/data/shaders/XTexFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A generator that notes its theme and the seed of every generation.
struct PickerGenerations
{
    std::vector<std::string> Themes;
    std::vector<uint32_t> Seeds;
    std::function<void()> During;
    uint32_t Released = 0;
};
PickerGenerations* s_Generations = nullptr;

class PickerGenerator final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(PickerGenerator, RandomLandGeneratorService, "{e2b90335-1b62-4bd3-ba59-d1f6621516eb}")
public:
    void Generate() override
    {
        s_Generations->Seeds.push_back(m_State);
        if (s_Generations->During) {
            std::function<void()> once = std::move(s_Generations->During);
            s_Generations->During = nullptr;
            once();
        }
    }
    void ReleasePieceSets() override { ++s_Generations->Released; }
};
ZEF_IMPLEMENT_CLASS(PickerGenerator, RandomLandGeneratorService)

ZefPtr<RandomLandGeneratorService> PickerMakeGenerator(const char* theme)
{
    s_Generations->Themes.emplace_back(theme);
    return ZefPtr<RandomLandGeneratorService>(static_cast<PickerGenerator*>(PickerGenerator::sClass.CreateInstance()));
}

template <class Record> ZefPtr<Record> PickerRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class LandscapePickerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"GS.UpdateClientLandscape", "GS.RequestReadyChange", "ZNMsg.CreatePopUp"});
        s_Generations = &m_Generations;
        ZNFE_LandscapeWrapperEntity::SetGeneratorFactory(&PickerMakeGenerator);
        m_Wrapper = PickerRecord<ZNFE_LandscapeWrapperEntity>();
        AddValue("Game.Scope", int32_t(0));
        AddValue("ZND.PreviewScene", int32_t(0));
        AddValue("ZND.Level.Theme", "");
        AddValue("FE.ToolTip", "");
        AddValue("FE.ToolTip1", "");
        AddValue("FETIP.LandscapeCode", "Code %u.");
        AddValue("FETIP.Landscape2", "Press to change");
        AddValue("FETIP.LandscapeRand", "Random");
        AddValue("Test.Seed", uint32_t(77));
        AddValue("Test.Level", "");
        m_Box = PickerRecord<ZNFE_LandscapeBoxDesc>();
        m_Box->m_ItemName = XString("Landscape");
        m_Box->m_ResourceId = XString("Test.Level");
        m_Box->m_SeedId = XString("Test.Seed");
        m_Box->m_Scale = XVector3{100.0f, 80.0f, 1.0f};
    }
    void TearDown() override
    {
        m_Item.reset();
        m_Wrapper = nullptr;
        ZNFE_LandscapeWrapperEntity::SetGeneratorFactory(nullptr);
        s_Generations = nullptr;
        FlowTest::TearDown();
    }
    void AddLevel(const char* name, ZNFE_LevelPreviewEnum preview, ZNFE_LevelThemeTypeEnum theme, const char* image,
                  ZNFE_LevelTypeEnum type = kLT_Multiplayer)
    {
        ZefPtr<ZNFE_LevelDetails> level = PickerRecord<ZNFE_LevelDetails>();
        level->m_Level_Type = type;
        level->m_Preview_Type = preview;
        level->m_Theme_Type = theme;
        level->m_Frontend_Image = XString(image);
        m_Levels.push_back(level);
        AddValue<XContainer*>(name, level.Get());
    }
    ZNFE_LandscapeEntity& Make()
    {
        m_Item = std::make_unique<ZNFE_LandscapeEntity>();
        m_Item->SetDescription(m_Box.Get());
        m_Item->Initialise(0);
        return *m_Item;
    }
    std::string Text(const char* name)
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
        return text != nullptr ? text : "";
    }
    size_t Heard(const char* name)
    {
        Pass(0);
        return m_Noter->Count(name);
    }

    PickerGenerations m_Generations;
    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNFE_LandscapeWrapperEntity> m_Wrapper;
    ZefPtr<ZNFE_LandscapeBoxDesc> m_Box;
    std::vector<ZefPtr<ZNFE_LevelDetails>> m_Levels;
    std::unique_ptr<ZNFE_LandscapeEntity> m_Item;
};

TEST_F(LandscapePickerTest, ThemeIndicesNameTheWrappersThemes)
{
    struct ThemeCase
    {
        int32_t Index;
        const char* Chosen; // "ZND.Level.Theme"
        const char* Name;
    };
    const ThemeCase cases[] = {{0, "", "ARABIAN"},     {1, "", "WILDWEST"},        {2, "", "CAMELOT"},
                               {3, "", "PREHISTORIC"}, {4, "", "BUILDING"},        {5, "WILDWEST", "WILDWEST"},
                               {5, "", "CAMELOT"},     {6, "WILDWEST", "CAMELOT"}, {-1, "", "CAMELOT"}};
    for (const ThemeCase& c : cases) {
        ASSERT_EQ(ZNSetDataString("ZND.Level.Theme", c.Chosen), S_OK);
        EXPECT_EQ(ZNFE_LandscapeEntity::ThemeName(c.Index), c.Name) << c.Index << " " << c.Chosen;
    }
}

TEST_F(LandscapePickerTest, TheLandscapeCodeTakesTheSeedWithoutFormattingData)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Code %u", "Code 4294967295"},  {"%08u!", "4294967295!"}, {"%s %u %u", "%s 4294967295 %u"},
        {"100%% %i", "100% 4294967295"}, {"no code", "no code"},   {"%n%", "%n%"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(ZNFE_LandscapeEntity::FormatLandscapeCode(text, 4294967295u), shown) << text;
}

TEST_F(LandscapePickerTest, TheLevelChoosesAPictureOrAGeneratedLandscape)
{
    AddLevel("Level.Tga", kPT_ImagePreview, kTT_Camelot, "Maps/Shot.tga");
    AddLevel("Level.Picture", kPT_ImagePreview, kTT_Camelot, "FE.Shot");
    AddLevel("Level.Short", kPT_ImagePreview, kTT_Camelot, ".tga");
    AddLevel("Level.Generated", kPT_GeneratePreview, kTT_Prehistoric, "");
    AddLevel("Level.Chosen", kPT_GeneratePreview, kTT_PreSelectedTheme, "");
    struct LevelCase
    {
        const char* Level;
        const char* Chosen; // "ZND.Level.Theme"
        bool Generated;
        const char* Image;
        bool Tga;
        const char* Theme; // the wrapper's theme after the refresh
        const char* Error;
    };
    const LevelCase cases[] = {
        {"Level.Tga", "", false, "Maps/Shot.tga", true, "", ""},
        {"Level.Picture", "", false, "FE.Shot", false, "", ""},
        {"Level.Short", "", false, ".tga", false, "", ""},
        {"Level.Generated", "", true, "", false, "PREHISTORIC", ""},
        {"Level.Chosen", "WILDWEST", true, "", false, "WILDWEST", ""},
        {"Level.Chosen", "", true, "", false, "CAMELOT", ""},
        {"", "ARABIAN", true, "", false, "ARABIAN", ""},
        {"No.Such.Level", "", false, "", false, "", "ERROR: Could not get game data 'No.Such.Level'"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.Level);
        m_Item.reset();
        ASSERT_EQ(ZNSetDataString("ZND.Level.Theme", c.Chosen), S_OK);
        ASSERT_EQ(ZNSetDataString("Test.Level", c.Level), S_OK);
        m_Wrapper->PrepareGameLandscape(); // forget the theme of the case before
        ZNFE_LandscapeEntity& box = Make();
        EXPECT_EQ(box.IsGenerated(), c.Generated);
        EXPECT_EQ(box.GetImage(), c.Image);
        EXPECT_EQ(box.IsTgaImage(), c.Tga);
        EXPECT_EQ(m_Wrapper->GetCurrentTheme(), c.Theme);
        EXPECT_EQ(box.GetErrorText(), c.Error);
        EXPECT_EQ(m_Wrapper->IsShown(), c.Generated);
        if (c.Image[0] != '\0') {
            EXPECT_FLOAT_EQ(box.GetImageWidth(), 100.0f * ZNFE_LandscapeEntity::kImageShare);
            EXPECT_FLOAT_EQ(box.GetImageHeight(), 80.0f * ZNFE_LandscapeEntity::kImageShare);
        }
    }
}

TEST_F(LandscapePickerTest, ASeedOfZeroIsFilledInWithoutASecondRebuild)
{
    ASSERT_EQ(ZNSetDataInt("Test.Seed", 0), S_OK);
    ZNFE_LandscapeEntity& box = Make();
    const uint32_t seed = ZNDataUintOr("Test.Seed", 0);
    EXPECT_NE(seed, 0u);
    EXPECT_EQ(box.GetSeed(), seed);
    EXPECT_EQ(m_Wrapper->GetSeed(), seed);
    EXPECT_EQ(m_Generations.Seeds, std::vector<uint32_t>{seed});
    // A seed the player types is taken at once, and only once.
    ASSERT_EQ(ZNSetDataInt("Test.Seed", 1234), S_OK);
    EXPECT_EQ(m_Generations.Seeds, (std::vector<uint32_t>{seed, 1234u}));
    EXPECT_FALSE(ZNFE_LandscapeEntity::IsProcessing());
}

TEST_F(LandscapePickerTest, AChangeDuringARebuildIsRebuiltAfterItAndLanGamesAreTold)
{
    for (int32_t scope : {0, 1}) {
        SCOPED_TRACE(scope);
        ASSERT_EQ(ZNSetDataInt("Game.Scope", scope), S_OK);
        m_Noter->m_Heard.clear();
        m_Generations.Seeds.clear();
        Make();
        m_Generations.Seeds.clear();
        // The generation itself changes the seed (as another box's write would).
        m_Generations.During = [] { ASSERT_EQ(ZNSetDataInt("Test.Seed", 99), S_OK); };
        ASSERT_EQ(ZNSetDataInt("Test.Seed", 50), S_OK);
        EXPECT_EQ(m_Generations.Seeds, (std::vector<uint32_t>{50u, 99u}));
        const size_t told = scope == 0 ? 0u : 2u;
        EXPECT_EQ(Heard("GS.UpdateClientLandscape"), told);
        EXPECT_EQ(Heard("GS.RequestReadyChange"), told);
        ASSERT_EQ(ZNSetDataInt("Test.Seed", 77), S_OK);
    }
}

TEST_F(LandscapePickerTest, TheWrapperRegeneratesOnlyWhenAskedAndAfreshAfterAGameStart)
{
    ZNFE_LandscapeWrapperEntity& wrapper = *m_Wrapper;
    wrapper.SetPreviewSeed(5, false);
    wrapper.SetPreviewTheme("CAMELOT", true, false);
    EXPECT_EQ(wrapper.GetGeneratorsMade(), 1u);
    EXPECT_EQ(Text("Heightmap.BaseTexture"), "C01");
    EXPECT_EQ(Text("Heightmap.SecondTexture"), "C02");
    // The current theme without regenerate or force: nothing.
    wrapper.SetPreviewTheme("CAMELOT", false, false);
    EXPECT_EQ(wrapper.GetRequestedTheme(), "");
    EXPECT_EQ(m_Generations.Seeds.size(), 1u);
    // The current theme regenerated: the same generator again.
    wrapper.SetPreviewTheme("CAMELOT", true, false);
    EXPECT_EQ(wrapper.GetGeneratorsMade(), 1u);
    EXPECT_EQ(m_Generations.Seeds.size(), 2u);
    // A seed with regenerate rebuilds from scratch even with the theme unchanged.
    wrapper.SetPreviewSeed(6, true);
    EXPECT_EQ(wrapper.GetGeneratorsMade(), 2u);
    EXPECT_EQ(m_Generations.Seeds.back(), 6u);
    // Another theme: a new generator and its textures.
    wrapper.SetPreviewTheme("ARABIAN", true, false);
    EXPECT_EQ(wrapper.GetGeneratorsMade(), 3u);
    EXPECT_EQ(Text("Heightmap.BaseTexture"), "A01");
    // A game start hands the generator over; the next regeneration, not forced, starts from scratch.
    wrapper.PrepareGameLandscape();
    EXPECT_TRUE(wrapper.IsRebuildPending());
    EXPECT_EQ(wrapper.GetCurrentTheme(), "");
    wrapper.SetPreviewTheme("ARABIAN", true, false);
    EXPECT_EQ(wrapper.GetGeneratorsMade(), 4u);
    EXPECT_FALSE(wrapper.IsRebuildPending());
    // A theme outside the five makes no generator.
    wrapper.SetPreviewTheme("MARS", true, true);
    EXPECT_EQ(wrapper.GetGenerator(), nullptr);
    EXPECT_EQ(wrapper.GetGeneratorsMade(), 4u);
    // Shown and hidden: the root moves in and out of view.
    wrapper.ShowPreview(true);
    EXPECT_FLOAT_EQ(wrapper.GetPreviewRootX(), 0.0f);
    wrapper.ShowPreview(false);
    EXPECT_FLOAT_EQ(wrapper.GetPreviewRootX(), ZNFE_LandscapeWrapperEntity::kHiddenX);
}

// What a starting game does with the preview's generator depends on how the level builds its land.
TEST_F(LandscapePickerTest, AGameStartKeepsTheGeneratedLandscapeUnlessTheLevelBuildsItsOwn)
{
    AddLevel("Level.Random", kPT_GeneratePreview, kTT_Camelot, "");
    AddLevel("Level.Prebuilt", kPT_ImagePreview, kTT_PreSelectedTheme, "FE.Shot");
    AddLevel("Level.Statue", kPT_ImagePreview, kTT_Wildwest, "FE.Shot", kLT_MultiplayerDefend);
    // A themed level of another game type that shows no generated preview is no statue level.
    AddLevel("Level.Themed", kPT_ImagePreview, kTT_Wildwest, "");
    AddValue("Land.File", "");
    AddValue("ZND.Level.Current", "");
    enum class Outcome
    {
        Kept,
        Dropped,
        Statue
    };
    struct StartCase
    {
        const char* Level;
        const char* LandFile;
        Outcome Expected;
    };
    const StartCase cases[] = {
        {"", "", Outcome::Kept},
        {"No.Such.Level", "", Outcome::Kept},
        {"Level.Random", "", Outcome::Kept},
        {"Level.Prebuilt", "", Outcome::Kept},
        {"Level.Statue", "", Outcome::Statue},
        {"Level.Themed", "", Outcome::Kept},
        {"Level.Random", "Maps/Own.lnd", Outcome::Dropped},
        {"Level.Statue", "Maps/Own.lnd", Outcome::Dropped},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string(c.Level) + " / " + c.LandFile);
        ASSERT_EQ(ZNSetDataString("ZND.Level.Current", c.Level), S_OK);
        ASSERT_EQ(ZNSetDataString("Land.File", c.LandFile), S_OK);
        m_Wrapper->SetPreviewSeed(31, false);
        m_Wrapper->SetPreviewTheme("CAMELOT", true, true);
        const RandomLandGeneratorService* preview = m_Wrapper->GetGenerator();
        ASSERT_NE(preview, nullptr);
        m_Generations.Released = 0;
        m_Wrapper->PrepareGameLandscape();
        const RandomLandGeneratorService* after = m_Wrapper->GetGenerator();
        switch (c.Expected) {
        case Outcome::Kept:
            EXPECT_EQ(after, preview);
            EXPECT_EQ(m_Generations.Released, 1u) << "only the piece sets go";
            break;
        case Outcome::Dropped:
            EXPECT_EQ(after, nullptr);
            break;
        case Outcome::Statue:
            ASSERT_NE(dynamic_cast<const StatueDefendLandscapeGeneratorService*>(after), nullptr);
            EXPECT_EQ(GetCurrentLandscapeGenerator(), after);
            break;
        }
        EXPECT_EQ(m_Wrapper->GetPreviewHeightmap(), nullptr);
        EXPECT_TRUE(m_Wrapper->IsRebuildPending());
        EXPECT_EQ(m_Wrapper->GetCurrentTheme(), "");
        // The next preview starts from scratch whatever was kept.
        m_Wrapper->SetPreviewTheme("CAMELOT", true, false);
        EXPECT_NE(dynamic_cast<const PickerGenerator*>(m_Wrapper->GetGenerator()), nullptr);
        EXPECT_FALSE(m_Wrapper->IsRebuildPending());
    }
}

// A statue landscape is no preview: the game after a statue game, started without a new preview,
// does not keep it, or that game would be played on the statue land again.
TEST_F(LandscapePickerTest, AStatueLandscapeIsNotKeptForTheNextGame)
{
    AddLevel("Level.Random", kPT_GeneratePreview, kTT_Camelot, "");
    AddLevel("Level.Statue", kPT_ImagePreview, kTT_Wildwest, "FE.Shot", kLT_MultiplayerDefend);
    AddValue("Land.File", "");
    AddValue("ZND.Level.Current", "Level.Statue");
    m_Wrapper->SetPreviewSeed(31, false);
    m_Wrapper->SetPreviewTheme("CAMELOT", true, true);
    m_Wrapper->PrepareGameLandscape();
    ASSERT_NE(dynamic_cast<const StatueDefendLandscapeGeneratorService*>(m_Wrapper->GetGenerator()), nullptr);
    ASSERT_EQ(ZNSetDataString("ZND.Level.Current", "Level.Random"), S_OK);
    m_Wrapper->PrepareGameLandscape();
    EXPECT_EQ(m_Wrapper->GetGenerator(), nullptr);
    EXPECT_EQ(GetCurrentLandscapeGenerator(), nullptr);
}

TEST_F(LandscapePickerTest, TheThemeTexturesReplaceTheGamesDefaultsInTheirOwnBank)
{
    // The tweak bank (bank 6) holds both names for the game; the preview still sets its theme.
    ASSERT_EQ(ZNAddDataResource("Heightmap.BaseTexture", "", 6, 1), S_OK);
    ASSERT_EQ(ZNAddDataResource("Heightmap.SecondTexture", "", 6, 1), S_OK);
    m_Wrapper->SetPreviewTheme("WILDWEST", true, false);
    EXPECT_EQ(Text("Heightmap.BaseTexture"), "W01");
    EXPECT_EQ(Text("Heightmap.SecondTexture"), "W02");
}

TEST_F(LandscapePickerTest, AGeneratedPreviewPulsesBetweenItsSizes)
{
    ZNFE_LandscapeEntity& box = Make();
    ASSERT_TRUE(box.IsGenerated());
    EXPECT_EQ(m_Wrapper->GetPreviewHolder(), box.GetHolder());
    EXPECT_FLOAT_EQ(box.GetHolderScale(), 0.3f);
    // A second of pause in 20 ms steps (a long frame counts 100 ms at most), then the growth.
    uint32_t now = 0;
    for (int i = 0; i < 10; ++i)
        box.Step(now += 100);
    EXPECT_EQ(box.GetPauseMs(), 0u);
    EXPECT_FLOAT_EQ(box.GetHolderScale(), 0.3f);
    box.Step(now += 1000);
    EXPECT_NEAR(box.GetHolderScale(), 0.3125f, 1e-5f);
    // 200 steps reach the large size; the target turns and the pause starts again.
    for (int i = 0; i < 40; ++i)
        box.Step(now += 100);
    EXPECT_FLOAT_EQ(box.GetHolderScale(), 0.8f);
    EXPECT_FLOAT_EQ(box.GetHolderTarget(), 0.3f);
    EXPECT_GT(box.GetPauseMs(), 900u);
    // Another box takes the preview; this one takes it back at its next step.
    m_Wrapper->AttachPreviewTo(nullptr);
    box.Step(now += 20);
    EXPECT_EQ(m_Wrapper->GetPreviewHolder(), box.GetHolder());
}

TEST_F(LandscapePickerTest, TheTooltipShowsTheLandscapeCodeWhileHighlighted)
{
    ZNFE_LandscapeEntity& box = Make();
    EXPECT_EQ(Text("FE.ToolTip1"), "");
    ASSERT_TRUE(box.SetHighlighted(true));
    EXPECT_EQ(Text("FE.ToolTip"), "Code 77. Press to change");
    EXPECT_EQ(Text("FE.ToolTip1"), "Random");
    ASSERT_TRUE(box.SetHighlighted(false));
    EXPECT_EQ(Text("FE.ToolTip1"), "");
    // A picture has no code.
    AddLevel("Level.Picture", kPT_ImagePreview, kTT_Camelot, "FE.Shot");
    ASSERT_EQ(ZNSetDataString("Test.Level", "Level.Picture"), S_OK);
    ASSERT_TRUE(box.SetHighlighted(true));
    EXPECT_EQ(Text("FE.ToolTip"), "Press to change");
    EXPECT_EQ(Text("FE.ToolTip1"), "");
}

TEST_F(LandscapePickerTest, SelectAndRightClickPostTheirListsAndTheFrameFollowsTheState)
{
    m_Box->m_Border_Normal = kMT_NoBorder;
    m_Box->m_Border_Highlight = kMT_TextCharcoalBorder;
    m_Box->m_Border_Disabled = kMT_BlueListBorder;
    XString* actions = m_Box->m_Messages_Selected.Edit(1);
    actions[0] = XString("ZNMsg.CreatePopUp$Pick");
    ZNFE_LandscapeEntity& box = Make();
    EXPECT_EQ(box.GetShownFrame(), uint32_t(kMT_NoBorder));
    (void)box.SetHighlighted(true);
    EXPECT_EQ(box.GetShownFrame(), uint32_t(kMT_TextCharcoalBorder));
    struct InputCase
    {
        const char* Input;
        int32_t Answer;
        size_t Posted;
    };
    const InputCase cases[] = {{"Input.Menu.Select", 0, 1},
                               {"Input.LeftMousePressed", 0, 1},
                               {"Input.Menu.AltSelect", 0, 0},
                               {"Input.RightMousePressed", 0, 0},
                               {"Input.Menu.Up", 1, 0}};
    for (const InputCase& c : cases) {
        m_Noter->m_Heard.clear();
        TaskMessage message{uint16_t(ZNFindMessageId(c.Input))};
        EXPECT_EQ(box.HandleInput(&message), c.Answer) << c.Input;
        EXPECT_EQ(Heard("ZNMsg.CreatePopUp"), c.Posted) << c.Input;
    }
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShownFrame(), uint32_t(kMT_BlueListBorder));
    EXPECT_TRUE(box.HitTest(99.0f, -79.0f));
    EXPECT_FALSE(box.HitTest(101.0f, 0.0f));
}

TEST_F(LandscapePickerTest, MistypedValuesAreLoggedAndLeaveNoPreview)
{
    AddValue("Test.SignedSeed", int32_t(4));
    m_Box->m_SeedId = XString("Test.SignedSeed");
    m_Box->m_ResourceId = XString("Game.Scope");
    InfoLogCapture errors(kZefLogError);
    ZNFE_LandscapeEntity& box = Make();
    EXPECT_EQ(errors.Text(), "ERROR: Data resource was not a uint32 'Test.SignedSeed'\n"
                             "Failed to create data resource : Game.Scope\n");
    EXPECT_EQ(box.GetErrorText(), "ERROR: Could not get game data 'Game.Scope'");
    EXPECT_FALSE(box.IsPreviewShown());
    EXPECT_EQ(m_Generations.Seeds.size(), 0u);
}

} // namespace

namespace {

// A level's picture file is loaded into the shared level picture that the box's instance shows:
// a file of the data replaces the picture; a path out of the data folder, a missing file and a
// broken file are refused and leave the picture as it was.
class LevelPictureFileTest : public FlowTest
{
};

TEST_F(LevelPictureFileTest, FilesOfTheDataReplaceTheSharedPictureAndOthersAreRefused)
{
    WriteTga("mission.tga", 16, 16);
    WriteTga("Levels/Castle.tga", 32, 32);
    // A header that asks for 64 x 64 texels, followed by a few bytes.
    WriteFile("Levels/Broken.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x40\0\x40\0\x20\x08", 18) + "short");
    const ZefBitmapResourceRow row{"FE.TempMission", 46, 32, "mission.tga", 1, 1, kBitmapFrameCounts};
    ASSERT_EQ(Resources()->RegisterBitmapResources(&row, 1), S_OK);
    ASSERT_EQ(Resources()->LoadSection(46), S_OK);
    GraphicalInstanceHolder picture;
    ASSERT_EQ(ZNSetGraphicalInstance("FE.TempMission", &picture, 32, kResourceKindBitmap), S_OK);
    auto* bitmap = static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(picture->GetDescriptor()));
    const auto texture = [bitmap] { return bitmap->GetFont()->m_TextureStages[0]; };
    struct PictureCase
    {
        const char* File;
        ZefResult Result;
    };
    const PictureCase cases[] = {
        {"../outside.tga", E_INVALIDARG}, {"/tmp/outside.tga", E_INVALIDARG}, {"Levels/../../x.tga", E_INVALIDARG},
        {"Levels/Missing.tga", E_FAIL},   {"Levels/Broken.tga", E_FAIL},
    };
    ErrorReportCapture errors;
    for (const PictureCase& c : cases) {
        XTextureStage* before = texture();
        EXPECT_EQ(ZNFE_LoadPictureFile(picture, c.File), c.Result) << c.File;
        EXPECT_EQ(texture(), before) << c.File;
    }
    XTextureStage* before = texture();
    EXPECT_EQ(ZNFE_LoadPictureFile(picture, "Levels/Castle.tga"), S_OK);
    EXPECT_NE(texture(), before);
    EXPECT_EQ(ZNFE_LoadPictureFile(GraphicalInstanceHolder(), "Levels/Castle.tga"), E_POINTER);
    picture = nullptr;
}

} // namespace

namespace {

// A generator whose layout is a few boxes put straight into its lists (generator units: the
// landscape spans -150 to 150 at the default scale of 10).
class BoxGenerator final : public RandomLandGeneratorService
{
public:
    BoxGenerator() { m_Boxes.reserve(8); }
    void AddBox(float x, float top, float z, float half)
    {
        OrientedBox box{};
        box.Centre = {x, top - 1.0f, z};
        box.Axis[0] = {1.0f, 0.0f, 0.0f};
        box.Axis[1] = {0.0f, 1.0f, 0.0f};
        box.Axis[2] = {0.0f, 0.0f, 1.0f};
        box.Half[0] = box.Half[2] = half;
        box.Half[1] = 1.0f;
        m_Boxes.push_back(box);
        m_BoxLists.Boxes.push_back(&m_Boxes.back());
    }

private:
    std::vector<OrientedBox> m_Boxes;
};

class LandscapePreviewPictureTest : public FlowTest
{
protected:
    static const uint8_t* Texel(const std::vector<uint8_t>& rgba, uint32_t column, uint32_t row)
    {
        return &rgba[(size_t(row) * kZNFE_LandscapePreviewSide + column) * 4];
    }
};

// The picture is the layout seen from above, filling it: clear sea, pieces opaque with a dark rim,
// north at the top, and higher pieces in the lighter, greyer colours.
TEST_F(LandscapePreviewPictureTest, ThePiecesAreSeenFromAboveColouredByHeight)
{
    BoxGenerator generator;
    const std::vector<uint8_t> empty = ZNFE_DrawLandscapePreview(generator, kZNFE_LandscapePreviewSide);
    ASSERT_EQ(empty.size(), size_t(kZNFE_LandscapePreviewSide) * kZNFE_LandscapePreviewSide * 4);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](uint8_t b) { return b == 0; }));
    // A low piece in the north west, a high one in the south east (tops in world units / 10).
    generator.AddBox(-75.0f, 0.0f, -75.0f, 30.0f);
    generator.AddBox(75.0f, 6.0f, 75.0f, 30.0f);
    const std::vector<uint8_t> rgba = ZNFE_DrawLandscapePreview(generator, kZNFE_LandscapePreviewSide);
    // The picture spans the layout (-105 to 105) and a margin: 231 units, 3.6 a texel; each piece
    // spans about 16 texels round the texel (11, 11) or (52, 52).
    const uint8_t* low = Texel(rgba, 11, 11);
    const uint8_t* high = Texel(rgba, 52, 52);
    EXPECT_EQ(low[3], 255);
    EXPECT_EQ(high[3], 255);
    EXPECT_GT(high[2], low[2] + 40) << "higher ground is lighter and greyer";
    EXPECT_GT(low[1], low[2]) << "low ground is green";
    for (const auto& [column, row] : {std::pair{1u, 1u}, std::pair{32u, 32u}, std::pair{52u, 11u}, std::pair{11u, 52u}})
        EXPECT_EQ(Texel(rgba, column, row)[3], 0) << column << "," << row;
    // The rim: the piece's outermost texels are darker than its middle.
    uint32_t first = 0;
    while (first < 32 && Texel(rgba, first, 11)[3] == 0)
        ++first;
    ASSERT_LT(first, 11u);
    EXPECT_LT(Texel(rgba, first, 11)[1], low[1]);
    // Out-of-range sides are cut.
    EXPECT_EQ(ZNFE_DrawLandscapePreview(generator, 0).size(), 4u);
    EXPECT_EQ(ZNFE_DrawLandscapePreview(generator, 100000).size(), size_t(256) * 256 * 4);
}

TEST_F(LandscapePreviewPictureTest, ThePictureGoesIntoTheSharedPreviewBitmap)
{
    WriteTga("stand-in.tga", 16, 16);
    const ZefBitmapResourceRow row{kZNFE_LandscapePreviewPicture, 46, 32, "stand-in.tga", 1, 1, kBitmapFrameCounts};
    ASSERT_EQ(Resources()->RegisterBitmapResources(&row, 1), S_OK);
    ASSERT_EQ(Resources()->LoadSection(46), S_OK);
    GraphicalInstanceHolder picture;
    ASSERT_EQ(ZNSetGraphicalInstance(kZNFE_LandscapePreviewPicture, &picture, 32, kResourceKindBitmap), S_OK);
    auto* bitmap = static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(picture->GetDescriptor()));
    XTextureStage* before = bitmap->GetFont()->m_TextureStages[0];
    const std::vector<uint8_t> texels(size_t(kZNFE_LandscapePreviewSide) * kZNFE_LandscapePreviewSide * 4, 200);
    EXPECT_EQ(ZNFE_ShowLandscapePreview(picture, kZNFE_LandscapePreviewSide, std::vector<uint8_t>(12)), E_INVALIDARG);
    EXPECT_EQ(ZNFE_ShowLandscapePreview(picture, 0, {}), E_INVALIDARG);
    EXPECT_EQ(ZNFE_ShowLandscapePreview(GraphicalInstanceHolder(), kZNFE_LandscapePreviewSide, texels), E_POINTER);
    EXPECT_EQ(bitmap->GetFont()->m_TextureStages[0], before);
    ASSERT_EQ(ZNFE_ShowLandscapePreview(picture, kZNFE_LandscapePreviewSide, texels), S_OK);
    EXPECT_NE(bitmap->GetFont()->m_TextureStages[0], before);
    picture = nullptr;
}

} // namespace

namespace {

// A generator that only raises one round hill in the middle of the landscape, 50 high and 300 wide
// (world units), as the themes' generators raise theirs.
class HillGenerator final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(HillGenerator, RandomLandGeneratorService, "{7676f797-c3b0-44fd-a4f1-5d271993b92a}")
public:
    void Generate() override { RaiseHill({0.0f, 5.0f, 0.0f}, 300.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f); }
};
ZEF_IMPLEMENT_CLASS(HillGenerator, RandomLandGeneratorService)

ZefPtr<RandomLandGeneratorService> MakeHillGenerator(const char*)
{
    return ZefPtr<RandomLandGeneratorService>(static_cast<HillGenerator*>(HillGenerator::sClass.CreateInstance()));
}

const uint8_t* HillTexel(const std::vector<uint8_t>& rgba, uint32_t column, uint32_t row)
{
    return &rgba[(size_t(row) * kZNFE_LandscapePreviewSide + column) * 4];
}

} // namespace

// The wrapper hangs a heightmap of its own under itself for each new generator, the generator's
// hills rise on it, and the picture shows them; a game start takes it away with the generator.
TEST_F(LandscapePickerTest, ThePreviewsHeightmapHoldsTheHillsThePictureShows)
{
    ZNFE_LandscapeWrapperEntity::SetGeneratorFactory(&MakeHillGenerator);
    ASSERT_NE(m_Tasks->AddTask(m_Wrapper.Get()), kNoTask);
    ZNFE_LandscapeWrapperEntity& wrapper = *m_Wrapper;
    EXPECT_EQ(wrapper.GetPreviewHeightmap(), nullptr);
    wrapper.SetPreviewSeed(3, false);
    wrapper.SetPreviewTheme("CAMELOT", true, false);
    HeightmapLogicEntity* heightmap = wrapper.GetPreviewHeightmap();
    ASSERT_NE(heightmap, nullptr);
    EXPECT_EQ(heightmap, GetHeightmapLogicEntity());
    EXPECT_GT(heightmap->GetHeight(50, 50), 0.7f);
    EXPECT_EQ(heightmap->GetHeight(5, 5), 0.0f);
    // The generator runs under the wrapper, its turning preview under it.
    const ZefPtr<RandomLandGeneratorService> first(wrapper.GetGenerator());
    ASSERT_TRUE(first);
    EXPECT_NE(first->GetTaskId(), kNoTask);
    EXPECT_NE(first->GetPreview(), nullptr);

    const RandomLandGeneratorService& generator = *wrapper.GetGenerator();
    const std::vector<uint8_t> flat = ZNFE_DrawLandscapePreview(generator, kZNFE_LandscapePreviewSide);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](uint8_t b) { return b == 0; }));
    const std::vector<uint8_t> rgba = ZNFE_DrawLandscapePreview(generator, kZNFE_LandscapePreviewSide, heightmap);
    // The picture frames the hill: its top in the middle, light and grey; its foot greener; the
    // corners, outside the round hill, clear sea.
    const uint8_t* top = HillTexel(rgba, 32, 32);
    const uint8_t* foot = HillTexel(rgba, 32, 56);
    EXPECT_EQ(top[3], 255);
    EXPECT_EQ(foot[3], 255);
    EXPECT_GT(top[2], foot[2] + 40) << "the hill's top is lighter than its foot";
    EXPECT_GT(foot[1], foot[2]) << "low ground is green";
    for (const auto& [column, row] : {std::pair{0u, 0u}, std::pair{63u, 0u}, std::pair{0u, 63u}, std::pair{63u, 63u}})
        EXPECT_EQ(HillTexel(rgba, column, row)[3], 0) << column << "," << row;

    // A new seed makes a new heightmap in place of the old one; only one lives.
    wrapper.SetPreviewSeed(4, true);
    HeightmapLogicEntity* next = wrapper.GetPreviewHeightmap();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next, GetHeightmapLogicEntity());
    EXPECT_GT(next->GetHeight(50, 50), 0.7f);
    // The generator was made anew too; the old one's task is gone.
    EXPECT_NE(wrapper.GetGenerator(), first.Get());
    EXPECT_EQ(first->GetTaskId(), kNoTask);

    // A game start drops it: the match builds its own. The landscape the players looked at stays,
    // no longer turning.
    wrapper.PrepareGameLandscape();
    EXPECT_EQ(wrapper.GetPreviewHeightmap(), nullptr);
    EXPECT_EQ(GetHeightmapLogicEntity(), nullptr);
    ASSERT_NE(wrapper.GetGenerator(), nullptr);
    EXPECT_EQ(wrapper.GetGenerator()->GetPreview(), nullptr);
    EXPECT_EQ(GetCurrentLandscapeGenerator(), wrapper.GetGenerator());
    (void)m_Wrapper->RemoveTask();
}

// A wrapper that is no task has nowhere to hang a heightmap; a heightmap that already lives (the
// match's) is never replaced by the preview's.
TEST_F(LandscapePickerTest, ThePreviewNeverTakesOverAnotherHeightmap)
{
    ZNFE_LandscapeWrapperEntity::SetGeneratorFactory(&MakeHillGenerator);
    m_Wrapper->SetPreviewTheme("CAMELOT", true, false);
    EXPECT_EQ(m_Wrapper->GetPreviewHeightmap(), nullptr);
    EXPECT_EQ(GetHeightmapLogicEntity(), nullptr);

    ZefPtr<HeightmapLogicEntity> match = PickerRecord<HeightmapLogicEntity>();
    ASSERT_NE(m_Tasks->AddTask(match.Get()), kNoTask);
    ASSERT_NE(m_Tasks->AddTask(m_Wrapper.Get()), kNoTask);
    m_Wrapper->SetPreviewSeed(9, true);
    EXPECT_EQ(m_Wrapper->GetPreviewHeightmap(), nullptr);
    EXPECT_EQ(GetHeightmapLogicEntity(), match.Get());
    (void)m_Wrapper->RemoveTask();
    (void)match->RemoveTask();
}
