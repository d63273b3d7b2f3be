// The lighting service over a real land block: sun rays measure how much sun an object sees, the
// visibility settles on it in steps, shared records pick their bin's sun level, new records are
// tested at once and the rotation casts one ray per frame; own-light records take the nearest
// landscape point light; the pool, the records and the handles keep to their limits.
#include "code/brantle/graphics/LightingService.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/graphics/LandscapeGraphicEntity.h"
#include "code/brantle/graphics/LightRecord.h"
#include "code/brantle/graphics/PointLightHandle.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// One solid block of 8 units a side centred on (0, 20, 0): from 16 to 24 high. The sun stands
// straight up.
class LightingOverLand : public LandFixture
{
protected:
    LightingOverLand()
    {
        SetVector("Sun.LightVector", {0.0f, 1.0f, 0.0f});
        SetVector("GlobalLight.Diffuse", {1.0f, 0.5f, 0.25f});
        SetVector("GlobalLight.Ambient", {0.1f, 0.2f, 0.3f});
        ZefPtr<LandFrameStore> block = MakeStore("Block", 4, 4, 4, 1);
        block->m_Scale = {2.0f, 2.0f, 2.0f};
        block->m_Position = {0.0f, 20.0f, 0.0f};
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {block.Get()});
        EXPECT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
        m_Lighting = static_cast<LightingService*>(LightingService::sClass.CreateInstance());
        EXPECT_NE(m_Manager->AddTask(m_Lighting.Get()), kNoTask);
        EXPECT_EQ(LightingService::Get(), m_Lighting.Get());
    }
    ~LightingOverLand() override
    {
        m_Manager->RemoveAllTasks();
        CollisionManagerService::Reset();
    }
    void Frame() { (void)m_Lighting->Update(0); }
    using LandFixture::Frame;
    void SetVector(const char* name, const XVector3& value)
    {
        if (ZefSucceeded(ZNSetDataVector(name, value)))
            return;
        const float v[3] = {value.x, value.y, value.z};
        EXPECT_EQ(m_Data->AddResource(XString(name), v, 0, 0), S_OK) << name;
    }
    LightRecord* Record(const PointLightHandle& handle) { return m_Lighting->GetRecord(handle.GetIndex()); }

    ZefPtr<LightingService> m_Lighting;
};

// Under the block its foot at 16 is 250 steps up; beside it the sky is open.
const XVector3 kUnderBlock{0.0f, -234.0f, 0.0f};
const XVector3 kOpenSky{50.0f, 0.0f, 0.0f};

TEST_F(LightingOverLand, ANewRecordTakesItsFirstSunAtOnceAndSharesItsBinsLevel)
{
    PointLightHandle handle(5, false);
    ASSERT_TRUE(handle.IsLive());
    handle.SetPosition(kUnderBlock);
    EXPECT_EQ(Record(handle)->SunVisibility, -1.0f);
    Frame();
    LightRecord* record = Record(handle);
    EXPECT_NEAR(record->SunTarget, 0.25f, 0.01f);
    EXPECT_NEAR(record->SunVisibility, 0.25f, 0.01f);
    EXPECT_NE(record->SunBlocker, 0);
    // Brightness 1.0 x 0.25 x 6 = 1.5: level 1, lit by a fifth of the diffuse colour.
    XDirectionalLight* level = LightingService::GetSunLevelLight(5, 1);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(handle.GetSceneLight(), level);
    EXPECT_FLOAT_EQ(level->m_DiffuseColor.x, 0.2f);
    EXPECT_FLOAT_EQ(level->m_AmbientColor.z, 0.3f);
    EXPECT_FLOAT_EQ(level->m_Direction.y, -1.0f);
    EXPECT_EQ(level->m_Name, XString("SL.5.1"));
    EXPECT_FLOAT_EQ(LightingService::GetSunLevelLight(5, 0)->m_DiffuseColor.x, 0.0f);

    // Moved into the open the object tests again and its sun grows by at most 0.1 a visit.
    handle.SetPosition(kOpenSky);
    Frame();
    EXPECT_FLOAT_EQ(record->SunTarget, 1.0f);
    EXPECT_NEAR(record->SunVisibility, 0.35f, 0.01f);
    EXPECT_EQ(record->SunBlocker, 0);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_NEAR(record->SunVisibility, 1.0f, 1e-3f);
    EXPECT_EQ(handle.GetSceneLight(), LightingService::GetSunLevelLight(5, 5));
}

