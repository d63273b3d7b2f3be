/*
 * Turns an eye, a target and an up direction into a view matrix, and a frustum into a projection.
 * The setters for the eye vectors only store and raise dirty flags; the getters do the work on the
 * next read. The inverse view is built through GetViewMatrix, so a stale view is refreshed first.
 * A view can also be set directly or taken from a scene camera, and it then stands until one of
 * the eye vectors is set. Matrices keep their translation in elements 12 to 14.
 */
#include "engine/scene/display/XCamera.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/graph/XSceneCamera.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(XCamera, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XCamera)
ZEF_INTERFACE_ENTRY(XCamera, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XCamera, XCamera)
ZEF_END_INTERFACE_MAP()

namespace {
constexpr float kMinimumLength = 1e-6f;
constexpr float kMillimetresPerInch = 25.4f;

bool Finite(float v)
{
    return std::isfinite(v);
}
float Component(const XVector3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
} // namespace

// The projection stays the identity until a SetFrustum succeeds, since nothing here computes it.
XCamera::XCamera()
    : m_view(XMatrix4::Identity), m_inverseView(XMatrix4::Identity), m_projection(XMatrix4::Identity),
      m_inverseProjection(XMatrix43::Identity), m_frustum{-1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 300.0f, false},
      m_position{0.0f, 0.0f, 0.0f}, m_target{0.0f, 0.0f, -1.0f}, m_up{0.0f, 1.0f, 0.0f}
{
}

ZefResult XCamera::Reserved()
{
    return S_OK;
}

// Builds a right-handed orthonormal basis: z is fixed first, y is the up direction less its part
// along z, and x follows from the cross product.
ZefResult XCamera::GetAxes(XVector3* x, XVector3* y, XVector3* z)
{
    if (x == nullptr || y == nullptr || z == nullptr)
        return E_POINTER;
    *z = m_position - m_target;
    // An eye on its target has no direction: look down -z as a new camera does.
    if (z->Length() < kMinimumLength)
        *z = {0.0f, 0.0f, 1.0f};
    z->Normalise();
    *y = m_up - *z * XVector3::Dot(m_up, *z);
    // An up direction parallel to z leaves nothing, so world y is tried, then world z. Looking
    // straight down with up (0,1,0), z is (0,1,0), both first tries give zero, and y becomes
    // (0,0,1).
    if (y->Length() < kMinimumLength) {
        *y = XVector3{0.0f, 1.0f, 0.0f} - *z * z->y;
        if (y->Length() < kMinimumLength)
            *y = XVector3{0.0f, 0.0f, 1.0f} - *z * z->z;
    }
    y->Normalise();
    *x = XVector3::Cross(*y, *z);
    return S_OK;
}

const XMatrix4& XCamera::GetViewMatrix()
{
    if (m_viewDirty) {
        XVector3 x, y, z;
        // Cannot fail.
        (void)GetAxes(&x, &y, &z);
        // Axes as columns; the fourth column keeps what it held.
        const XVector3 axes[3] = {x, y, z};
        for (int row = 0; row < 3; ++row) {
            m_view.m[4 * row + 0] = Component(x, row);
            m_view.m[4 * row + 1] = Component(y, row);
            m_view.m[4 * row + 2] = Component(z, row);
        }
        // Minus the eye's projection on each axis, so that the eye itself maps to the origin.
        for (int column = 0; column < 3; ++column)
            m_view.m[12 + column] = -XVector3::Dot(axes[column], m_position);
        m_viewDirty = 0;
    }
    return m_view;
}

const XMatrix4& XCamera::GetInverseViewMatrix()
{
    if (m_inverseDirty) {
        // A singular view is reported by the inverse and leaves the old inverse in place.
        (void)m_inverseView.Inverse(GetViewMatrix());
        // Cleared even when the inverse failed, so a singular view is not tried again until the
        // view next changes.
        m_inverseDirty = 0;
    }
    return m_inverseView;
}

// The eye vectors are not derived from the view given: GetPosition and GetAxes still answer from
// the old ones, and the next eye setter replaces this view.
ZefResult XCamera::SetViewMatrix(const XMatrix4& view)
{
    m_view = view;
    // The view given stands until the eye moves again, even when a move before it was never read.
    m_viewDirty = 0;
    m_inverseDirty = 1;
    return S_OK;
}

const XMatrix4& XCamera::GetProjectionMatrix()
{
    return m_projection;
}

const XMatrix43& XCamera::GetInverseProjection()
{
    if (m_projectionDirty) {
        XMatrix43 affine;
        // The fourth column, where a perspective projection has its -1, takes no part in this
        // inverse.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                affine.R.m[row][column] = m_projection.m[4 * row + column];
        affine.T = {m_projection.m[12], m_projection.m[13], m_projection.m[14]};
        (void)m_inverseProjection.Inverse(affine);
        m_projectionDirty = 0;
    }
    return m_inverseProjection;
}

const XCameraFrustum& XCamera::GetFrustum()
{
    return m_frustum;
}

ZefResult XCamera::SetFrustum(const XCameraFrustum& frustum)
{
    const float values[6] = {frustum.Left, frustum.Right, frustum.Bottom, frustum.Top, frustum.Near, frustum.Far};
    for (float v : values) {
        if (!Finite(v)) {
            ZefReportError("XCamera: frustum with a value that is not a number refused\n");
            return E_INVALIDARG;
        }
    }
    // These three differences are the divisors in ComputeProjection. Both checks come before the
    // store, so a refused frustum changes nothing.
    if (frustum.Right == frustum.Left || frustum.Top == frustum.Bottom || frustum.Far == frustum.Near) {
        ZefReportError("XCamera: frustum without extent refused\n");
        return E_INVALIDARG;
    }
    m_frustum = frustum;
    ComputeProjection();
    return S_OK;
}

// Maps depth from the near to the far distance onto -1 to 1, as OpenGL expects. For a perspective
// with n = 1 and f = 3, p[10] is -2 and p[14] is -3: z = -1 gives -1 over w = 1, and z = -3 gives
// 3 over w = 3.
void XCamera::ComputeProjection()
{
    const float l = m_frustum.Left, r = m_frustum.Right, b = m_frustum.Bottom, t = m_frustum.Top;
    const float n = m_frustum.Near, f = m_frustum.Far;
    float* p = m_projection.m;
    // The two kinds fill different elements, so without this a change of kind would keep terms of
    // the old one.
    for (int i = 0; i < 16; ++i)
        p[i] = 0.0f;
    p[0] = 2.0f / (r - l);
    p[5] = 2.0f / (t - b);
    if (m_frustum.Orthographic) {
        p[10] = -2.0f / (f - n);
        p[12] = -(r + l) / (r - l);
        p[13] = -(t + b) / (t - b);
        p[14] = -(f + n) / (f - n);
        p[15] = 1.0f;
    } else {
        // The window is given at distance 1, so the near distance does not scale it.
        p[8] = (r + l) / (r - l);
        p[9] = (t + b) / (t - b);
        p[10] = -(f + n) / (f - n);
        p[11] = -1.0f;
        p[14] = -2.0f * f * n / (f - n);
        p[15] = 0.0f;
    }
    m_projectionDirty = 1;
}

ZefResult XCamera::SetPosition(const XVector3& position)
{
    m_position = position;
    m_viewDirty = m_inverseDirty = 1;
    return S_OK;
}

ZefResult XCamera::SetTarget(const XVector3& target)
{
    m_target = target;
    m_viewDirty = m_inverseDirty = 1;
    return S_OK;
}

ZefResult XCamera::SetUp(const XVector3& up)
{
    m_up = up;
    m_viewDirty = m_inverseDirty = 1;
    return S_OK;
}

const XVector3& XCamera::GetPosition()
{
    return m_position;
}
const XVector3& XCamera::GetTarget()
{
    return m_target;
}
const XVector3& XCamera::GetUp()
{
    return m_up;
}

ZefResult XCamera::SetFromSceneCamera(const XSceneCamera* node, const XMatrix43* worldMatrix)
{
    if (node == nullptr)
        return E_POINTER;
    // Apertures are full sizes in inches, halved here and brought to the focal length's
    // millimetres. An aperture of 1 with a focal length of 25.4 gives 12.7 / 25.4 = 0.5 for Right.
    const float halfWidth = node->m_Aperture[0] * kMillimetresPerInch / 2.0f;
    const float halfHeight = node->m_Aperture[1] * kMillimetresPerInch / 2.0f;
    XCameraFrustum frustum;
    frustum.Orthographic = false;
    frustum.Near = node->m_NearClip;
    frustum.Far = node->m_FarClip;
    frustum.Right = halfWidth / node->m_FocalLength;
    frustum.Left = -frustum.Right;
    frustum.Top = halfHeight / node->m_FocalLength;
    frustum.Bottom = -frustum.Top;
    // A focal length of zero yields an infinity or NaN, which is refused here before the view is
    // touched.
    ZefResult result = SetFrustum(frustum);
    if (ZefFailed(result))
        return result;
    if (worldMatrix == nullptr)
        return S_OK;
    XMatrix4 world;
    world.FromMatrix43(*worldMatrix);
    if (ZefFailed(m_view.InverseAffine(world)))
        return S_OK; // reported by the inverse; the view stays as it was
    // As in SetViewMatrix, the view now stands by itself and the eye vectors keep their old
    // values.
    m_viewDirty = 0;
    m_inverseDirty = 1;
    return S_OK;
}
