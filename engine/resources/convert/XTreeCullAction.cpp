/*
 * Gathers the triangles of a graph in the root's space and rebuilds them as a group of shapes
 * under a binary tree of axis-aligned splits. Apply walks the graph with a running matrix; each
 * shape goes through an extractor into the sink, which fills one value stream per attribute and a
 * triangle list. Build comes afterwards: it splits the triangles into nodes, makes shapes per node
 * and shader, writes the tree as pre-order arrays, and returns the new group or puts it in place
 * of the source shapes. Triangles from several Apply calls add up until Build consumes them.
 */
#include "engine/resources/convert/XTreeCullAction.h"

#include "engine/resources/convert/XMeshBuilder.h"
#include "engine/resources/convert/XPruneAction.h"
#include "engine/resources/convert/ZefPreciousMark.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XBoundBox.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTreeCullNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

ZEF_IMPLEMENT_CLASS(XTreeCullAction, XAction)

namespace {
const XActionMethodRow kTreeCullActionRows[] = {
    {&XGroup::kClassGuid, &XTreeCullAction::VisitGroup, kActionModeExact, 0},
    {&XMatrix::kClassGuid, &XTreeCullAction::VisitMatrix, kActionModeExact, 0},
    {&XShape::kClassGuid, &XTreeCullAction::VisitShape, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// Slack on both sides of a split plane. CostPlane and Partition must use the same value, so that
// both class a triangle alike as left, right or straddling.
constexpr float kPlaneSlack = 0.001f;
constexpr double kTreeCullActionNoPlane = 1e30;
// An axis without a usable plane costs 1e30, which at a weight of 1 lies above this bound, so
// Examine does not choose it.
constexpr double kTreeCullActionAcceptablePlane = 1e20;
// Minima start at +1e30 and maxima at -1e30, so the first triangle replaces both.
constexpr float kEmptyBox = 1e30f;
constexpr float kWeldTolerance = 0.01f;
constexpr uint32_t kMaxSetIndex = 8;
// Node numbers, and the node count as an end value, are written to 16-bit arrays. The second check
// keeps the largest node-by-node bit matrix within one field block.
static_assert(XTreeCullAction::kMaxNodes <= 0xFFFF);
static_assert(uint64_t(XTreeCullAction::kMaxNodes) * ((XTreeCullAction::kMaxNodes + 7) / 8) <= MFieldBlock::kMaxBytes);

// The extractor's attribute kinds and their sizes.
constexpr uint32_t kKindCount = 4;
// Indexed by attribute kind, as is the table of defaults; the two must stay in step.
constexpr uint32_t kKindComponents[kKindCount] = {3, 2, 4, 3};
// What the mesh builder assumes for an attribute a vertex does not give (its cleared template).
constexpr float kKindDefaults[kKindCount][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}};

XTreeCullAction* Self(XAction* action)
{
    return static_cast<XTreeCullAction*>(action);
}

// Gives null both when creation fails and when the created object is not a T, so callers need only
// one test.
template <class T> ZefPtr<T> CreateByGuid(const ZefGuid& guid)
{
    ZefObjectBase* object = ZefCreateInstance(guid);
    if (object != nullptr && !object->GetClass()->IsDerivedFrom(&T::sClass))
        object = nullptr;
    return ZefPtr<T>(static_cast<T*>(object));
}
} // namespace

ZEF_ACTION_METHODS(XTreeCullAction, kTreeCullActionRows)

XTreeCullAction::XTreeCullAction() = default;
XTreeCullAction::~XTreeCullAction() = default;

// Starts a walk, not a new collection: the matrices return to identity and the root is replaced,
// but triangles from earlier walks stay until Build.
ZefResult XTreeCullAction::PreApply(XContainer* root)
{
    m_matrix = XMatrix43::Identity;
    m_normalMatrix = XMatrix3::Identity;
    m_root = root;
    return S_OK;
}

// A node holding this many triangles or fewer is not split.
ZefResult XTreeCullAction::SetMaxLeafTriangles(uint32_t count)
{
    m_maxLeafTriangles = count;
    return S_OK;
}

// A fraction of a child's width: with 0.1, a straddler may join the child on its centroid's side
// if it reaches less than a tenth of that width past the plane.
ZefResult XTreeCullAction::SetStraddleTolerance(float tolerance)
{
    m_straddleTolerance = tolerance;
    return S_OK;
}

// Factors on the cost of each axis's best plane. The lowest product wins, so a smaller weight
// favours its axis.
ZefResult XTreeCullAction::SetAxisWeights(float x, float y, float z)
{
    m_axisWeights[0] = x;
    m_axisWeights[1] = y;
    m_axisWeights[2] = z;
    return S_OK;
}

// Each limit is compared with the node's length on that axis divided by the mean length of the
// other two.
ZefResult XTreeCullAction::SetElongationThresholds(float x, float y, float z)
{
    m_elongation[0] = x;
    m_elongation[1] = y;
    m_elongation[2] = z;
    return S_OK;
}

ZefResult XTreeCullAction::SetEmptySpaceThreshold(float threshold)
{
    m_emptySpaceThreshold = threshold;
    return S_OK;
}

ZefResult XTreeCullAction::SetReplaceSource(uint32_t replace)
{
    m_replaceSource = replace;
    return S_OK;
}

// ---- Collection ----

ZefResult XTreeCullAction::VisitGroup(XAction* action, XContainer* container)
{
    XCore* core = static_cast<XGroup*>(container)->m_Core;
    // Replacing empties the collected shapes, so in that mode a group with a precious core is
    // passed over together with what lies below it. When the source is kept, such a group is
    // collected like others.
    if (ZefIsPrecious(core) && Self(action)->m_replaceSource != 0)
        return S_OK;
    // An earlier result: its shapes are collected again, its tree is rebuilt.
    if (core != nullptr && core->GetClass()->IsDerivedFrom(&XTreeCullNode::sClass))
        return XAction::TraverseChildren(action, container);
    return XAction::ApplyToGroup(action, container);
}

// Combines this matrix with the accumulated one while the current group is traversed, then puts
// both old matrices back, also when the traversal fails, so that nothing outside the group is
// affected. The old matrix is copied first because m_matrix is the destination of a product that
// also reads it.
ZefResult XTreeCullAction::VisitMatrix(XAction* action, XContainer* core)
{
    XTreeCullAction* self = Self(action);
    const XMatrix43 saved = self->m_matrix;
    const XMatrix3 savedNormal = self->m_normalMatrix;
    self->m_matrix.Multiply(static_cast<XMatrix*>(core)->m_Matrix, saved);
    // Normals take the transpose of the inverse; a singular matrix keeps its own rotation part.
    XMatrix3 inverse;
    // A scale of 2 along x must scale a normal's x by 0.5 to keep it perpendicular to the surface,
    // which the inverse transpose does. Lengths change too, and the normals are not brought back
    // to unit length here.
    if (XMatrix3::InvertQuiet(self->m_matrix.R, inverse))
        self->m_normalMatrix.TransposeOf(inverse);
    else
        self->m_normalMatrix = self->m_matrix.R;
    const ZefResult result = XAction::TraverseCurrentGroup(action, core);
    self->m_matrix = saved;
    self->m_normalMatrix = savedNormal;
    return result;
}

// Opens a record for the shape and runs the extractor, which calls back into m_sink during Apply.
// The m_current members tell those callbacks which record, shader and flag bits the arriving
// triangles belong to, so they must be set before Apply. A shape reached twice gets two records,
// its triangles placed by the matrix in force each time.
ZefResult XTreeCullAction::VisitShape(XAction* action, XContainer* container)
{
    XTreeCullAction* self = Self(action);
    auto* shape = static_cast<XShape*>(container);
    self->m_shapeRecords.push_back({shape, {}});
    self->m_currentRecord = uint32_t(self->m_shapeRecords.size() - 1);
    self->m_currentShader = shape->m_Shader;
    // Keeps flag bits 1 and 2 as a number from 0 to 3. Flags of 5 give 2, which BuildShapes shifts
    // back to 4.
    self->m_currentFlagBits = (shape->m_Flags >> 1) & 3;
    self->m_corner = 0;
    self->m_acceptingVertices = false;
    ZefPtr<XExtractGeometryAction> extract = CreateByGuid<XExtractGeometryAction>(XExtractGeometryAction::kClassGuid);
    if (extract != nullptr) {
        // Configuring an action cannot fail.
        (void)extract->SetVertexBuilder(&self->m_sink);
        // A shape whose geometry cannot be extracted is still one of the collected shapes.
        (void)extract->Apply(shape);
        (void)extract->SetVertexBuilder(nullptr);
    }
    self->m_acceptingVertices = false;
    self->m_sourceShapes.push_back(ZefPtr<XShape>(shape));
    return S_OK;
}

// The sink has no reference count of its own. It is a member of the action, so references to it
// are counted on the action and keep both alive.
ZefResult XTreeCullAction::VertexSink::QueryInterface(const ZefGuid& iid, void** out)
{
    return m_owner.QueryInterface(iid, out);
}

int XTreeCullAction::VertexSink::AddRef()
{
    return m_owner.AddRef();
}

int XTreeCullAction::VertexSink::Release()
{
    return m_owner.Release();
}

void XTreeCullAction::VertexSink::Begin()
{
    m_owner.m_declared.clear();
    m_owner.m_corner = 0;
    m_owner.m_acceptingVertices = false;
}

void XTreeCullAction::VertexSink::DeclareAttribute(uint32_t attribute, uint32_t set, uint32_t components)
{
    m_owner.DeclareStream(attribute, set, components);
}

// Only triangle lists are taken; values and vertices of another primitive kind are ignored.
// Resetting the corner drops a triangle the previous batch left incomplete.
void XTreeCullAction::VertexSink::BeginPrimitives(uint32_t kind)
{
    m_owner.m_corner = 0;
    m_owner.m_acceptingVertices = kind == kTriangleList;
}

void XTreeCullAction::VertexSink::End()
{
    m_owner.m_acceptingVertices = false;
}

void XTreeCullAction::VertexSink::SetVertexAttribute(uint32_t attribute, uint32_t set, const float* values)
{
    if (m_owner.m_acceptingVertices && values != nullptr)
        m_owner.ReceiveValue(attribute, set, values);
}

void XTreeCullAction::VertexSink::EndVertex()
{
    if (m_owner.m_acceptingVertices)
        m_owner.EndVertex();
}

void XTreeCullAction::DeclareStream(uint32_t kind, uint32_t set, uint32_t components)
{
    // Only the extractor's kinds at their own sizes are kept.
    if (kind >= kKindCount || set >= kMaxSetIndex || components != kKindComponents[kind])
        return;
    const StreamKey key{kind, set};
    // Declarations last until the sink's next Begin, whereas the stream itself is kept across
    // shapes until Build.
    m_declared[key] = components;
    if (m_streams.count(key) == 0) {
        Stream& stream = m_streams[key];
        stream.Components = components;
        // Streams hold one entry for each vertex collected so far, over all shapes. One first
        // declared after 6 vertices with 2 components therefore starts with 12 zeros, so that
        // later values land at the right vertex number.
        stream.Values.assign(size_t(m_vertexCount) * components, 0.0f);
    }
}

void XTreeCullAction::ReceiveValue(uint32_t kind, uint32_t set, const float* values)
{
    const StreamKey key{kind, set};
    if (m_declared.count(key) == 0)
        return;
    // Between vertices a stream's size equals the vertex count times its components; a larger size
    // means the current vertex already has its value.
    Stream& stream = m_streams[key];
    // One value per vertex and stream; a repeated one is ignored.
    if (stream.Values.size() != size_t(m_vertexCount) * stream.Components)
        return;
    if (kind == XVertexStreamBuilder::kPosition) {
        XVector3 p;
        p.TransformPoint({values[0], values[1], values[2]}, m_matrix);
        stream.Values.insert(stream.Values.end(), {p.x, p.y, p.z});
    } else if (kind == XVertexStreamBuilder::kNormal) {
        const auto& n = m_normalMatrix.m;
        for (int j = 0; j < 3; ++j)
            stream.Values.push_back(values[0] * n[0][j] + values[1] * n[1][j] + values[2] * n[2][j]);
    } else {
        stream.Values.insert(stream.Values.end(), values, values + stream.Components);
    }
    // A key is recorded when a value arrives, not when it is declared, so BuildShapes can tell
    // supplied values from zero padding. The list is kept sorted and free of duplicates because it
    // is read by binary search.
    std::vector<StreamKey>& keys = m_shapeRecords[m_currentRecord].Streams;
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at == keys.end() || *at != key)
        keys.insert(at, key);
}