TEST_F(LightingOverLand, TheRotationCastsOneRayPerFrameAndACarvedBlockerIsTestedAgain)
{
    std::vector<std::unique_ptr<PointLightHandle>> handles;
    for (int i = 0; i < 3; ++i) {
        handles.push_back(std::make_unique<PointLightHandle>(8, false));
        handles.back()->SetPosition(kUnderBlock + XVector3{float(i) * 0.5f, 0.0f, 0.0f});
    }
    EXPECT_EQ(LightingService::GetNewLightCount(), 3u);
    Frame(); // each new record casts its own first ray
    EXPECT_EQ(LightingService::GetNewLightCount(), 0u);
    for (auto& h : handles)
        h->SetPosition(kOpenSky);
    auto waiting = [&] {
        int n = 0;
        for (auto& h : handles)
            n += Record(*h)->NeedsSunTest;
        return n;
    };
    EXPECT_EQ(waiting(), 3);
    Frame();
    EXPECT_EQ(waiting(), 2);
    Frame();
    Frame();
    EXPECT_EQ(waiting(), 0);

    // Under the middle of a voxel column of the block; then the voxel that stopped the ray is
    // carved away.
    handles[0]->SetPosition(kUnderBlock + XVector3{1.0f, 0.0f, 1.0f});
    Frame();
    Frame();
    Frame();
    LightRecord* record = Record(*handles[0]);
    ASSERT_NE(record->SunBlocker, 0);
    EXPECT_NEAR(record->SunTarget, 0.25f, 0.01f);
    ASSERT_TRUE(ClearLandVoxel(record->SunBlocker, 0));
    Frame();
    Frame();
    Frame();
    EXPECT_NE(record->SunBlocker, 0); // the next voxel up holds the sun back now
    EXPECT_GT(record->SunTarget, 0.25f);
}

TEST_F(LightingOverLand, OwnLightsTakeThePoolInBinEightThenLightsOfTheirOwn)
{
    const uint32_t pool = LightingService::GetFreePoolCount();
    ASSERT_EQ(pool, LightingService::kPoolLights);
    std::vector<std::unique_ptr<PointLightHandle>> handles;
    for (uint32_t i = 0; i <= LightingService::kPoolLights; ++i)
        handles.push_back(std::make_unique<PointLightHandle>(8, true));
    EXPECT_EQ(LightingService::GetFreePoolCount(), 0u);
    LightRecord* last = Record(*handles.back());
    const uint32_t expected = handles.back()->GetIndex() + LightingService::kPoolLights;
    EXPECT_EQ(last->PoolIndex, expected);
    EXPECT_EQ(last->SunLight->m_Name, XString(("Light." + std::to_string(expected)).c_str()));
    EXPECT_EQ(last->PointLight->m_Name, XString(("PointLight." + std::to_string(expected)).c_str()));
    // Another bin never uses the pool.
    PointLightHandle other(12, true);
    EXPECT_GE(Record(other)->PoolIndex, LightingService::kPoolLights);

    // Releasing gives the pool light back; releasing twice changes nothing more.
    handles[3]->Release();
    handles[3]->Release();
    EXPECT_EQ(LightingService::GetFreePoolCount(), 1u);
    // A released record is reused by the next creation.
    const uint16_t freed = handles[4]->GetIndex();
    handles[4]->Release();
    PointLightHandle reused(8, false);
    EXPECT_EQ(reused.GetIndex(), freed);
}

TEST_F(LightingOverLand, ReleasingANewRecordTakesItOutOfTheQueue)
{
    PointLightHandle a(8, false), b(8, false);
    EXPECT_EQ(LightingService::GetNewLightCount(), 2u);
    a.Release();
    EXPECT_EQ(LightingService::GetNewLightCount(), 1u);
    EXPECT_FALSE(a.IsLive());
    a.SetPosition(kOpenSky); // a released handle does nothing
    Frame();
}

