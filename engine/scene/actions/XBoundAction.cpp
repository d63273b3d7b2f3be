/*
 * Computes bounding volumes by dispatching each container to a handler chosen by its class. A
 * handler leaves its answer in m_sphere and m_box, and the caller reads it there right after
 * Dispatch, before another visit overwrites it. Coordinate handlers turn points into a box,
 * geometry and shapes store what comes up from them, and groups and interior nodes union their
 * children's spheres. PreApply has to run first, since it clears both volumes and loads the force
 * flag. Under force m_sphere is an input as well: a union starts from it.
 */
#include "engine/scene/actions/XBoundAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3sSet_1uScale.h"
#include "engine/scene/data/vertex/XCoord3sSet_4fScale.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XQuatTransform.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkin.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(XBoundAction, XAction)

namespace {

const XActionMethodRow kBoundRows[] = {
    {&XInteriorNode::kClassGuid, &XBoundAction::BoundInterior, kActionModeExact, 0},
    {&XBone::kClassGuid, &XBoundAction::BoundInterior, kActionModeExact, 0},
    {&XPlatformSelector::kClassGuid, &XBoundAction::BoundInterior, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XBoundAction::BoundGroup, kActionModeExact, 0},
    {&XBinSelector::kClassGuid, &XBoundAction::BoundGroup, kActionModeExact, 0},
    {&XBinModifier::kClassGuid, &XBoundAction::BoundGroup, kActionModeExact, 0},
    {&XCore::kClassGuid, &XBoundAction::BoundCore, kActionModeExact, 0},
    {&XMatrix::kClassGuid, &XBoundAction::BoundMatrixCore, kActionModeExact, 0},
    {&XQuatTransform::kClassGuid, &XBoundAction::BoundMatrixCore, kActionModeExact, 0},
    {&XShape::kClassGuid, &XBoundAction::BoundShape, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XBoundAction::BoundGeoSet, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XBoundAction::BoundCoord3f, kActionModeExact, 0},
    {&XCoord4fSet::kClassGuid, &XBoundAction::BoundCoord4f, kActionModeExact, 0},
    {&XCoord3sSet_4fScale::kClassGuid, &XBoundAction::BoundCoord3sScaled, kActionModeExact, 0},
    {&XCoord3sSet_1uScale::kClassGuid, &XBoundAction::BoundCoord3sShifted, kActionModeExact, 0},
    {&XSkin::kClassGuid, &XBoundAction::BoundSkin, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// False when the radius or a centre coordinate is NaN or infinite. UnionOfChildren only reports
// such a sphere; it still enters the union.
bool IsFiniteSphere(const XBoundSphere& s)
{
    return std::isfinite(s.Radius) && std::isfinite(s.Centre.x) && std::isfinite(s.Centre.y) &&
           std::isfinite(s.Centre.z);
}

} // namespace

ZEF_ACTION_METHODS(XBoundAction, kBoundRows)

XBoundAction::XBoundAction()
{
    m_sphere.SetEmpty();
}

XBoundAction::~XBoundAction()
{
    ZefReplaceRef(m_target, nullptr);
}

// m_force is a working copy of m_forceSetting because BoundGroup and BoundSkin raise it for part
// of a walk. A SetForce call therefore takes effect at the next Apply, while SetForcedNow changes
// the copy at once.
ZefResult XBoundAction::PreApply(XContainer*)
{
    m_sphere.SetEmpty();
    m_box = XBoundBox::Empty;
    m_force = m_forceSetting;
    return S_OK;
}

ZefResult XBoundAction::SetTarget(XContainer* target)
{
    ZefReplaceRef(m_target, target);
    return S_OK;
}

XContainer* XBoundAction::GetTarget()
{
    return m_target;
}

ZefResult XBoundAction::SetMode(uint32_t flags)
{
    m_mode = flags;
    return S_OK;
}

uint32_t XBoundAction::GetMode()
{
    return m_mode;
}

const XBoundSphere* XBoundAction::GetSphere()
{
    return &m_sphere;
}

ZefResult XBoundAction::SetSphere(const XBoundSphere& sphere)
{
    m_sphere = sphere;
    m_box.FromSphere(sphere);
    return S_OK;
}

const XBoundBox* XBoundAction::GetBox()
{
    return &m_box;
}

ZefResult XBoundAction::SetBox(const XBoundBox& box)
{
    m_box = box;
    m_sphere.FromBox(box);
    return S_OK;
}

// Only m_sphere is written, so after a matrix core m_box still describes the children before the
// transform. UnionOfChildren reads the sphere alone.
ZefResult XBoundAction::SetTransformedSphere(const XBoundSphere& sphere, const XMatrix43& matrix)
{
    if (sphere.IsEmpty()) {
        // An empty subtree stays empty wherever it is carried.
        m_sphere.SetEmpty();
        return S_OK;
    }
    m_sphere.Transform43(sphere, matrix);
    return S_OK;
}

ZefResult XBoundAction::SetForce(bool on)
{
    m_forceSetting = on ? 1 : 0;
    return S_OK;
}

// Grows one sphere from what each child's visit leaves in m_sphere. The seed is taken before the
// first Dispatch, because that call overwrites m_sphere. Null children are skipped, and a node
// without children yields the seed. When the graph nests too deep, E_FAIL comes back and *out is
// not written.
ZefResult XBoundAction::UnionOfChildren(XInteriorNode* node, XBoundSphere* out)
{
    XBoundSphere s;
    if (m_force)
        s = m_sphere;
    else
        s.SetEmpty();
    if (!EnterLevel())
        return E_FAIL;
    MFieldBlock* block = node->m_Children.GetBlock();
    // The extra reference keeps the block, and the raw pointer into it, alive should a visit give
    // the field another block.
    block->AddRef();
    const uint32_t count = block->GetCount();
    XNode* const* children = reinterpret_cast<XNode* const*>(block->Elements());
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        if (children[i] == nullptr)
            continue;
        result = Dispatch(children[i]);
        if (ZefFailed(result))
            break;
        // Other success codes are flattened, so the caller sees either S_OK or the first failure.
        result = S_OK;
        if (!IsFiniteSphere(m_sphere))
            ZefReportErrorF("Invalid bounding, Rad = %f at (%f,%f,%f)\r\n", double(m_sphere.Radius),
                            double(m_sphere.Centre.x), double(m_sphere.Centre.y), double(m_sphere.Centre.z));
        s.Union(s, m_sphere);
    }
    block->Release();
    LeaveLevel();
    *out = s;
    return result;
}

// A static node answers from its stored bound without visiting children, unless force is on. A
// failed child returns before the write, so m_Bounds keeps its former value.
ZefResult XBoundAction::BoundInterior(XAction* action, XContainer* container)
{
    auto* self = static_cast<XBoundAction*>(action);
    auto* node = static_cast<XInteriorNode*>(container);
    if (node->m_BoundMode == kUpdateModeStatic && !self->m_force)
        return self->SetSphere(node->m_Bounds);
    XBoundSphere s;
    const ZefResult result = self->UnionOfChildren(node, &s);
    if (ZefFailed(result))
        return result;
    node->m_Bounds = s;
    // Setting the result cannot fail.
    (void)self->SetSphere(s);
    if (self->m_mode & kStaticGroups)
        node->m_BoundMode = kUpdateModeStatic;
    return S_OK;
}

ZefResult XBoundAction::BoundGroup(XAction* action, XContainer* container)
{
    auto* self = static_cast<XBoundAction*>(action);
    auto* group = static_cast<XGroup*>(container);
    if (group->m_BoundMode == kUpdateModeStatic) {
        (void)self->SetSphere(group->m_Bounds);
        if (!self->m_force)
            return S_OK;
        // Made dynamic for one nested call, which would otherwise enter this same branch again
        // without end. The stored sphere set above seeds the nested union, and the group is static
        // again afterwards even if the call failed.
        group->m_BoundMode = kUpdateModeDynamic;
        const ZefResult result = BoundGroup(action, container);
        group->m_BoundMode = kUpdateModeStatic;
        return result;
    }
    if (group->m_BoundMode == kUpdateModeIgnore) {
        (void)self->SetSphere(group->m_Bounds);
        // Force makes UnionOfChildren start from the stored sphere set above. With a stored radius
        // of 5 at the origin and one child of radius 1 there, the result stays 5, where an
        // unforced union would give 1.
        const uint8_t savedForce = self->m_force;
        self->m_force = 1;
        const ZefResult result = BoundInterior(action, container);
        self->m_force = savedForce;
        group->m_BoundMode = kUpdateModeStatic;
        return result;
    }
    if (group->m_Core == nullptr)
        return BoundInterior(action, container);
    // A core finds its children through the current group. The outer one is put back because this
    // group may itself be visited from another group's core.
    XGroup* outer = self->GetCurrentGroup();
    self->SetCurrentGroup(group);
    const ZefResult result = self->Dispatch(group->m_Core);
    self->SetCurrentGroup(outer);
    if (ZefFailed(result))
        return result;
    group->m_Bounds = self->m_sphere;
    if (self->m_mode & kStaticGroups)
        group->m_BoundMode = kUpdateModeStatic;
    return S_OK;
}

ZefResult XBoundAction::BoundCore(XAction* action, XContainer*)
{
    auto* self = static_cast<XBoundAction*>(action);
    XGroup* group = self->GetCurrentGroup();
    if (group == nullptr)
        return S_OK;
    // Every child counts, whatever the core would select: the bound covers all of them.
    XBoundSphere s;
    const ZefResult result = self->UnionOfChildren(group, &s);
    if (ZefFailed(result))
        return result;
    (void)self->SetSphere(s);
    return S_OK;
}

// Bounds the children in the group's own space, then carries the sphere into the parent's.
// BoundGroup stores that moved sphere as the group's bound.
ZefResult XBoundAction::BoundMatrixCore(XAction* action, XContainer* core)
{
    auto* self = static_cast<XBoundAction*>(action);
    const ZefResult result = BoundCore(action, core);
    if (ZefFailed(result))
        return result;
    // Copied because SetTransformedSphere writes m_sphere, which would otherwise be its input at
    // the same time.
    const XBoundSphere inner = self->m_sphere;
    return self->SetTransformedSphere(inner, static_cast<XMatrix*>(core)->m_Matrix);
}

ZefResult XBoundAction::BoundShape(XAction* action, XContainer* container)
{
    auto* self = static_cast<XBoundAction*>(action);
    auto* shape = static_cast<XShape*>(container);
    if (shape->m_BoundMode == kUpdateModeStatic) {
        if (self->m_force)
            shape->m_Bounds = self->m_sphere;
        return self->SetSphere(shape->m_Bounds);
    }
    XBoundSphere empty;
    // Cleared first so that a shape without geometry ends up empty instead of keeping the sphere
    // of the node visited before it.
    empty.SetEmpty();
    (void)self->SetSphere(empty);
    if (shape->m_Geometry != nullptr) {
        const ZefResult result = self->Dispatch(shape->m_Geometry);
        if (ZefFailed(result))
            return result;
    }
    shape->m_Bounds = self->m_sphere;
    if (self->m_mode & kStaticShapes)
        shape->m_BoundMode = kUpdateModeStatic;
    return S_OK;
}

ZefResult XBoundAction::BoundGeoSet(XAction* action, XContainer* container)
{
    auto* self = static_cast<XBoundAction*>(action);
    auto* geometry = static_cast<XGeoSet*>(container);
    // m_force is not consulted here: static geometry answers with its stored box in a forced walk
    // too.
    if (geometry->m_BoundMode == kUpdateModeStatic)
        return self->SetBox(geometry->m_BoundBox);
    // Without coordinates the geometry covers nothing.
    (void)self->SetBox(XBoundBox::Empty);
    if (geometry->m_CoordSet != nullptr) {
        const ZefResult result = self->Dispatch(geometry->m_CoordSet);
        if (ZefFailed(result))
            return result;
    }
    geometry->m_BoundBox = self->m_box;
    if (self->m_mode & kStaticGeometry)
        geometry->m_BoundMode = kUpdateModeStatic;
    return S_OK;
}

// The coordinate handlers differ in how they read their points, but each ends in SetBox, which
// leaves the box for BoundGeoSet and the sphere for BoundShape.
ZefResult XBoundAction::BoundCoord3f(XAction* action, XContainer* container)
{
    auto* set = static_cast<XCoord3fSet*>(container);
    XBoundBox box;
    box.FromPoints(set->m_Coord.GetData(), set->m_Coord.GetCount());
    return static_cast<XBoundAction*>(action)->SetBox(box);
}

ZefResult XBoundAction::BoundCoord4f(XAction* action, XContainer* container)
{
    auto* set = static_cast<XCoord4fSet*>(container);
    XBoundBox box;
    box.FromPoints4(reinterpret_cast<const float*>(set->m_Coord.GetData()), set->m_Coord.GetCount());
    return static_cast<XBoundAction*>(action)->SetBox(box);
}

ZefResult XBoundAction::BoundCoord3sScaled(XAction* action, XContainer* container)
{
    auto* set = static_cast<XCoord3sSet_4fScale*>(container);
    XBoundBox box;
    const XVector3 scale{set->m_Scale.x, set->m_Scale.y, set->m_Scale.z};
    box.FromShortPoints(reinterpret_cast<const int16_t*>(set->m_Coord.GetData()), set->m_Coord.GetCount(), scale);
    return static_cast<XBoundAction*>(action)->SetBox(box);
}

ZefResult XBoundAction::BoundCoord3sShifted(XAction* action, XContainer* container)
{
    auto* set = static_cast<XCoord3sSet_1uScale*>(container);
    XBoundBox box;
    box.FromShortPointsShift(reinterpret_cast<const int16_t*>(set->m_Coord.GetData()), set->m_Coord.GetCount(),
                             set->m_FractionalBits);
    return static_cast<XBoundAction*>(action)->SetBox(box);
}

// Bounds the skin as an interior node, then borrows the action's state to walk the skeleton and
// hands it back, so the caller still finds the skin's own sphere.
ZefResult XBoundAction::BoundSkin(XAction* action, XContainer* container)
{
    auto* self = static_cast<XBoundAction*>(action);
    auto* skin = static_cast<XSkin*>(container);
    ZefResult result = BoundInterior(action, container);
    if (ZefFailed(result))
        return result;
    if (skin->m_Skeleton != nullptr && skin->m_Skeleton->m_BoundMode == kUpdateModeDynamic) {
        // The skeleton's bound is brought up to date but does not enter the skin's.
        const XBoundSphere savedSphere = self->m_sphere;
        const XBoundBox savedBox = self->m_box;
        const uint8_t savedForce = self->m_force;
        const uint32_t savedMode = self->m_mode;
        // With this bit the skeleton's groups and interior nodes turn static once computed, so the
        // m_BoundMode test above skips the skeleton on later walks.
        self->m_mode |= kStaticGroups;
        (void)self->SetSphere(XBoundSphere{{0.0f, 0.0f, 0.0f}, 0.0f});
        // Force recomputes static interior nodes inside the skeleton too, and starts the union
        // from the zero-radius sphere just set at the origin.
        self->m_force = 1;
        result = self->Dispatch(skin->m_Skeleton);
        // Restored even when the skeleton's visit failed; that failure is still returned.
        self->m_sphere = savedSphere;
        self->m_box = savedBox;
        self->m_force = savedForce;
        self->m_mode = savedMode;
    }
    return result;
}
