/*
 * Walks a graph from a camera, drops what lies outside the frustum, files the remaining shapes
 * into bins and turns the bins into a draw stream. A frame runs Reset, then one or more SetCamera
 * and Apply pairs whose shapes accumulate, then GetDrawStream, which sorts and writes the list. On
 * the way down the handlers change shared state, such as the matrix, light scope, bins and
 * m_testing, and restore it before returning, so siblings start alike. m_testing is nonzero while
 * bounds must be checked and 0 once an enclosing bound lies wholly inside. Shapes refer to
 * matrices, projections and scopes by index.
 */
#include "engine/scene/actions/XCullSortAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XBoundSphere.h"
#include "engine/scene/data/game/XCollisionGeometry.h"
#include "engine/scene/data/geometry/XGeometry.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XImage3D.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/display/XMatrixEntry.h"
#include "engine/scene/display/XProjectionMatrixEntry.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XDetail.h"
#include "engine/scene/graph/XDetailSwitch.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XQuatTransform.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSwitch.h"
#include "engine/scene/graph/XTraversalMask.h"
#include "engine/scene/graph/XTreeCullNode.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XCullSortAction, XAction)

namespace {

// Group flags of the InternalFlags byte.
constexpr uint8_t kGroupHidden = 0x04;
// Set on a group, it stops CullSkin from walking skeletons anywhere below that group.
constexpr uint8_t kGroupNoSkeletonUpdate = 0x20;

// Rows after a general row re-establish the root's rules for the subclasses that the general
// row would otherwise take over (a row passes its handler down to every inheriting subclass).
const XActionMethodRow kCullSortRows[] = {
    {&XInteriorNode::kClassGuid, &XCullSortAction::CullInterior, kActionModeExact, 0},
    {&XPlatformSelector::kClassGuid, &XAction::ApplyToPlatformSelector, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XCullSortAction::CullGroup, kActionModeExact, 0},
    {&XBinSelector::kClassGuid, &XCullSortAction::CullBinSelector, kActionModeExact, 0},
    {&XBinModifier::kClassGuid, &XCullSortAction::CullBinModifier, kActionModeExact, 0},
    {&XBone::kClassGuid, &XCullSortAction::CullBone, kActionModeExact, 0},
    {&XSkin::kClassGuid, &XCullSortAction::CullSkin, kActionModeExact, 0},
    {&XCore::kClassGuid, &XCullSortAction::CullCore, kActionModeExact, 0},
    {&XTraversalMask::kClassGuid, &XCullSortAction::CullCore, kActionModeExact, 0},
    {&XTreeCullNode::kClassGuid, &XCullSortAction::CullCore, kActionModeExact, 0},
    {&XSwitch::kClassGuid, &XAction::TraverseCurrentGroup, kActionModeExact, 0},
    {&XDetail::kClassGuid, &XAction::ApplyToDetail, kActionModeExact, 0},
    {&XDetailSwitch::kClassGuid, &XCullSortAction::CullDetailSwitch, kActionModeExact, 0},
    {&XChildSelector::kClassGuid, &XCullSortAction::CullChildSelector, kActionModeExact, 0},
    {&XMatrix::kClassGuid, &XCullSortAction::CullMatrix, kActionModeExact, 0},
    {&XQuatTransform::kClassGuid, &XCullSortAction::CullMatrix, kActionModeExact, 0},
    {&XLightScope::kClassGuid, &XCullSortAction::CullLightScope, kActionModeExact, 0},
    {&XShape::kClassGuid, &XCullSortAction::CullShape, kActionModeExact, 0},
    {&XGeometry::kClassGuid, &XCullSortAction::Nothing, kActionModeExact, 0},
    {&XSpriteSet::kClassGuid, &XCullSortAction::CheckSpriteSet, kActionModeExact, 0},
    {&XBillboardSpriteSet::kClassGuid, &XCullSortAction::CheckSpriteSet, kActionModeExact, 0},
    {&XPlaneAlignedSpriteSet::kClassGuid, &XCullSortAction::CheckSpriteSet, kActionModeExact, 0},
    {&XSimpleShader::kClassGuid, &XCullSortAction::KeyShader, kActionModeExact, 0},
    {&XTexFont::kClassGuid, &XCullSortAction::KeyShader, kActionModeExact, 0},
    {&XMultiTexShader::kClassGuid, &XCullSortAction::KeyMultiTexShader, kActionModeExact, 0},
    {&XImage::kClassGuid, &XCullSortAction::KeyImage, kActionModeExact, 0},
    {&XImage3D::kClassGuid, &XCullSortAction::KeyImage, kActionModeExact, 0},
    {&XCollisionGeometry::kClassGuid, &XCullSortAction::FileCollision, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// Sixteen bits from an address: the low half folded with the next half.
uint32_t AddressKey(const void* p)
{
    // For 0x12345678 the halves 0x5678 and 0x1234 fold to 0x444C. Different addresses may give the
    // same key; that affects only the sort order, since entries carry the shape itself.
    const auto a = reinterpret_cast<uintptr_t>(p);
    return uint32_t((a ^ (a >> 16)) & 0xFFFFu);
}

// One step of the walk, refused when the graph nests too deep.
class CullSortActionLevel
{
public:
    // Pairs EnterLevel with LeaveLevel over a scope. The caller must check Entered before going
    // deeper; a refused level is not left again by the destructor.
    explicit CullSortActionLevel(XAction* action) : m_action(action), m_entered(action->EnterLevel()) {}
    ~CullSortActionLevel()
    {
        if (m_entered)
            m_action->LeaveLevel();
    }
    // A copy would leave the same level twice.
    CullSortActionLevel(const CullSortActionLevel&) = delete;
    CullSortActionLevel& operator=(const CullSortActionLevel&) = delete;
    bool Entered() const { return m_entered; }

private:
    XAction* m_action;
    bool m_entered;
};

constexpr uint32_t kInitialBinReserve = 64;
constexpr uint32_t kBinReserve = 16;
// File stores the projection index in eight bits, so 256 is the most that can be told apart.
constexpr uint32_t kMaxProjections = 256;
// Scope indices are sixteen bits wide, so the highest usable one is 65535.
constexpr uint32_t kMaxLightScopes = 65536;

} // namespace

ZEF_ACTION_METHODS(XCullSortAction, kCullSortRows)

XCullSortAction::XCullSortAction()
{
    m_stream.Attach(static_cast<XDisplayList*>(ZefNewSceneObject<XDisplayList>()));
    if (m_stream)
        m_stream->AddRef();
    // View space looks down negative z, so descending z puts near shapes first and ascending z
    // puts far ones first: -50 comes before -5 in bin 2, the back-to-front order that blending
    // needs.
    m_bins.resize(3);
    m_bins[0].Mode = kCullSortDescendingZ;
    m_bins[1].Mode = kCullSortByState;
    m_bins[2].Mode = kCullSortAscendingZ;
    for (Bin& bin : m_bins)
        bin.Entries.reserve(kInitialBinReserve);
}

XCullSortAction::~XCullSortAction() = default;

uint32_t XCullSortAction::GetFiledCount() const
{
    size_t count = 0;
    for (const Bin& bin : m_bins)
        count += bin.Entries.size();
    return uint32_t(count);
}

// Reports a missing bin once, then stays silent until Reset, so a graph full of such shapes does
// not flood the log.
bool XCullSortAction::BinExists(uint32_t bin)
{
    if (bin < m_bins.size())
        return true;
    if (!m_binReported)
        ZefReportErrorF("XCullSortAction: render bin %u does not exist (%u bins); its shapes are skipped\n", bin,
                        uint32_t(m_bins.size()));
    m_binReported = true;
    return false;
}

// Starts a new frame. The matrix and projection pools keep their objects and only their counts
// return to zero, so later frames reuse them. The stream is emptied as well, because its entries
// point at pool objects that are about to be overwritten.
ZefResult XCullSortAction::Reset()
{
    if (!m_defaultScope) {
        ZefPtr<XLightScope> scope(ZefNewSceneObject<XLightScope>());
        if (scope)
            scope->SetInternalFlags(uint8_t(scope->GetInternalFlags() | 0x08));
        m_defaultScope = scope;
    }
    m_matrixCount = 0;
    m_projectionCount = 0;
    m_lightScopes.clear();
    // Index 0 is the default scope throughout; File and GetDrawStream both count on it.
    m_lightScopes.push_back(m_defaultScope.Get());
    m_lightScopeIndex = 0;
    for (Bin& bin : m_bins)
        bin.Entries.clear();
    m_stateKey = 0;
    m_dirty = 0;
    m_lastEntry = nullptr;
    m_entryGeneration = -1;
    m_binReported = false;
    if (m_stream)
        m_stream->m_Children.Edit(0);
    return S_OK;
}

// Prepares one walk without clearing the bins, so several cameras can add to one frame. An entry
// generation of -1 matches no real generation, which forces the first filed shape to take a fresh
// matrix entry for this camera.
ZefResult XCullSortAction::PreApply(XContainer*)
{
    // Cannot fail.
    if (m_lightScopes.empty())
        (void)Reset();
    m_currentScope = m_defaultScope.Get();
    m_inHiddenBin = 0;
    m_updateSkeletons = 1;
    m_generation = 0;
    m_lastEntry = nullptr;
    m_entryGeneration = -1;
    // -1 means that nothing has been tested yet; TestBound replaces it with 1 for a bound that
    // crosses a plane or 0 for one fully inside.
    m_testing = m_cullingEnabled ? -1 : 0;
    if (!m_camera) {
        // Without a camera there is no frustum: everything counts as visible from the origin.
        m_matrix = XMatrix4::Identity;
        m_testing = 0;
        return S_OK;
    }
    m_matrix = m_camera->GetViewMatrix();

    const float* m = m_camera->GetProjectionMatrix().m;
    // Each plane is the projection's fourth row plus or minus one of the first three, which gives
    // view-space planes that are positive inside. With m[0] = 1, m[11] = -1 and the rest 0, the
    // first plane is (1, 0, -1, 0): the point (0, 0, -5) gives 5 and is inside, (-6, 0, -5) gives
    // -1 and is outside.
    const float planes[6][4] = {
        {m[0] + m[3], m[4] + m[7], m[8] + m[11], m[12] + m[15]},
        {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]},
        {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]},
        {m[1] + m[3], m[5] + m[7], m[9] + m[11], m[13] + m[15]},
        {m[2] + m[3], m[6] + m[7], m[10] + m[11], m[14] + m[15]},
        {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]},
    };
    for (int i = 0; i < 6; ++i) {
        const float length =
            std::sqrt(planes[i][0] * planes[i][0] + planes[i][1] * planes[i][1] + planes[i][2] * planes[i][2]);
        // Scaled to unit normals so that TestBound can compare plane distances with a radius; the
        // 5 from the plane (1, 0, -1, 0) becomes about 3.54. A plane with a zero normal is left
        // unscaled to avoid dividing by zero.
        const float scale = length > 0.0f ? 1.0f / length : 1.0f;
        for (int j = 0; j < 4; ++j)
            m_planes[i][j] = planes[i][j] * scale;
    }

    // One projection entry per distinct projection in the frame.
    const XMatrix4& projection = m_camera->GetProjectionMatrix();
    for (uint32_t i = 0; i < m_projectionCount; ++i) {
        // The comparison is bytewise, so matrices equal in value but not in bits merely take
        // another entry.
        if (std::memcmp(m_projectionPool[i]->m_Matrix.m, projection.m, sizeof(projection.m)) == 0) {
            m_projectionIndex = i;
            return S_OK;
        }
    }
    if (m_projectionCount >= kMaxProjections) {
        ZefReportErrorF("XCullSortAction: more than %u projections in one frame; the last one is reused\n",
                        kMaxProjections);
        m_projectionIndex = m_projectionCount - 1;
        return S_OK;
    }
    // The pool grows only when this frame needs more projections than any frame before it.
    if (m_projectionCount == m_projectionPool.size()) {
        ZefPtr<XProjectionMatrixEntry> entry(ZefNewSceneObject<XProjectionMatrixEntry>());
        if (!entry)
            return E_OUTOFMEMORY;
        m_projectionPool.push_back(entry);
    }
    m_projectionPool[m_projectionCount]->m_Matrix = projection;
    m_projectionIndex = m_projectionCount++;
    return S_OK;
}

