/*
 * Describes the depth test's four fields, with defaults equal to the member initialisers, and
 * compares two depth tests.
 */
#include "engine/scene/data/attributes/XDepthTest.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Value and label pairs closed by a null pair; NearZ and FarZ share them as their Domain metadata.
// The setters do not clamp to this range.
const XFieldVersionEntry kDepthRange[] = {{"0", "min"}, {"1", "max"}, {nullptr, nullptr}};
const XFieldMetadata kDepthRangeMetadata[] = {{"Domain", kDepthRange}, {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XDepthTest, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XDepthTest::Schema(XContainerClass* cls)
{
    cls->Add(
        ZEF_FIELD_EX(XDepthTest, m_CompareFunction, "CompareFunction", XVT_Enum, 0, &kCompareFunctionEnum, nullptr),
        kCompareFunctionLessEqual);
    cls->Add(ZEF_FIELD_EX(XDepthTest, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), true);
    cls->Add(ZEF_FIELD_EX(XDepthTest, m_NearZ, "NearZ", XVT_Float32, 0, nullptr, kDepthRangeMetadata), 0.0f);
    cls->Add(ZEF_FIELD_EX(XDepthTest, m_FarZ, "FarZ", XVT_Float32, 0, nullptr, kDepthRangeMetadata), 1.0f);
    return cls->FinishSchema();
}

bool XDepthTest::IsEqual(XAttribute* other)
{
    // Checked first, since the base comparison would tell apart two disabled default objects with
    // FarZ 1.0 and 0.5.
    if (ZefBothDisabledDefaults(this, other))
        return true;
    return XAttribute::IsEqual(other);
}
