// The water plane: its disc built as the game's custom resource, the rings that spread as the
// camera rises, the sun streak, the sky blend that follows the water level, the smoothed rise to
// "Water.Level", and hostile levels, cameras and missing resources.
#include "tests/code/brantle/graphics/CameraTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/world/WaterPlaneTweaks.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/graphics/WaterPlaneGraphicEntity.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace {

using Water = WaterPlaneGraphicEntity;

TEST(WaterPlaneSums, TheRingsSpreadAsTheCameraRises)
{
    struct Row
    {
        float Height, A, B;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {{0.0f, 0.01f, 0.08f},
                        {2000.0f, 0.18f, 0.335f},
                        {-5000.0f, 0.01f, 0.08f}, // below the sea counts as at it: no division by zero at -2000
                        {nan, 0.01f, 0.08f},
                        {1.0e30f, 0.3493f, 0.589f}}; // held at a height of a million
    for (const Row& row : rows) {
        float a = -1.0f;
        float b = -1.0f;
        Water::RingRadii(row.Height, &a, &b);
        EXPECT_NEAR(a, row.A, 1e-4f) << row.Height;
        EXPECT_NEAR(b, row.B, 1e-4f) << row.Height;
    }
}

TEST(WaterPlaneSums, TheDiscStandsOnOddSixteenths)
{
    struct Row
    {
        float Smoothed, Placed;
    };
    const Row rows[] = {{3.02f, 49.0f / 16.0f},
                        {3.1f, 49.0f / 16.0f},
                        {3.13f, 51.0f / 16.0f},
                        {0.0f, 1.0f / 16.0f},
                        {1.0e30f, 1.0e6f + 1.0f / 16.0f}};
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(Water::PlacedHeight(row.Smoothed), row.Placed) << row.Smoothed;
    EXPECT_TRUE(std::isfinite(Water::PlacedHeight(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isfinite(Water::PlacedHeight(-std::numeric_limits<float>::infinity())));
}

TEST(WaterPlaneSums, TheStreakPointsTowardMinusZOnlyAndAddsByteByByte)
{
    for (uint32_t k = 1; k <= Water::kDirections; ++k)
        EXPECT_EQ(Water::StreakByte(k), k == 15 ? 255 : 0) << k;
    const ZefColor4ub glint{10, 200, 30, 40};
    const ZefColor4ub extra{100, 100, 255, 0};
    const ZefColor4ub none = Water::AddStreak(glint, extra, 0);
    EXPECT_EQ(none.r, 10);
    EXPECT_EQ(none.g, 200);
    const ZefColor4ub whole = Water::AddStreak(glint, extra, 255);
    EXPECT_EQ(whole.r, 110);
    EXPECT_EQ(whole.g, 44); // 300 kept in a byte
    EXPECT_EQ(whole.b, 29);
    EXPECT_EQ(whole.a, 40);
    const ZefColor4ub half = Water::AddStreak(glint, extra, 128);
    EXPECT_EQ(half.r, 10 + 100 * 128 / 255);
}

TEST(WaterPlaneSums, TheSkyBlendFollowsTheWaterLevel)
{
    struct Row
    {
        float Level;
        std::array<uint8_t, 4> Alphas;
    };
    const Row rows[] = {{0.0f, {140, 255, 200, 20}},
                        {150.0f, {210, 240, 255, 10}},
                        {50.0f, {175, 247, 227, 15}},
                        {-20.0f, {140, 255, 200, 20}},
                        {std::numeric_limits<float>::quiet_NaN(), {140, 255, 200, 20}}};
    for (const Row& row : rows)
        EXPECT_EQ(Water::BlendAlphas(row.Level), row.Alphas) << row.Level;
}

class WaterPlaneTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        MakeSceneCameras();
        GetAppData()->BackdropCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(XCamera::sClass.CreateInstance()));
        m_Models = std::make_unique<GribModelResources>();
        uint32_t count = 0;
        const ZefCustomResourceRow* rows = Water::GetResourceRows(&count);
        ASSERT_EQ(count, 2u);
        EXPECT_STREQ(rows[0].Name, "WaterPlane");
        EXPECT_EQ(rows[0].Section, 5);
        EXPECT_EQ(rows[0].DefaultBin, 12);
        EXPECT_STREQ(rows[1].Name, "FE.WaterPlane");
        EXPECT_EQ(rows[1].Section, 2);
        m_Rows = rows;
        m_RowCount = count;
        SetText("Water.TweakName", "Water.Test");
        // The manager keeps its own copy of a record: it is filled first.
        ZefPtr<WaterPlaneTweaks> look = NewRecord<WaterPlaneTweaks>();
        look->m_GlintOuterColor = Color4ub{10, 20, 30, 255};
        look->m_ExtraGlintOuterColor = Color4ub{100, 100, 100, 0};
        look->m_BlendInnerColor = Color4ub{1, 2, 3, 4};
        look->m_BlendRimColor = Color4ub{5, 6, 7, 8};
        look->m_SkyBlendColor = Color4ub{51, 102, 153, 255};
        EXPECT_EQ(m_Manager->AddResource(XString("Water.Test"), static_cast<XContainer*>(look.Get()), kMatchSection, 0),
                  S_OK);
        SetFloat("Water.Level", 0.0f);
        SetFloat("Water.RiseSpeed.Graphic", 0.5f);
        SetFloat("Water.Speed", 1.0f);
    }
    void TearDown() override
    {
        if (m_Water) {
            (void)m_Water->RemoveTask(); // gone already: nothing to remove
            m_Water.Reset();
        }
        m_Models.reset();
        GetAppData()->BackdropCamera.Reset();
        CameraTest::TearDown();
    }
    void LoadWater()
    {
        ASSERT_EQ(m_Models->Get()->RegisterCustomResources(m_Rows, m_RowCount), S_OK);
        ASSERT_EQ(m_Models->Get()->LoadSection(5), S_OK);
    }
    // Takes the water off the task list and lets go of it.
    void RemoveWater()
    {
        ASSERT_TRUE(m_Water);
        (void)m_Water->RemoveTask();
        Pass(20);
        m_Water.Reset();
    }
    Water* StartWater()
    {
        m_Water = static_cast<Water*>(Water::sClass.CreateInstance());
        m_Water->SetInGame(true);
        EXPECT_NE(m_Tasks->m_Manager->AddTask(m_Water.Get()), kNoTask);
        return m_Water.Get();
    }
    void PlaceCameraAt(float x, float y, float z)
    {
        ASSERT_EQ(World()->SetPosition(XVector3{x, y, z}), S_OK);
        ASSERT_EQ(World()->SetTarget(XVector3{x, y - 10.0f, z + 100.0f}), S_OK);
        ASSERT_EQ(World()->SetUp(XVector3{0.0f, 1.0f, 0.0f}), S_OK);
    }
    static XIndexedTriangleSet* GeometryOf(XShape* shape)
    {
        return shape != nullptr ? static_cast<XIndexedTriangleSet*>(shape->m_Geometry) : nullptr;
    }
    static const XVector3* Coords(XShape* shape)
    {
        return static_cast<XCoord3fSet*>(GeometryOf(shape)->m_CoordSet)->m_Coord.GetData();
    }
    static const ZefColor4ub* Colours(XShape* shape)
    {
        return static_cast<XColor4ubSet*>(GeometryOf(shape)->m_ColorSet)->m_Color.GetData();
    }

    std::unique_ptr<GribModelResources> m_Models;
    const ZefCustomResourceRow* m_Rows = nullptr;
    uint32_t m_RowCount = 0;
    ZefPtr<Water> m_Water;
};

