#include "engine/resources/ZefGraphShapeCheck.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XSkin.h"

#include <vector>

namespace {

struct Frame
{
    XInteriorNode* Node;
    uint32_t Next;
};

XInteriorNode* AsInterior(XNode* node)
{
    return node != nullptr && node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass)
               ? static_cast<XInteriorNode*>(node)
               : nullptr;
}

// The nodes the walks go on to from node: a skin's skeleton (walked before its children), then
// the children.
XNode* SkeletonOf(XInteriorNode* node)
{
    return node->GetClass()->IsDerivedFrom(&XSkin::sClass) ? static_cast<XSkin*>(node)->m_Skeleton : nullptr;
}

uint32_t NextCount(XInteriorNode* node)
{
    return node->GetChildCount() + (SkeletonOf(node) != nullptr ? 1 : 0);
}

XNode* NextAt(XInteriorNode* node, uint32_t index)
{
    XNode* skeleton = SkeletonOf(node);
    if (skeleton == nullptr)
        return node->GetChild(index);
    return index == 0 ? skeleton : node->GetChild(index - 1);
}

} // namespace

ZefResult ZefCheckGraphShape(XNode* root, const char* what)
{
    if (what == nullptr)
        what = "";
    XInteriorNode* top = AsInterior(root);
    if (top == nullptr)
        return S_OK;
    // A depth-first walk with its own stack. A graph that contains itself nests without end, so
    // it is caught by the depth limit; only then is the path searched to tell the two apart.
    std::vector<Frame> path = {{top, 0}};
    uint32_t paths = 1;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.Next >= NextCount(frame.Node)) {
            path.pop_back();
            continue;
        }
        XNode* child = NextAt(frame.Node, frame.Next++);
        if (++paths > kZefMaxGraphPaths) {
            ZefReportErrorF("The geometry graph of %s reaches more than %u nodes: it is refused\n", what,
                            kZefMaxGraphPaths);
            return E_FAIL;
        }
        XInteriorNode* interior = AsInterior(child);
        if (interior == nullptr)
            continue;
        if (path.size() >= kZefMaxGraphLevels) {
            bool loops = false;
            for (const Frame& on : path)
                loops = loops || on.Node == interior;
            if (loops)
                ZefReportErrorF("The geometry graph of %s contains itself: it is refused\n", what);
            else
                ZefReportErrorF("The geometry graph of %s nests deeper than %u levels: it is refused\n", what,
                                kZefMaxGraphLevels);
            return E_FAIL;
        }
        path.push_back({interior, 0});
    }
    return S_OK;
}

void ZefCutGraph(XNode* root)
{
    std::vector<ZefPtr<XInteriorNode>> pending;
    if (XInteriorNode* top = AsInterior(root))
        pending.emplace_back(top);
    // Every node is emptied when first reached, so each is taken once and the walk ends.
    while (!pending.empty()) {
        ZefPtr<XInteriorNode> node = std::move(pending.back());
        pending.pop_back();
        for (uint32_t i = 0; i < NextCount(node.Get()); ++i)
            if (XInteriorNode* next = AsInterior(NextAt(node.Get(), i)))
                pending.emplace_back(next);
        // Emptying an array cannot fail.
        (void)node->m_Children.Remove(0, node->GetChildCount());
        if (SkeletonOf(node.Get()) != nullptr)
            static_cast<XSkin*>(node.Get())->SetSkeleton(nullptr);
    }
}
