// The landscape graphic entity as the land's presentation of its decorations and of the
// heightmap's colours: a decoration shows its model where the land says, plays its clip unless
// told not to, can be hidden, moved and let go (a handle of a landscape gone finds nothing), and
// every one still held goes with the entity; the heightmap's shade and tint tables are the land's
// own light gradients once a material is loaded.
#include "tests/code/brantle/graphics/CameraTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/graphics/LandLighting.h"
#include "code/brantle/graphics/LandSceneMeshBuilder.h"
#include "code/brantle/graphics/LandscapeGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"

#include <memory>

namespace {

constexpr uint8_t kDecorationSection = 47;

class LandDecorationTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Models = std::make_unique<GribModelResources>(
            std::vector<GribModelResources::Model>{{"Scenery.Tree", "scenery_tree.zef", kDecorationSection, 8},
                                                   {"Scenery.Rock", "scenery_rock.zef", kDecorationSection, 8}});
        m_Entity = static_cast<LandscapeGraphicEntity*>(LandscapeGraphicEntity::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Entity.Get()), kNoTask);
        ASSERT_EQ(GetLandPresentation(), static_cast<LandPresentation*>(m_Entity.Get()));
    }
    void TearDown() override
    {
        if (m_Entity) {
            (void)m_Entity->RemoveTask(); // gone already: nothing to remove
            Pass(20);
            m_Entity.Reset();
        }
        m_Models.reset();
        CameraTest::TearDown();
    }
    XMeshInstance* Mesh(uintptr_t handle) const
    {
        XGraphicalInstanceCore* instance = m_Entity->GetDetailInstance(handle);
        return instance != nullptr && instance->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(instance)
                                                                               : nullptr;
    }

    std::unique_ptr<GribModelResources> m_Models;
    ZefPtr<LandscapeGraphicEntity> m_Entity;
};

