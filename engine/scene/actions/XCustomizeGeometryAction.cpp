/*
 * Rewrites the vertex data under a shape into packed layouts when the target platform equals
 * kPackedPlatform. VisitGeometry passes a shape's geometry to Dispatch, which picks a handler by
 * class from the table. The geometry handlers send their vertex sets through Converted, and the
 * leaf handlers build a new set and leave it in m_result, which Converted picks up for the owner
 * to attach. The platform has to be set before the action runs, since leaf and geometry handlers
 * do nothing for other values.
 */
#include "engine/scene/actions/XCustomizeGeometryAction.h"

#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XNormal4bSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XTexCoord2sSet.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>
#include <limits>

ZEF_IMPLEMENT_CLASS(XCustomizeGeometryAction, XAction)

namespace {
// Leaf sets, geometry holders and the shape share one table, so a holder's handler can dispatch
// its parts through the same action. The row of nulls ends the list.
const XActionMethodRow kCustomizeGeometryRows[] = {
    {&XCoord3fSet::kClassGuid, &XCustomizeGeometryAction::ConvertCoords, kActionModeExact, 0},
    {&XNormal3fSet::kClassGuid, &XCustomizeGeometryAction::ConvertNormals, kActionModeExact, 0},
    {&XTexCoord2fSet::kClassGuid, &XCustomizeGeometryAction::ConvertTexCoords, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XCustomizeGeometryAction::ConvertGeoSet, kActionModeExact, 0},
    {&XIndexedGeoSet::kClassGuid, &XCustomizeGeometryAction::ConvertIndexedGeoSet, kActionModeExact, 0},
    {&XMultiTexCoordSet::kClassGuid, &XCustomizeGeometryAction::ConvertMultiTexCoords, kActionModeExact, 0},
    {&XShape::kClassGuid, &XCustomizeGeometryAction::VisitGeometry, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The cast is unchecked, so these handlers must only be run by an XCustomizeGeometryAction.
XCustomizeGeometryAction* CustomizeGeometryActionSelf(XAction* action)
{
    return static_cast<XCustomizeGeometryAction*>(action);
}

// value x scale truncated toward zero, clamped to the integer type's range.
template <class T> T Packed(float value, float scale)
{
    // Scaling happens in double and the limits are tested before the cast, because converting an
    // out-of-range floating value to an integer is undefined. With int8_t and scale 64, 0.7 gives
    // 44.8 and packs to 44, while 2.0 gives 128 and is clamped to 127.
    const double scaled = std::trunc(double(value) * scale);
    // The negated comparison is also true for NaN, which then packs to 0 instead of the minimum.
    if (!(scaled >= double(std::numeric_limits<T>::min())))
        return scaled != scaled ? T(0) : std::numeric_limits<T>::min();
    if (scaled > double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(scaled);
}

// A new set of the class, sized to count elements.
template <class TSet, class TElement>
ZefPtr<TSet> NewSet(MFieldArray<TElement> TSet::*values, uint32_t count, TElement** out)
{
    // Returns an empty pointer if creation or sizing fails. A null element array is accepted for
    // count 0, as the callers' loops then never write through it.
    ZefPtr<TSet> set(static_cast<TSet*>(TSet::sClass.CreateInstance()));
    if (set.Get() == nullptr)
        return set;
    *out = (set.Get()->*values).Edit(count);
    if (*out == nullptr && count != 0)
        return ZefPtr<TSet>();
    return set;
}
} // namespace
ZEF_ACTION_METHODS(XCustomizeGeometryAction, kCustomizeGeometryRows)

XCustomizeGeometryAction::~XCustomizeGeometryAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XCustomizeGeometryAction::SetTarget(ZefObjectBase* target)
{
    // The new target is referenced before the old one is released, so setting the same object
    // again cannot drop its last reference in between.
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = m_target;
    m_target = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XCustomizeGeometryAction::SetTargetPlatform(uint32_t platform)
{
    m_targetPlatform = platform;
    return S_OK;
}

ZefResult XCustomizeGeometryAction::ConvertCoords(XAction* action, XContainer* container)
{
    XCustomizeGeometryAction* customize = CustomizeGeometryActionSelf(action);
    if (customize->m_targetPlatform != kPackedPlatform)
        return S_OK;
    const auto& source = static_cast<XCoord3fSet*>(container)->m_Coord;
    ZefVec4f* out = nullptr;
    ZefPtr<XCoord4fSet> set = NewSet(&XCoord4fSet::m_Coord, source.GetCount(), &out);
    if (set.Get() == nullptr)
        return E_OUTOFMEMORY;
    // Positions gain a fourth component of 1, so a 4x4 matrix still applies its translation to
    // them.
    for (uint32_t i = 0; i < source.GetCount(); ++i)
        out[i] = {source[i].x, source[i].y, source[i].z, 1.0f};
    customize->m_result = set.Get();
    return S_OK;
}

ZefResult XCustomizeGeometryAction::ConvertNormals(XAction* action, XContainer* container)
{
    XCustomizeGeometryAction* customize = CustomizeGeometryActionSelf(action);
    if (customize->m_targetPlatform != kPackedPlatform)
        return S_OK;
    const auto& source = static_cast<XNormal3fSet*>(container)->m_Normal;
    ZefVec4b* out = nullptr;
    ZefPtr<XNormal4bSet> set = NewSet(&XNormal4bSet::m_Normal, source.GetCount(), &out);
    if (set.Get() == nullptr)
        return E_OUTOFMEMORY;
    // A unit component packs to 64 or -64, and the fourth byte is 0. Values from -2 up to just
    // under 2 fit without clamping.
    for (uint32_t i = 0; i < source.GetCount(); ++i)
        out[i] = {Packed<int8_t>(source[i].x, 64.0f), Packed<int8_t>(source[i].y, 64.0f),
                  Packed<int8_t>(source[i].z, 64.0f), 0};
    customize->m_result = set.Get();
    return S_OK;
}

ZefResult XCustomizeGeometryAction::ConvertTexCoords(XAction* action, XContainer* container)
{
    XCustomizeGeometryAction* customize = CustomizeGeometryActionSelf(action);
    if (customize->m_targetPlatform != kPackedPlatform)
        return S_OK;
    const auto& source = static_cast<XTexCoord2fSet*>(container)->m_TexCoord;
    ZefVec2s* out = nullptr;
    ZefPtr<XTexCoord2sSet> set = NewSet(&XTexCoord2sSet::m_TexCoord, source.GetCount(), &out);
    if (set.Get() == nullptr)
        return E_OUTOFMEMORY;
    // A coordinate of 1.5 packs to 6144. The 16-bit range covers -8 up to just under 8, so
    // stronger tiling is clamped: 8.0 becomes 32767.
    for (uint32_t i = 0; i < source.GetCount(); ++i)
        out[i] = {Packed<int16_t>(source[i].x, 4096.0f), Packed<int16_t>(source[i].y, 4096.0f)};
    customize->m_result = set.Get();
    return S_OK;
}

// Runs the handler for one set and hands over what it left in m_result. Clearing first keeps an
// earlier set's result from being taken for this one. Null means keep the original, whether the
// set was null, had no conversion or failed.
ZefPtr<XVertexDataSet> XCustomizeGeometryAction::Converted(XContainer* set)
{
    m_result.Reset();
    if (set == nullptr || ZefFailed(Dispatch(set)))
        m_result.Reset();
    ZefPtr<XVertexDataSet> result = std::move(m_result);
    return result;
}

// Replaces each set only when Converted returns one, so a failed conversion leaves the original
// attached and the status is still S_OK. The downcasts are unchecked: a handler must produce a set
// of the same kind as its input, as XCoord4fSet stands in for XCoord3fSet.
ZefResult XCustomizeGeometryAction::ConvertGeoSet(XAction* action, XContainer* container)
{
    XCustomizeGeometryAction* customize = CustomizeGeometryActionSelf(action);
    if (customize->m_targetPlatform != kPackedPlatform)
        return S_OK;
    auto* set = static_cast<XGeoSet*>(container);
    if (ZefPtr<XVertexDataSet> colors = customize->Converted(set->m_ColorSet); colors.Get() != nullptr)
        set->SetColorSet(static_cast<XColorSet*>(colors.Get()));
    if (ZefPtr<XVertexDataSet> coords = customize->Converted(set->m_CoordSet); coords.Get() != nullptr)
        set->SetCoordSet(static_cast<XCoordSet*>(coords.Get()));
    if (ZefPtr<XVertexDataSet> normals = customize->Converted(set->m_NormalSet); normals.Get() != nullptr)
        set->SetNormalSet(static_cast<XNormalSet*>(normals.Get()));
    if (ZefPtr<XVertexDataSet> uvs = customize->Converted(set->m_TexCoordSet); uvs.Get() != nullptr)
        set->SetTexCoordSet(static_cast<XTexCoordSet*>(uvs.Get()));
    customize->m_result.Reset();
    return S_OK;
}

// Applies the same replace-if-converted step to the colour and normal sets.
ZefResult XCustomizeGeometryAction::ConvertIndexedGeoSet(XAction* action, XContainer* container)
{
    XCustomizeGeometryAction* customize = CustomizeGeometryActionSelf(action);
    if (customize->m_targetPlatform != kPackedPlatform)
        return S_OK;
    auto* set = static_cast<XIndexedGeoSet*>(container);
    if (ZefPtr<XVertexDataSet> colors = customize->Converted(set->m_ColorSet); colors.Get() != nullptr)
        set->SetColorSet(static_cast<XColorSet*>(colors.Get()));
    if (ZefPtr<XVertexDataSet> normals = customize->Converted(set->m_NormalSet); normals.Get() != nullptr)
        set->SetNormalSet(static_cast<XNormalSet*>(normals.Get()));
    customize->m_result.Reset();
    return S_OK;
}

// Swaps the elements inside the existing container. It needs no platform test, because the element
// handler yields no result on other platforms.
ZefResult XCustomizeGeometryAction::ConvertMultiTexCoords(XAction* action, XContainer* container)
{
    XCustomizeGeometryAction* customize = CustomizeGeometryActionSelf(action);
    auto* set = static_cast<XMultiTexCoordSet*>(container);
    // The index is within the array it walks.
    for (uint32_t i = 0; i < set->m_TexCoordSets.GetCount(); ++i)
        if (ZefPtr<XVertexDataSet> uvs = customize->Converted(set->m_TexCoordSets[i]); uvs.Get() != nullptr)
            (void)set->m_TexCoordSets.Set(i, static_cast<XTexCoordSet*>(uvs.Get()));
    // With no result left, an enclosing Converted call returns null and the geometry keeps this
    // container, whose elements have already been replaced.
    customize->m_result.Reset();
    return S_OK;
}

ZefResult XCustomizeGeometryAction::VisitGeometry(XAction* action, XContainer* shape)
{
    // A part's status does not end the walk here.
    (void)action->Dispatch(static_cast<XShape*>(shape)->m_Geometry);
    return S_OK;
}