void XTreeCullAction::EndVertex()
{
    if (m_vertexCount == std::numeric_limits<uint32_t>::max()) {
        m_corner = 0;
        ++m_droppedTriangles;
        return;
    }
    // Streams that got no value for this vertex are padded with zeros; those that did already have
    // this size.
    for (auto& [key, stream] : m_streams)
        stream.Values.resize(size_t(m_vertexCount + 1) * stream.Components, 0.0f);
    // Each triangle takes three fresh vertex numbers; corners are not shared at this stage.
    m_pendingCorners[m_corner++] = m_vertexCount++;
    if (m_corner < 3)
        return;
    m_corner = 0;

    const ShapeRecord& record = m_shapeRecords[m_currentRecord];
    const StreamKey positionKey{XVertexStreamBuilder::kPosition, 0};
    // A shape that gives no positions gives no triangles.
    if (!std::binary_search(record.Streams.begin(), record.Streams.end(), positionKey))
        return;
    const std::vector<float>& positions = m_streams[positionKey].Values;
    Triangle triangle{};
    bool finite = true;
    for (int c = 0; c < 3; ++c) {
        triangle.Corners[c] = m_pendingCorners[c];
        const float* p = &positions[size_t(m_pendingCorners[c]) * 3];
        triangle.P[c] = {p[0], p[1], p[2]};
        finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }
    // Coordinates that are infinite or not numbers would spoil the boxes and the sort orders in
    // CostPlane, so the triangle is left out and counted for Build's report. Its vertices stay in
    // the streams, unreferenced.
    if (!finite || m_triangles.size() >= std::numeric_limits<uint32_t>::max()) {
        ++m_droppedTriangles;
        return;
    }
    float lengthSquared = 0;
    for (int k = 0; k < 3; ++k) {
        const float a = (&triangle.P[0].x)[k], b = (&triangle.P[1].x)[k], c = (&triangle.P[2].x)[k];
        triangle.Min[k] = std::min({a, b, c});
        triangle.Max[k] = std::max({a, b, c});
        const float extent = triangle.Max[k] - triangle.Min[k];
        lengthSquared += extent * extent;
    }
    // Half the diagonal of the triangle's bounding box, used as its size in plane costs: extents
    // 3, 4 and 0 give 2.5.
    triangle.Radius = 0.5f * std::sqrt(lengthSquared);
    triangle.ShapeRecord = m_currentRecord;
    triangle.Shader = m_currentShader;
    triangle.FlagBits = m_currentFlagBits;
    m_triangles.push_back(triangle);
}

