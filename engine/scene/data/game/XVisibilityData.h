#pragma once
// XVisibilityData: a visibility tree (Data) and the shapes its items index.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/game/XVisibilityDataItem.h"
#include "engine/scene/graph/XShape.h"

class XVisibilityData : public XContainer
{
    ZEF_DECLARE_CLASS(XVisibilityData, XContainer, "{0ddcf601-d963-4871-aef9-63340c2bf681}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldRefArray<XVisibilityDataItem> m_Data;
    MFieldRefArray<XShape> m_Shapes;
};
