#pragma once
// XTransform: a matrix core whose Matrix is derived from Translate, Rotate (radians, in
// RotateOrder) and Scale. Every setter of a source field sets the modified mark; the default
// traversal re-derives Matrix (UpdateMatrix) when it meets a marked transform, so a Matrix
// written directly lasts until a source field next changes.
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

class XTransform : public XMatrix
{
    ZEF_DECLARE_CLASS(XTransform, XMatrix, "{6fbf0008-51c8-4407-9ba0-00864b1a0a8e}")
public:
    XTransform() { ZefMarkModified(this); }

    // Matrix = diag(Scale) * rotation, translation Translate; clears the modified mark.
    void UpdateMatrix();

    const XVector3& GetTranslate() const { return m_Translate; }
    const XVector3& GetRotate() const { return m_Rotate; }
    const XVector3& GetScale() const { return m_Scale; }
    uint32_t GetRotateOrder() const { return m_RotateOrder; }
    void SetTranslate(const XVector3& v)
    {
        m_Translate = v;
        ZefMarkModified(this);
    }
    void SetRotate(const XVector3& v)
    {
        m_Rotate = v;
        ZefMarkModified(this);
    }
    void SetScale(const XVector3& v)
    {
        m_Scale = v;
        ZefMarkModified(this);
    }
    void SetRotateOrder(uint32_t order)
    {
        m_RotateOrder = order;
        ZefMarkModified(this);
    }

    static const XEnumInfo kRotateOrderEnum;

protected:
    // Declares a vector source field: writes through the field interface set the modified mark.
    static void AddSourceField(XContainerClass* cls, const XFieldDescriptor& d, const XVector3* defaultValue);
    // The rotation rows of Rotate in RotateOrder.
    XMatrix3 RotationRows() const;

    XVector3 m_Translate = {0.0f, 0.0f, 0.0f};
    XVector3 m_Rotate = {0.0f, 0.0f, 0.0f};
    XVector3 m_Scale = {1.0f, 1.0f, 1.0f};
    uint32_t m_RotateOrder = kRotateOrderXYZ;
};
