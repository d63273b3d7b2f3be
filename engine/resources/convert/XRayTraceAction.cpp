/*
 * Answers nearest-hit ray queries with a tree of boxes that are split on axis-aligned planes.
 * Apply must run first: it has the geometry extractor call back into AddTriangle and puts the
 * collected triangles into one unexamined root node. Intersect then walks the tree with a stack,
 * clips boxes to the ray and lets Examine split or close a node when a ray first reaches it, with
 * BestPlane choosing the plane. A query therefore changes shared state (nodes, ray stamps, the
 * stored ray), so two queries must not run at once on the same object.
 */
#include "engine/resources/convert/XRayTraceAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <cmath>
#include <limits>

ZEF_IMPLEMENT_CLASS(XRayTraceAction, XAction)

namespace {
constexpr float kNoHit = 1e30f;
constexpr float kParallel = 1e-6f;
constexpr float kDetEpsilon = 1e-4f;
constexpr float kEdgeTolerance = 0.01f;
constexpr size_t kLeafTriangles = 10;
constexpr uint32_t kMinSideTriangles = 5;
constexpr double kNoPlane = 1e30;
// Lies below kNoPlane on purpose: an axis without a usable plane returns a cost of 1e30, which
// fails the comparison with 1e20 in Examine, and the node becomes a leaf.
constexpr double kAcceptablePlane = 1e20;
// Node indices are signed 32-bit; a tree this large stops splitting.
constexpr size_t kMaxNodes = size_t(std::numeric_limits<int32_t>::max()) - 2;
// A triangle reaching across a plane is stored on both sides. Triangles that span many splits
// could make the tree's lists far larger than the scene; past this many entries per triangle
// (plus a fixed allowance) nodes stay leaves.
constexpr size_t kEntriesPerTriangle = 32;
// For 1000 triangles the limit is 32 * 1000 + 65536 = 97536 entries.
constexpr size_t kEntryAllowance = 1 << 16;

float Component(const XVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
} // namespace

XRayTraceAction::XRayTraceAction() = default;
XRayTraceAction::~XRayTraceAction() = default;

ZefResult XRayTraceAction::SetCullMode(int32_t mode)
{
    m_cullMode = mode;
    return S_OK;
}

ZefResult XRayTraceAction::Apply(XContainer* node)
{
    m_triangles.clear();
    m_nodes.clear();
    m_storedEntries = 0;
    m_droppedTriangles = 0;
    m_currentShape = nullptr;
    ZefPtr<XExtractGeometryAction> extract(
        static_cast<XExtractGeometryAction*>(ZefCreateInstance(XExtractGeometryAction::kClassGuid)));
    if (extract == nullptr) {
        ZefReportError("XRayTraceAction: the geometry extractor cannot be created\r\n");
        return E_FAIL;
    }
    // Configuring an action cannot fail.
    (void)extract->SetTriangleReceiver(this);
    // The extractor calls BeginShape and AddTriangle on this object during the call; the receiver
    // is taken away again right after it.
    const ZefResult result = extract->Apply(node);
    (void)extract->SetTriangleReceiver(nullptr);
    m_currentShape = nullptr;
    if (m_droppedTriangles != 0)
        ZefReportErrorF("XRayTraceAction: %u triangles with coordinates that are not finite were left out\r\n",
                        m_droppedTriangles);
    // Triangles may already be collected on this path, but there is no root, so Intersect finds
    // m_nodes empty and reports no hit.
    if (result != S_OK)
        return result;

    // The bounds start inverted so that the first triangle sets them. In an empty scene they stay
    // inverted, and the root becomes a leaf without triangles if a ray gets to it.
    Node root;
    for (int k = 0; k < 3; ++k) {
        root.Min[k] = kNoHit;
        root.Max[k] = -kNoHit;
    }
    root.Triangles.resize(m_triangles.size());
    for (size_t i = 0; i < m_triangles.size(); ++i) {
        root.Triangles[i] = uint32_t(i);
        for (int k = 0; k < 3; ++k) {
            root.Min[k] = std::min(root.Min[k], m_triangles[i].Min[k]);
            root.Max[k] = std::max(root.Max[k], m_triangles[i].Max[k]);
        }
    }
    m_storedEntries = root.Triangles.size();
    m_nodes.push_back(std::move(root));
    return S_OK;
}

void XRayTraceAction::BeginShape(XShape* shape)
{
    m_currentShape = shape;
}

void XRayTraceAction::SetShader(XContainer*) {}

void XRayTraceAction::AddTriangle(const float* first, const float* second, const float* third)
{
    Triangle triangle{};
    const float* corners[3] = {first, second, third};
    bool finite = true;
    for (int c = 0; c < 3; ++c) {
        triangle.P[c] = {corners[c][0], corners[c][1], corners[c][2]};
        for (int k = 0; k < 3; ++k)
            finite = finite && std::isfinite(corners[c][k]);
    }
    // Non-finite corners would poison the bounds and the ordering of the split search.
    if (!finite || m_triangles.size() >= std::numeric_limits<uint32_t>::max()) {
        ++m_droppedTriangles;
        return;
    }
    float lengthSquared = 0;
    for (int k = 0; k < 3; ++k) {
        triangle.Min[k] = std::min({corners[0][k], corners[1][k], corners[2][k]});
        triangle.Max[k] = std::max({corners[0][k], corners[1][k], corners[2][k]});
        const float extent = triangle.Max[k] - triangle.Min[k];
        lengthSquared += extent * extent;
    }
    // Half the diagonal of the triangle's box, used by BestPlane as a measure of size. A box of 3
    // by 4 by 0 gives 2.5.
    triangle.Radius = 0.5f * std::sqrt(lengthSquared);
    triangle.Shape = m_currentShape;
    // Zero is kept free for "not seen by a ray"; Intersect skips it when the counter wraps.
    triangle.RayStamp = 0;
    m_triangles.push_back(triangle);
}

bool XRayTraceAction::Intersect(const XVector3& origin, const XVector3& direction, float tmin, float tmax,
                                XShape** hitShape, XVector3* hitPoint)
{
    // ClipToBox and TestTriangle read the ray from these members.
    m_origin = origin;
    m_direction = direction;
    // Stamps tell which triangles this ray has seen; when the counter wraps they start afresh.
    if (++m_rayCounter == 0) {
        for (Triangle& triangle : m_triangles)
            triangle.RayStamp = 0;
        m_rayCounter = 1;
    }
    if (m_nodes.empty())
        return false;

    float best = kNoHit;
    bool bestFront = false;
    const Triangle* bestTriangle = nullptr;
    // Front to back: the child on the side the ray points to first. Every hit lies in a leaf
    // whose box the ray crosses before that hit, so clipping each box against the best hit so
    // far finds the nearest one and skips whatever lies behind it.
    std::vector<uint32_t>& pending = m_pending;
    // Starts with the root, index 0. The vector is a member so that its storage is reused from
    // query to query.
    pending.assign(1, 0);
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        // Tested when the node is popped, not when it is pushed, so that hits found in the
        // meantime shorten the range.
        if (!ClipToBox(m_nodes[index], tmin, std::min(tmax, best)))
            continue;
        if (m_nodes[index].Kind == kNodeUnexamined)
            Examine(index);
        // Taken only after Examine, which may append to m_nodes and move its elements.
        const Node& node = m_nodes[index];
        if (node.Kind == kNodeLeaf) {
            for (uint32_t t : node.Triangles) {
                bool front = false;
                const float hit = TestTriangle(m_triangles[t], tmin, tmax, &front);
                // Drops misses, which are negative, and a hit exactly at the origin. Of two equal
                // distances the one found first stays.
                if (hit > 0 && hit < best) {
                    best = hit;
                    bestFront = front;
                    bestTriangle = &m_triangles[t];
                }
            }
            continue;
        }
        // The stack returns the last push first. A ray running towards smaller values enters
        // through the right child, so Left is pushed before Right.
        const bool negative = Component(direction, node.Kind) < 0;
        pending.push_back(uint32_t(negative ? node.Left : node.Right));
        pending.push_back(uint32_t(negative ? node.Right : node.Left));
    }
    // In kCullFrontNearest a back face still hides what lies behind it: if it is the nearest hit,
    // the query fails and does not go on to a farther front face.
    if (bestTriangle == nullptr || (m_cullMode == kCullFrontNearest && !bestFront))
        return false;
    if (hitShape != nullptr)
        *hitShape = bestTriangle->Shape;
    if (hitPoint != nullptr) {
        // The parameter counts in lengths of the direction: with a direction of length 2 and best
        // = 3 the point lies 6 units from the origin.
        XVector3 step = direction;
        step *= best;
        *hitPoint = origin + step;
    }
    return true;
}