// Only marks the stream as stale; sorting waits for GetDrawStream, so several walks cost one sort.
ZefResult XCullSortAction::PostApply(XContainer*)
{
    m_dirty = 1;
    return S_OK;
}

ZefResult XCullSortAction::ReserveStream(uint32_t count)
{
    if (!m_unfiltered && m_stream)
        m_stream->m_Children.Edit(2 * count);
    return S_OK;
}

// The camera is read in PreApply, so a new one takes effect at the next Apply. The second argument
// is ignored.
ZefResult XCullSortAction::SetCamera(XCamera* camera, void*)
{
    m_camera = camera;
    return S_OK;
}

XCamera* XCullSortAction::GetCamera()
{
    return m_camera.Get();
}

ZefResult XCullSortAction::SetUnfiltered(uint32_t on)
{
    // The unfiltered token stream is a choice nobody makes: the stream stays a display list.
    m_unfiltered = on;
    return S_OK;
}

ZefResult XCullSortAction::Reserved()
{
    return S_OK;
}

// std::sort is not stable, so entries with equal keys may come out in either order. Modes without
// a case here keep the filing order.
void XCullSortAction::SortBin(Bin& bin)
{
    auto& entries = bin.Entries;
    switch (bin.Mode) {
    case kCullSortByState:
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.StateKey < b.StateKey; });
        break;
    case kCullSortAscendingZ:
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Z < b.Z; });
        break;
    case kCullSortDescendingZ:
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Z > b.Z; });
        break;
    default:
        break;
    }
}

