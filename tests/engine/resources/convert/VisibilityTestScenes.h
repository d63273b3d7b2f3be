#pragma once
// Small scenes for the visibility tools: shapes of independent triangles, boxes of walls that
// face inwards, and groups holding shapes.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// A shape whose geometry holds the triangles of corners (three per triangle), indexed.
inline ZefPtr<XShape> TriangleShape(const std::vector<XVector3>& corners, XContainer* shader = nullptr)
{
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    std::copy(corners.begin(), corners.end(), coords->m_Coord.Edit(uint32_t(corners.size())));
    ZefPtr<XIndexSet> index = MakeScene<XIndexSet>();
    uint16_t* at = index->m_Index.Edit(uint32_t(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i)
        at[i] = uint16_t(i);
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    set->SetCoordSet(coords.Get());
    set->SetIndexSet(index.Get());
    set->m_PrimitiveCount = uint32_t(corners.size() / 3);
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetGeometry(set.Get());
    shape->SetShader(shader);
    return shape;
}

// The two triangles of the quad a, b, c, d (counter-clockwise seen from its front).
inline void AddQuad(std::vector<XVector3>& corners, XVector3 a, XVector3 b, XVector3 c, XVector3 d)
{
    corners.insert(corners.end(), {a, b, c, a, c, d});
}

// The six walls of the box [lo, hi], their fronts facing the inside.
inline std::vector<XVector3> RoomWalls(XVector3 lo, XVector3 hi)
{
    std::vector<XVector3> c;
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    AddQuad(c, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}); // x = x0, front towards +x
    AddQuad(c, {x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}); // x = x1, front towards -x
    AddQuad(c, {x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}); // y = y0, front towards +y
    AddQuad(c, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}); // y = y1, front towards -y
    AddQuad(c, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}); // z = z0, front towards +z
    AddQuad(c, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}); // z = z1, front towards -z
    return c;
}

// A group (no core) holding the nodes.
inline ZefPtr<XGroup> GroupOf(const std::vector<XNode*>& children, const char* name = "Scene")
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    group->m_Name = name;
    for (XNode* child : children) {
        EXPECT_EQ(group->AddChild(child), S_OK);
    }
    return group;
}
