#pragma once
// XCamera: the renderer's camera. An eye position, a point looked at and an up direction give
// the view matrix (the camera looks down its -z axis); a frustum of six floats gives the
// projection. The view and both inverses are recomputed lazily; the projection at once, on
// every frustum change. A plain counted object, not a container.
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

class XSceneCamera;

// left, right, bottom, top at distance 1 from the eye (for a perspective frustum: the signed
// tangents of the half angles), then the near and far distances.
struct XCameraFrustum
{
    float Left;
    float Right;
    float Bottom;
    float Top;
    float Near;
    float Far;
    bool Orthographic;
};

class XCamera : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XCamera, ZefNoParent, "{ffe4c5f7-607d-4dac-9bcc-9538b409cfb7}")
    ZEF_DECLARE_INTERFACES()
public:
    // The camera interface: the object itself.
    static constexpr ZefGuid kIid = ZefMakeGuid("{7f2f5afb-1bf2-4f92-adef-5864358c9768}");

    XCamera();

    // A reserved place in the table; returns 0.
    virtual ZefResult Reserved();
    virtual const XMatrix4& GetViewMatrix();
    virtual const XMatrix4& GetInverseViewMatrix();
    // The view as given; the inverse follows lazily.
    virtual ZefResult SetViewMatrix(const XMatrix4& view);
    virtual const XMatrix4& GetProjectionMatrix();
    // The affine inverse of the projection's 4x3 part.
    virtual const XMatrix43& GetInverseProjection();
    virtual const XCameraFrustum& GetFrustum();
    // E_INVALIDARG (projection unchanged) for a frustum with no extent or non-finite values.
    virtual ZefResult SetFrustum(const XCameraFrustum& frustum);
    virtual ZefResult SetPosition(const XVector3& position);
    virtual ZefResult SetTarget(const XVector3& target);
    virtual ZefResult SetUp(const XVector3& up);
    virtual const XVector3& GetPosition();
    virtual const XVector3& GetTarget();
    virtual const XVector3& GetUp();
    // Lens and clip planes from a scene camera; the view is the inverse of the node's world
    // matrix (left as it is when there is none). E_INVALIDARG for a lens without extent.
    virtual ZefResult SetFromSceneCamera(const XSceneCamera* node, const XMatrix43* worldMatrix);
    // Eye axes: z from the target to the eye, y the up direction made perpendicular, x = y x z.
    virtual ZefResult GetAxes(XVector3* x, XVector3* y, XVector3* z);

private:
    void ComputeProjection();

    XMatrix4 m_view;
    XMatrix4 m_inverseView;
    XMatrix4 m_projection;
    XMatrix43 m_inverseProjection;
    XCameraFrustum m_frustum;
    XVector3 m_position;
    XVector3 m_target;
    XVector3 m_up;
    uint8_t m_viewDirty = 1;
    uint8_t m_inverseDirty = 1;
    uint8_t m_projectionDirty = 1;
};