// ---- Tree ----

uint32_t XTreeCullAction::NodeLimit()
{
    // Build allocates a bit matrix with a row and a column for each node, so half the largest free
    // block bounds the node count. Even a limit of 0 leaves the root, which is then not split.
    const uint64_t room = ZefHeapLargestAvailableBlock() / 2;
    // n rows of (n + 7) / 8 bytes: the largest n whose matrix fits the room.
    uint64_t n = std::min<uint64_t>(kMaxNodes, uint64_t(std::sqrt(double(room) * 8.0)));
    // The square root ignores the rounding up to whole bytes. With 100 bytes of room it gives 28,
    // but 28 rows of 4 bytes take 112; stepping down stops at 25, which takes exactly 100.
    while (n > 1 && n * ((n + 7) / 8) > room)
        --n;
    return uint32_t(n);
}

// Grows the tree from a root that holds all triangles. Nodes are appended in pairs as splits
// happen, so their index order is not the pre-order that Build writes.
void XTreeCullAction::BuildTree()
{
    m_nodes.clear();
    m_nodeLimit = NodeLimit();
    Node root;
    for (int k = 0; k < 3; ++k) {
        root.Min[k] = kEmptyBox;
        root.Max[k] = -kEmptyBox;
    }
    root.Triangles.resize(m_triangles.size());
    for (size_t i = 0; i < m_triangles.size(); ++i) {
        root.Triangles[i] = uint32_t(i);
        for (int k = 0; k < 3; ++k) {
            root.Min[k] = std::min(root.Min[k], m_triangles[i].Min[k]);
            root.Max[k] = std::max(root.Max[k], m_triangles[i].Max[k]);
        }
    }
    m_nodes.push_back(std::move(root));
    // Depth first, a node's whole left subtree before its right child.
    std::vector<uint32_t> pending{0};
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        Examine(index);
        if (m_nodes[index].Kind != kNodeLeaf) {
            // The left child is pushed last and so taken first. When the node limit is near, the
            // subtrees reached first use up what remains.
            pending.push_back(uint32_t(m_nodes[index].Right));
            pending.push_back(uint32_t(m_nodes[index].Left));
        }
    }
}

