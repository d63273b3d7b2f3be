/*
 * Registers the stencil state as a render attribute and gives it its own equality test. The schema
 * defaults repeat the member initialisers, so both places must change together.
 */
#include "engine/scene/data/attributes/XStencilTest.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XStencilTest, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XStencilTest::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XStencilTest, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->Add(
        ZEF_FIELD_EX(XStencilTest, m_CompareFunction, "CompareFunction", XVT_Enum, 0, &kCompareFunctionEnum, nullptr),
        kCompareFunctionAlways);
    // The three operations share kStencilOpEnum and default to keep, which leaves the stencil
    // value unchanged.
    cls->Add(ZEF_FIELD_EX(XStencilTest, m_FailOp, "FailOp", XVT_Enum, 0, &kStencilOpEnum, nullptr), kStencilOpKeep);
    cls->Add(ZEF_FIELD_EX(XStencilTest, m_DepthPassOp, "DepthPassOp", XVT_Enum, 0, &kStencilOpEnum, nullptr),
             kStencilOpKeep);
    cls->Add(ZEF_FIELD_EX(XStencilTest, m_DepthFailOp, "DepthFailOp", XVT_Enum, 0, &kStencilOpEnum, nullptr),
             kStencilOpKeep);
    cls->Add(ZEF_FIELD_EX(XStencilTest, m_RefValue, "RefValue", XVT_Uint8, 0, nullptr, nullptr), 0);
    // 255 sets all eight bits, so the default mask hides no bit from the comparison.
    cls->Add(ZEF_FIELD_EX(XStencilTest, m_TestMask, "TestMask", XVT_Uint8, 0, nullptr, nullptr), 255);
    return cls->FinishSchema();
}

bool XStencilTest::IsEqual(XAttribute* other)
{
    // This shortcut must come first, because the base comparison decides the remaining cases.
    if (ZefBothDisabledDefaults(this, other))
        return true;
    return XAttribute::IsEqual(other);
}
