// The front end's pictures on a real graphical resource manager: one registered light per scene
// bin, made once, pointing the normalised bank direction and coloured from the banks, gone with
// the scene; a divide without its mesh is reported and left out; with it, its clips play by name
// and report their end.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/engine/resources/MeshTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/flow/FrontEndGraphic.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <gtest/gtest.h>

namespace {

class FrontEndGraphicTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Manager = Resources(); // shut down and let go by the flow's fixture
        ASSERT_NE(m_Manager, nullptr);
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

TEST_F(FrontEndGraphicTest, ADivideWithItsMeshPlaysItsClipsByNameUntilTheyEnd)
{
    using namespace meshtest;
    // A divide of one moving part with two of the four clips, between its depth-clear quads.
    ZefPtr<XGroup> body = New<XGroup>();
    ZefPtr<XGroup> band = MovedGroup(body.Get(), "Curve", {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(band->AddChild(ShapeOf(New<XSimpleShader>().Get(), Triangle(kVertexColours).Get(), "band").Get()), S_OK);
    ZefPtr<XGraphSet> set = MeshGraphSet(body.Get(), MoveClips("Curve", 0.5f, "In_Curve", "Out_Curve", 0.5f).Get());
    ASSERT_EQ(ZefSaveObject(Path("divide.zef").c_str(), set.Get()), S_OK);
    WriteTga("quad.tga", 16, 16);
    const ZefMeshFileResourceRow mesh = {"ZN.Mesh.BlueDivide", 2, 31, "divide.zef", XMeshResource::kFlagLit, nullptr};
    const ZefBitmapResourceRow quad = {
        "ZNFE.ZBuffer", 2, 30, "quad.tga", 1, 1, kBitmapFrameCounts | kBitmapDepthWrites | kBitmapDepthOnly};
    ASSERT_EQ(m_Manager->RegisterMeshFileResources(&mesh, 1), S_OK);
    ASSERT_EQ(m_Manager->RegisterBitmapResources(&quad, 1), S_OK);
    ASSERT_EQ(m_Manager->LoadSection(2), S_OK);

    std::unique_ptr<FrontEndScene> scene = ZNMakeFrontEndGraphic();
    InfoLogCapture log;
    FrontEndDivide::ClipPlayer* divide = scene->BuildDivide();
    ASSERT_NE(divide, nullptr);
    EXPECT_EQ(log.Text().find("Failed to create Mesh"), std::string::npos);
    EXPECT_NE(m_Manager->FindLight(31, "FrontendMeshLight"), nullptr) << "lit by the mesh light of its bin";

    EXPECT_FALSE(divide->Play("In_Split")) << "no such clip";
    ASSERT_TRUE(divide->Play("In_Curve"));
    EXPECT_FALSE(divide->Finished());
    EXPECT_EQ(m_Manager->Update(0.3f), S_OK);
    EXPECT_FALSE(divide->Finished());
    EXPECT_EQ(m_Manager->Update(0.3f), S_OK);
    EXPECT_TRUE(divide->Finished());
    divide->Stop();
    ASSERT_TRUE(divide->Play("Out_Curve"));
    divide->Stop(); // stopped before its end
    EXPECT_TRUE(divide->Finished());
}

} // namespace
