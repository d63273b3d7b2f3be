/*
 * Groups five public arrays in which index i describes object i throughout, so code that adds or
 * removes an object must edit all five at the same index.
 */
#pragma once
// XDetailObjectsData: detail objects, one entry per object in each array.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

class XDetailObjectsData : public XContainer
{
    ZEF_DECLARE_CLASS(XDetailObjectsData, XContainer, "{110a17b3-b61f-4d34-b553-c46c14630ba7}")
public:
    MFieldArray<XString> m_DetailObjectFilePath;
    MFieldArray<XString> m_DetailObjectScriptName;
    MFieldArray<XVector3> m_DetailObjectPosition;
    MFieldArray<XVector3> m_DetailObjectOrientation;
    MFieldArray<XVector3> m_DetailObjectScale;
};
