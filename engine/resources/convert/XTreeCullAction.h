#pragma once
// XTreeCullAction: turns a static scene graph into one that is culled region by region. Apply
// collects every triangle of the graph in world space with all its vertex attributes and the
// shape, shader and flags it came from; Build partitions the triangles with a KD tree of boxes,
// rebuilds for every tree node one shape per shader from that node's triangles (through the mesh
// builder) and returns a group named "KD_Root_" + the source root's name, whose core is an
// XTreeCullNode holding the tree in pre-order with its visibility matrix all set. By default the
// source shapes are then stripped, the source graph pruned and the new group appended to it.
//
//   action->Apply(root);           // collection (may run over several roots)
//   ZefPtr<XNode> result(action->Build());
//
// The tree's node count and each node's shape count are kept in 16 bits: the tree stops
// splitting before it would need more nodes than its arrays hold (kMaxNodes), and a node that
// would need more shapes makes Build fail (null, one log line) before anything is changed.
// Triangles with coordinates that are not finite are left out.
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XExtractGeometryAction.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class XMeshBuilder;
class XNode;
class XShape;

class XTreeCullAction : public XAction
{
    ZEF_DECLARE_CLASS(XTreeCullAction, XAction, "{80A4AFDA-F6E1-4F3F-A573-EF9713E3AD5D}")
public:
    // Node kinds: 0-2 split on x, y, z.
    static constexpr int32_t kNodeUnexamined = 3;
    static constexpr int32_t kNodeLeaf = 4;
    // The tree's arrays index nodes with 16 bits, and its visibility matrix (n rows of (n + 7) / 8
    // bytes) must fit one array block (256 MiB): the tree stops growing at this many nodes.
    static constexpr uint32_t kMaxNodes = 46335;
    // The most nodes a tree built now may have: kMaxNodes, or fewer when the engine heap could
    // not give its visibility matrix half of its room (the heap ends the program when it cannot
    // give a block, so a tree too large for it must never be asked for).
    static uint32_t NodeLimit();

    XTreeCullAction();
    ~XTreeCullAction() override;

    ZefResult PreApply(XContainer* root) override;

    virtual ZefResult SetMaxLeafTriangles(uint32_t count);
    virtual ZefResult SetStraddleTolerance(float tolerance);
    virtual ZefResult SetAxisWeights(float x, float y, float z);
    virtual ZefResult SetElongationThresholds(float x, float y, float z);
    virtual ZefResult SetEmptySpaceThreshold(float threshold);
    virtual ZefResult SetReplaceSource(uint32_t replace);
    // The resulting graph: the source root when replace source is on, else the new group (held
    // by the action until the next Build; the caller takes its own reference to keep it). Null
    // when the tree cannot be represented.
    virtual XNode* Build();

    uint32_t GetTriangleCount() const { return uint32_t(m_triangles.size()); }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetSourceShapeCount() const { return uint32_t(m_sourceShapes.size()); }

    static ZefResult VisitGroup(XAction* action, XContainer* group);
    static ZefResult VisitMatrix(XAction* action, XContainer* core);
    static ZefResult VisitShape(XAction* action, XContainer* shape);

private:
    using StreamKey = std::pair<uint32_t, uint32_t>; // kind, set index
    struct Stream
    {
        uint32_t Components = 0;
        std::vector<float> Values; // Components per vertex collected so far
    };
    struct ShapeRecord
    {
        XShape* Shape;
        std::vector<StreamKey> Streams; // the streams its vertices supplied, in key order
    };
    struct Triangle
    {
        uint32_t Corners[3];
        XVector3 P[3];
        float Min[3], Max[3];
        float Radius;
        uint32_t ShapeRecord;
        XContainer* Shader;
        uint32_t FlagBits;
    };
    struct Node
    {
        float Min[3], Max[3];
        int32_t Kind = kNodeUnexamined;
        float Split = 0;
        int32_t Left = -1, Right = -1;
        std::vector<uint32_t> Triangles;
        uint32_t OutputIndex = 0;
        uint32_t ShapeStart = 0;
        std::vector<ZefPtr<XShape>> Shapes;
    };
    struct Plane
    {
        double Cost;
        float Position;
    };

    // The geometry extractor's vertex stream.
    class VertexSink : public XVertexStreamBuilder
    {
    public:
        explicit VertexSink(XTreeCullAction& owner) : m_owner(owner) {}
        ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
        int AddRef() override;
        int Release() override;
        void Begin() override;
        void DeclareAttribute(uint32_t attribute, uint32_t set, uint32_t components) override;
        void BeginPrimitives(uint32_t kind) override;
        void End() override;
        void SetVertexAttribute(uint32_t attribute, uint32_t set, const float* values) override;
        void EndVertex() override;

    private:
        XTreeCullAction& m_owner;
    };

    void DeclareStream(uint32_t kind, uint32_t set, uint32_t components);
    void ReceiveValue(uint32_t kind, uint32_t set, const float* values);
    void EndVertex();

    void BuildTree();
    void Examine(uint32_t node);
    Plane CostPlane(const std::vector<uint32_t>& triangles, int axis) const;
    void Partition(uint32_t node, int axis, float plane);
    // Builds one shape per shader of the node's triangles; false when they cannot be made.
    bool BuildShapes(Node& node, XMeshBuilder* builder);

    // Settings.
    uint32_t m_maxLeafTriangles = 256;
    uint32_t m_nodeLimit = kMaxNodes; // NodeLimit() when the tree was begun
    float m_straddleTolerance = 0.2f;
    float m_axisWeights[3] = {1, 1, 1};
    float m_elongation[3] = {4, 4, 4};
    float m_emptySpaceThreshold = 0.5f;
    uint32_t m_replaceSource = 1;
    uint32_t m_minSideCount = 1;

    // Collection.
    VertexSink m_sink{*this};
    XMatrix43 m_matrix = XMatrix43::Identity;
    XMatrix3 m_normalMatrix = XMatrix3::Identity;
    ZefPtr<XContainer> m_root;
    std::vector<ZefPtr<XShape>> m_sourceShapes;
    std::vector<ShapeRecord> m_shapeRecords;
    std::map<StreamKey, Stream> m_streams;
    std::map<StreamKey, uint32_t> m_declared; // the current geometry's streams and their sizes
    std::vector<Triangle> m_triangles;
    std::vector<Node> m_nodes;
    uint32_t m_currentRecord = 0;
    XContainer* m_currentShader = nullptr;
    uint32_t m_currentFlagBits = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_corner = 0;
    uint32_t m_pendingCorners[3] = {};
    bool m_acceptingVertices = false;
    uint32_t m_droppedTriangles = 0;
    ZefPtr<XNode> m_result;
};
