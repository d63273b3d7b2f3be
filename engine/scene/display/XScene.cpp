/*
 * Keeps cameras, lights and proxies in three maps keyed by root and node, each entry with its path
 * of matrix cores. World matrices are not kept current: GetWorldMatrix first refreshes modified
 * cores on the path, then multiplies them again. Keys sort by root first, so GetAt walks one
 * root's nodes together.
 */
#include "engine/scene/display/XScene.h"

#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XNode.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XTransform.h"

ZEF_IMPLEMENT_CLASS(XScene, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XScene)
ZEF_INTERFACE_ENTRY(XScene, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

namespace {
// A transform whose parts were edited derives its matrix again first.
void BringUpToDate(XMatrix* core)
{
    if (!ZefIsModified(core))
        return;
    // XTransform is tested last, so an object matching an earlier class is updated through that
    // class. Other cores keep their matrix as it is.
    ZefClass* cls = core->GetClass();
    if (cls->IsDerivedFrom(&XJointTransform::sClass))
        static_cast<XJointTransform*>(core)->UpdateMatrix();
    else if (cls->IsDerivedFrom(&XPivotTransform::sClass))
        static_cast<XPivotTransform*>(core)->UpdateMatrix();
    else if (cls->IsDerivedFrom(&XTransform::sClass))
        static_cast<XTransform*>(core)->UpdateMatrix();
}
} // namespace

ZefResult XScene::Add(Kind kind, XNode* node, uint32_t root, XMatrix* const* path, uint32_t pathLength)
{
    if (node == nullptr || (path == nullptr && pathLength > 0))
        return E_INVALIDARG;
    // The key holds the node as a plain pointer, so the entry should be removed before the node
    // goes away.
    Entry& entry = m_lists[kind][Key{root, node}];
    entry.Path.assign(path, path + pathLength);
    entry.World = XMatrix43::Identity;
    return S_OK;
}

ZefResult XScene::Remove(Kind kind, XNode* node, uint32_t root)
{
    auto& list = m_lists[kind];
    if (node != nullptr)
        return list.erase(Key{root, node}) > 0 ? S_OK : E_FAIL;
    // erase returns the following iterator; stepping from an erased one would be undefined.
    for (auto it = list.begin(); it != list.end();)
        it = it->first.first == root ? list.erase(it) : std::next(it);
    return S_OK;
}

uint32_t XScene::GetCount(Kind kind) const
{
    return uint32_t(m_lists[kind].size());
}

ZefResult XScene::GetAt(Kind kind, uint32_t index, XNode** node, uint32_t* root) const
{
    const auto& list = m_lists[kind];
    if (index >= list.size())
        return E_INVALIDARG;
    // Map iterators move one entry at a time, so the cost grows with the index.
    auto it = std::next(list.begin(), long(index));
    if (node != nullptr)
        *node = it->first.second;
    if (root != nullptr)
        *root = it->first.first;
    return S_OK;
}

// The result points into the entry: it is overwritten by the next call for the same key and dies
// with the entry. An empty path gives the identity.
ZefResult XScene::GetWorldMatrix(Kind kind, XNode* node, uint32_t root, const XMatrix43** out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    auto it = m_lists[kind].find(Key{root, node});
    if (it == m_lists[kind].end())
        return E_FAIL;
    Entry& entry = it->second;
    XMatrix43 product = XMatrix43::Identity;
    bool first = true;
    // The path runs from the outermost core inwards. With a move by 10 along x, then a scale by 2,
    // the point x = 1 is scaled to 2 and then moved to 12.
    for (const ZefPtr<XMatrix>& core : entry.Path) {
        BringUpToDate(core.Get());
        if (first) {
            product = core->m_Matrix;
            first = false;
        } else {
            // Nearer cores apply first: a point goes through the inner core, then the outer.
            XMatrix43 next;
            next.Multiply(core->m_Matrix, product);
            product = next;
        }
    }
    entry.World = product;
    *out = &entry.World;
    return S_OK;
}

void XScene::Clear()
{
    for (auto& list : m_lists)
        list.clear();
}
