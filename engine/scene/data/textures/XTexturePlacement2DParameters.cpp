/*
 * Registers the three placement values of a parameter chunk as described fields, with the same
 * defaults as the member initialisers.
 */
#include "engine/scene/data/textures/XTexturePlacement2DParameters.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexturePlacement2DParameters, XParameterChunk, .Schema = true)

ZefResult XTexturePlacement2DParameters::Schema(XContainerClass* cls)
{
    {
        static const ZefVec2f kDefault = {0.0f, 0.0f};
        if (XField* f = cls->Add(
                ZEF_FIELD_EX(XTexturePlacement2DParameters, m_Offset, "Offset", XVT_Vector2f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        // Together the defaults form a neutral placement: offset 0, repeat 1, no turn. Zero here
        // would collapse the coordinates instead of leaving them unscaled.
        static const ZefVec2f kDefault = {1.0f, 1.0f};
        if (XField* f = cls->Add(
                ZEF_FIELD_EX(XTexturePlacement2DParameters, m_RepeatUV, "RepeatUV", XVT_Vector2f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    cls->Add(ZEF_FIELD_EX(XTexturePlacement2DParameters, m_RotateUV, "RotateUV", XVT_Float32, 0, nullptr, nullptr),
             0.0f);
    return cls->FinishSchema();
}
