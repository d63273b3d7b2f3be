/*
 * Describes the sources of a transform (translate, rotate, scale and rotation order) and builds
 * the inherited matrix from them. Setting a source marks the object as modified but does not touch
 * the matrix; UpdateMatrix rebuilds it and clears the mark. Until that call the matrix still shows
 * the older values.
 */
#include "engine/scene/graph/XTransform.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/base/XMarkingField.h"

namespace {
const char* const kRotateOrderNames[] = {"kRotateOrderXYZ",
                                         "kRotateOrderYZX",
                                         "kRotateOrderZXY",
                                         "kRotateOrderXZY",
                                         "kRotateOrderYXZ",
                                         "kRotateOrderZYX",
                                         nullptr};
}

const XEnumInfo XTransform::kRotateOrderEnum = {"RotateOrder", 0, kRotateOrderNames};

ZEF_IMPLEMENT_CLASS(XTransform, XMatrix, .Schema = true)

ZefResult XTransform::Schema(XContainerClass* cls)
{
    const XVector3 zero = {0.0f, 0.0f, 0.0f};
    const XVector3 one = {1.0f, 1.0f, 1.0f};
    const uint32_t xyz = kRotateOrderXYZ;
    // Source fields: every write through the field interface marks the transform, as the setters do.
    AddSourceField(cls, ZEF_FIELD(XTransform, m_Translate, "Translate", XVT_Vector3f), &zero);
    AddSourceField(cls, ZEF_FIELD(XTransform, m_Rotate, "Rotate", XVT_Vector3f), &zero);
    AddSourceField(cls, ZEF_FIELD(XTransform, m_Scale, "Scale", XVT_Vector3f), &one);
    // The order changes the rotation as much as the angles do, so it needs the same marking as the
    // vector fields.
    if (XField* f = cls->AddField(new XMarkingField(
            ZEF_FIELD_EX(XTransform, m_RotateOrder, "RotateOrder", XVT_Enum, 0, &kRotateOrderEnum, nullptr),
            XFieldKind::Enum, 0, &ZefMarkContainerModified)))
        f->SetDefault(&xyz);
    return cls->FinishSchema();
}

// Shared with the derived transforms, whose schemas register their own vectors here; a source
// added with a plain Add would change without marking the object.
void XTransform::AddSourceField(XContainerClass* cls, const XFieldDescriptor& d, const XVector3* defaultValue)
{
    if (XField* f = cls->AddField(new XMarkingField(d, XFieldKind::FloatCompound, 0x7, &ZefMarkContainerModified)))
        f->SetDefault(defaultValue);
}

XMatrix3 XTransform::RotationRows() const
{
    XMatrix3 rows;
    ZefEulerToMatrix(m_Rotate, m_RotateOrder, rows);
    return rows;
}

// With Scale (2,1,1) and a turn taking x to y, the point (1,0,0) first becomes (2,0,0) and then
// (0,2,0): the scale follows the object's own axes.
void XTransform::UpdateMatrix()
{
    ZefClearModified(this);
    m_Matrix.R = RotationRows();
    // Rows scaled: the matrix scales before it rotates.
    m_Matrix.R.Scale(m_Scale.x, m_Scale.y, m_Scale.z);
    // The translation is set apart from R, so neither scale nor rotation affects it.
    m_Matrix.T = m_Translate;
}
