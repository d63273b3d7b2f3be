/*
 * Describes one tree node to the container class: two box corners and four 16-bit numbers, with
 * zero as the default throughout.
 */
#include "engine/scene/data/game/XVisibilityDataItem.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XVisibilityDataItem, XContainer, .Schema = true)

ZefResult XVisibilityDataItem::Schema(XContainerClass* cls)
{
    {
        // The default is static so that the address given to SetDefault outlives this call.
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XVisibilityDataItem, m_Min, "Min", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XVisibilityDataItem, m_Max, "Max", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    // These four fields are plain 16-bit numbers, not object references, so none of them can hold
    // a value above 65535.
    cls->Add(ZEF_FIELD_EX(XVisibilityDataItem, m_ShapeCount, "ShapeCount", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XVisibilityDataItem, m_ShapeIndex, "ShapeIndex", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XVisibilityDataItem, m_Left, "Left", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XVisibilityDataItem, m_Right, "Right", XVT_Uint16, 0, nullptr, nullptr), 0);
    return cls->FinishSchema();
}
