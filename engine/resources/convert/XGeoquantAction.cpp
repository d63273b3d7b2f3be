/*
 * Replaces the float coordinates and normals of geometry sets by 16-bit fixed-point sets. A shape
 * passes its geometry on to QuantiseGeoSet, which dispatches the coordinate set and, in shifted
 * mode, the normal set. Their handlers do not touch the geometry: they leave a new set in
 * m_NewCoordSet or m_NewNormalSet, and QuantiseGeoSet installs it and empties the member again.
 * The mode has to be set before Apply, since the initial 0 converts nothing.
 */
#include "engine/resources/convert/XGeoquantAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3psSet.h"
#include "engine/scene/data/vertex/XCoord3sSet_1uScale.h"
#include "engine/scene/data/vertex/XCoord3sSet_4fScale.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XCoord4psSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XNormal3sSet_1uScale.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(XGeoquantAction, XAction)

namespace {
const XActionMethodRow kGeoquantActionRows[] = {
    {&XSkinShape::kClassGuid, &XGeoquantAction::SkipSkinShape, kActionModeExact, 0},
    {&XShape::kClassGuid, &XGeoquantAction::VisitShape, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XGeoquantAction::QuantiseGeoSet, kActionModeExact, 0},
    {&XIndexedGeoSet::kClassGuid, &XGeoquantAction::QuantiseGeoSet, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XGeoquantAction::QuantiseCoord3f, kActionModeExact, 0},
    {&XCoord4fSet::kClassGuid, &XGeoquantAction::QuantiseCoord4f, kActionModeExact, 0},
    {&XNormal3fSet::kClassGuid, &XGeoquantAction::QuantiseNormal3f, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// Truncated toward zero, low 16 bits kept; values that are no number become 0.
int16_t GeoquantActionFixed(float v)
{
    // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
    if (!std::isfinite(v))
        return 0;
    // The clamp works in double because 2147483647 has no exact float form; a float limit would
    // round up to 2147483648, which does not fit int32_t.
    const double clamped = std::clamp(double(v), -2147483648.0, 2147483647.0);
    // Going through the unsigned types keeps the low 16 bits, so large values wrap instead of
    // saturating: 40000 becomes -25536. Callers choose their factors so that finite coordinates
    // stay within the range.
    return int16_t(uint16_t(uint32_t(int32_t(clamped))));
}

template <class T> ZefPtr<T> GeoquantCreate()
{
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}

// Smallest and largest of each component over n vectors of c floats.
void Range(const float* values, uint32_t n, uint32_t c, float* lo, float* hi)
{
    // The first vector seeds both ends, so n must be at least 1; the coordinate handlers return
    // early on an empty array.
    for (uint32_t k = 0; k < c; ++k) {
        lo[k] = values[k];
        hi[k] = values[k];
    }
    for (uint32_t i = 1; i < n; ++i)
        for (uint32_t k = 0; k < c; ++k) {
            lo[k] = std::min(lo[k], values[i * c + k]);
            hi[k] = std::max(hi[k], values[i * c + k]);
        }
}

// Origin and scale per component (mode 5), and the components quantised.
void OriginScale(const float* values, uint32_t n, uint32_t c, float* origin, float* scale, int16_t* out)
{
    // Four entries bound c: callers pass 3 or 4 components.
    float lo[4], hi[4], factor[4];
    Range(values, n, c, lo, hi);
    for (uint32_t k = 0; k < c; ++k) {
        // The origin is the middle of the range and h half its width. With values from -2 to 6 the
        // origin is 2, h is 4 and the factor 8191.5, so 6 is stored as 32766 and -2 as -32766.
        origin[k] = (hi[k] + lo[k]) * 0.5f;
        float h = origin[k] - lo[k];
        // Half-widths below 1 are raised to 1, which also avoids a division by zero on a flat
        // axis; there each component equals the origin and is stored as 0.
        if (h < 1)
            h = 1;
        scale[k] = h / 32766;
        factor[k] = 32766 / h;
    }
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t k = 0; k < c; ++k)
            out[i * c + k] = GeoquantActionFixed((values[i * c + k] - origin[k]) * factor[k]);
}
} // namespace

ZEF_ACTION_METHODS(XGeoquantAction, kGeoquantActionRows)

XGeoquantAction::~XGeoquantAction() = default;

ZefResult XGeoquantAction::PreApply(XContainer* container)
{
    // The fixed-point set classes are made ready before the first set is built.
    GeoquantCreate<XCoord3sSet>();
    GeoquantCreate<XNormal3sSet>();
    return XAction::PreApply(container);
}

ZefResult XGeoquantAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

ZefResult XGeoquantAction::SetMode(int32_t mode)
{
    m_Mode = mode;
    return S_OK;
}

ZefResult XGeoquantAction::SkipSkinShape(XAction*, XContainer*)
{
    // Returning without dispatching the geometry is what leaves a skinned shape's float sets in
    // place.
    return S_OK;
}

ZefResult XGeoquantAction::VisitShape(XAction* action, XContainer* shape)
{
    return action->Dispatch(static_cast<XShape*>(shape)->m_Geometry);
}

ZefResult XGeoquantAction::QuantiseGeoSet(XAction* action, XContainer* container)
{
    auto* self = static_cast<XGeoquantAction*>(action);
    auto* geoSet = static_cast<XGeoSet*>(container);
    // A coordinate set that cannot be quantised keeps its floats (its handler has said why);
    // the normals are quantised all the same.
    self->m_NewCoordSet = nullptr;
    // Success alone does not mean there is a replacement: a handler also returns S_OK when the
    // mode does not apply to its set, as for four-component coordinates in mode 3. The null test
    // then keeps the old set.
    if (geoSet->m_CoordSet != nullptr && ZefSucceeded(action->Dispatch(geoSet->m_CoordSet)) &&
        self->m_NewCoordSet != nullptr)
        geoSet->SetCoordSet(self->m_NewCoordSet.Get());
    self->m_NewCoordSet = nullptr;
    if (self->m_Mode == kModeShifted) {
        self->m_NewNormalSet = nullptr;
        if (geoSet->m_NormalSet != nullptr && ZefSucceeded(action->Dispatch(geoSet->m_NormalSet)) &&
            self->m_NewNormalSet != nullptr)
            geoSet->SetNormalSet(self->m_NewNormalSet.Get());
        self->m_NewNormalSet = nullptr;
    }
    // Failures of the set handlers end here, so one set that cannot be converted does not stop the
    // walk over the others.
    return S_OK;
}

ZefResult XGeoquantAction::QuantiseCoord3f(XAction* action, XContainer* container)
{
    auto* self = static_cast<XGeoquantAction*>(action);
    const auto& coords = static_cast<XCoord3fSet*>(container)->m_Coord;
    const uint32_t n = coords.GetCount();
    if (n == 0 || (self->m_Mode != kModeScaled && self->m_Mode != kModeShifted && self->m_Mode != kModeOriginScale))
        return S_OK;
    // The vectors are read as one run of floats, which relies on x, y and z lying next to each
    // other without padding.
    const float* values = &coords.GetData()->x;
    float lo[3], hi[3];
    Range(values, n, 3, lo, hi);

    if (self->m_Mode == kModeScaled) {
        ZefPtr<XCoord3sSet_4fScale> set = GeoquantCreate<XCoord3sSet_4fScale>();
        ZefVec3s* out = set != nullptr ? set->m_Coord.Edit(n) : nullptr;
        if (out == nullptr)
            return E_OUTOFMEMORY;
        float extent[3], factor[3];
        for (int k = 0; k < 3; ++k) {
            extent[k] = std::max(std::fabs(lo[k]), std::fabs(hi[k]));
            // The extra 1/8192 keeps the largest magnitude short of 32768, which would wrap to
            // -32768. For a largest magnitude of 8 the factor is about 4095.5, and 8 is stored as
            // 32764.
            extent[k] = extent[k] + extent[k] / 8192;
            // An axis that is zero throughout gets factor 0 instead of a division by zero.
            factor[k] = extent[k] == 0 ? 0 : 32768 / extent[k];
        }
        set->m_Scale = {extent[0], extent[1], extent[2], 1.0f};
        for (uint32_t i = 0; i < n; ++i)
            out[i] = {GeoquantActionFixed(factor[0] * values[i * 3]),
                      GeoquantActionFixed(factor[1] * values[i * 3 + 1]),
                      GeoquantActionFixed(factor[2] * values[i * 3 + 2])};
        self->m_NewCoordSet = set.Get();
        return S_OK;
    }
    if (self->m_Mode == kModeShifted) {
        float largest = 0;
        for (int k = 0; k < 3; ++k)
            largest = std::max({largest, std::fabs(lo[k]), std::fabs(hi[k])});
        // The smallest power of two above every magnitude sets the fraction bits.
        int shift = 0;
        // The comparison is strict because a value equal to the power of two would scale to 32768
        // and wrap. A largest magnitude of 5 gives shift 3 and 12 fraction bits, so 5 is stored as
        // 20480; a largest magnitude of 8 needs shift 4. From 32768 on no shift fits.
        while (shift <= 15 && !(float(1 << shift) > largest))
            ++shift;
        if (shift > 15) {
            ZefReportError("Shift value too big for quantization!\r\n");
            return E_FAIL;
        }
        const int fraction = 15 - shift;
        ZefPtr<XCoord3sSet_1uScale> set = GeoquantCreate<XCoord3sSet_1uScale>();
        ZefVec3s* out = set != nullptr ? set->m_Coord.Edit(n) : nullptr;
        if (out == nullptr)
            return E_OUTOFMEMORY;
        set->m_FractionalBits = uint8_t(fraction);
        const float factor = float(1 << fraction);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = {GeoquantActionFixed(values[i * 3] * factor), GeoquantActionFixed(values[i * 3 + 1] * factor),
                      GeoquantActionFixed(values[i * 3 + 2] * factor)};
        self->m_NewCoordSet = set.Get();
        return S_OK;
    }
    // Only mode 5 gets this far: the first test let three modes through and the other two have
    // returned.
    ZefPtr<XCoord3psSet> set = GeoquantCreate<XCoord3psSet>();
    ZefVec3s* out = set != nullptr ? set->m_Coord.Edit(n) : nullptr;
    if (out == nullptr)
        return E_OUTOFMEMORY;
    OriginScale(values, n, 3, &set->m_Origin.x, &set->m_Scale.x, &out->x);
    self->m_NewCoordSet = set.Get();
    return S_OK;
}

ZefResult XGeoquantAction::QuantiseCoord4f(XAction* action, XContainer* container)
{
    auto* self = static_cast<XGeoquantAction*>(action);
    const auto& coords = static_cast<XCoord4fSet*>(container)->m_Coord;
    const uint32_t n = coords.GetCount();
    if (self->m_Mode != kModeOriginScale || n == 0)
        return S_OK;
    ZefPtr<XCoord4psSet> set = GeoquantCreate<XCoord4psSet>();
    ZefVec4s* out = set != nullptr ? set->m_Coord.Edit(n) : nullptr;
    if (out == nullptr)
        return E_OUTOFMEMORY;
    OriginScale(&coords.GetData()->x, n, 4, &set->m_Origin.x, &set->m_Scale.x, &out->x);
    self->m_NewCoordSet = set.Get();
    return S_OK;
}

ZefResult XGeoquantAction::QuantiseNormal3f(XAction* action, XContainer* container)
{
    auto* self = static_cast<XGeoquantAction*>(action);
    const auto& normals = static_cast<XNormal3fSet*>(container)->m_Normal;
    const uint32_t n = normals.GetCount();
    if (self->m_Mode != kModeShifted || n == 0)
        return S_OK;
    ZefPtr<XNormal3sSet_1uScale> set = GeoquantCreate<XNormal3sSet_1uScale>();
    ZefVec3s* out = set != nullptr ? set->m_Normal.Edit(n) : nullptr;
    if (out == nullptr)
        return E_OUTOFMEMORY;
    // Must agree with the factor 128 (2 to the 7th) used below; a component of 0.5 is stored as
    // 64.
    set->m_FractionalBits = 7;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = {GeoquantActionFixed(normals[i].x * 128), GeoquantActionFixed(normals[i].y * 128),
                  GeoquantActionFixed(normals[i].z * 128)};
    self->m_NewNormalSet = set.Get();
    return S_OK;
}
