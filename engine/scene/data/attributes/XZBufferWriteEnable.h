/*
 * Holds one flag that starts true; SetEnable stores the new value and then marks the object as
 * modified.
 */
#pragma once
// XZBufferWriteEnable: the depth write mask.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XZBufferWriteEnable : public XAttribute
{
    ZEF_DECLARE_CLASS(XZBufferWriteEnable, XAttribute, "{b27cac2c-eaff-405a-9f27-c2b7527de113}")
public:
    bool m_Enable = true;

    void SetEnable(bool value)
    {
        m_Enable = value;
        ZefMarkModified(this);
    }
};