TEST_F(LandDecorationTest, ADecorationShowsItsModelWhereTheLandSaysAndSwaysUnlessToldNot)
{
    LandPresentation* land = GetLandPresentation();
    const uintptr_t tree = land->CreateDetailInstance("Scenery.Tree", {-56, 64, 48}, {0, 1.5f, 0}, {1, 2, 1}, true);
    const uintptr_t still = land->CreateDetailInstance("Scenery.Tree", {8, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
    const uintptr_t rock = land->CreateDetailInstance("Scenery.Rock", {1, 2, 3}, {0, 0, 0}, {12, 12, 12}, true);
    ASSERT_NE(tree, 0u);
    ASSERT_NE(still, 0u);
    ASSERT_NE(rock, 0u);
    EXPECT_NE(tree, still);
    EXPECT_EQ(m_Entity->GetDetailCount(), 3u);
    XMeshInstance* swaying = Mesh(tree);
    ASSERT_NE(swaying, nullptr);
    const float* at = swaying->GetPosition();
    const float* scale = swaying->GetScale();
    EXPECT_EQ(at[0], -56.0f);
    EXPECT_EQ(at[1], 64.0f);
    EXPECT_EQ(at[2], 48.0f);
    EXPECT_EQ(scale[1], 2.0f);
    EXPECT_EQ(swaying->GetRotation()[1], 1.5f);
    EXPECT_TRUE(swaying->IsVisible());
    // "Go" plays (after a random part of its length); "NOANIM" and a model without clips stand still.
    ASSERT_NE(swaying->GetScheduler(), nullptr);
    EXPECT_EQ(swaying->GetScheduler()->GetPlayingCount() + swaying->GetScheduler()->GetQueuedCount(), 1u);
    XMeshInstance* standing = Mesh(still);
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->GetScheduler() != nullptr
                  ? standing->GetScheduler()->GetPlayingCount() + standing->GetScheduler()->GetQueuedCount()
                  : 0u,
              0u);
    EXPECT_EQ(Mesh(rock)->GetScale()[0], 12.0f);

    land->SetDetailVisible(tree, false);
    EXPECT_FALSE(swaying->IsVisible());
    land->SetDetailPlacement(tree, {5, 6, 7}, {0, 0, 0});
    EXPECT_EQ(swaying->GetPosition()[0], 5.0f);
    land->ReleaseDetailInstance(still);
    land->ReleaseDetailInstance(still); // gone already: nothing
    land->ReleaseDetailInstance(0);
    EXPECT_EQ(m_Entity->GetDetailCount(), 2u);
    EXPECT_EQ(m_Entity->GetDetailInstance(still), nullptr);
}

TEST_F(LandDecorationTest, MissingModelsGiveNoneAndTheDecorationsGoWithTheEntity)
{
    LandPresentation* land = GetLandPresentation();
    EXPECT_EQ(land->CreateDetailInstance("Scenery.NoSuchModel", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true), 0u);
    EXPECT_EQ(land->CreateDetailInstance("", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true), 0u);
    EXPECT_EQ(land->CreateDetailInstance(nullptr, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true), 0u);
    const uintptr_t old = land->CreateDetailInstance("Scenery.Tree", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true);
    ASSERT_NE(old, 0u);
    ZefPtr<XGraphicalInstanceCore> held(m_Entity->GetDetailInstance(old));
    const int heldBefore = held->GetRefCount();
    (void)m_Entity->RemoveTask();
    Pass(20);
    EXPECT_EQ(m_Entity->GetDetailCount(), 0u);
    EXPECT_LT(held->GetRefCount(), heldBefore) << "the entity let its decoration go";
    EXPECT_EQ(GetLandPresentation()->CreateDetailInstance("Scenery.Tree", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true), 0u)
        << "no landscape graphic: no decoration";
    // A new landscape never takes an old handle for one of its own.
    ZefPtr<LandscapeGraphicEntity> next(
        static_cast<LandscapeGraphicEntity*>(LandscapeGraphicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->m_Manager->AddTask(next.Get()), kNoTask);
    const uintptr_t fresh = next->CreateDetailInstance("Scenery.Tree", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true);
    EXPECT_NE(fresh, old);
    next->ReleaseDetailInstance(old);
    EXPECT_EQ(next->GetDetailCount(), 1u);
    m_Entity = next;
}

TEST_F(LandDecorationTest, TheHeightmapTakesTheLandsLightGradientsOnceAMaterialIsLoaded)
{
    LandPresentation* land = GetLandPresentation();
    EXPECT_EQ(land->GetMaterialColourTable(0), nullptr) << "no material yet";
    (void)m_Entity->LoadMaterials("no such file.mat"); // a table that does not open still builds materials
    const uint8_t* shades = land->GetMaterialColourTable(0);
    const uint8_t* tints = land->GetMaterialColourTable(1);
    ASSERT_NE(shades, nullptr);
    ASSERT_NE(tints, nullptr);
    EXPECT_EQ(land->GetMaterialColourTable(2), nullptr);
    EXPECT_EQ(land->GetMaterialColourTable(-1), nullptr);
    const LandPalette& main = m_Entity->GetBuilder()->GetMainPalette();
    const LandPalette& side = m_Entity->GetBuilder()->GetSidePalette();
    for (uint32_t i = 0; i < kLandPaletteSize; ++i) {
        EXPECT_EQ(shades[3 * i], main.Colour[i].r) << i;
        EXPECT_EQ(shades[3 * i + 2], main.Colour[i].b) << i;
        EXPECT_EQ(tints[3 * i + 1], side.Colour[i].g) << i;
    }
    // The brightest shade with a neutral tint is the land's own brightest light, not half of it.
    EXPECT_EQ(int(shades[3 * 31]) + int(tints[3 * 31]) - 128, int(main.Colour[31].r));
    m_Entity->ClearMaterials();
    EXPECT_EQ(land->GetMaterialColourTable(0), nullptr);
}

} // namespace
