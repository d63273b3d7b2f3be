#pragma once
// XNode: the base of every scene-graph node. A node carries data only; what a traversal does
// with it is decided by the action that reaches it, through the node's container-class id.
//
// Bounds is a sphere in the node's own frame around the node and all its descendants (radius
// below 0: empty). A parent holds its children by counted references; a node never points up.
#include "engine/runtime/math/XBoundSphere.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <cstdint>

// How the bound action treats a node's Bounds.
enum UpdateMode : uint32_t
{
    kUpdateModeStatic = 0,  // the stored Bounds stand
    kUpdateModeDynamic = 1, // recomputed on every pass
    kUpdateModeIgnore = 2,  // a group computes once and turns static; other nodes as dynamic
};

class XNode : public XContainer
{
    ZEF_DECLARE_CLASS(XNode, XContainer, "{bf1e8b2b-025d-4eb2-b937-05575e5771d3}")
public:
    XNode() { m_Bounds.SetEmpty(); }

    XBoundSphere m_Bounds;
    uint32_t m_BoundMode = kUpdateModeDynamic;
    XString m_Name;

    static const XEnumInfo kUpdateModeEnum;
};
