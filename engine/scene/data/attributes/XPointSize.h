/*
 * Holds one float; SetPointSize stores it without a range check and then marks the object as
 * modified.
 */
#pragma once
// XPointSize: the point size.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XPointSize : public XAttribute
{
    ZEF_DECLARE_CLASS(XPointSize, XAttribute, "{83a13bca-544b-485f-b603-413edaa67f84}")
public:
    float m_PointSize = 1.0f;

    void SetPointSize(float value)
    {
        m_PointSize = value;
        ZefMarkModified(this);
    }
};
