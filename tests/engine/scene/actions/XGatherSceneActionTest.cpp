// The gather action: cameras, lights and proxies recorded with the matrix cores above them,
// shapes not entered, and roots kept apart.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XGatherSceneAction.h"
#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

namespace {
// Wraps a core in a new group, so that the core's matrix applies to whatever is later added under
// that group. The caller builds a chain of matrices by nesting such groups.
ZefPtr<XGroup> Moved(XCore* core)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    group->SetCore(core);
    return group;
}
} // namespace

TEST(GatherSceneActionTest, RecordsCamerasLightsAndProxiesWithTheirPaths)
{
    // The two levels use different core types on purpose of coverage: a matrix written directly
    // and a transform set through its translation. Each moves along its own axis, so a missing
    // level shows up as a zero in the expected sum.
    ZefPtr<XMatrix> outer = MakeScene<XMatrix>();
    outer->m_Matrix.SetTranslation(1, 0, 0);
    ZefPtr<XTransform> inner = MakeScene<XTransform>();
    inner->SetTranslate(XVector3{0, 2, 0});
    ZefPtr<XGroup> root = Moved(outer.Get());
    ZefPtr<XGroup> child = Moved(inner.Get());
    ZefPtr<XPointLight> light = MakeScene<XPointLight>();
    ZefPtr<XSceneCamera> camera = MakeScene<XSceneCamera>();
    ZefPtr<XProxy> proxy = MakeScene<XProxy>();
    // The camera hangs directly on the root and should see only the outer matrix, while the light
    // and proxy sit one group lower and see both.
    EXPECT_EQ(root->AddChild(camera.Get()), S_OK);
    EXPECT_EQ(root->AddChild(child.Get()), S_OK);
    EXPECT_EQ(child->AddChild(light.Get()), S_OK);
    EXPECT_EQ(child->AddChild(proxy.Get()), S_OK);
    EXPECT_EQ(root->AddChild(MakeScene<XShape>().Get()), S_OK);

    ZefPtr<XScene> scene(static_cast<XScene*>(XScene::sClass.CreateInstance()));
    ZefPtr<XGatherSceneAction> gather(static_cast<XGatherSceneAction*>(XGatherSceneAction::sClass.CreateInstance()));
    // The scene has to be set before Apply, because the gathered entries are read back from it
    // below.
    EXPECT_EQ(gather->SetScene(scene.Get()), S_OK);
    EXPECT_EQ(gather->GetScene(), scene.Get());
    ASSERT_EQ(gather->Apply(root.Get()), S_OK);

    // The root value is half of the key for a lookup: GetWorldMatrix takes the object and this
    // value, since one object can be reached from several roots.
    const uint32_t rootValue = gather->GetRootValue(root.Get());
    EXPECT_NE(rootValue, 0u);
    EXPECT_EQ(scene->GetCount(XScene::kCameras), 1u);
    EXPECT_EQ(scene->GetCount(XScene::kLights), 1u);
    EXPECT_EQ(scene->GetCount(XScene::kProxies), 1u);
    const XMatrix43* world = nullptr;
    // ASSERT is needed here because world starts as null and is dereferenced next. The light's
    // position is (1,0,0) from the outer matrix plus (0,2,0) from the inner one, giving (1,2,0).
    ASSERT_EQ(scene->GetWorldMatrix(XScene::kLights, light.Get(), rootValue, &world), S_OK);
    EXPECT_EQ(world->T, (XVector3{1, 2, 0}));
    ASSERT_EQ(scene->GetWorldMatrix(XScene::kCameras, camera.Get(), rootValue, &world), S_OK);
    EXPECT_EQ(world->T, (XVector3{1, 0, 0}));

    // Another root gathers under a value of its own.
    ZefPtr<XGroup> other = MakeScene<XGroup>();
    // The same light now has two parents. Its entry under the second root stands beside the first
    // one, so the light count goes from 1 to 2.
    EXPECT_EQ(other->AddChild(light.Get()), S_OK);
    ASSERT_EQ(gather->Apply(other.Get()), S_OK);
    EXPECT_NE(gather->GetRootValue(other.Get()), rootValue);
    EXPECT_EQ(scene->GetCount(XScene::kLights), 2u);
    // Gathering a known root again reuses its value and does not add its objects a second time, so
    // the count stays at 2 instead of growing to 3.
    ASSERT_EQ(gather->Apply(root.Get()), S_OK);
    EXPECT_EQ(gather->GetRootValue(root.Get()), rootValue);
    EXPECT_EQ(scene->GetCount(XScene::kLights), 2u);
}
