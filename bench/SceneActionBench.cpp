// Scene traversal: an action walking a graph through its dispatch array, against a plain
// recursive walk of the same graph that switches on the node's class id (the baseline); and
// Euler rotations against a product of axis rotations from the C library's sine and cosine; and
// the bound pass over land-like chunks whose sets keep their box, against the same pass scanning
// each set's shared positions again (how the land's sets were bound before they kept it).
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

// Counts the shapes it reaches; everything else is the default traversal.
class BenchCountAction : public XAction
{
    ZEF_DECLARE_CLASS(BenchCountAction, XAction, "{6e8b65e3-901f-4999-84e0-ad05a429f8f5}")
public:
    uint64_t Shapes = 0;
    static ZefResult CountShape(XAction* action, XContainer*)
    {
        ++static_cast<BenchCountAction*>(action)->Shapes;
        return S_OK;
    }
};
ZEF_IMPLEMENT_CLASS(BenchCountAction, XAction)
namespace {
const XActionMethodRow kCountRows[] = {
    {&XShape::kClassGuid, &BenchCountAction::CountShape, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(BenchCountAction, kCountRows)

namespace {

void StartOnce()
{
    static const bool started = [] {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        (void)ZefFileStaticRegistrations();
        // The class tables go before the classes do.
        std::atexit([] { ZefStopActionSystem(); });
        return ZefSucceeded(ZefStartActionSystem());
    }();
    (void)started;
}

// depth levels of groups with transform cores, fanout children each; shapes at the leaves.
ZefPtr<XGroup> BuildGraph(int depth, int fanout)
{
    ZefPtr<XGroup> group(static_cast<XGroup*>(XGroup::CreateObject()));
    group->SetCore(static_cast<XTransform*>(XTransform::CreateObject()));
    for (int i = 0; i < fanout; ++i) {
        if (depth > 1)
            (void)group->AddChild(BuildGraph(depth - 1, fanout).Get());
        else
            (void)group->AddChild(static_cast<XShape*>(XShape::CreateObject()));
    }
    return group;
}

// The baseline: the same walk written out by hand.
uint64_t WalkByHand(XContainer* node, uint16_t groupId, uint16_t shapeId)
{
    const uint16_t id = node->GetClassNumber();
    if (id == shapeId)
        return 1;
    if (id != groupId)
        return 0;
    auto* group = static_cast<XGroup*>(node);
    if (auto* transform = static_cast<XTransform*>(group->GetCore()); transform && ZefIsModified(transform))
        transform->UpdateMatrix();
    uint64_t n = 0;
    for (uint32_t i = 0; i < group->GetChildCount(); ++i)
        n += WalkByHand(group->GetChild(i), groupId, shapeId);
    return n;
}

void BM_ActionTraversal(benchmark::State& state)
{
    StartOnce();
    ZefPtr<XGroup> root = BuildGraph(5, 6);
    ZefPtr<BenchCountAction> action(static_cast<BenchCountAction*>(BenchCountAction::CreateObject()));
    for (auto _ : state) {
        action->Shapes = 0;
        (void)action->Apply(root.Get());
        benchmark::DoNotOptimize(action->Shapes);
    }
    state.counters["shapes/s"] =
        benchmark::Counter(double(state.iterations()) * double(action->Shapes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ActionTraversal);

void BM_HandWrittenWalk_Baseline(benchmark::State& state)
{
    StartOnce();
    ZefPtr<XGroup> root = BuildGraph(5, 6);
    const uint16_t groupId = XGroup::sClass.GetContainerId();
    const uint16_t shapeId = XShape::sClass.GetContainerId();
    uint64_t shapes = 0;
    for (auto _ : state) {
        shapes = WalkByHand(root.Get(), groupId, shapeId);
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes/s"] =
        benchmark::Counter(double(state.iterations()) * double(shapes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandWrittenWalk_Baseline);

void BM_EulerToMatrix(benchmark::State& state)
{
    XVector3 angles = {0.3f, -1.2f, 2.1f};
    XMatrix3 m;
    for (auto _ : state) {
        angles.x += 0.001f;
        ZefEulerToMatrix(angles, kRotateOrderYXZ, m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_EulerToMatrix);

void BM_EulerFromLibraryTrig_Baseline(benchmark::State& state)
{
    XVector3 angles = {0.3f, -1.2f, 2.1f};
    XMatrix3 m, t;
    for (auto _ : state) {
        angles.x += 0.001f;
        const XMatrix3 x = XMatrix3::RotationX(angles.x);
        const XMatrix3 y = XMatrix3::RotationY(angles.y);
        const XMatrix3 z = XMatrix3::RotationZ(angles.z);
        t.Multiply(y, x);
        m.Multiply(t, z);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_EulerFromLibraryTrig_Baseline);

// 60 chunks of 600 positions, each drawn by 6 sets sharing them (materials and passes), as a
// match's visible land has.
ZefPtr<XGroup> BuildChunks(bool keepBoxes)
{
    ZefPtr<XGroup> root(static_cast<XGroup*>(XGroup::CreateObject()));
    for (int c = 0; c < 60; ++c) {
        ZefPtr<XGroup> chunk(static_cast<XGroup*>(XGroup::CreateObject()));
        ZefPtr<XCoord3fSet> coords(static_cast<XCoord3fSet*>(XCoord3fSet::CreateObject()));
        XVector3* p = coords->m_Coord.Edit(600);
        for (int v = 0; v < 600; ++v)
            p[v] = {float(c * 8 + v % 8), float((v * 7) % 13), float(v / 8 % 8)};
        XBoundBox box;
        box.FromPoints(p, 600);
        for (int s = 0; s < 6; ++s) {
            ZefPtr<XTriangleSet> set(static_cast<XTriangleSet*>(XTriangleSet::CreateObject()));
            set->SetCoordSet(coords.Get());
            if (keepBoxes) {
                set->m_BoundBox = box;
                set->m_BoundMode = kUpdateModeStatic;
            }
            ZefPtr<XShape> shape(static_cast<XShape*>(XShape::CreateObject()));
            shape->SetGeometry(set.Get());
            (void)chunk->AddChild(shape.Get());
        }
        (void)root->AddChild(chunk.Get());
    }
    return root;
}

void BoundChunks(benchmark::State& state, bool keepBoxes)
{
    StartOnce();
    ZefPtr<XGroup> root = BuildChunks(keepBoxes);
    ZefPtr<XBoundAction> bound(static_cast<XBoundAction*>(XBoundAction::CreateObject()));
    for (auto _ : state) {
        (void)bound->Apply(root.Get());
        benchmark::DoNotOptimize(root->m_Bounds);
    }
}

void BM_BoundChunksKeptBoxes(benchmark::State& state)
{
    BoundChunks(state, true);
}
BENCHMARK(BM_BoundChunksKeptBoxes)->Unit(benchmark::kMicrosecond);

void BM_BoundChunksRescanned_Baseline(benchmark::State& state)
{
    BoundChunks(state, false);
}
BENCHMARK(BM_BoundChunksRescanned_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
