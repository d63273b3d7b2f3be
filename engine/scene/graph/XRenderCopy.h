#pragma once
// XRenderCopy: a render-to-image shape that copies into Image. The OpenGL renderer draws
// nothing for it.
#include "engine/scene/graph/XShape.h"

class XRenderCopy : public XShape
{
    ZEF_DECLARE_CLASS(XRenderCopy, XShape, "{db38e73b-29e7-4f11-8c38-8fafea88297a}")
public:
    ~XRenderCopy() override;

    XContainer* m_Image = nullptr; // an XImage

    void SetImage(XContainer* image) { ZefReplaceRef(m_Image, image); }
};