// Sorts and writes the stream once after a walk, then returns the same list until another walk
// marks it stale. A projection, matrix or light scope is written only where it differs from the
// previous shape's, and that memory carries over from one bin to the next.
XDisplayList* XCullSortAction::GetDrawStream()
{
    if (!m_dirty || !m_stream)
        return m_stream.Get();
    uint32_t filed = 0;
    for (Bin& bin : m_bins) {
        SortBin(bin);
        filed += uint32_t(bin.Entries.size());
    }
    // Four slots is the worst case for one shape: projection, matrix, light scope and the shape.
    // Three shapes sharing a matrix and projection in the default scope use 5 of the 12, and the
    // final Edit trims the rest.
    XDisplayListEntry* out = m_stream->m_Children.Edit(4 * filed);
    uint32_t written = 0;
    if (out != nullptr) {
        // The two indices below start at -1 so that index 0 is still written for the first shape.
        // The scope starts at 0 instead, so leading shapes in the default scope write no scope
        // entry.
        uint32_t lastScope = 0;
        int64_t lastMatrix = -1;
        int64_t lastProjection = -1;
        for (const Bin& bin : m_bins) {
            for (const Entry& e : bin.Entries) {
                if (int64_t(e.Projection) != lastProjection)
                    out[written++].Container = m_projectionPool[e.Projection].Get();
                if (int64_t(e.Matrix) != lastMatrix)
                    out[written++].Container = m_matrixPool[e.Matrix].Get();
                if (e.LightScope != lastScope)
                    out[written++].Container = m_lightScopes[e.LightScope];
                out[written++].Container = e.Shape;
                lastProjection = e.Projection;
                lastMatrix = e.Matrix;
                lastScope = e.LightScope;
            }
        }
    }
    m_stream->m_Children.Edit(written);
    m_dirty = 0;
    return m_stream.Get();
}

