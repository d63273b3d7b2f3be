/*
 * Walks a graph with a stack of the matrix cores currently open and passes that stack to the scene
 * for each camera, light or proxy it reaches. PreApply has to run before each walk: it empties the
 * stack and picks the root value that Record sends along.
 */
#include "engine/scene/actions/XGatherSceneAction.h"

#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XLight.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "engine/scene/graph/XShape.h"

ZEF_IMPLEMENT_CLASS(XGatherSceneAction, XAction)

namespace {
// Groups, interior nodes, cores and switches walk as the root action does.
const XActionMethodRow kGatherRows[] = {
    {&XMatrix::kClassGuid, &XGatherSceneAction::GatherMatrix, kActionModeExact, 0},
    {&XSceneCamera::kClassGuid, &XGatherSceneAction::GatherCamera, kActionModeExact, 0},
    {&XLight::kClassGuid, &XGatherSceneAction::GatherLight, kActionModeExact, 0},
    {&XProxy::kClassGuid, &XGatherSceneAction::GatherProxy, kActionModeExact, 0},
    {&XShape::kClassGuid, &XGatherSceneAction::SkipShape, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The cast is unchecked, so these handlers belong only in this action's method table.
XGatherSceneAction* Gather(XAction* action)
{
    return static_cast<XGatherSceneAction*>(action);
}
} // namespace
ZEF_ACTION_METHODS(XGatherSceneAction, kGatherRows)

XGatherSceneAction::~XGatherSceneAction() = default;

ZefResult XGatherSceneAction::SetScene(XScene* scene)
{
    m_scene = scene;
    return S_OK;
}

// 0 can't be mistaken for a real value, since numbering starts at 1.
uint32_t XGatherSceneAction::GetRootValue(XContainer* root) const
{
    auto found = m_rootValues.find(root);
    return found != m_rootValues.end() ? found->second : 0;
}

ZefResult XGatherSceneAction::PreApply(XContainer* root)
{
    m_path.clear();
    // The size is read before the insertion: with two roots known, a third gets 3. A known root
    // keeps its number.
    auto [at, added] = m_rootValues.try_emplace(root, uint32_t(m_rootValues.size() + 1));
    m_rootValue = at->second;
    return S_OK;
}

// Without a scene the walk still succeeds and records nothing. The path pointer is good only until
// the next push or pop.
ZefResult XGatherSceneAction::Record(int kind, XContainer* node)
{
    if (m_scene.Get() == nullptr)
        return S_OK;
    return m_scene->Add(XScene::Kind(kind), static_cast<XNode*>(node), m_rootValue, m_path.data(),
                        uint32_t(m_path.size()));
}

ZefResult XGatherSceneAction::GatherMatrix(XAction* action, XContainer* core)
{
    XGatherSceneAction* gather = Gather(action);
    // Pushed before the descent and popped whatever its result, so siblings don't inherit this
    // matrix.
    gather->m_path.push_back(static_cast<XMatrix*>(core));
    ZefResult result = XAction::TraverseCurrentGroup(action, core);
    gather->m_path.pop_back();
    return result;
}

ZefResult XGatherSceneAction::GatherCamera(XAction* action, XContainer* node)
{
    return Gather(action)->Record(XScene::kCameras, node);
}

ZefResult XGatherSceneAction::GatherLight(XAction* action, XContainer* node)
{
    return Gather(action)->Record(XScene::kLights, node);
}

ZefResult XGatherSceneAction::GatherProxy(XAction* action, XContainer* node)
{
    return Gather(action)->Record(XScene::kProxies, node);
}

ZefResult XGatherSceneAction::SkipShape(XAction*, XContainer*)
{
    return S_OK;
}