TEST_F(LightingOverLand, TheNearestLandscapeLightLightsAnOwnLightRecordByItsDistance)
{
    ZefPtr<LandscapeGraphicEntity> land(
        static_cast<LandscapeGraphicEntity*>(LandscapeGraphicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(land.Get()), kNoTask);
    const XVector3 lamp{100.0f, 0.0f, 0.0f};
    const uint8_t light = land->AddPointLight(lamp, true, 0x0000FFu, 10.0f);
    ASSERT_NE(light, kNoLandPointLight);
    struct Case
    {
        const char* Name;
        float Distance;
        float Target;
    };
    const Case cases[] = {{"AtTheLight", 0.0f, 2.0f}, {"HalfWay", 5.0f, 1.0f}, {"NearTheEdge", 9.0f, 0.2f}};
    for (const Case& c : cases) {
        PointLightHandle handle(8, true);
        handle.SetPosition(lamp + XVector3{0.0f, 0.0f, c.Distance});
        Frame(); // the first sun ray
        LightRecord* record = Record(handle);
        // The rotation needs a frame with its ray budget for each of sun and light.
        for (int i = 0; i < 40 && record->NeedsPointTest != 0; ++i)
            Frame();
        EXPECT_EQ(record->LandscapeLight, light) << c.Name;
        EXPECT_NEAR(record->PointTarget, c.Target, 1e-4f) << c.Name;
        EXPECT_NEAR(record->PointFactor, c.Target, 1e-4f) << c.Name;
        EXPECT_NEAR(record->PointLight->m_DiffuseColor.x, c.Target, 1e-3f) << c.Name;
        EXPECT_EQ(record->PointLight->m_DiffuseColor.y, 0.0f) << c.Name;
    }
    // Out of reach: no landscape light, a black point light.
    PointLightHandle far(8, true);
    far.SetPosition(lamp + XVector3{0.0f, 0.0f, 11.0f});
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(Record(far)->LandscapeLight, LightingService::kNoLandscapeLight);
    EXPECT_EQ(Record(far)->PointLight->m_DiffuseColor.x, 0.0f);
}

TEST_F(LightingOverLand, HostileValuesKeepSaneLighting)
{
    SetVector("Sun.LightVector", {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f});
    Frame();
    EXPECT_FLOAT_EQ(LightingService::GetSunVector().y, 1.0f);
    EXPECT_FLOAT_EQ(LightingService::GetSunVector().x, 0.0f);
    EXPECT_NE(m_Log.m_Text.find("Sun.LightVector is not a usable vector"), std::string::npos);
    // A scene bin past the table lights the object from bin 8.
    PointLightHandle odd(200, false);
    ASSERT_TRUE(odd.IsLive());
    EXPECT_EQ(Record(odd)->SceneBin, LightingService::kPoolSceneBin);
    // NaN brightness sits at level 0.
    odd.SetBrightness(std::numeric_limits<float>::quiet_NaN());
    odd.SetPosition(kOpenSky);
    Frame();
    EXPECT_EQ(odd.GetSceneLight(), LightingService::GetSunLevelLight(8, 0));
}

TEST_F(LightingOverLand, HandlesOfACleanedUpServiceDoNothing)
{
    PointLightHandle handle(8, true);
    ASSERT_TRUE(handle.IsLive());
    m_Manager->RemoveAllTasks();
    EXPECT_EQ(LightingService::Get(), nullptr);
    EXPECT_FALSE(handle.IsLive());
    handle.SetColor(1, 0, 0);
    handle.Release();
    // A second service while one lives says so and leaves the tables to the first.
    m_Lighting = static_cast<LightingService*>(LightingService::sClass.CreateInstance());
    ASSERT_NE(m_Manager->AddTask(m_Lighting.Get()), kNoTask);
    ZefPtr<LightingService> second(static_cast<LightingService*>(LightingService::sClass.CreateInstance()));
    second->SFLB_Initialize();
    EXPECT_EQ(LightingService::Get(), m_Lighting.Get());
    PointLightHandle fresh(8, true);
    EXPECT_TRUE(fresh.IsLive());
}

} // namespace
