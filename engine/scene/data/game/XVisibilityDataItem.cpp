#include "engine/scene/data/game/XVisibilityDataItem.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XVisibilityDataItem, XContainer, .Initialise = &XVisibilityDataItem::Schema)

ZefResult XVisibilityDataItem::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f =
                cls->AddCoord3fField(ZEF_FIELD_EX(XVisibilityDataItem, m_Min, "Min", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f =
                cls->AddCoord3fField(ZEF_FIELD_EX(XVisibilityDataItem, m_Max, "Max", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    cls->AddUint16Field(ZEF_FIELD_EX(XVisibilityDataItem, m_ShapeCount, "ShapeCount", XVT_Uint16, 0, nullptr, nullptr),
                        0);
    cls->AddUint16Field(ZEF_FIELD_EX(XVisibilityDataItem, m_ShapeIndex, "ShapeIndex", XVT_Uint16, 0, nullptr, nullptr),
                        0);
    cls->AddUint16Field(ZEF_FIELD_EX(XVisibilityDataItem, m_Left, "Left", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->AddUint16Field(ZEF_FIELD_EX(XVisibilityDataItem, m_Right, "Right", XVT_Uint16, 0, nullptr, nullptr), 0);
    return cls->FinishSchema();
}