bool XRayTraceAction::ClipToBox(const Node& node, float tmin, float tmax) const
{
    float nearT = tmin;
    float farT = tmax;
    for (int k = 0; k < 3; ++k) {
        const float o = Component(m_origin, k);
        const float d = Component(m_direction, k);
        // Dividing by a component this small would give huge or undefined parameters. Such a ray
        // stays between the two faces or outside them, so comparing the origin is enough.
        if (std::fabs(d) < kParallel) {
            if (o < node.Min[k] || o > node.Max[k])
                return false;
            continue;
        }
        // Parameters at which the ray meets the two faces of this axis. For faces at 2 and 4, an
        // origin at 0 and a component of 2 they are 1 and 2; a negative component reverses them,
        // hence the swap.
        float t0 = (node.Min[k] - o) / d;
        float t1 = (node.Max[k] - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        nearT = std::max(nearT, t0);
        farT = std::min(farT, t1);
    }
    // Equality counts as inside. A triangle lying in an axis plane can have a box of no thickness,
    // where both ends of the range coincide.
    return !(nearT > farT);
}

float XRayTraceAction::TestTriangle(Triangle& triangle, float tmin, float tmax, bool* front)
{
    // A triangle stored in several nodes was already compared with the best hit on its first test,
    // so a repeat can be reported as a miss.
    if (triangle.RayStamp == m_rayCounter)
        return -1;
    triangle.RayStamp = m_rayCounter;
    ++m_triangleTests;
    const XVector3 e1 = triangle.P[1] - triangle.P[0];
    const XVector3 e2 = triangle.P[2] - triangle.P[0];
    // Moeller-Trumbore test. For corners (0,0,0), (1,0,0), (0,1,0), origin (0.25,0.25,1) and
    // direction (0,0,-1) it gives det 1, u and v 0.25 and t 1.
    const XVector3 p = XVector3::Cross(m_direction, e2);
    const float det = XVector3::Dot(p, e1);
    float sign = 1;
    *front = true;
    // The determinant is positive for a front face, negative for a back face and near zero when
    // the ray runs along the triangle's plane.
    if (det < kDetEpsilon) {
        if (m_cullMode == kCullBackFaces || det > -kDetEpsilon)
            return -1;
        sign = -1;
        *front = false;
    }
    const float absDet = std::fabs(det);
    const XVector3 w = m_origin - triangle.P[0];
    // u and v stay multiplied by the determinant, which saves the division for triangles that
    // miss. The sign makes back faces comparable with absDet.
    const float u = sign * XVector3::Dot(w, p);
    if (u < -kEdgeTolerance || u - absDet > -kEdgeTolerance)
        return -1;
    const XVector3 q = XVector3::Cross(w, e1);
    const float v = sign * XVector3::Dot(m_direction, q);
    if (v < -kEdgeTolerance || v + u - absDet > -kEdgeTolerance)
        return -1;
    // Uses the signed determinant, since numerator and denominator change sign together for a back
    // face.
    const float t = XVector3::Dot(e2, q) / det;
    // Written as a negated condition so that a parameter that is not a number is rejected too.
    if (!(t >= tmin && t <= tmax))
        return -1;
    return t;
}

void XRayTraceAction::Examine(uint32_t index)
{
    if (m_nodes[index].Triangles.size() <= kLeafTriangles || m_nodes.size() + 2 > kMaxNodes) {
        m_nodes[index].Kind = kNodeLeaf;
        return;
    }
    int axis = -1;
    Plane chosen{kAcceptablePlane, 0};
    for (int k = 0; k < 3; ++k) {
        const Plane plane = BestPlane(m_nodes[index].Triangles, k);
        if (plane.Cost < chosen.Cost) {
            chosen = plane;
            axis = k;
        }
    }
    if (axis < 0) {
        m_nodes[index].Kind = kNodeLeaf;
        return;
    }
    Node left, right;
    // The children inherit the parent's box cut at the plane; it is not shrunk to their own
    // triangles.
    std::copy(std::begin(m_nodes[index].Min), std::end(m_nodes[index].Min), left.Min);
    std::copy(std::begin(m_nodes[index].Max), std::end(m_nodes[index].Max), left.Max);
    std::copy(std::begin(m_nodes[index].Min), std::end(m_nodes[index].Min), right.Min);
    std::copy(std::begin(m_nodes[index].Max), std::end(m_nodes[index].Max), right.Max);
    left.Max[axis] = chosen.Position;
    right.Min[axis] = chosen.Position;
    // A triangle reaching both sides of the plane goes to both children.
    for (uint32_t t : m_nodes[index].Triangles) {
        // No triangle is lost: one that does not start before the plane cannot end before it. With
        // the plane at 5, extents 3 to 7 go to both sides, 5 to 6 only to the right.
        if (m_triangles[t].Min[axis] < chosen.Position)
            left.Triangles.push_back(t);
        if (m_triangles[t].Max[axis] >= chosen.Position)
            right.Triangles.push_back(t);
    }
    // The parent's own list is still in this sum, which makes the check slightly strict; it is
    // subtracted once the split is accepted.
    const size_t entries = m_storedEntries + left.Triangles.size() + right.Triangles.size();
    if (entries > kEntriesPerTriangle * m_triangles.size() + kEntryAllowance) {
        m_nodes[index].Kind = kNodeLeaf;
        return;
    }
    m_storedEntries = entries - m_nodes[index].Triangles.size();
    Node& node = m_nodes[index];
    node.Kind = axis;
    node.Split = chosen.Position;
    node.Triangles.clear();
    node.Triangles.shrink_to_fit();
    // The links must be written before the appends, which can move the array and leave the
    // reference dangling. With one node present the children get indices 1 and 2.
    node.Left = int32_t(m_nodes.size());
    node.Right = node.Left + 1;
    m_nodes.push_back(std::move(left));
    m_nodes.push_back(std::move(right));
}

// Sweep over the candidate planes (each triangle's minimum) in increasing order. Triangles lie
// right of the plane, straddle it (active) or lie wholly left of it.
XRayTraceAction::Plane XRayTraceAction::BestPlane(const std::vector<uint32_t>& triangles, int axis) const
{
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
    Plane best{kNoPlane, 0};
    for (size_t i = 0; i < n; ++i) {
        const float x = m_triangles[byMin[i]].Min[axis];
        // Every triangle ending before x began before it, so it is active by now.
        while (nextLeft < n && m_triangles[byMax[nextLeft]].Max[axis] < x) {
            const double r = m_triangles[byMax[nextLeft++]].Radius;
            radiusLeft += r;
            radiusActive -= r;
            ++countLeft;
            --countActive;
        }
        // Each side costs its summed radii times its count, and straddling triangles count on
        // both. For 12 separate triangles of radius 1 along the axis, the seventh minimum leaves 6
        // and 6 and costs 72; its neighbours, with 5 and 7, cost 74.
        const double cost = (radiusRight + radiusActive) * double(countRight + countActive) +
                            (radiusActive + radiusLeft) * double(countActive + countLeft);
        if (cost < best.Cost && countLeft >= kMinSideTriangles && countRight >= kMinSideTriangles)
            best = {cost, x};
        // Done after the cost is taken, because Examine sends a triangle starting exactly on the
        // plane to the right side only.
        while (nextActive < n && m_triangles[byMin[nextActive]].Min[axis] == x) {
            const double r = m_triangles[byMin[nextActive++]].Radius;
            radiusRight -= r;
            radiusActive += r;
            --countRight;
            ++countActive;
        }
    }
    return best;
}
