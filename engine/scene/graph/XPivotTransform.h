#pragma once
// XPivotTransform: a transform that rotates about RotatePivot and scales along the parent's
// axes after rotating: p -> p * R * diag(Scale) + RotatePivot - RotatePivot * R + Translate.
// ScalePivot is stored only.
#include "engine/scene/graph/XTransform.h"

class XPivotTransform : public XTransform
{
    ZEF_DECLARE_CLASS(XPivotTransform, XTransform, "{2e8c61cc-e742-4cff-a89d-dd043c76437c}")
public:
    void UpdateMatrix();

    const XVector3& GetRotatePivot() const { return m_RotatePivot; }
    const XVector3& GetScalePivot() const { return m_ScalePivot; }
    void SetRotatePivot(const XVector3& v)
    {
        m_RotatePivot = v;
        ZefMarkModified(this);
    }
    void SetScalePivot(const XVector3& v)
    {
        m_ScalePivot = v;
        ZefMarkModified(this);
    }

private:
    XVector3 m_RotatePivot = {0.0f, 0.0f, 0.0f};
    XVector3 m_ScalePivot = {0.0f, 0.0f, 0.0f};
};