// Decides whether and where one node is split, first by the proportions of its box, then by cost.
// Kind becomes the split axis, or stays kNodeLeaf when no plane is found.
void XTreeCullAction::Examine(uint32_t index)
{
    Node& node = m_nodes[index];
    node.Kind = kNodeLeaf;
    // Small nodes (and empty ones) are leaves; a full tree splits no further.
    if (node.Triangles.size() <= m_maxLeafTriangles || m_nodes.size() + 2 > m_nodeLimit)
        return;

    int axis = -1;
    float plane = 0;
    // A node much longer on one axis than on the others is halved on it.
    float extent[3], total = 0;
    for (int k = 0; k < 3; ++k) {
        extent[k] = node.Max[k] - node.Min[k];
        total += extent[k];
    }
    float longest = 0;
    for (int k = 0; k < 3; ++k) {
        // Length over the mean of the other two: extents 10, 2 and 3 give 20 / 5 = 4 on the first
        // axis. If the other two are 0 the ratio is infinite and passes a finite limit; a box with
        // no extent at all gives 0 / 0, which fails the comparison.
        const float ratio = 2 * extent[k] / (total - extent[k]);
        if (ratio > m_elongation[k] && (axis < 0 || ratio > longest)) {
            axis = k;
            longest = ratio;
        }
    }
    if (axis >= 0) {
        plane = (node.Min[axis] + node.Max[axis]) * 0.5f;
        // A box too thin to halve any more is left to the cost search.
        if (!(plane > node.Min[axis] && plane < node.Max[axis]))
            axis = -1;
    }
    if (axis < 0) {
        double chosen = kTreeCullActionAcceptablePlane;
        for (int k = 0; k < 3; ++k) {
            const Plane candidate = CostPlane(node.Triangles, k);
            const double weighted = candidate.Cost * m_axisWeights[k];
            // Strictly less, so on equal weighted cost the lower axis wins.
            if (weighted < chosen) {
                chosen = weighted;
                axis = k;
                plane = candidate.Position;
            }
        }
    }
    // Must stay the last step: Partition appends to m_nodes, which can move the array and leave
    // the reference node dangling.
    if (axis >= 0)
        Partition(index, axis, plane);
}