// Shrinking discards the upper bins with everything filed in them; surviving bins keep their mode
// and entries.
ZefResult XCullSortAction::SetBinCount(uint32_t count)
{
    m_bins.resize(count);
    for (Bin& bin : m_bins)
        bin.Entries.reserve(kBinReserve);
    return S_OK;
}

uint32_t XCullSortAction::GetBinCount()
{
    return uint32_t(m_bins.size());
}

ZefResult XCullSortAction::SetBinSortMode(uint32_t bin, uint32_t mode)
{
    if (bin >= m_bins.size() || mode > kCullSortHidden)
        return E_INVALIDARG;
    m_bins[bin].Mode = mode;
    return S_OK;
}

// A bin that does not exist counts as hidden, which CullBinSelector relies on.
uint32_t XCullSortAction::GetBinSortMode(uint32_t bin)
{
    return bin < m_bins.size() ? m_bins[bin].Mode : kCullSortHidden;
}

// The limit of 0xFF comes from the eight-bit members. Whether the bin exists is checked only when
// a shape is filed, so defaults may be set before SetBinCount.
ZefResult XCullSortAction::SetDefaultBin(uint32_t which, uint32_t bin)
{
    if (which > 1 || bin > 0xFF)
        return E_INVALIDARG;
    (which == 0 ? m_opaqueBin : m_transparentBin) = uint8_t(bin);
    return S_OK;
}

