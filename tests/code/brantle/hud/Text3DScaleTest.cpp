// A scene text's size factor: 1 between the near and far scaling distances, the depth over the far
// one beyond it (so a far label keeps its size on screen), the depth over the near one inside it.
// The depth is measured along the world camera's line of sight, not straight from the eye.
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/Text3DEntity.h"
#include "engine/scene/display/XCamera.h"

#include <gtest/gtest.h>

namespace {

class Text3DScaleFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        ASSERT_EQ(m_Manager->AddResource(XString("HUD.3DText.MaxScalingDist"), 300.0f, kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("HUD.3DText.MinScalingDist"), 100.0f, kMatchSection, 0), S_OK);
        m_Camera = ZefPtr<XCamera>(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
        ASSERT_EQ(m_Camera->SetPosition({0.0f, 0.0f, 0.0f}), S_OK);
        GetAppData()->WorldCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(m_Camera.Get()));
        m_Text = ZefPtr<Text3DEntity>(static_cast<Text3DEntity*>(Text3DEntity::sClass.CreateInstance()));
    }
    void TearDown() override
    {
        GetAppData()->WorldCamera.Reset();
        GameDataFixture::TearDown();
    }

    ZefPtr<XCamera> m_Camera;
    ZefPtr<Text3DEntity> m_Text;
};

TEST_F(Text3DScaleFixture, FarTextGrowsWithItsDepthAndNearTextShrinks)
{
    const struct
    {
        const char* Name;
        XVector3 Target; // the camera looks from the origin towards it
        XVector3 Point;
        float Depth;
        float Scale;
    } cases[] = {
        {"between the distances", {0, 0, 1}, {0, 0, 200}, 200.0f, 1.0f},
        {"at the far distance", {0, 0, 1}, {0, 0, 300}, 300.0f, 1.0f},
        {"twice the far distance", {0, 0, 1}, {0, 0, 600}, 600.0f, 2.0f},
        {"far, behind the eye", {0, 0, 1}, {0, 0, -900}, 900.0f, 3.0f},
        {"far along a turned sight, off its line", {1, 0, 0}, {750, 400, 0}, 750.0f, 2.5f},
        {"inside the near distance", {0, 0, 1}, {0, 0, 50}, 50.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(m_Camera->SetTarget(c.Target), S_OK);
        EXPECT_NEAR(m_Text->GetDistanceScale(c.Point), c.Scale, 1e-4f);
        EXPECT_NEAR(m_Text->GetDepth(), c.Depth, 1e-2f);
    }
}

// Without a far distance ("HUD.3DText.MaxScalingDist" 0) a far text keeps its plain size; without
// a world camera every text does.
TEST_F(Text3DScaleFixture, NoFarDistanceOrNoCameraLeavesTheSizeAlone)
{
    ASSERT_EQ(m_Camera->SetTarget({0, 0, 1}), S_OK);
    ASSERT_EQ(ZNSetDataFloat("HUD.3DText.MaxScalingDist", 0.0f), S_OK);
    EXPECT_FLOAT_EQ(m_Text->GetDistanceScale({0, 0, 600}), 1.0f);
    GetAppData()->WorldCamera.Reset();
    EXPECT_FLOAT_EQ(m_Text->GetDistanceScale({0, 0, 50}), 1.0f);
}

} // namespace
