#pragma once
// XCubeTextureMap: a cube map whose faces +X, -X, +Y, -Y, +Z, -Z are Right, Left, Top, Bottom,
// Front and Back.
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureStage.h"

class XCubeTextureMap : public XTextureStage
{
    ZEF_DECLARE_CLASS(XCubeTextureMap, XTextureStage, "{dab2f571-6d05-4186-ba9e-d74561d7cd7f}")
public:
    ~XCubeTextureMap() override;

    uint32_t m_Blend = kOglBlendModulate;
    XImage* m_Right = nullptr;
    XImage* m_Left = nullptr;
    XImage* m_Top = nullptr;
    XImage* m_Bottom = nullptr;
    XImage* m_Front = nullptr;
    XImage* m_Back = nullptr;

    void SetRight(XImage* object) { ZefReplaceRef(m_Right, object); }
    void SetLeft(XImage* object) { ZefReplaceRef(m_Left, object); }
    void SetTop(XImage* object) { ZefReplaceRef(m_Top, object); }
    void SetBottom(XImage* object) { ZefReplaceRef(m_Bottom, object); }
    void SetFront(XImage* object) { ZefReplaceRef(m_Front, object); }
    void SetBack(XImage* object) { ZefReplaceRef(m_Back, object); }
};
