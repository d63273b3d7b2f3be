/*
 * Adds the two pivots as source fields and builds a matrix that turns about RotatePivot.
 * UpdateMatrix uses the inherited rotation but scales on the other side of it than XTransform
 * does.
 */
#include "engine/scene/graph/XPivotTransform.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPivotTransform, XTransform, .Schema = true)

ZefResult XPivotTransform::Schema(XContainerClass* cls)
{
    const XVector3 zero = {0.0f, 0.0f, 0.0f};
    AddSourceField(cls, ZEF_FIELD(XPivotTransform, m_RotatePivot, "RotatePivot", XVT_Coord3f), &zero);
    AddSourceField(cls, ZEF_FIELD(XPivotTransform, m_ScalePivot, "ScalePivot", XVT_Coord3f), &zero);
    return cls->FinishSchema();
}

void XPivotTransform::UpdateMatrix()
{
    ZefClearModified(this);
    const XMatrix3 r = RotationRows();
    XVector3 t;
    // With RotatePivot (1,0,0) and a turn taking x to y, t becomes (0,-1,0) + (1,0,0) = (1,-1,0).
    // At unit scale the pivot then maps to (0,1,0) + (1,-1,0) = (1,0,0) and stays put.
    t.TransformPoint(-m_RotatePivot, XMatrix43{r, {0.0f, 0.0f, 0.0f}});
    t += m_RotatePivot;
    m_Matrix.R = r;
    const float scale[3] = {m_Scale.x, m_Scale.y, m_Scale.z};
    // Columns are scaled, not rows, so the scale acts after the rotation; t is left unscaled.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m_Matrix.R.m[row][column] *= scale[column];
    m_Matrix.T = t + m_Translate;
}
