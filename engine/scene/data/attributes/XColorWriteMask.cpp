/*
 * Describes the four channel switches as separate Boolean fields, each true by default, so a new
 * mask writes every channel. Equality is the inherited field comparison: two masks differ as soon
 * as one channel does.
 */
#include "engine/scene/data/attributes/XColorWriteMask.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XColorWriteMask, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XColorWriteMask::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XColorWriteMask, m_Red, "Red", XVT_Boolean, 0, nullptr, nullptr), true);
    cls->Add(ZEF_FIELD_EX(XColorWriteMask, m_Green, "Green", XVT_Boolean, 0, nullptr, nullptr), true);
    cls->Add(ZEF_FIELD_EX(XColorWriteMask, m_Blue, "Blue", XVT_Boolean, 0, nullptr, nullptr), true);
    cls->Add(ZEF_FIELD_EX(XColorWriteMask, m_Alpha, "Alpha", XVT_Boolean, 0, nullptr, nullptr), true);
    return cls->FinishSchema();
}
