/*
 * Describes the two blend factors as enum fields that share the names of kBlendFactorEnum.
 */
#include "engine/scene/data/attributes/XBlendModeGL.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBlendModeGL, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XBlendModeGL::Schema(XContainerClass* cls)
{
    // Source One with destination Zero gives source * 1 + destination * 0, the source unchanged.
    cls->Add(ZEF_FIELD_EX(XBlendModeGL, m_SourceFactor, "SourceFactor", XVT_Enum, 0, &kBlendFactorEnum, nullptr),
             kBlendFactorOne);
    cls->Add(ZEF_FIELD_EX(XBlendModeGL, m_DestFactor, "DestFactor", XVT_Enum, 0, &kBlendFactorEnum, nullptr),
             kBlendFactorZero);
    return cls->FinishSchema();
}
