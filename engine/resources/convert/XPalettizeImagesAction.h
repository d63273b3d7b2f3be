#pragma once
// XPalettizeImagesAction: turns the true-colour images of a graph (R8G8B8, A8R8G8B8, X8R8G8B8)
// into P8 images with a median-cut palette of 256 colours, in place; the image node keeps its
// identity and the converted copy stays available as the last image. Every mip level is
// converted. In mode 5 only the first layer of a multi-texture shader is converted.
#include "engine/resources/image/ZefQuantizer.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

class XImage;

class XPalettizeImagesAction : public XAction
{
    ZEF_DECLARE_CLASS(XPalettizeImagesAction, XAction, "{7F122528-FB03-4000-8BED-73E089396867}")
public:
    static constexpr int32_t kModeFirstLayerOnly = 5;

    ~XPalettizeImagesAction() override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }
    // The converted copy of the most recent image (not counted).
    virtual XImage* GetLastImage() const { return m_LastImage.Get(); }
    virtual ZefResult SetMode(int32_t mode);
    virtual int32_t GetMode() const { return m_Mode; }

    // S_OK for an image converted or of another format.
    static ZefResult PalettizeImage(XAction* action, XContainer* image);
    static ZefResult VisitMultiTexShader(XAction* action, XContainer* shader);

private:
    ZefPtr<ZefObjectBase> m_UserObject;
    ZefPtr<XImage> m_LastImage;
    ZefQuantizer m_Quantizer;
    int32_t m_Mode = 2;
};
