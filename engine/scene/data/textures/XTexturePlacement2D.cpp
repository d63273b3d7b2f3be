/*
 * Registers the placement values as described fields and builds the inherited matrix from them on
 * demand, when UpdateMatrix finds the modified mark that the setters leave.
 */
#include "engine/scene/data/textures/XTexturePlacement2D.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/textures/ZefTexturePlacementMatrix.h"

ZEF_IMPLEMENT_CLASS(XTexturePlacement2D, XTextureMatrix, .Schema = true)

ZefResult XTexturePlacement2D::Schema(XContainerClass* cls)
{
    {
        static const ZefVec2f kDefault = {0.0f, 0.0f};
        if (XField* f =
                cls->Add(ZEF_FIELD_EX(XTexturePlacement2D, m_Offset, "Offset", XVT_Vector2f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const ZefVec2f kDefault = {1.0f, 1.0f};
        if (XField* f =
                cls->Add(ZEF_FIELD_EX(XTexturePlacement2D, m_RepeatUV, "RepeatUV", XVT_Vector2f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    cls->Add(ZEF_FIELD_EX(XTexturePlacement2D, m_RotateUV, "RotateUV", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    return cls->FinishSchema();
}

int XTexturePlacement2D::UpdateMatrix()
{
    // A value assigned without its setter does not set the mark, so m_Matrix may stay as it was.
    if (!ZefIsModified(this))
        return 1;
    ZefBuildTexturePlacementMatrix(m_RotateUV, m_Offset.x, m_Offset.y, m_RepeatUV.x, m_RepeatUV.y, m_Matrix);
    // Without this, later calls would rebuild the same matrix and keep answering 0.
    ZefClearModified(this);
    return 0;
}