ZefResult XCullSortAction::SetCullingEnabled(bool on)
{
    m_cullingEnabled = on ? 1 : 0;
    return S_OK;
}

bool XCullSortAction::GetCullingEnabled()
{
    return m_cullingEnabled != 0;
}

uint32_t XCullSortAction::GetDefaultBin(uint32_t which)
{
    return which == 0 ? m_opaqueBin : m_transparentBin;
}

ZefResult XCullSortAction::SetTime(float seconds)
{
    m_time = seconds;
    return S_OK;
}

float XCullSortAction::GetTime()
{
    return m_time;
}

// Moves the sphere into view space and checks it against the six planes. A negative radius counts
// as inside and also ends testing for everything below. The result goes into m_testing, so callers
// must save that first and restore it afterwards.
int XCullSortAction::TestBound(const XBoundSphere& sphere)
{
    if (sphere.Radius < 0.0f) {
        m_testing = 0;
        return kCullInside;
    }
    XBoundSphere s;
    s.Transform4(sphere, m_matrix);
    const float r = s.Radius;
    bool intersecting = false;
    // Every plane in one form, a*x + b*y + c*z + d, positive on the inside.
    for (const auto& p : m_planes) {
        const float d = p[0] * s.Centre.x + p[1] * s.Centre.y + p[2] * s.Centre.z + p[3];
        // With a radius of 2, a distance of -1 crosses the plane, -2 or less is outside and 2 or
        // more is inside. Crossing does not end the loop, since a later plane may still reject the
        // sphere.
        if (std::fabs(d) < r)
            intersecting = true;
        else if (d < 0.0f)
            return kCullOutside;
    }
    m_testing = intersecting ? 1 : 0;
    return intersecting ? kCullIntersecting : kCullInside;
}

// When m_testing is 0 an enclosing bound was already inside, so the test is skipped. This holds
// only as long as a parent's bound encloses its children.
bool XCullSortAction::TestNode(const XBoundSphere& sphere)
{
    return m_testing == 0 || TestBound(sphere) != kCullOutside;
}

// Adds one entry to a bin, first making sure that the light scope and matrix it refers to are in
// the frame's lists. Both are added only when a shape needs them, so transforms and scopes with
// nothing visible below them cost no entry.
void XCullSortAction::File(XContainer* shape, const XBoundSphere& bound, uint32_t bin)
{
    if (!BinExists(bin))
        return;
    Bin& target = m_bins[bin];
    if (target.Mode == kCullSortHidden)
        return;

    // Only the scope used last is compared, so returning to an earlier scope other than the
    // default adds it to the list again.
    if (m_currentScope != m_lightScopes[m_lightScopeIndex]) {
        if (m_currentScope == m_defaultScope.Get()) {
            m_lightScopeIndex = 0;
        } else if (m_lightScopes.size() < kMaxLightScopes) {
            if (m_camera)
                m_currentScope->m_ViewMatrix = m_camera->GetViewMatrix();
            m_lightScopes.push_back(m_currentScope);
            m_lightScopeIndex = uint16_t(m_lightScopes.size() - 1);
        }
    }

    // 63 sets six bits, as many as there are frustum planes.
    const uint16_t mask = m_testing != 0 ? 63 : 0;
    // Shapes filed under one generation share a matrix entry. WithMatrix moves the generation on
    // entry and on exit, so a shape, one under a transform and a third after it have generations
    // 0, 1 and 2 and take three entries.
    if (int64_t(m_generation) != m_entryGeneration || m_lastEntry == nullptr) {
        if (m_matrixCount == m_matrixPool.size()) {
            ZefPtr<XMatrixEntry> entry(ZefNewSceneObject<XMatrixEntry>());
            if (!entry)
                return;
            m_matrixPool.push_back(entry);
        }
        XMatrixEntry* entry = m_matrixPool[m_matrixCount++].Get();
        entry->m_Matrix = m_matrix;
        entry->m_FrustumIntersectionMask = mask;
        m_lastEntry = entry;
        m_entryGeneration = m_generation;
    } else {
        // One crossing shape is enough to mark the entry for all shapes that share it.
        m_lastEntry->m_FrustumIntersectionMask |= mask;
    }

    Entry e;
    e.StateKey = m_stateKey;
    e.Shape = shape;
    e.Z = 0.0f;
    // State-sorted bins never read Z, so the transform is skipped. A bin's mode must therefore be
    // chosen before the walk, not between Apply and GetDrawStream.
    if (target.Mode != kCullSortByState) {
        XVector3 centre;
        centre.TransformPoint4(bound.Centre, m_matrix);
        e.Z = centre.z;
    }
    e.Matrix = m_matrixCount - 1;
    e.Projection = uint8_t(m_projectionIndex);
    e.LightScope = m_lightScopeIndex;
    target.Entries.push_back(e);
}

