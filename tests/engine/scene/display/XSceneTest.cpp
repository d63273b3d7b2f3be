// The gathered scene: entries by root and node, removal by root, and world matrices as the
// product of the path's cores, nearest core first.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/graph/XTransform.h"

namespace {

TEST(XSceneTest, AWorldMatrixAppliesTheNearestCoreFirst)
{
    ZefPtr<XScene> scene(static_cast<XScene*>(XScene::CreateObject()));
    ZefPtr<XPointLight> light = MakeScene<XPointLight>();
    ZefPtr<XMatrix> outer = MakeScene<XMatrix>();
    outer->m_Matrix.SetScale(2, 2, 2);
    ZefPtr<XTransform> inner = MakeScene<XTransform>();
    inner->SetTranslate({1, 0, 0}); // an edited transform derives its matrix first
    XMatrix* path[2] = {outer.Get(), inner.Get()};
    ASSERT_EQ(scene->AddLight(light.Get(), 7, path, 2), S_OK);

    const XMatrix43* world = nullptr;
    ASSERT_EQ(scene->GetWorldMatrix(XScene::kLights, light.Get(), 7, &world), S_OK);
    XVector3 origin;
    origin.TransformPoint({0, 0, 0}, *world);
    EXPECT_FLOAT_EQ(origin.x, 2.0f); // moved by 1, then scaled by 2
    EXPECT_EQ(scene->GetWorldMatrix(XScene::kLights, light.Get(), 8, &world), E_FAIL);
    EXPECT_EQ(world, nullptr);
}

TEST(XSceneTest, RemovingWithoutANodeClearsOneRootOnly)
{
    ZefPtr<XScene> scene(static_cast<XScene*>(XScene::CreateObject()));
    ZefPtr<XPointLight> a = MakeScene<XPointLight>();
    ZefPtr<XPointLight> b = MakeScene<XPointLight>();
    EXPECT_EQ(scene->AddLight(a.Get(), 1, nullptr, 0), S_OK);
    EXPECT_EQ(scene->AddLight(b.Get(), 1, nullptr, 0), S_OK);
    EXPECT_EQ(scene->AddLight(a.Get(), 2, nullptr, 0), S_OK);
    EXPECT_EQ(scene->AddLight(a.Get(), 2, nullptr, 0), S_OK); // replaces its own entry
    EXPECT_EQ(scene->GetLightCount(), 3u);
    EXPECT_EQ(scene->Remove(XScene::kLights, nullptr, 1), S_OK);
    EXPECT_EQ(scene->GetLightCount(), 1u);
    XNode* node = nullptr;
    uint32_t root = 0;
    ASSERT_EQ(scene->GetAt(XScene::kLights, 0, &node, &root), S_OK);
    EXPECT_EQ(node, a.Get());
    EXPECT_EQ(root, 2u);
    EXPECT_EQ(scene->Remove(XScene::kLights, b.Get(), 2), E_FAIL);
    EXPECT_EQ(scene->GetAt(XScene::kLights, 1, &node, &root), E_INVALIDARG);
}

} // namespace
