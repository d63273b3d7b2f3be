#pragma once
// XScene: a gathered view of a graph. For every scene camera, light and proxy found under a root
// it keeps the path of matrix cores from the root down and computes the node's world matrix on
// request; the renderer sets up the gathered lights once per frame from it.
//
//   scene->AddLight(light, rootValue, path, pathLength);
//   const XMatrix43* world = nullptr;
//   scene->GetLightWorldMatrix(light, rootValue, &world);
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/graph/XMatrix.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class XNode;

class XScene : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XScene, ZefNoParent, "{f52cbca9-64e5-4fd1-8fac-6565084bba0a}")
    ZEF_DECLARE_INTERFACES()
public:
    // One list per kind: cameras, lights, proxies.
    enum Kind
    {
        kCameras = 0,
        kLights = 1,
        kProxies = 2,
    };

    // Copies the path (holding each core) for {root, node}, replacing an entry already there.
    ZefResult Add(Kind kind, XNode* node, uint32_t root, XMatrix* const* path, uint32_t pathLength);
    // With a node the one entry goes (E_FAIL when absent); with null every entry of the root.
    ZefResult Remove(Kind kind, XNode* node, uint32_t root);
    uint32_t GetCount(Kind kind) const;
    // The entry index steps from the first in key order; E_INVALIDARG beyond the count.
    ZefResult GetAt(Kind kind, uint32_t index, XNode** node, uint32_t* root) const;
    // The product of the path's matrices, nearest core first, mapping the node's space to the
    // root's; E_FAIL (and null) for an entry that is not there. Recomputed on every call.
    ZefResult GetWorldMatrix(Kind kind, XNode* node, uint32_t root, const XMatrix43** out);
    void Clear();

    ZefResult AddLight(XNode* node, uint32_t root, XMatrix* const* path, uint32_t length)
    {
        return Add(kLights, node, root, path, length);
    }
    uint32_t GetLightCount() const { return GetCount(kLights); }

private:
    struct Entry
    {
        std::vector<ZefPtr<XMatrix>> Path;
        XMatrix43 World = XMatrix43::Identity;
    };
    using Key = std::pair<uint32_t, XNode*>;
    std::map<Key, Entry> m_lists[3];
};
