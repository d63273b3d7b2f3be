// The sky box over the built sky dome of the standard level: the "Sun" locator places the sun,
// a dome without one (or no dome at all) keeps the default sun, the dome's stars and their
// twinkle, and the star counts the dome's locators give.
#include "tests/code/brantle/graphics/CameraTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/data/shared/ZNSunPosition.h"
#include "code/brantle/graphics/SkyBoxEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr uint8_t kSkySection = 107;

class SkyBoxTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ZNResetSunPosition();
        m_Models = std::make_unique<GribModelResources>(
            std::vector<GribModelResources::Model>{{"CAMELOT.DAYSky", "sky_camelot_day.zef", kSkySection, 1}});
        m_StarImage = (std::filesystem::path(ZEF_DATA_DIR) / "Textures" / "Checker.tga").string();
    }
    void TearDown() override
    {
        if (m_Sky) {
            (void)m_Sky->RemoveTask(); // gone already: nothing to remove
            m_Sky.Reset();
        }
        m_Models.reset();
        ZNResetSunPosition();
        CameraTest::TearDown();
    }
    void AddStarSprites()
    {
        const ZefBitmapResourceRow stars[] = {
            {"Sky.Stars", kSkySection, 2, m_StarImage.c_str(), 1, 1, kBitmapFrameCounts | kBitmapSpriteSet}};
        ASSERT_EQ(m_Models->Get()->RegisterBitmapResources(stars, 1), S_OK);
        ASSERT_EQ(m_Models->Get()->UnloadSection(kSkySection), S_OK);
        ASSERT_EQ(m_Models->Get()->LoadSection(kSkySection), S_OK);
    }
    SkyBoxEntity* StartSky(const char* dome)
    {
        SetText("Land.SkyBoxResource", dome);
        m_Sky = static_cast<SkyBoxEntity*>(SkyBoxEntity::sClass.CreateInstance());
        EXPECT_NE(m_Tasks->m_Manager->AddTask(m_Sky.Get()), kNoTask);
        return m_Sky.Get();
    }

    std::unique_ptr<GribModelResources> m_Models;
    std::string m_StarImage;
    ZefPtr<SkyBoxEntity> m_Sky;
};