TEST_F(WaterPlaneTest, TheDiscIsBuiltOnceForEveryLayerAndFollowsTheCameraHeight)
{
    LoadWater();
    PlaceCameraAt(500.0f, 2000.0f, -300.0f);
    Water* water = StartWater();
    EXPECT_EQ(Water::GetLive(), water);
    ASSERT_NE(water->GetInstance(), nullptr);
    EXPECT_EQ(water->GetInstance()->GetScale()[0], Water::kDiscScale);
    for (uint32_t layer = 0; layer < Water::kLayerCount; ++layer) {
        XShape* shape = water->GetLayerShape(layer);
        ASSERT_NE(shape, nullptr) << layer;
        XIndexedTriangleSet* geometry = GeometryOf(shape);
        EXPECT_EQ(geometry->m_PrimitiveCount, 140u);
        EXPECT_EQ(static_cast<XIndexSet*>(geometry->m_IndexSet)->m_Index.GetCount(), Water::kIndexCount);
        for (uint32_t i = 0; i < Water::kIndexCount; ++i)
            EXPECT_LT(static_cast<XIndexSet*>(geometry->m_IndexSet)->m_Index[i], Water::kVertexCount);
    }
    // Rings at 0.18 and 0.335 for a camera 2000 up; the rim at 1 on direction 20, (1, 0, 0).
    const XVector3* at = Coords(water->GetLayerShape(Water::kGlint));
    EXPECT_NEAR(at[20].x, 0.18f, 1e-4f);
    EXPECT_NEAR(at[40].x, 0.335f, 1e-4f);
    EXPECT_NEAR(at[60].x, 0.65f, 1e-4f);
    EXPECT_NEAR(at[80].x, 1.0f, 1e-4f);
    EXPECT_NEAR(at[15].z, -0.18f, 1e-4f);
    // The water's camera is the world camera moved over the origin, its height kept.
    const XMatrix4& placed =
        static_cast<XCamera*>(static_cast<ZefObjectBase*>(GetAppData()->BackdropCamera.Get()))->GetInverseViewMatrix();
    EXPECT_NEAR(placed.At(3, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(placed.At(3, 1), 2000.0f, 1e-2f);
    EXPECT_NEAR(placed.At(3, 2), 0.0f, 1e-3f);
    // The camera dives: the rings close in.
    PlaceCameraAt(0.0f, 0.0f, 0.0f);
    Pass(20);
    at = Coords(water->GetLayerShape(Water::kGlint));
    EXPECT_NEAR(at[20].x, 0.01f, 1e-4f);
    EXPECT_NEAR(at[40].x, 0.08f, 1e-4f);
}

TEST_F(WaterPlaneTest, TheStreakAndTheLevelColourTheLayers)
{
    LoadWater();
    SetFloat("Water.Level", 150.0f);
    Water* water = StartWater();
    Pass(20);
    const ZefColor4ub* glint = Colours(water->GetLayerShape(Water::kGlint));
    // Ring 3 (outer) of direction 15 carries the extra glint; direction 14 does not.
    EXPECT_EQ(glint[1 + 2 * Water::kDirections + 14].r, 110);
    EXPECT_EQ(glint[1 + 2 * Water::kDirections + 13].r, 10);
    const ZefColor4ub* blend = Colours(water->GetLayerShape(Water::kSkyBlend));
    EXPECT_EQ(blend[1].r, 1);
    EXPECT_EQ(blend[1].a, 210);
    EXPECT_EQ(blend[1 + 3 * Water::kDirections].a, 10);
}

// The sky behind the sea is the look's sky blend colour; the loading screen keeps the clear colour
// it found while it is up, and a water that goes leaves black behind.
TEST_F(WaterPlaneTest, TheSkyBlendIsTheClearColourUnlessTheLoadingScreenIsUp)
{
    ZefPtr<XAppRenderManager> manager;
    ASSERT_EQ(
        ZefGetCore()->CreateInstanceAndQuery(kOpenGLRenderManagerClassGuid, XAppRenderManager::kIid, manager.PutVoid()),
        S_OK);
    XOpenGLRenderManager* render = ZefGetRenderManager();
    ASSERT_NE(render, nullptr);
    const auto clear = [render] {
        const float* c = render->GetClearColour();
        return std::vector<float>{c[0], c[1], c[2], c[3]};
    };
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    (void)render->SetClearColour(false, grey);
    LoadWater();
    Water* water = StartWater();
    EXPECT_TRUE(render->GetClearColourEnabled());
    EXPECT_EQ(clear(), (std::vector<float>{0.2f, 0.4f, 0.6f, 1.0f}));

    (void)render->SetClearColour(false, grey);
    ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
    ASSERT_TRUE(ZNIsLoadingScreenUp());
    Pass(20);
    water->FillSurface(0.1f, 0.2f);
    RemoveWater();
    EXPECT_FALSE(render->GetClearColourEnabled());
    EXPECT_EQ(clear(), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
    ASSERT_EQ(ZNHideLoadingScreen(), S_OK);

    StartWater();
    Pass(20);
    RemoveWater();
    EXPECT_TRUE(render->GetClearColourEnabled());
    EXPECT_EQ(clear(), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(manager->Shutdown(), S_OK);
}

TEST_F(WaterPlaneTest, TheSeaRisesSmoothlyToTheWaterLevelAndIgnoresHostileLevels)
{
    LoadWater();
    SetFloat("Water.Level", 10.0f);
    Water* water = StartWater();
    EXPECT_EQ(water->GetSmoothedLevel(), Water::kUnsetLevel);
    Pass(20);
    EXPECT_FLOAT_EQ(water->GetSmoothedLevel(), 10.0f);
    EXPECT_FLOAT_EQ(water->GetInstance()->GetPosition()[1], 161.0f / 16.0f);
    // The level script raises the water: the sea goes half the way each update.
    SetFloat("Water.Level", 20.0f);
    water->Update(40);
    EXPECT_FLOAT_EQ(water->GetSmoothedLevel(), 15.0f);
    EXPECT_FLOAT_EQ(water->GetInstance()->GetPosition()[1], 241.0f / 16.0f);
    water->Update(60);
    EXPECT_FLOAT_EQ(water->GetSmoothedLevel(), 17.5f);
    // The drift follows the clock.
    EXPECT_NEAR(water->GetDrift(), 60.0f / 1000.0f * 0.003f, 1e-7f);
    // Hostile values: a level that is not a number is passed over, a huge one held at a million,
    // a rise speed out of range taken as at most 1.
    SetFloat("Water.Level", std::numeric_limits<float>::quiet_NaN());
    water->Update(80);
    EXPECT_FLOAT_EQ(water->GetSmoothedLevel(), 17.5f);
    SetFloat("Water.Level", 1.0e38f);
    SetFloat("Water.RiseSpeed.Graphic", 7.0f);
    water->Update(100);
    EXPECT_FLOAT_EQ(water->GetSmoothedLevel(), 1.0e6f);
    EXPECT_TRUE(std::isfinite(water->GetInstance()->GetPosition()[1]));
    SetFloat("Water.RiseSpeed.Graphic", std::numeric_limits<float>::quiet_NaN());
    SetFloat("Water.Level", -3.0f);
    water->Update(120);
    EXPECT_FLOAT_EQ(water->GetSmoothedLevel(), -3.0f);
    SetFloat("Water.Speed", std::numeric_limits<float>::infinity());
    water->Update(140);
    EXPECT_EQ(water->GetDrift(), 0.0f);
}

// The glint, shadow and detail layers wear the look's pictures on two
// stages, with two sets of texture coordinates of the look's scales; the coordinates follow the
// camera's place over the disc's scale, so the pattern stays put in the world as the disc follows
// the viewer. The sky blend stays untextured.
TEST_F(WaterPlaneTest, TheTexturedLayersWearTheLooksPicturesOnTwoStages)
{
    ZefPtr<WaterPlaneTweaks> look = NewRecord<WaterPlaneTweaks>();
    look->m_GlintResource = "Water.Glint";
    look->m_ShadowResource = "Water.Shadow";
    look->m_DetailResource = "Water.Detail";
    look->m_GlintTextureScaleA = 8.0f;
    look->m_GlintTextureScaleB = 5.0f;
    look->m_ShadowTextureScaleA = 3.0f;
    look->m_ShadowTextureScaleB = 2.0f;
    look->m_DetailTextureScaleA = 14.0f;
    look->m_DetailTextureScaleB = 11.0f;
    ASSERT_EQ(m_Manager->AddResource(XString("Water.Textured"), static_cast<XContainer*>(look.Get()), kMatchSection, 0),
              S_OK);
    SetText("Water.TweakName", "Water.Textured");
    // Any picture serves here; the game's own are checked with the data folder.
    const std::string file = (std::filesystem::path(ZEF_DATA_DIR) / "Textures" / "Checker.tga").string();
    const ZefBitmapResourceRow pictures[] = {{"Water.Glint", 5, 12, file.c_str(), 1, 1, kBitmapFrameCounts},
                                             {"Water.Shadow", 5, 12, file.c_str(), 1, 1, kBitmapFrameCounts},
                                             {"Water.Detail", 5, 12, file.c_str(), 1, 1, kBitmapFrameCounts}};
    ASSERT_EQ(m_Models->Get()->RegisterBitmapResources(pictures, 3), S_OK);
    LoadWater();
    PlaceCameraAt(900.0f, 100.0f, -1800.0f);
    Water* water = StartWater();
    Pass(20);
    // Each layer's scales and how far its two sets' first offsets drift (in drifts).
    struct Layer
    {
        uint32_t Index;
        float ScaleA, ScaleB, DriftA, DriftB;
    };
    for (const Layer& layer :
         {Layer{Water::kGlint, 8.0f, 5.0f, 1.0f, 0.0f}, Layer{Water::kShadow, 3.0f, 2.0f, 0.5f, -0.6f},
          Layer{Water::kDetail, 14.0f, 11.0f, 0.7f, -0.1f}}) {
        SCOPED_TRACE(layer.Index);
        XShape* shape = water->GetLayerShape(layer.Index);
        ASSERT_NE(shape, nullptr);
        auto* shader = dynamic_cast<XMultiTexShader*>(shape->m_Shader);
        ASSERT_NE(shader, nullptr) << "the layer has no picture";
        ASSERT_NE(shader->m_Layer1, nullptr);
        EXPECT_EQ(shader->m_Layer1, shader->m_Layer2);
        EXPECT_EQ(shader->m_Layer1->m_AddressModeS, uint32_t(kAddressModeRepeat));
        auto* sets = dynamic_cast<XMultiTexCoordSet*>(GeometryOf(shape)->m_TexCoordSet);
        ASSERT_NE(sets, nullptr);
        ASSERT_EQ(sets->m_TexCoordSets.GetCount(), 2u);
        const auto* a = static_cast<XTexCoord2fSet*>(sets->m_TexCoordSets[0]);
        const auto* b = static_cast<XTexCoord2fSet*>(sets->m_TexCoordSets[1]);
        ASSERT_EQ(a->m_TexCoord.GetCount(), Water::kVertexCount);
        // The centre lies under the camera: A's u is the camera's x over the disc's scale, B's u its z.
        const float d = water->GetDrift();
        const float o1 = 900.0f / Water::kDiscScale, o2 = -1800.0f / Water::kDiscScale;
        if (layer.Index == Water::kGlint) {
            EXPECT_NEAR(a->m_TexCoord[0].x, 0.1f * std::cos(o1 + d) + (o1 + d) * 8.0f, 1e-4f);
            EXPECT_NEAR(a->m_TexCoord[0].y, 0.1f * std::sin(o2) + o2 * 8.0f, 1e-4f);
            EXPECT_NEAR(b->m_TexCoord[0].x, 0.1f * std::cos(o2 + 0.8f * d) + (o2 + 0.8f * d) * 5.0f, 1e-4f);
        }
        // A rim point (1, 0, 0) with a known offset: the A set waves along x, the B set along z.
        water->FillSurface(0.1f, 0.2f, 0.0f, 0.0f);
        const XVector3 rim = Coords(shape)[80];
        ASSERT_NEAR(rim.x, 1.0f, 1e-4f);
        const float pa = layer.DriftA * d, pb = layer.DriftB * d;
        EXPECT_NEAR(a->m_TexCoord[80].x, 0.1f * std::cos(10.0f * rim.x + pa) + (rim.x + pa) * layer.ScaleA, 1e-3f);
        EXPECT_NEAR(b->m_TexCoord[80].y, 0.1f * std::sin(10.0f * rim.x + pb) + (rim.x + pb) * layer.ScaleB, 1e-3f);
    }
    XShape* sky = water->GetLayerShape(Water::kSkyBlend);
    ASSERT_NE(sky, nullptr);
    EXPECT_NE(dynamic_cast<XSimpleShader*>(sky->m_Shader), nullptr);
    EXPECT_EQ(GeometryOf(sky)->m_TexCoordSet, nullptr);
}

TEST_F(WaterPlaneTest, WithoutItsResourceOrLookTheWaterDrawsNothingAndStaysSafe)
{
    // No resource registered: no instance, and updates pass.
    Water* water = StartWater();
    EXPECT_EQ(water->GetInstance(), nullptr);
    SetFloat("Water.Level", 30.0f);
    Pass(20);
    water->Update(40);
    EXPECT_FLOAT_EQ(water->GetSmoothedLevel(), 30.0f);
    (void)water->RemoveTask();
    m_Water.Reset();
    EXPECT_EQ(Water::GetLive(), nullptr);
    // A resource but no look: the layers stay transparent.
    LoadWater();
    SetText("Water.TweakName", "Water.Nowhere");
    water = StartWater();
    ASSERT_NE(water->GetLayerShape(Water::kSkyBlend), nullptr);
    Pass(40);
    EXPECT_EQ(Colours(water->GetLayerShape(Water::kSkyBlend))[1].a, 0);
    // The front end's water takes its own look ("FE.Water", absent here), never the game's.
    (void)water->RemoveTask();
    SetText("Water.TweakName", "Water.Test");
    m_Water = static_cast<Water*>(Water::sClass.CreateInstance());
    m_Water->SetInGame(false);
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Water.Get()), kNoTask);
    ASSERT_NE(m_Water->GetLayerShape(Water::kSkyBlend), nullptr);
    Pass(60);
    EXPECT_EQ(Colours(m_Water->GetLayerShape(Water::kSkyBlend))[1].a, 0);
}

} // namespace

namespace {

TEST_F(WaterPlaneTest, TheGamesTablesCarryTheWaterRowsOnce)
{
    // The library's own set-up handed the rows over already; handing them again adds nothing.
    ZNAddGameCustomResourceRows(m_Rows, m_RowCount);
    ZNAddGameCustomResourceRows(nullptr, 3);
    // Refused in part: the fixture registered "KQ.Grib" already; the other rows go in.
    (void)ZNRegisterGameResourceTables(m_Models->Get());
    for (const char* name : {"WaterPlane", "FE.WaterPlane"}) {
        XResourceDescriptor* found = m_Models->Get()->FindResource(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->GetKind(), kResourceKindCustom) << name;
    }
}

} // namespace
