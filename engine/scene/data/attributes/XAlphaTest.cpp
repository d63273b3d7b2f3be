/*
 * Registers the alpha test's three fields with the same defaults as the member initialisers, and
 * compares two alpha tests.
 */
#include "engine/scene/data/attributes/XAlphaTest.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XAlphaTest, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XAlphaTest::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XAlphaTest, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->Add(
        ZEF_FIELD_EX(XAlphaTest, m_CompareFunction, "CompareFunction", XVT_Enum, 0, &kCompareFunctionEnum, nullptr),
        kCompareFunctionAlways);
    cls->Add(ZEF_FIELD_EX(XAlphaTest, m_RefValue, "RefValue", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    return cls->FinishSchema();
}

bool XAlphaTest::IsEqual(XAttribute* other)
{
    // Must come before the base comparison, which would tell apart two disabled default objects
    // with RefValue 0.0 and 0.5.
    if (ZefBothDisabledDefaults(this, other))
        return true;
    return XAttribute::IsEqual(other);
}