bool SameVector(const XVector3& a, const XVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(SkyBoxTest, TheDomesSunLocatorPlacesTheSunForTheFlareWhileLogicKeepsItsDefault)
{
    SkyBoxEntity* sky = StartSky("CAMELOT.DAYSky");
    ASSERT_NE(sky->GetDome(), nullptr);
    EXPECT_EQ(SkyBoxEntity::GetLive(), sky);
    EXPECT_TRUE(sky->HasSun());
    const XVector3 sun = ZNGetSunPosition();
    EXPECT_NEAR(sun.x, 0.0f, 1e-3f);
    EXPECT_NEAR(sun.y, 3000.0f, 1e-3f);
    EXPECT_NEAR(sun.z, -9000.0f, 1e-3f);
    // The flight drink's cap is logic: a dome must not move it, or a headless replay would differ.
    WeaponWorld world;
    EXPECT_TRUE(SameVector(world.GetSunPosition(), kZNDefaultSunPosition));
    // The dome's one clip loops; the dome stands at the origin unscaled.
    auto* dome = static_cast<XMeshInstance*>(sky->GetDome());
    EXPECT_EQ(dome->GetClipCount(), 1u);
    const float* scale = dome->GetScale();
    EXPECT_EQ(scale[0], 1.0f);
    EXPECT_EQ(scale[1], 1.0f);
    const float* at = dome->GetPosition();
    EXPECT_EQ(at[1], 0.0f);
}

struct NoSunCase
{
    const char* Name;
    const char* Dome;
    bool HasDome;
};

class SkyBoxNoSunTest : public SkyBoxTest, public ::testing::WithParamInterface<NoSunCase>
{
};

TEST_P(SkyBoxNoSunTest, KeepsTheDefaultSunAndMakesNoStars)
{
    // A sun left by an earlier sky goes with the new sky's construction.
    ASSERT_TRUE(ZNSetSunPosition(XVector3{1.0f, 2.0f, 3.0f}));
    SkyBoxEntity* sky = StartSky(GetParam().Dome);
    EXPECT_EQ(sky->GetDome() != nullptr, GetParam().HasDome);
    EXPECT_FALSE(sky->HasSun());
    EXPECT_TRUE(SameVector(ZNGetSunPosition(), kZNDefaultSunPosition));
    EXPECT_EQ(sky->GetStarCount(), 0u);
    Pass(20);
    sky->Twinkle(1000); // nothing to twinkle
}

INSTANTIATE_TEST_SUITE_P(Domes, SkyBoxNoSunTest,
                         ::testing::Values(NoSunCase{"NoSunLocator", "KQ.Grib", true},
                                           NoSunCase{"NoSuchResource", "Sky.Nowhere", false},
                                           NoSunCase{"EmptyName", "", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SkyBoxTest, WithoutAValueNamingTheDomeThereIsNoSkyAndTheDefaultSun)
{
    m_Sky = static_cast<SkyBoxEntity*>(SkyBoxEntity::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Sky.Get()), kNoTask);
    EXPECT_EQ(m_Sky->GetDome(), nullptr);
    EXPECT_TRUE(SameVector(ZNGetSunPosition(), kZNDefaultSunPosition));
}

TEST_F(SkyBoxTest, AHostileSunIsRefusedAndTheOldOneKept)
{
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (float bad : hostile) {
        EXPECT_FALSE(ZNSetSunPosition(XVector3{bad, 0.0f, 0.0f}));
        EXPECT_FALSE(ZNSetSunPosition(XVector3{0.0f, 0.0f, bad}));
        EXPECT_TRUE(SameVector(ZNGetSunPosition(), kZNDefaultSunPosition));
    }
}

TEST_F(SkyBoxTest, FiveStarLocatorsPlaceFourStarsAndAHundredRandomOnesThatTwinkle)
{
    AddStarSprites();
    SkyBoxEntity* sky = StartSky("CAMELOT.DAYSky");
    ASSERT_NE(sky->GetStars(), nullptr);
    EXPECT_EQ(sky->GetStarCount(), 104u);
    auto* stars = static_cast<XSpriteSetInstance*>(sky->GetStars());
    EXPECT_EQ(stars->GetSpriteCount(), 104u);
    EXPECT_TRUE(stars->IsVisible());
    const XVector3* positions = stars->GetPositions();
    const ZefVec2f* sizes = stars->GetSizes();
    const ZefColor4ub* colours = stars->GetColors();
    // Star01 to Star04 are placed, Star05 only counted.
    EXPECT_EQ(positions[0].x, 3000.0f);
    EXPECT_EQ(positions[3].y, 9200.0f);
    const float radius = std::sqrt(3000.0f * 3000.0f + 9000.0f * 9000.0f + 2000.0f * 2000.0f);
    for (uint32_t i = 0; i < 104; ++i) {
        EXPECT_GE(sizes[i].x, 20.0f);
        EXPECT_LE(sizes[i].x, 40.0f);
        EXPECT_EQ(colours[i].r, colours[i].g);
        EXPECT_GE(colours[i].r, 32);
        const float alpha = sky->GetStarAlphas()[i];
        if (i < 4) {
            EXPECT_EQ(alpha, 1.0f);
            continue;
        }
        // Random stars lie on the dome's sphere, no lower than the highest placed star's share.
        const XVector3& p = positions[i];
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), radius, radius * 1e-3f) << i;
        EXPECT_GE(alpha, 0.0f);
        EXPECT_LE(alpha, 1.0f);
        EXPECT_EQ(colours[i].a, uint8_t(alpha * 255.0f));
    }
    // Slots take stars at once and free them after 1 / 0.003 ms.
    sky->Twinkle(0);
    uint32_t busy = 0;
    for (uint32_t slot = 0; slot < SkyBoxEntity::kTwinkleSlots; ++slot)
        busy += sky->GetTwinkle(slot).Star != 0 ? 1u : 0u;
    EXPECT_GT(busy, 20u);
    sky->Twinkle(333);
    for (uint32_t slot = 0; slot < SkyBoxEntity::kTwinkleSlots; ++slot) {
        if (sky->GetTwinkle(slot).Star != 0) {
            // 0 for a slot whose first pick was the never-twinkling star 0.
            EXPECT_TRUE(sky->GetTwinkle(slot).ElapsedMs == 333u || sky->GetTwinkle(slot).ElapsedMs == 0u);
        }
    }
    sky->Twinkle(1);
    for (uint32_t slot = 0; slot < SkyBoxEntity::kTwinkleSlots; ++slot)
        EXPECT_TRUE(sky->GetTwinkle(slot).Star == 0 || sky->GetTwinkle(slot).ElapsedMs <= 1u);
    // A huge step frees the slots without wrapping their clocks.
    sky->Twinkle(std::numeric_limits<uint32_t>::max());
    sky->Twinkle(std::numeric_limits<uint32_t>::max());
    for (uint32_t slot = 0; slot < SkyBoxEntity::kTwinkleSlots; ++slot)
        EXPECT_TRUE(sky->GetTwinkle(slot).Star == 0 || sky->GetTwinkle(slot).ElapsedMs == 0u);
}

TEST(SkyBoxStars, TheCountFollowsThePlacedStars)
{
    struct Row
    {
        uint32_t Placed;
        uint32_t Count;
    };
    const Row rows[] = {{0, 201}, {1, 101}, {4, 104}, {10, 110}, {11, 11}, {19, 19}, {39, 39}};
    for (const Row& row : rows)
        EXPECT_EQ(SkyBoxEntity::StarCountFor(row.Placed), row.Count) << row.Placed;
}

TEST(SkyBoxStars, RandomStarsFoldTheirHeightAndStayOnTheSphere)
{
    float t = -1.0f;
    // f3 + f4 above 1 folds back: 0.75 + 0.75 gives 0.5.
    XVector3 p = SkyBoxEntity::RandomStarPosition(1000.0f, 600.0f, 0.5f, 0.5f, 0.75f, 0.75f, &t);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 1000.0f, 0.5f);
    // A height above the radius leaves no spread but still a point on the sphere.
    p = SkyBoxEntity::RandomStarPosition(100.0f, 200.0f, 0.9f, 0.1f, 0.2f, 0.2f, &t);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 100.0f, 0.1f);
    // A zero radius gives the origin, not a division by zero.
    p = SkyBoxEntity::RandomStarPosition(0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, &t);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

} // namespace
