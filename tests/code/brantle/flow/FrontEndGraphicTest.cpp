// The front end's pictures on a real graphical resource manager: one registered light per scene
// bin, made once, pointing the normalised bank direction and coloured from the banks, gone with
// the scene; a divide without its mesh is reported and left out.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/flow/FrontEndGraphic.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <gtest/gtest.h>

namespace {

class FrontEndGraphicTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Manager = ZefGetGraphicalResourceManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Manager->Shutdown(), S_OK);
        EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
        FlowTest::TearDown();
    }
    XGraphicalResourceManager* m_Manager = nullptr;
};

TEST_F(FrontEndGraphicTest, AMeshLightIsMadeAndRegisteredOncePerSceneBin)
{
    const float ambient[3] = {0.25f, 0.5f, 0.75f};
    AddValue("ZNFE.AmbientColour", &ambient[0]);
    std::unique_ptr<FrontEndScene> scene = ZNMakeFrontEndGraphic();
    scene->SetLightDirection(XVector3{0.0f, 3.0f, -4.0f});
    XDirectionalLight* light = scene->GetMeshLight(31);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(scene->GetMeshLight(31), light);
    EXPECT_EQ(m_Manager->FindLight(31, "FrontendMeshLight"), light);
    EXPECT_TRUE(light->m_Direction.IsNear(XVector3{0.0f, 0.6f, -0.8f}, 1e-6f));
    EXPECT_TRUE(light->m_AmbientColor.IsNear(XVector3{0.25f, 0.5f, 0.75f}, 0.0f));
    EXPECT_TRUE(light->m_Enable);
    // Another bin gets a light of its own; a zero direction points into the screen.
    scene->SetLightDirection(XVector3{0.0f, 0.0f, 0.0f});
    XDirectionalLight* other = scene->GetMeshLight(12);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, light);
    EXPECT_TRUE(other->m_Direction.IsNear(XVector3{0.0f, 0.0f, -1.0f}, 0.0f));

    scene.reset();
    EXPECT_EQ(m_Manager->FindLight(31, "FrontendMeshLight"), nullptr);
    EXPECT_EQ(m_Manager->FindLight(12, "FrontendMeshLight"), nullptr);
}

TEST_F(FrontEndGraphicTest, ADivideWithoutItsMeshIsReportedAndLeftOut)
{
    std::unique_ptr<FrontEndScene> scene = ZNMakeFrontEndGraphic();
    InfoLogCapture log;
    EXPECT_EQ(scene->BuildDivide(), nullptr);
    EXPECT_NE(log.Text().find("Failed to create Mesh : ZN.Mesh,BlueDivide"), std::string::npos);
    scene->ShowBackdrop(3); // no backdrop resource: nothing shown, nothing broken
}

} // namespace