// Stands for geometry with nothing to check: CullShape takes S_OK as leave to file the shape.
ZefResult XCullSortAction::Nothing(XAction*, XContainer*)
{
    return S_OK;
}

ZefResult XCullSortAction::CullInterior(XAction* action, XContainer* node)
{
    auto* self = static_cast<XCullSortAction*>(action);
    const int32_t saved = self->m_testing;
    if (!self->TestNode(static_cast<XNode*>(node)->m_Bounds)) {
        self->m_testing = saved;
        return S_OK;
    }
    const ZefResult result = XAction::TraverseChildren(action, node);
    self->m_testing = saved;
    return result;
}

// The common walk for groups, also used by the bin handlers once they have set their bins. With a
// core, the core's handler decides which children are visited and under what matrix; without one,
// all children are walked.
ZefResult XCullSortAction::GroupBehaviour(XContainer* node)
{
    auto* group = static_cast<XGroup*>(node);
    if (group->GetInternalFlags() & kGroupHidden)
        return S_OK;
    const int32_t savedTesting = m_testing;
    if (!TestNode(group->m_Bounds)) {
        m_testing = savedTesting;
        return S_OK;
    }
    const uint8_t savedSkeletons = m_updateSkeletons;
    if (group->GetInternalFlags() & kGroupNoSkeletonUpdate)
        m_updateSkeletons = 0;
    ZefResult result;
    if (group->m_Core != nullptr) {
        CullSortActionLevel level(this);
        // Handled as a result rather than an early return, so the skeleton and testing state below
        // is still restored.
        if (!level.Entered()) {
            result = E_FAIL;
        } else {
            XGroup* outer = GetCurrentGroup();
            SetCurrentGroup(group);
            result = Dispatch(group->m_Core);
            SetCurrentGroup(outer);
        }
    } else {
        result = XAction::TraverseChildren(this, group);
    }
    m_updateSkeletons = savedSkeletons;
    m_testing = savedTesting;
    return result;
}

ZefResult XCullSortAction::CullGroup(XAction* action, XContainer* node)
{
    return static_cast<XCullSortAction*>(action)->GroupBehaviour(node);
}

ZefResult XCullSortAction::CullCore(XAction* action, XContainer* core)
{
    return XAction::TraverseCurrentGroup(action, core);
}

// Walks the current group's children under another matrix. The generation advances again on the
// way out, because the last matrix entry may belong to the children and must not serve the next
// sibling.
ZefResult XCullSortAction::WithMatrix(const XMatrix4& matrix)
{
    const XMatrix4 saved = m_matrix;
    ++m_generation;
    m_matrix = matrix;
    const ZefResult result = XAction::TraverseCurrentGroup(this, nullptr);
    ++m_generation;
    m_matrix = saved;
    return result;
}

ZefResult XCullSortAction::CullMatrix(XAction* action, XContainer* core)
{
    auto* self = static_cast<XCullSortAction*>(action);
    auto* transform = static_cast<XMatrix*>(core);
    XMatrix4 product;
    XMatrix4::MultiplyMatrix43(self->m_matrix, transform->m_Matrix, product);
    if (transform->GetClass() == &XViewPlaneAlignTransform::sClass) {
        // Facing the viewer: the rotation is dropped, only the node's own scale stays.
        const XVector3& scale = static_cast<XViewPlaneAlignTransform*>(core)->GetScale();
        const float diagonal[3] = {scale.x, scale.y, scale.z};
        // Only the upper 3x3 part is replaced, so the translation from the product still places
        // the node.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                product.At(r, c) = r == c ? diagonal[r] : 0.0f;
    }
    return self->WithMatrix(product);
}

// An inner scope replaces the outer one for its subtree. It reaches the list only if File is
// called while it is current.
ZefResult XCullSortAction::CullLightScope(XAction* action, XContainer* core)
{
    auto* self = static_cast<XCullSortAction*>(action);
    XLightScope* saved = self->m_currentScope;
    self->m_currentScope = static_cast<XLightScope*>(core);
    const ZefResult result = XAction::TraverseCurrentGroup(action, core);
    self->m_currentScope = saved;
    return result;
}

