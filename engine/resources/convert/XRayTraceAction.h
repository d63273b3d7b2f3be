#pragma once
// XRayTraceAction: answers ray queries against the triangles of a scene graph. Apply collects
// every triangle of the graph in world space, each tagged with the shape it came from; Intersect
// then returns the nearest hit of a ray inside a parameter range, the hit shape and the hit point.
//
// The triangles sit in a tree of axis-aligned boxes that is refined lazily: a node is split the
// first time a ray reaches it, so the first queries pay for the tree. The search always returns
// the nearest hit: a child's hit that lies beyond the splitting plane does not hide a nearer one
// in the other child. Triangles with coordinates that are not finite are left out (one log line).
//
// The action holds neither the graph nor the shapes: they must outlive the queries.
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XExtractGeometryAction.h"

#include <cstdint>
#include <vector>

class XShape;

class XRayTraceAction : public XAction, private XTriangleReceiver
{
    ZEF_DECLARE_CLASS(XRayTraceAction, XAction, "{3F1731C0-DCC7-4166-A414-4475BCBBA5DC}")
public:
    enum CullMode : int32_t
    {
        kCullBackFaces = 0,    // only faces whose corners run counter-clockwise seen from the origin
        kCullNone = 1,         // both faces
        kCullFrontNearest = 2, // both faces tested; a query succeeds only when its nearest hit is a front face
    };
    // Node kinds: 0-2 split on x, y, z.
    static constexpr int32_t kNodeUnexamined = 3;
    static constexpr int32_t kNodeLeaf = 4;

    XRayTraceAction();
    ~XRayTraceAction() override;

    // Collects the triangles of the graph (the previous ones and their tree are dropped) and
    // makes the root of the tree; returns the geometry extractor's status.
    ZefResult Apply(XContainer* node) override;

    virtual ZefResult SetCullMode(int32_t mode);
    // True when the ray origin + t direction hits a triangle with tmin <= t <= tmax and t > 0
    // (in cull mode 2: when the nearest such hit is a front face). The direction need not be
    // of unit length. On success the hit shape (not counted) and the hit point are written
    // where the pointers are given.
    virtual bool Intersect(const XVector3& origin, const XVector3& direction, float tmin, float tmax, XShape** hitShape,
                           XVector3* hitPoint);

    int32_t GetCullMode() const { return m_cullMode; }
    uint32_t GetTriangleCount() const { return uint32_t(m_triangles.size()); }
    // The tree as far as the queries so far have refined it.
    uint32_t GetNodeCount() const { return uint32_t(m_nodes.size()); }
    int32_t GetNodeKind(uint32_t node) const { return node < m_nodes.size() ? m_nodes[node].Kind : -1; }
    float GetNodeSplit(uint32_t node) const { return node < m_nodes.size() ? m_nodes[node].Split : 0.0f; }
    uint32_t GetNodeTriangleCount(uint32_t node) const
    {
        return node < m_nodes.size() ? uint32_t(m_nodes[node].Triangles.size()) : 0;
    }
    // Entries in all the nodes' triangle lists (a triangle may be listed in several nodes).
    size_t GetStoredEntryCount() const { return m_storedEntries; }
    // How often the triangle test ran (a triangle stored in two nodes is tested once per ray).
    uint64_t GetTriangleTestCount() const { return m_triangleTests; }

private:
    struct Triangle
    {
        XVector3 P[3];
        float Min[3], Max[3];
        float Radius;
        XShape* Shape;
        uint32_t RayStamp;
    };
    struct Node
    {
        float Min[3], Max[3];
        int32_t Kind = kNodeUnexamined;
        float Split = 0;
        int32_t Left = -1, Right = -1;
        std::vector<uint32_t> Triangles;
    };
    struct Plane
    {
        double Cost;
        float Position;
    };

    // XTriangleReceiver
    void BeginShape(XShape* shape) override;
    void SetShader(XContainer* shader) override;
    void AddTriangle(const float* first, const float* second, const float* third) override;

    // The part [near, far] of [tmin, tmax] inside the node's box; false when empty.
    bool ClipToBox(const Node& node, float tmin, float tmax) const;
    void Examine(uint32_t node);
    Plane BestPlane(const std::vector<uint32_t>& triangles, int axis) const;
    // The triangle's ray parameter, or a negative value on a miss; *front tells the face.
    float TestTriangle(Triangle& triangle, float tmin, float tmax, bool* front);

    std::vector<Triangle> m_triangles;
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_pending; // nodes still to visit in the current query
    size_t m_storedEntries = 0;      // triangle entries in all node lists
    int32_t m_cullMode = kCullNone;
    uint32_t m_rayCounter = 0;
    uint64_t m_triangleTests = 0;
    uint32_t m_droppedTriangles = 0;
    XShape* m_currentShape = nullptr;
    XVector3 m_origin{};
    XVector3 m_direction{};
};
