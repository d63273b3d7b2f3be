/*
 * Fills a tree node's visibility matrix by random sampling. Generate first checks that the node's
 * arrays form a proper tree, then readies the ray tracer with the group, maps each shape to its
 * owning node and derives a box for every node. Rays shot from each leaf's box set bits in that
 * leaf's row, and interior rows are then combined from the finished rows of their children. Much
 * of this relies on pre-order numbering, where children have higher indices than their parent:
 * boxes are filled in ascending order, bits and rows are merged in descending order.
 */
#include "engine/resources/convert/XPVSGenerator.h"

#include "engine/resources/convert/XRayTraceAction.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTreeCullNode.h"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

ZEF_IMPLEMENT_CLASS(XPVSGenerator, ZefNoParent)

namespace {
// Ray directions are normalised before use, so these two limits are distances along the ray.
constexpr float kRayStart = 0.001f;
constexpr float kRayEnd = 1e20f;
// Bounds the matrix size: 65535 nodes need rows of 8192 bytes, 536862720 bytes in all, which still
// fits the 32-bit products used below.
constexpr uint32_t kMaxTreeNodes = 0xFFFF;

// Region of one node. Arrays rather than named components let a split axis of 0 to 2 index the
// side to move.
struct PVSGeneratorBox
{
    float Min[3], Max[3];
};

bool IsFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether the arrays describe one tree in pre-order: node i's subtree is [i, NextOutside[i]), a
// leaf has NextOutside[i] = i + 1, an interior node's children are i + 1 and NextOutside[i + 1].
bool IsValidTree(const XTreeCullNode& tree)
{
    const uint32_t count = tree.m_Min.GetCount();
    if (count == 0 || count > kMaxTreeNodes)
        return false;
    if (tree.m_Max.GetCount() != count || tree.m_ShapeIndex.GetCount() != count ||
        tree.m_ShapeCount.GetCount() != count || tree.m_NextOutside.GetCount() != count ||
        tree.m_Splits.GetCount() != count || tree.m_Axes.GetCount() != count)
        return false;
    // One bit per node pair, each row rounded up to whole bytes: 10 nodes take 2 bytes a row and
    // 20 bytes in total.
    if (tree.m_PVS.GetCount() != count * ((count + 7) / 8))
        return false;
    if (!IsFinite(tree.m_Min[0]) || !IsFinite(tree.m_Max[0]))
        return false;
    const auto& next = tree.m_NextOutside;
    uint32_t visited = 0;
    // An explicit stack, so a deep, one-sided tree cannot exhaust the call stack. With NextOutside
    // {3, 2, 3}, the root range [0, 3) splits into the leaves [1, 2) and [2, 3).
    std::vector<std::pair<uint32_t, uint32_t>> pending{{0, count}}; // node, end of its subtree
    while (!pending.empty()) {
        const auto [node, end] = pending.back();
        pending.pop_back();
        if (node >= end || next[node] != end)
            return false;
        ++visited;
        if (end == node + 1)
            continue;
        // Reading node + 1 is within the arrays because this range holds at least two nodes. The
        // test below then demands that both child ranges are non-empty, so every pushed range is
        // smaller than its parent and the walk ends.
        const uint32_t right = next[node + 1];
        if (right <= node + 1 || right >= end || tree.m_Axes[node] > 2 || !std::isfinite(tree.m_Splits[node]))
            return false;
        pending.push_back({right, end});
        pending.push_back({node + 1, right});
    }
    return visited == count;
}
} // namespace

XPVSGenerator::XPVSGenerator() = default;
XPVSGenerator::~XPVSGenerator() = default;

// The check comes before both assignments, so a refused call keeps the earlier counts. Zero rays
// per leaf is accepted; Generate then finds no hits.
ZefResult XPVSGenerator::SetRayCounts(uint32_t firstRays, uint32_t raysPerLeaf)
{
    if (raysPerLeaf > kMaxRaysPerLeaf) {
        ZefReportErrorF("XPVSGenerator: %u rays per leaf is more than the %u allowed\r\n", raysPerLeaf,
                        kMaxRaysPerLeaf);
        return E_INVALIDARG;
    }
    m_firstRays = firstRays;
    m_raysPerLeaf = raysPerLeaf;
    return S_OK;
}

