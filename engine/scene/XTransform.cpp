/*
 * Implements XTransform, an XMatrix built from translation, Euler rotation, scale and rotation
 * order. Schema declares those fields with defaults, and UpdateMatrix combines them into m_Matrix.
 */
#include "engine/scene/XTransform.h"

#include "engine/runtime/XValueType.h"

namespace {
// The null entry ends the list of six names.
const char* const kRotateOrderNames[] = {"kRotateOrderXYZ",
                                         "kRotateOrderYZX",
                                         "kRotateOrderZXY",
                                         "kRotateOrderXZY",
                                         "kRotateOrderYXZ",
                                         "kRotateOrderZYX",
                                         nullptr};
}

const XEnumInfo XTransform::kRotateOrderEnum = {"RotateOrder", 0, kRotateOrderNames};

ZEF_IMPLEMENT_SCENE_CONTAINER(XTransform, XMatrix, 0)

ZefResult XTransform::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    const XVector3 zero = {0.0f, 0.0f, 0.0f};
    // Scale defaults to one on each axis, because zero would collapse everything to a point.
    const XVector3 one = {1.0f, 1.0f, 1.0f};
    if (XField* f = cls->AddVector3fField(ZEF_FIELD(XTransform, m_Translate, "Translate", XVT_Vector3f)))
        f->SetDefault(&zero);
    if (XField* f = cls->AddVector3fField(ZEF_FIELD(XTransform, m_Rotate, "Rotate", XVT_Vector3f)))
        f->SetDefault(&zero);
    if (XField* f = cls->AddVector3fField(ZEF_FIELD(XTransform, m_Scale, "Scale", XVT_Vector3f)))
        f->SetDefault(&one);
    cls->AddEnumField(ZEF_FIELD_EX(XTransform, m_RotateOrder, "RotateOrder", XVT_Enum, 0, &kRotateOrderEnum, nullptr),
                      kRotateOrderXYZ);
    return cls->FinishSchema();
}

// Gives the rotation alone, without scale or translation.
XMatrix3 XTransform::RotationRows() const
{
    XMatrix3 rows;
    ZefEulerToMatrix(m_Rotate, m_RotateOrder, rows);
    return rows;
}

void XTransform::UpdateMatrix()
{
    ZefClearModified(this);
    // Starting from a fresh rotation keeps the scale from building up over repeated calls. Without
    // rotation, a scale of (2, 1, 1) takes (1, 0, 0) to (2, 0, 0) before translation.
    m_Matrix.R = RotationRows();
    // Rows scaled: the matrix scales before it rotates.
    m_Matrix.R.Scale(m_Scale.x, m_Scale.y, m_Scale.z);
    // Copied as it is, so neither scale nor rotation affects the translation.
    m_Matrix.T = m_Translate;
}