// The transform is updated before the bounds test, so a culled bone is still up to date. m_matrix
// stays unchanged, so child bones combine their own m_PoseMatrix with the same matrix instead of
// accumulating through the parent.
ZefResult XCullSortAction::CullBone(XAction* action, XContainer* node)
{
    auto* self = static_cast<XCullSortAction*>(action);
    auto* bone = static_cast<XBone*>(node);
    bone->m_Transform.Multiply(bone->m_PoseMatrix, self->m_matrix);
    return CullInterior(action, node);
}

ZefResult XCullSortAction::CullSkin(XAction* action, XContainer* node)
{
    auto* self = static_cast<XCullSortAction*>(action);
    auto* skin = static_cast<XSkin*>(node);
    if (skin->m_Skeleton != nullptr && self->m_updateSkeletons) {
        const int32_t saved = self->m_testing;
        // With testing off no bone can be culled, so the whole skeleton is updated. It also runs
        // before the skin's own test and so happens for a skin that is then culled.
        self->m_testing = 0;
        const ZefResult result = self->Dispatch(skin->m_Skeleton);
        self->m_testing = saved;
        if (ZefFailed(result))
            return result;
    }
    return CullInterior(action, node);
}

ZefResult XCullSortAction::CullDetailSwitch(XAction* action, XContainer* core)
{
    auto* self = static_cast<XCullSortAction*>(action);
    auto* detail = static_cast<XDetailSwitch*>(core);
    if (detail->m_DetailMode == kDetailModeDynamic) {
        XVector3 centre;
        centre.TransformPoint4(detail->m_Center, self->m_matrix);
        // Depth along the view axis; a centre behind the viewer counts as distance 0.
        const float distance = std::max(0.0f, -centre.z);
        const uint32_t count = detail->m_Range.GetCount();
        uint32_t index = 0;
        // Finds the first range not below the distance. With ranges 10, 50 and 200, a distance of
        // 10 gives index 0, 30 gives 1, and 250 passes them all, so nothing is drawn. An empty
        // list also draws nothing.
        while (index < count && detail->m_Range[index] < distance)
            ++index;
        if (index == count)
            return S_OK;
        // The choice is written into the node because ApplyToDetail takes only the core.
        detail->m_Detail = float(index);
    }
    return XAction::ApplyToDetail(action, core);
}

ZefResult XCullSortAction::CullChildSelector(XAction* action, XContainer* core)
{
    return action->VisitCurrentGroupChild(static_cast<XChildSelector*>(core)->m_SelectedChild);
}

// Replaces both default bins for the subtree. Once a hidden opaque bin is in force, nested
// selectors and modifiers are walked as plain groups, so they cannot bring their shapes back into
// a visible bin.
ZefResult XCullSortAction::CullBinSelector(XAction* action, XContainer* node)
{
    auto* self = static_cast<XCullSortAction*>(action);
    if (self->m_inHiddenBin)
        return self->GroupBehaviour(node);
    auto* selector = static_cast<XBinSelector*>(node);
    const uint8_t savedOpaque = self->m_opaqueBin;
    const uint8_t savedTransparent = self->m_transparentBin;
    const uint32_t savedHidden = self->m_inHiddenBin;
    self->m_opaqueBin = selector->m_OpaqueBin;
    self->m_transparentBin = selector->m_TransparentBin;
    if (self->GetBinSortMode(self->m_opaqueBin) == kCullSortHidden)
        self->m_inHiddenBin = 1;
    const ZefResult result = self->GroupBehaviour(node);
    self->m_inHiddenBin = savedHidden;
    self->m_opaqueBin = savedOpaque;
    self->m_transparentBin = savedTransparent;
    return result;
}

