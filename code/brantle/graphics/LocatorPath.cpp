/*
 * Finds a named group in a scene graph and keeps the chain of matrices leading to it, so its world
 * transform can be computed again at a later time without a new search. FindLocator runs an action
 * over the graph with two handlers of its own: one keeps a stack of the matrices being entered,
 * the other copies that stack when the name matches and stops the traversal. The handlers share
 * one global search state, so a second search cannot run inside the first. GetTransform then
 * multiplies the stored chain.
 */
#include "code/brantle/graphics/LocatorPath.h"

#include "engine/runtime/object/ZefClass.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XTransform.h"

#include <cstring>

namespace {

// The one search in progress: the traversal's handlers are plain functions.
struct LocatorSearch
{
    // The matrices around the current point of the traversal, outermost first.
    std::vector<ZefPtr<XMatrix>> Path;
    const char* Name = nullptr;
    LocatorPath* Result = nullptr;
    bool Searching = false;
};
LocatorSearch gLocatorSearch;

bool LocatorIsMatrixCore(XCore* core)
{
    return core != nullptr && core->GetClass()->IsDerivedFrom(&XMatrix::sClass);
}

// A matrix core: its group's children lie inside it.
ZefResult LocatorVisitMatrix(XAction* action, XContainer* core)
{
    // Pushed for the time its group is walked and popped on every result, a stop included. The
    // match must therefore copy the path before it returns.
    gLocatorSearch.Path.emplace_back(static_cast<XMatrix*>(core));
    const ZefResult result = XAction::TraverseCurrentGroup(action, core);
    gLocatorSearch.Path.pop_back();
    return result;
}

ZefResult LocatorVisitGroup(XAction* action, XContainer* node)
{
    auto* group = static_cast<XGroup*>(node);
    XCore* core = group->GetCore();
    // A group counts only if its core is a matrix, which also makes the cast below valid. The
    // first match in traversal order wins.
    if (!LocatorIsMatrixCore(core) || std::strcmp(group->m_Name.GetText(), gLocatorSearch.Name) != 0)
        return XAction::ApplyToGroup(action, node);
    gLocatorSearch.Result->Nodes() = gLocatorSearch.Path;
    // The group is met before its core, so the core is not on the stack yet and is added by hand.
    gLocatorSearch.Result->Nodes().emplace_back(static_cast<XMatrix*>(core));
    return ZEF_E_STOPTRAVERSAL;
}

// A transform whose source fields changed since the last walk gets its matrix first, as every
// traversal does.
void LocatorRefreshMatrix(XMatrix* node)
{
    if (!ZefIsModified(node))
        return;
    // XTransform is tested last because its test also accepts classes derived from it, and the
    // cast decides which UpdateMatrix runs.
    const ZefClass* cls = node->GetClass();
    if (cls->IsDerivedFrom(&XJointTransform::sClass))
        static_cast<XJointTransform*>(node)->UpdateMatrix();
    else if (cls->IsDerivedFrom(&XPivotTransform::sClass))
        static_cast<XPivotTransform*>(node)->UpdateMatrix();
    else if (cls->IsDerivedFrom(&XTransform::sClass))
        static_cast<XTransform*>(node)->UpdateMatrix();
}

} // namespace

LocatorPath::~LocatorPath() = default;

ZefResult LocatorPath::QueryInterface(const ZefGuid&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t LocatorPath::Release()
{
    // The count is copied first, since the member is gone after the delete.
    const uint32_t left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

XMatrix43 LocatorPath::GetTransform() const
{
    // Computed anew at each call, from the outermost matrix inward, so changed transforms are
    // picked up. An empty path gives the identity.
    XMatrix43 world = XMatrix43::Identity;
    for (const ZefPtr<XMatrix>& node : m_Nodes) {
        LocatorRefreshMatrix(node.Get());
        world.Multiply(node->m_Matrix, world);
    }
    return world;
}

ZefPtr<LocatorPath> FindLocator(XNode* root, const char* name)
{
    if (root == nullptr || name == nullptr || gLocatorSearch.Searching)
        return nullptr;
    ZefPtr<XAction> action(static_cast<XAction*>(XAction::sClass.CreateInstance()));
    XActionDispatchTable* table = action ? action->GetDispatchTable() : nullptr;
    if (table == nullptr)
        return nullptr;
    // Transforms keep their own handlers, which bring the matrix up to date and pass it on here.
    (void)table->AddHandler(&XMatrix::sClass, &LocatorVisitMatrix, kActionModeInherit);
    (void)table->AddHandler(&XGroup::sClass, &LocatorVisitGroup, kActionModeExact);
    action->RefreshHandlers();

    ZefPtr<LocatorPath> path(new LocatorPath);
    gLocatorSearch.Path.clear();
    gLocatorSearch.Name = name;
    gLocatorSearch.Result = path.Get();
    gLocatorSearch.Searching = true;
    const ZefResult result = action->Apply(root);
    gLocatorSearch.Path.clear();
    // The name belongs to the caller and the path may be released, so neither pointer is kept
    // after the search.
    gLocatorSearch.Name = nullptr;
    gLocatorSearch.Result = nullptr;
    gLocatorSearch.Searching = false;
    // Any other result means no match or a failed traversal; the unused path is released on
    // return.
    if (result != ZEF_E_STOPTRAVERSAL)
        return nullptr;
    return path;
}
