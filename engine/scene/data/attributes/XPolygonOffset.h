/*
 * Holds the two terms of a depth offset as separate floats; each setter changes one term, leaves
 * the other as it was and marks the object as modified.
 */
#pragma once
// XPolygonOffset: polygon offset units ZOffset and factor ZSlopeScale.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XPolygonOffset : public XAttribute
{
    ZEF_DECLARE_CLASS(XPolygonOffset, XAttribute, "{1a3df60c-e9c2-440f-97ad-d735c06adae8}")
public:
    float m_ZOffset = 0.0f;
    float m_ZSlopeScale = 0.0f;

    void SetZOffset(float value)
    {
        m_ZOffset = value;
        ZefMarkModified(this);
    }
    void SetZSlopeScale(float value)
    {
        m_ZSlopeScale = value;
        ZefMarkModified(this);
    }
};
