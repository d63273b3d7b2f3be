// The Grib manager's drawing: the 32 scoped model lights from its start to its clean-up, and the
// line-of-sight sweep that fills the acting scenes' table, symmetric, from the ray casts' answers.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/graphics/GribLineOfSightSweep.h"
#include "code/brantle/graphics/GribModelLights.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <cstdio>
#include <string>

namespace {

class GribManagerGraphicsTest : public LandFixture
{
protected:
    ~GribManagerGraphicsTest() override
    {
        m_Manager->RemoveAllTasks();
        CollisionManagerService::Reset();
    }
    void SetVector(const char* name, const XVector3& value)
    {
        if (ZefSucceeded(ZNSetDataVector(name, value)))
            return;
        const float v[3] = {value.x, value.y, value.z};
        EXPECT_EQ(m_Data->AddResource(XString(name), v, 0, 0), S_OK) << name;
    }
    XDirectionalLight* Light(const char* format, int index)
    {
        char name[32];
        std::snprintf(name, sizeof name, format, index);
        XLight* light = m_Models.Get()->FindLight(kGribModelLightSceneBin, name);
        return light != nullptr && light->GetClass()->IsDerivedFrom(&XDirectionalLight::sClass)
                   ? static_cast<XDirectionalLight*>(light)
                   : nullptr;
    }

    GribModelResources m_Models;
};

TEST_F(GribManagerGraphicsTest, TheModelLightsLiveFromTheManagersStartToItsCleanUp)
{
    SetVector("GlobalLight.Ambient", {0.1f, 0.2f, 0.3f});
    SetVector("GlobalLight.Diffuse", {0.7f, 0.8f, 0.9f});
    SetVector("Sun.LightVector", {0.0f, 3.0f, 4.0f});
    EXPECT_EQ(Light("GribLight.%d", 0), nullptr);
    EXPECT_EQ(GetGribLineOfSightSweep(), nullptr);

    auto manager =
        ZefPtr<ZNGribManagerService>(static_cast<ZNGribManagerService*>(ZNGribManagerService::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(manager.Get()), kNoTask);
    EXPECT_NE(GetGribLineOfSightSweep(), nullptr);
    for (const char* format : {"GribLight.%d", "WeaponLight.%d"}) {
        for (int i = 0; i < 16; ++i) {
            XDirectionalLight* light = Light(format, i);
            ASSERT_NE(light, nullptr) << format << " " << i;
            EXPECT_TRUE(light->m_Scoped);
            EXPECT_EQ(light->m_AmbientColor.z, 0.3f);
            EXPECT_EQ(light->m_DiffuseColor.x, 0.7f);
            // Away from the sun, unit length.
            EXPECT_FLOAT_EQ(light->m_Direction.y, -0.6f);
            EXPECT_FLOAT_EQ(light->m_Direction.z, -0.8f);
        }
    }
    EXPECT_EQ(Light("GribLight.%d", 16), nullptr);

    m_Manager->RemoveAllTasks();
    EXPECT_EQ(GetGribLineOfSightSweep(), nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Light("GribLight.%d", i), nullptr) << i;
        EXPECT_EQ(Light("WeaponLight.%d", i), nullptr) << i;
    }
}

// The pending ray cast answered as the graphics service answers: the first land contact's time,
// above the sweep's time when the way is clear.
void AnswerSweep(GribLineOfSightSweep& sweep, uint32_t hitTime)
{
    DistributedRaycastRequest& request = sweep.GetRequest();
    ASSERT_TRUE(request.IsQueued());
    request.HitTime = hitTime;
    request.Flags = DistributedRaycastRequest::kReady;
}

void ClearLineOfSightTable()
{
    for (uint32_t a = 0; a < 16; ++a)
        for (uint32_t b = 0; b < 16; ++b)
            SetGribsSeeEachOther(a, b, false);
}

TEST(GribLineOfSightSweep, FillsTheTableSymmetricallyPairByPairFromTheRayCasts)
{
    ClearLineOfSightTable();
    GribLineOfSightSweep::Gribs gribs;
    for (int slot : {1, 3, 4}) {
        gribs.Present[size_t(slot)] = true;
        gribs.Position[size_t(slot)] = {float(slot) * 10.0f, 5.0f, 0.0f};
    }
    GribLineOfSightSweep sweep;
    sweep.Step(gribs);
    EXPECT_EQ(sweep.GetPairA(), 1);
    EXPECT_EQ(sweep.GetPairB(), 3);
    // From Grib 1 to Grib 3 in the sweep's 1000 ms.
    const DistributedRaycastRequest& request = sweep.GetRequest();
    EXPECT_EQ(request.Start.x, 10.0f);
    EXPECT_FLOAT_EQ(request.Velocity.x * 1000.0f, 20.0f);
    EXPECT_EQ(request.Velocity.y, 0.0f);
    EXPECT_EQ(request.TimeLimit, 1000u);

    // No answer yet: the pair stays.
    sweep.Step(gribs);
    EXPECT_EQ(sweep.GetPairB(), 3);

    SetGribsSeeEachOther(1, 4, true);
    struct Case
    {
        uint32_t HitTime;
        int A, B; // the pair answered
        bool See; // what the table then holds for it
        int NextA, NextB;
    };
    const Case cases[] = {
        {1001, 1, 3, true, 1, 4},  // clear all the way
        {400, 1, 4, false, 3, 4},  // land between: an earlier sight is taken back
        {1000, 3, 4, false, 1, 3}, // a contact at the very end stands between them too; wraps round
        {5000, 1, 3, true, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.HitTime);
        AnswerSweep(sweep, c.HitTime);
        sweep.Step(gribs);
        EXPECT_EQ(CanGribsSeeEachOther(uint32_t(c.A), uint32_t(c.B)), c.See);
        EXPECT_EQ(CanGribsSeeEachOther(uint32_t(c.B), uint32_t(c.A)), c.See);
        EXPECT_EQ(sweep.GetPairA(), c.NextA);
        EXPECT_EQ(sweep.GetPairB(), c.NextB);
    }
    EXPECT_FALSE(CanGribsSeeEachOther(1, 1));
    EXPECT_FALSE(CanGribsSeeEachOther(1, 16));
    ClearLineOfSightTable();
}

TEST(GribLineOfSightSweep, ALoneGribQueuesNothingAndAnOldAnswerIsReadOnce)
{
    ClearLineOfSightTable();
    GribLineOfSightSweep::Gribs gribs;
    gribs.Present[2] = gribs.Present[7] = true;
    GribLineOfSightSweep sweep;
    sweep.Step(gribs);
    ASSERT_EQ(sweep.GetPairB(), 7);
    AnswerSweep(sweep, 2000);
    // Grib 7 left before the answer: the pair it made is still filled, then nothing is queued.
    gribs.Present[7] = false;
    sweep.Step(gribs);
    EXPECT_TRUE(CanGribsSeeEachOther(2, 7));
    EXPECT_FALSE(sweep.GetRequest().IsQueued());
    SetGribsSeeEachOther(2, 7, false);
    sweep.Step(gribs);
    EXPECT_FALSE(CanGribsSeeEachOther(2, 7));
    EXPECT_FALSE(sweep.GetRequest().IsQueued());
}

} // namespace
