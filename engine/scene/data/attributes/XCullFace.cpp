/*
 * Describes the cull mode as one enum field; its default, kCullModeBack, is the value new objects
 * start with.
 */
#include "engine/scene/data/attributes/XCullFace.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCullFace, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XCullFace::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XCullFace, m_CullMode, "CullMode", XVT_Enum, 0, &kCullModeEnum, nullptr), kCullModeBack);
    return cls->FinishSchema();
}