// Sweep over the candidate planes (each triangle's minimum) in increasing order; triangles lie
// right of the plane, straddle it (active) or lie wholly left of it.
XTreeCullAction::Plane XTreeCullAction::CostPlane(const std::vector<uint32_t>& triangles, int axis) const
{
    // Two orders of the same triangles let one sweep move each triangle at most once from right to
    // active and once from active to left, with running sums instead of a recount for each plane.
    std::vector<uint32_t> byMin(triangles), byMax(triangles);
    std::stable_sort(byMin.begin(), byMin.end(),
                     [&](uint32_t a, uint32_t b) { return m_triangles[a].Min[axis] < m_triangles[b].Min[axis]; });
    std::stable_sort(byMax.begin(), byMax.end(),
                     [&](uint32_t a, uint32_t b) { return m_triangles[a].Max[axis] < m_triangles[b].Max[axis]; });
    const size_t n = triangles.size();
    double radiusRight = 0, radiusActive = 0, radiusLeft = 0;
    for (uint32_t t : triangles)
        radiusRight += m_triangles[t].Radius;
    size_t countRight = n, countActive = 0, countLeft = 0;
    size_t nextActive = 0, nextLeft = 0;
    Plane best{kTreeCullActionNoPlane, 0};
    for (size_t i = 0; i < n; ++i) {
        const float x = m_triangles[byMin[i]].Min[axis];
        while (nextActive < n && m_triangles[byMin[nextActive]].Min[axis] <= x + kPlaneSlack) {
            const double r = m_triangles[byMin[nextActive++]].Radius;
            radiusRight -= r;
            radiusActive += r;
            --countRight;
            ++countActive;
        }
        // Every triangle ending before the plane began before it, so it is active by now.
        while (nextLeft < n && m_triangles[byMax[nextLeft]].Max[axis] < x - kPlaneSlack) {
            const double r = m_triangles[byMax[nextLeft++]].Radius;
            radiusActive -= r;
            radiusLeft += r;
            --countActive;
            ++countLeft;
        }
        // Straddlers are charged to both sides. With radius 1 and spans 0-1, 2-3, 4-5 and 6-7, the
        // plane at 2 has one triangle left, one active (the one starting there) and two right: 3 *
        // 3 + 2 * 2 = 13, against 4 * 4 + 1 * 1 = 17 at 0.
        const double cost = (radiusRight + radiusActive) * double(countRight + countActive) +
                            (radiusActive + radiusLeft) * double(countActive + countLeft);
        // The side counts leave out straddlers. The strict comparison keeps the lowest of equally
        // cheap planes, and when no plane has enough triangles on both sides the cost stays at
        // 1e30.
        if (cost < best.Cost && countLeft >= m_minSideCount && countRight >= m_minSideCount)
            best = {cost, x};
    }
    return best;
}

