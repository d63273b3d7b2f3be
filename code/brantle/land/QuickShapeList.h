#pragma once
// QuickShapeList: a scene node that holds render shapes of the land mesh; the landscape keeps
// three (first pass, second pass, fringe) that the mesh builder fills.
#include "engine/scene/graph/XInteriorNode.h"

class QuickShapeList : public XInteriorNode
{
    ZEF_DECLARE_CLASS(QuickShapeList, XInteriorNode, "{49AEE763-E3C7-4818-8F14-60B37D81F57E}")
};
