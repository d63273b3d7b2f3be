// The generators as services: made by class GUID through the class registry, one current at a
// time, and run as tasks (initialisation loads the piece sets, clean-up gives up being current).
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/generators/ArabianRandomLandGeneratorService.h"
#include "code/brantle/land/generators/CamelotRandomLandGeneratorService.h"
#include "code/brantle/land/generators/ConstructionRandomLandGeneratorService.h"
#include "code/brantle/land/generators/PrehistoricRandomLandGeneratorService.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "code/brantle/land/generators/RandomLandPreviewGraphicEntity.h"
#include "code/brantle/land/generators/StatueDefendLandscapeGeneratorService.h"
#include "code/brantle/land/generators/WildWestRandomLandGeneratorService.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <gtest/gtest.h>

namespace {

class GeneratorService : public GeneratorFixture
{
};

struct ThemeClassCase
{
    const char* Theme;
    const ZefClass* Class;
};

TEST_F(GeneratorService, EachThemeIsMadeByItsClassGuidAndBecomesCurrent)
{
    const ThemeClassCase cases[] = {
        {"CAMELOT", &CamelotRandomLandGeneratorService::sClass},
        {"PREHISTORIC", &PrehistoricRandomLandGeneratorService::sClass},
        {"ARABIAN", &ArabianRandomLandGeneratorService::sClass},
        {"WildWest", &WildWestRandomLandGeneratorService::sClass},
        {"building", &ConstructionRandomLandGeneratorService::sClass},
    };
    for (const ThemeClassCase& c : cases) {
        ZefPtr<RandomLandGeneratorService> generator = CreateThemeLandGenerator(c.Theme);
        ASSERT_TRUE(generator) << c.Theme;
        EXPECT_EQ(generator->GetClass(), c.Class) << c.Theme;
        ASSERT_NE(ThemeLandGeneratorGuid(c.Theme), nullptr);
        EXPECT_EQ(*ThemeLandGeneratorGuid(c.Theme), *c.Class->GetGuid()) << c.Theme;
        EXPECT_TRUE(generator->GetClass()->IsDerivedFrom(&RandomLandGeneratorService::sClass));
        EXPECT_EQ(generator->GetBand(), ZefTaskBand::Service) << c.Theme;
        EXPECT_EQ(GetCurrentLandscapeGenerator(), generator.Get()) << c.Theme;
        EXPECT_EQ(generator->GetRefCount(), 1) << c.Theme;
    }
    // The last one went with its holder: nothing is current.
    EXPECT_EQ(GetCurrentLandscapeGenerator(), nullptr);

    ZefPtr<RandomLandGeneratorService> statue = CreateStatueLandGenerator();
    ASSERT_TRUE(statue);
    EXPECT_EQ(statue->GetClass(), &StatueDefendLandscapeGeneratorService::sClass);
    EXPECT_EQ(*statue->GetClass()->GetGuid(), ZefMakeGuid("{B0981792-76CB-4AA7-B287-FE32C2FA92E2}"));
    EXPECT_EQ(*RandomLandGeneratorService::sClass.GetGuid(), ZefMakeGuid("{1C1946A4-F0D1-4BBB-97F8-524FC4C42982}"));
}

TEST_F(GeneratorService, UnknownThemesAndClassesOfOtherKindsMakeNothing)
{
    EXPECT_FALSE(CreateThemeLandGenerator("MOON"));
    EXPECT_FALSE(CreateThemeLandGenerator(""));
    EXPECT_FALSE(CreateThemeLandGenerator(nullptr));
    EXPECT_EQ(ThemeLandGeneratorGuid("MOON"), nullptr);
    // A GUID no class has, and the class of a task that is no generator.
    EXPECT_FALSE(CreateLandGenerator(ZefMakeGuid("{00000000-0000-0000-0000-0000000000AB}")));
    EXPECT_FALSE(CreateLandGenerator(*HeightmapLogicEntity::sClass.GetGuid()));
    EXPECT_EQ(GetCurrentLandscapeGenerator(), nullptr);
}

// Run as a task, the generator loads its piece sets when it is initialised and gives up being
// current at its clean-up, even while someone still holds it.
TEST_F(GeneratorService, AsATaskItLoadsItsSetsAndItsCleanUpEndsItsTurnAsCurrent)
{
    ZefPtr<RandomLandGeneratorService> generator = CreateThemeLandGenerator("CAMELOT");
    ASSERT_TRUE(generator);
    ASSERT_NE(ZNAddChildEntity(m_Land.Get(), generator.Get()), kNoTask);
    EXPECT_FALSE(generator->HasFailed());
    EXPECT_EQ(generator->Update(0), kTaskNoMoreUpdates);
    // A theme shows its landscape turning: the preview is its child task.
    ASSERT_NE(generator->GetPreview(), nullptr);
    EXPECT_EQ(generator->GetPreview()->GetClass(), &RandomLandPreviewGraphicEntity::sClass);
    EXPECT_NE(generator->GetPreview()->GetTaskId(), kNoTask);
    // Leaving the picker ends the preview, not the generator.
    ZefPtr<BaseTask> preview(generator->GetPreview());
    generator->StopPreview();
    EXPECT_EQ(generator->GetPreview(), nullptr);
    EXPECT_EQ(preview->GetTaskId(), kNoTask);
    EXPECT_EQ(GetCurrentLandscapeGenerator(), generator.Get());

    generator->Seed(7);
    GenerateCurrentLandscape();
    EXPECT_FALSE(generator->HasFailed());
    EXPECT_FALSE(generator->GetBoxLists().Boxes.empty()); // laid out from the loaded sets

    ASSERT_EQ(generator->RemoveTask(), S_OK);
    EXPECT_EQ(GetCurrentLandscapeGenerator(), nullptr);
    EXPECT_TRUE(generator->GetBoxLists().Boxes.empty());
    // Nothing runs without a current generator.
    GenerateCurrentLandscape();
    FinaliseCurrentLandscape();
    EXPECT_FALSE(generator->IsFinalised());
}

TEST_F(GeneratorService, TheStatueLandscapeHasNoTurningPreview)
{
    ZefPtr<RandomLandGeneratorService> statue = CreateStatueLandGenerator();
    ASSERT_TRUE(statue);
    ASSERT_NE(ZNAddChildEntity(m_Land.Get(), statue.Get()), kNoTask);
    EXPECT_EQ(statue->GetPreview(), nullptr);
    (void)statue->RemoveTask();
}

// The preview light: a dark blue ambient, the warm rest as diffuse, and a direction that keeps
// to the preview's turn, tilted 36 degrees about x.
TEST_F(GeneratorService, ThePreviewLightFollowsTheTurn)
{
    const XVector3 ambient = RandomLandPreviewGraphicEntity::AmbientColour();
    const XVector3 diffuse = RandomLandPreviewGraphicEntity::DiffuseColour();
    EXPECT_FLOAT_EQ(ambient.x, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(ambient.y, 78.0f / 255.0f);
    EXPECT_FLOAT_EQ(ambient.z, 145.0f / 255.0f);
    EXPECT_FLOAT_EQ(diffuse.x, 176.0f / 255.0f);
    EXPECT_FLOAT_EQ(diffuse.y, 168.0f / 255.0f);
    EXPECT_FLOAT_EQ(diffuse.z, 74.0f / 255.0f);

    struct DirectionCase
    {
        float Turn;
        XVector3 Direction;
    };
    // (cos a, -0.5, sin a) / |...|, a = 90 degrees - turn, then (x, y cos 36 - z sin 36, y sin 36 + z cos 36).
    const DirectionCase cases[] = {
        {0.0f, {0.0f, -0.887528f, 0.460747f}},
        {1.5707964f, {0.894427f, -0.361803f, -0.262866f}},
        {3.1415927f, {0.0f, 0.163948f, -0.986469f}},
    };
    for (const DirectionCase& c : cases) {
        const XVector3 d = RandomLandPreviewGraphicEntity::LightDirection(c.Turn);
        EXPECT_NEAR(d.x, c.Direction.x, 1e-4f) << c.Turn;
        EXPECT_NEAR(d.y, c.Direction.y, 1e-4f) << c.Turn;
        EXPECT_NEAR(d.z, c.Direction.z, 1e-4f) << c.Turn;
    }
}

TEST_F(GeneratorService, ASetThatDoesNotLoadFailsTheGenerationNotTheTask)
{
    SetPieceSetFolder(ZEF_DATA_DIR "/Maps/NoSuchFolder/");
    ZefPtr<RandomLandGeneratorService> generator = CreateThemeLandGenerator("ARABIAN");
    ASSERT_TRUE(generator);
    EXPECT_NE(ZNAddChildEntity(m_Land.Get(), generator.Get()), kNoTask);
    EXPECT_TRUE(generator->HasFailed());
    GenerateCurrentLandscape();
    FinaliseCurrentLandscape();
    EXPECT_EQ(generator->GetGeneratorRoot(), nullptr);
    (void)generator->RemoveTask();
}

} // namespace