// Shares the node's triangles out between two new children and the node itself. Each triangle ends
// up in exactly one of the three, so interior nodes can hold triangles too.
void XTreeCullAction::Partition(uint32_t index, int axis, float plane)
{
    Node left, right;
    std::copy(std::begin(m_nodes[index].Min), std::end(m_nodes[index].Min), left.Min);
    std::copy(std::begin(m_nodes[index].Max), std::end(m_nodes[index].Max), left.Max);
    std::copy(std::begin(m_nodes[index].Min), std::end(m_nodes[index].Min), right.Min);
    std::copy(std::begin(m_nodes[index].Max), std::end(m_nodes[index].Max), right.Max);
    left.Max[axis] = plane;
    right.Min[axis] = plane;
    std::vector<uint32_t> remaining;
    for (uint32_t t : m_nodes[index].Triangles) {
        const Triangle& triangle = m_triangles[t];
        if (triangle.Max[axis] < plane - kPlaneSlack) {
            left.Triangles.push_back(t);
            continue;
        }
        if (plane + kPlaneSlack < triangle.Min[axis]) {
            right.Triangles.push_back(t);
            continue;
        }
        // A straddler moves to the side of its centroid when it reaches only a little past the
        // plane; that child's box grows to hold it.
        const float centroid = ((&triangle.P[0].x)[axis] + (&triangle.P[1].x)[axis] + (&triangle.P[2].x)[axis]) / 3;
        if (centroid < plane) {
            // Reach past the plane as a fraction of the child's width: a child from 0 to 10 and a
            // triangle ending at 11 give 11 / 10 - 1 = 0.1. The width is measured to the plane,
            // not to the grown box, so the order of the triangles does not affect the result.
            const float overhang = (triangle.Max[axis] - left.Min[axis]) / (plane - left.Min[axis]) - 1;
            if (overhang < m_straddleTolerance) {
                left.Triangles.push_back(t);
                left.Max[axis] = std::max(left.Max[axis], triangle.Max[axis]);
                continue;
            }
        } else {
            const float overhang = (right.Max[axis] - triangle.Min[axis]) / (right.Max[axis] - plane) - 1;
            if (overhang < m_straddleTolerance) {
                right.Triangles.push_back(t);
                right.Min[axis] = std::min(right.Min[axis], triangle.Min[axis]);
                continue;
            }
        }
        remaining.push_back(t);
    }
    // The node is written in full before the two push_back calls, which can move the array. The
    // children's numbers are taken from its present size, so left must be appended before right.
    Node& node = m_nodes[index];
    node.Kind = axis;
    node.Split = plane;
    node.Triangles = std::move(remaining);
    node.Left = int32_t(m_nodes.size());
    node.Right = node.Left + 1;
    m_nodes.push_back(std::move(left));
    m_nodes.push_back(std::move(right));
}

// ---- Output ----

bool XTreeCullAction::BuildShapes(Node& node, XMeshBuilder* builder)
{
    // One group of triangles per shader, in order of first appearance.
    std::vector<std::pair<XContainer*, std::vector<uint32_t>>> groups;
    // Only finds a shader's group; the vector keeps the order, since a hash map's own order is
    // unspecified.
    std::unordered_map<XContainer*, size_t> groupOf;
    for (uint32_t t : node.Triangles) {
        const auto [at, added] = groupOf.emplace(m_triangles[t].Shader, groups.size());
        if (added)
            groups.push_back({m_triangles[t].Shader, {}});
        groups[at->second].second.push_back(t);
    }
    // The streams the builder takes: set 0 of each kind.
    std::vector<std::pair<StreamKey, const Stream*>> fed;
    for (const auto& [key, stream] : m_streams)
        if (key.second == 0)
            fed.push_back({key, &stream});

    // The same object seen through its stream interface: vertices go in here, and the meshes are
    // then read from the builder.
    XMeshVertexStream* vertices = builder;
    for (const auto& [shader, triangles] : groups) {
        // Configuring the builder and the stream cannot fail; Build reports what they refused.
        (void)builder->Reset();
        (void)builder->SetMode(1);
        builder->SetPositionTolerance(kWeldTolerance);
        builder->SetNormalTolerance(kWeldTolerance);
        builder->SetTexCoordTolerance(kWeldTolerance);
        (void)builder->EnableAttribute(kMeshBuildTexCoords0);
        (void)builder->EnableAttribute(kMeshBuildColours);
        (void)builder->EnableAttribute(kMeshBuildPositions);
        (void)builder->EnableAttribute(kMeshBuildNormals);
        (void)builder->SetSinglePass(0);
        (void)vertices->BeginStream();
        for (const auto& [key, stream] : fed)
            (void)vertices->DeclareAttribute(key.first, stream->Components);
        for (uint32_t t : triangles) {
            const Triangle& triangle = m_triangles[t];
            const std::vector<StreamKey>& supplied = m_shapeRecords[triangle.ShapeRecord].Streams;
            for (uint32_t corner : triangle.Corners) {
                for (const auto& [key, stream] : fed) {
                    // An attribute this shape does not have takes the builder's default, not
                    // the previous triangle's value nor a zero colour.
                    const bool has = std::binary_search(supplied.begin(), supplied.end(), key);
                    (void)vertices->SetAttribute(key.first, has ? &stream->Values[size_t(corner) * stream->Components]
                                                                : kKindDefaults[key.first]);
                }
                (void)vertices->EmitVertex();
            }
        }
        (void)vertices->EndStream();
        builder->Build();
        // A shader group can yield several meshes. Each becomes a shape of its own, appended so
        // that a node's shapes stay in one run.
        for (uint32_t m = 0; m < builder->GetMeshCount(); ++m) {
            uint8_t translucent = 0;
            XIndexedGeoSet* mesh = builder->GetMesh(m, &translucent);
            ZefPtr<XShape> shape(static_cast<XShape*>(XShape::CreateObject()));
            if (mesh == nullptr || shape == nullptr)
                return false;
            shape->SetGeometry(mesh);
            shape->SetShader(shader);
            // Puts the two bits back in their place, so 3 becomes 6. The group's first triangle
            // supplies them for the whole group.
            shape->m_Flags = m_triangles[triangles.front()].FlagBits << 1;
            node.Shapes.push_back(shape);
        }
    }
    return true;
}