ZefResult XPVSGenerator::SetSettingA(float value)
{
    m_settingA = value;
    return S_OK;
}

ZefResult XPVSGenerator::SetSettingB(int32_t value)
{
    m_settingB = value;
    return S_OK;
}

ZefResult XPVSGenerator::SetSettingC(float value)
{
    m_settingC = value;
    return S_OK;
}

// Any non-zero value clears. With 0, bits already in a leaf's row stay and new hits are added to
// them.
ZefResult XPVSGenerator::SetClearRows(uint32_t clear)
{
    m_clearRows = clear;
    return S_OK;
}

// Only the raw pointer is kept, so the sink must outlive every Generate that may call it; null
// turns reporting off.
ZefResult XPVSGenerator::SetProgressSink(XPVSProgressSink* sink)
{
    m_progress = sink;
    return S_OK;
}

// All failure returns come before the first write to the matrix.
ZefResult XPVSGenerator::Generate(XGroup* group)
{
    if (group == nullptr || group->m_Core == nullptr ||
        !group->m_Core->GetClass()->IsDerivedFrom(&XTreeCullNode::sClass))
        return S_FALSE;
    auto* tree = static_cast<XTreeCullNode*>(group->m_Core);
    if (!IsValidTree(*tree)) {
        ZefReportError("XPVSGenerator: the tree node's arrays do not describe a tree\r\n");
        return E_FAIL;
    }

    ZefObjectBase* object = ZefCreateInstance(XRayTraceAction::kClassGuid);
    if (object != nullptr && !object->GetClass()->IsDerivedFrom(&XRayTraceAction::sClass))
        object = nullptr;
    m_rayTracer = static_cast<XRayTraceAction*>(object);
    if (m_rayTracer == nullptr) {
        ZefReportError("XPVSGenerator: the ray tracer cannot be created\r\n");
        return E_FAIL;
    }
    // A hit counts only when the nearest surface along the ray faces it.
    // Configuring an action cannot fail.
    (void)m_rayTracer->SetCullMode(XRayTraceAction::kCullFrontNearest);
    const ZefResult traced = m_rayTracer->Apply(group);
    if (ZefFailed(traced))
        return traced;

    const uint32_t count = tree->m_Min.GetCount();
    const uint32_t rowBytes = (count + 7) / 8;
    // Which node owns each shape of the group.
    std::unordered_map<XShape*, uint32_t> owner;
    const uint32_t children = group->GetChildCount();
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t j = 0; j < tree->m_ShapeCount[i]; ++j) {
            // Added in 64 bits so that a large start index cannot wrap round to a valid child;
            // once past the last child, the later ones are out of range too.
            const uint64_t child = uint64_t(tree->m_ShapeIndex[i]) + j;
            if (child >= children)
                break;
            XNode* node = group->GetChild(uint32_t(child));
            // If the shape ranges of two nodes overlap, the node with the higher index keeps the
            // shape.
            if (node != nullptr && node->GetClass()->IsDerivedFrom(&XShape::sClass))
                owner[static_cast<XShape*>(node)] = i;
        }
    }

    const auto& next = tree->m_NextOutside;
    const auto isLeaf = [&](uint32_t i) { return next[i] == i + 1; };
    // Region boxes: the root's box halved at each split on the way down (pre-order puts every
    // parent before its children).
    std::vector<PVSGeneratorBox> boxes(count);
    boxes[0] = {{tree->m_Min[0].x, tree->m_Min[0].y, tree->m_Min[0].z},
                {tree->m_Max[0].x, tree->m_Max[0].y, tree->m_Max[0].z}};
    for (uint32_t i = 0; i < count; ++i) {
        if (isLeaf(i))
            continue;
        const uint16_t axis = tree->m_Axes[i];
        const float split = tree->m_Splits[i];
        // The first child takes the lower side and the second the upper: a box from 0 to 8 split
        // at 3 gives 0 to 3 and 3 to 8, the other axes unchanged.
        boxes[i + 1] = boxes[i];
        boxes[i + 1].Max[axis] = split;
        boxes[next[i + 1]] = boxes[i];
        boxes[next[i + 1]].Min[axis] = split;
    }

    uint8_t* pvs = tree->m_PVS.Edit(count * rowBytes);
    if (pvs == nullptr) {
        ZefReportError("XPVSGenerator: the visibility matrix cannot be written\r\n");
        return E_FAIL;
    }
    // Node 10 is bit 2 of byte 1 in its row.
    const auto bit = [&](uint32_t row, uint32_t node) {
        return (pvs[size_t(row) * rowBytes + node / 8] >> (node % 8)) & 1;
    };
    const auto setBit = [&](uint32_t row, uint32_t node) {
        pvs[size_t(row) * rowBytes + node / 8] |= uint8_t(1u << (node % 8));
    };

    std::vector<uint8_t> seen(count);
    std::vector<uint32_t> visible;
    for (uint32_t i = 0; i < count; ++i) {
        if (!isLeaf(i))
            continue;
        // The percentage follows the node index, interior nodes included, so it stays below 100:
        // the last leaf of 5 nodes reports 80.
        if (m_progress != nullptr)
            m_progress->OnProgress(float(i) * 100.0f / float(count));
        std::fill(seen.begin(), seen.end(), uint8_t(0));
        visible.clear();
        const PVSGeneratorBox& box = boxes[i];
        for (uint32_t ray = 0; ray < m_raysPerLeaf; ++ray) {
            XVector3 origin;
            float* o = &origin.x;
            // Each draw is scaled into the box: 0.25 between 4 and 8 gives 5.
            for (int k = 0; k < 3; ++k)
                o[k] = box.Min[k] + m_random.Draw() * (box.Max[k] - box.Min[k]);
            // A direction uniform over the sphere: points of the unit ball, normalised.
            XVector3 direction;
            float lengthSquared;
            // Points outside the ball are redrawn, otherwise directions towards the cube's corners
            // would be favoured: (0.8, 0.8, 0.8) has squared length 1.92 and is rejected. Zero is
            // redrawn because it cannot be normalised.
            do {
                direction.x = 2 * m_random.Draw() - 1;
                direction.y = 2 * m_random.Draw() - 1;
                direction.z = 2 * m_random.Draw() - 1;
                lengthSquared = XVector3::Dot(direction, direction);
            } while (lengthSquared > 1 || lengthSquared == 0);
            direction *= 1 / std::sqrt(lengthSquared);
            XShape* shape = nullptr;
            if (!m_rayTracer->Intersect(origin, direction, kRayStart, kRayEnd, &shape, nullptr))
                continue;
            // A shape added to the group after the tree was built belongs to no node.
            const auto found = owner.find(shape);
            // The flag puts a node into the list once, however many rays hit its shapes.
            if (found != owner.end() && !seen[found->second]) {
                seen[found->second] = 1;
                visible.push_back(found->second);
            }
        }
        if (m_clearRows != 0)
            std::fill(pvs + size_t(i) * rowBytes, pvs + size_t(i + 1) * rowBytes, uint8_t(0));
        for (uint32_t node : visible)
            setBit(i, node);
        // A region is visible when a part of it is: children come after their parent.
        for (uint32_t j = count; j-- > 0;)
            if (!isLeaf(j) && (bit(i, j + 1) || bit(i, next[j + 1])))
                setBit(i, j);
    }
    // Interior rows: what can be seen from anywhere inside either child.
    const uint8_t lastMask = uint8_t(count % 8 == 0 ? 0xFF : (1u << (count % 8)) - 1);
    // Descending order again, here over rows: both child rows must be final before they are
    // merged.
    for (uint32_t i = count; i-- > 0;) {
        if (isLeaf(i))
            continue;
        uint8_t* row = pvs + size_t(i) * rowBytes;
        const uint8_t* left = pvs + size_t(i + 1) * rowBytes;
        const uint8_t* right = pvs + size_t(next[i + 1]) * rowBytes;
        for (uint32_t b = 0; b < rowBytes; ++b) {
            const uint8_t mask = b + 1 == rowBytes ? lastMask : uint8_t(0xFF);
            // Node bits are replaced whatever the clear setting; padding bits after the last node
            // keep their value.
            row[b] = uint8_t((row[b] & ~mask) | ((left[b] | right[b]) & mask));
        }
    }
    return S_OK;
}
