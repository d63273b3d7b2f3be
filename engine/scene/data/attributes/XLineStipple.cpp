/*
 * Describes the repeat factor and the pattern as unsigned 16-bit fields.
 */
#include "engine/scene/data/attributes/XLineStipple.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XLineStipple, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XLineStipple::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XLineStipple, m_RepeatFactor, "RepeatFactor", XVT_Uint16, 0, nullptr, nullptr), 1);
    // All 16 bits are set, so the pattern leaves no gaps.
    cls->Add(ZEF_FIELD_EX(XLineStipple, m_Pattern, "Pattern", XVT_Uint16, 0, nullptr, nullptr), 0xFFFF);
    return cls->FinishSchema();
}