// The returned node is kept referenced by m_result, which the next Build clears, so a caller who
// needs it longer must hold it. The null returns come before the source graph is touched, so a
// failure there leaves the source as it was.
XNode* XTreeCullAction::Build()
{
    // The collection is consumed whatever happens.
    struct Consume
    {
        XTreeCullAction& Action;
        ~Consume()
        {
            Action.m_triangles.clear();
            Action.m_nodes.clear();
            Action.m_streams.clear();
            Action.m_declared.clear();
            Action.m_shapeRecords.clear();
            Action.m_sourceShapes.clear();
            // Goes back to 0 together with the streams, whose sizes must equal the vertex count
            // times their components.
            Action.m_vertexCount = 0;
            Action.m_droppedTriangles = 0;
        }
    } consume{*this};
    m_result = nullptr;

    if (m_droppedTriangles != 0)
        ZefReportErrorF("XTreeCullAction: %u triangles with coordinates that are not finite were left out\r\n",
                        m_droppedTriangles);
    ZefPtr<XTreeCullNode> tree = CreateByGuid<XTreeCullNode>(XTreeCullNode::kClassGuid);
    ZefPtr<XGroup> group = CreateByGuid<XGroup>(XGroup::kClassGuid);
    ZefPtr<XMeshBuilder> builder = CreateByGuid<XMeshBuilder>(XMeshBuilder::kClassGuid);
    if (tree == nullptr || group == nullptr || builder == nullptr) {
        ZefReportError("XTreeCullAction: the tree node, group or mesh builder cannot be created\r\n");
        return nullptr;
    }
    XNode* rootNode = nullptr;
    if (m_root != nullptr && m_root->GetClass()->IsDerivedFrom(&XNode::sClass))
        rootNode = static_cast<XNode*>(m_root.Get());
    group->m_Name = "KD_Root_";
    // A name for people: a part that does not fit is left out.
    if (rootNode != nullptr)
        (void)group->m_Name.Append(rootNode->m_Name.c_str());

    BuildTree();
    uint32_t shapeTotal = 0;
    for (Node& node : m_nodes) {
        if (!BuildShapes(node, builder.Get())) {
            ZefReportError("XTreeCullAction: the shapes of a tree node cannot be built\r\n");
            return nullptr;
        }
        // A node's shape count is stored in 16 bits and the running start in 32; the subtraction
        // tests the sum without overflowing.
        if (node.Shapes.size() > 0xFFFF || node.Shapes.size() > std::numeric_limits<uint32_t>::max() - shapeTotal) {
            ZefReportErrorF("XTreeCullAction: a tree node needs %zu shapes, more than its count can hold\r\n",
                            node.Shapes.size());
            return nullptr;
        }
        // Starts are counted in m_nodes order, and the shapes are added to the group in that same
        // order further down. Changing one of the loops alone would make nodes point at the wrong
        // children.
        node.ShapeStart = shapeTotal;
        shapeTotal += uint32_t(node.Shapes.size());
    }

    // Pre-order numbering: the node, its left subtree, its right subtree.
    const uint32_t count = uint32_t(m_nodes.size());
    std::vector<uint32_t> order;
    order.reserve(count);
    std::vector<uint32_t> pending{0};
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        // Numbered before the arrays are filled, because a node's entries need the output
        // positions of both children.
        m_nodes[index].OutputIndex = uint32_t(order.size());
        order.push_back(index);
        if (m_nodes[index].Kind != kNodeLeaf) {
            pending.push_back(uint32_t(m_nodes[index].Right));
            pending.push_back(uint32_t(m_nodes[index].Left));
        }
    }
    // One bit per node, rounded up to whole bytes: 9 nodes need 2 bytes a row.
    const uint32_t rowBytes = (count + 7) / 8;
    XVector3* mins = tree->m_Min.Edit(count);
    XVector3* maxs = tree->m_Max.Edit(count);
    uint32_t* shapeIndex = tree->m_ShapeIndex.Edit(count);
    uint16_t* shapeCount = tree->m_ShapeCount.Edit(count);
    uint16_t* nextOutside = tree->m_NextOutside.Edit(count);
    float* splits = tree->m_Splits.Edit(count);
    uint16_t* axes = tree->m_Axes.Edit(count);
    uint8_t* pvs = tree->m_PVS.Edit(count * rowBytes);
    if (mins == nullptr || maxs == nullptr || shapeIndex == nullptr || shapeCount == nullptr ||
        nextOutside == nullptr || splits == nullptr || axes == nullptr || pvs == nullptr) {
        ZefReportErrorF("XTreeCullAction: no room for the arrays of %u tree nodes\r\n", count);
        return nullptr;
    }
    // Each entry is the node to go on with when a subtree is skipped; the count stands for past
    // the end.
    nextOutside[0] = uint16_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Node& node = m_nodes[order[i]];
        mins[i] = {node.Min[0], node.Min[1], node.Min[2]};
        maxs[i] = {node.Max[0], node.Max[1], node.Max[2]};
        shapeIndex[i] = node.ShapeStart;
        shapeCount[i] = uint16_t(node.Shapes.size());
        splits[i] = node.Split;
        axes[i] = uint16_t(node.Kind);
        // A left child is followed by its right sibling, a right child by whatever follows its
        // parent. Pre-order guarantees that the parent's entry is set before it is passed on. For
        // root 0 with leaf 1 and node 2, which has leaves 3 and 4, the entries are 5, 2, 5, 4, 5.
        if (node.Kind != kNodeLeaf) {
            const uint32_t right = m_nodes[node.Right].OutputIndex;
            nextOutside[m_nodes[node.Left].OutputIndex] = uint16_t(right);
            nextOutside[right] = nextOutside[i];
        }
    }
    // Sets every bit, the padding at each row's end included, so the matrix excludes no pair of
    // nodes.
    std::fill(pvs, pvs + size_t(count) * rowBytes, uint8_t(0xFF));

    // Cannot fail below an array's limit.
    for (const Node& node : m_nodes)
        for (const ZefPtr<XShape>& shape : node.Shapes)
            (void)group->AddChild(shape.Get());
    // The root's box is the union of the triangle boxes made in BuildTree; Partition changes only
    // the boxes of new children.
    XBoundBox box;
    box.Set(m_nodes[0].Min[0], m_nodes[0].Min[1], m_nodes[0].Min[2], m_nodes[0].Max[0], m_nodes[0].Max[1],
            m_nodes[0].Max[2]);
    group->m_Bounds.FromBox(box);
    group->SetCore(tree.Get());

    // Replacing needs a root that can hold children. Without one, the group is returned unattached
    // and the source stays as it is.
    XInteriorNode* parent = nullptr;
    if (m_root != nullptr && m_root->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        parent = static_cast<XInteriorNode*>(m_root.Get());
    if (m_replaceSource != 0 && parent == nullptr && m_root != nullptr)
        ZefReportError("XTreeCullAction: the source root has no children to hold the tree; the source is kept\r\n");
    if (m_replaceSource == 0 || parent == nullptr) {
        m_result = group.Get();
        return group.Get();
    }

    // The source is altered from here on. The new shapes have been given their shaders by now, so
    // the old shapes can let go of theirs.
    for (const ZefPtr<XShape>& shape : m_sourceShapes) {
        shape->SetGeometry(nullptr);
        shape->SetShader(nullptr);
    }
    // Dropped before pruning, so that this action no longer holds the shapes the walk may remove.
    m_sourceShapes.clear();
    // Pruning runs before the new group is added to the parent, so the walk does not reach the new
    // tree.
    ZefPtr<XPruneAction> prune = CreateByGuid<XPruneAction>(XPruneAction::kClassGuid);
    // A pruning walk that fails leaves shapes behind, as having none does.
    if (prune != nullptr)
        (void)prune->Apply(parent);
    else
        ZefReportError("XTreeCullAction: no pruning action; emptied shapes stay in the source graph\r\n");
    // Cannot fail below an array's limit.
    (void)parent->AddChild(group.Get());
    m_result = parent;
    return parent;
}