ZefResult XCullSortAction::CullBinModifier(XAction* action, XContainer* node)
{
    auto* self = static_cast<XCullSortAction*>(action);
    if (self->m_inHiddenBin)
        return self->GroupBehaviour(node);
    auto* modifier = static_cast<XBinModifier*>(node);
    const uint8_t savedOpaque = self->m_opaqueBin;
    const uint8_t savedTransparent = self->m_transparentBin;
    // Modifiers are relative, so nested ones add up: bin 1 with modifiers 2 and 3 becomes 6. The
    // cast keeps the sum modulo 256, and File checks that the resulting bin exists.
    self->m_opaqueBin = uint8_t(self->m_opaqueBin + modifier->m_OpaqueModifier);
    self->m_transparentBin = uint8_t(self->m_transparentBin + modifier->m_TransparentModifier);
    const ZefResult result = self->GroupBehaviour(node);
    self->m_opaqueBin = savedOpaque;
    self->m_transparentBin = savedTransparent;
    return result;
}

// The order matters: the bound is tested first, the shader's visit then sets m_stateKey, and File
// copies that key together with the m_testing value the test left behind.
ZefResult XCullSortAction::CullShape(XAction* action, XContainer* node)
{
    auto* self = static_cast<XCullSortAction*>(action);
    auto* shape = static_cast<XShape*>(node);
    const int32_t saved = self->m_testing;
    if (self->m_testing != 0) {
        if (self->TestBound(shape->m_Bounds) == kCullOutside) {
            self->m_testing = saved;
            return S_OK;
        }
        // Anything but S_OK drops the shape, both S_FALSE from CheckSpriteSet and a real error,
        // yet the walk goes on with the next sibling.
        if (shape->m_Geometry != nullptr && self->Dispatch(shape->m_Geometry) != S_OK) {
            self->m_testing = saved;
            return S_OK;
        }
    } else if (shape->m_Geometry == nullptr) {
        return S_OK;
    }
    const uint32_t bin = shape->GoesToTransparentBin() ? self->m_transparentBin : self->m_opaqueBin;
    // A part's status does not end the walk here.
    if (shape->m_Shader != nullptr)
        (void)self->Dispatch(shape->m_Shader);
    else
        self->m_stateKey = 0;
    self->File(shape, shape->m_Bounds, bin);
    self->m_testing = saved;
    return S_OK;
}

// The shader fills the upper half of the key and the first texture the lower, so sorting groups
// shapes by shader first and by texture within it. A shader key of 0x444C with image serial 7
// gives 0x444C0007.
ZefResult XCullSortAction::KeyShader(XAction* action, XContainer* shader)
{
    auto* self = static_cast<XCullSortAction*>(action);
    self->m_stateKey = (self->m_stateKey & 0xFFFFu) | (AddressKey(shader) << 16);
    auto* simple = static_cast<XSimpleShader*>(shader);
    // A part's status does not end the walk here.
    if (simple->m_TextureStages.GetCount() > 0)
        (void)self->Dispatch(simple->m_TextureStages[0]);
    return S_OK;
}

ZefResult XCullSortAction::KeyMultiTexShader(XAction* action, XContainer* shader)
{
    auto* self = static_cast<XCullSortAction*>(action);
    self->m_stateKey = (self->m_stateKey & 0xFFFFu) | (AddressKey(shader) << 16);
    return S_OK;
}

ZefResult XCullSortAction::KeyImage(XAction* action, XContainer* image)
{
    auto* self = static_cast<XCullSortAction*>(action);
    self->m_stateKey = (self->m_stateKey & 0xFFFF0000u) | static_cast<XImage*>(image)->GetSerial();
    return S_OK;
}

// S_FALSE tells CullShape that there is nothing to draw. No positions means an empty set, while an
// empty enable list means that no sprite is switched off. Otherwise one nonzero flag is enough: 0,
// 0, 1 returns S_OK at the third.
ZefResult XCullSortAction::CheckSpriteSet(XAction*, XContainer* geometry)
{
    auto* set = static_cast<XSpriteSet*>(geometry);
    if (set->m_Position.GetCount() == 0)
        return S_FALSE;
    const uint32_t enables = set->m_Enable.GetCount();
    if (enables == 0)
        return S_OK;
    for (uint32_t i = 0; i < enables; ++i)
        if (set->m_Enable[i] != 0)
            return S_OK;
    return S_FALSE;
}

// Files the collision geometry itself as the entry's shape, with an empty bound and without a
// frustum test of its own.
ZefResult XCullSortAction::FileCollision(XAction* action, XContainer* node)
{
    auto* self = static_cast<XCullSortAction*>(action);
    XBoundSphere none;
    none.SetEmpty();
    self->File(node, none, self->m_opaqueBin);
    return S_OK;
}
