#pragma once
// LocatorPath and FindLocator: a named locator of a scene graph (an XGroup named so whose core is
// an XMatrix or a transform) and the matrix cores from the root down to it, root first, so that
// its world transform can be read again while the graph moves. The sky box finds its sun and
// stars with it, graphic entities the attachment points of their models. Reference counted; main
// thread only, and a search does not nest (a search started from inside another finds nothing).
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class XMatrix;
class XNode;

class LocatorPath
{
public:
    LocatorPath() = default;
    LocatorPath(const LocatorPath&) = delete;
    LocatorPath& operator=(const LocatorPath&) = delete;

    // The path answers for no interface but itself.
    ZefResult QueryInterface(const ZefGuid& iid, void** out);
    uint32_t AddRef() { return ++m_References; }
    uint32_t Release();

    // The located node's world transform: each matrix taken inside its parent's, root first.
    XMatrix43 GetTransform() const;
    uint32_t GetDepth() const { return uint32_t(m_Nodes.size()); }
    std::vector<ZefPtr<XMatrix>>& Nodes() { return m_Nodes; }

private:
    ~LocatorPath();

    std::vector<ZefPtr<XMatrix>> m_Nodes;
    uint32_t m_References = 0;
};

// The path to the first locator of that name in a depth-first walk from root, or none (also for a
// null root or name, and for a graph that nests too deep to walk).
ZefPtr<LocatorPath> FindLocator(XNode* root, const char* name);
