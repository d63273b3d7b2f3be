#pragma once
// XCompressImagesAction: turns the true-colour images of a graph (R8G8B8, A8R8G8B8, X8R8G8B8)
// into DXT1 or DXT3 blocks in place; the image node keeps its identity and the converted copy
// stays available as the last image. Opaque images and images whose alpha is only 0 and 255
// become DXT1; any other alpha makes DXT3. Every mip level is compressed into the layout of the
// new format. Images narrower or lower than 4 texels are left alone.
#include "engine/resources/image/ZefDxtCompressor.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

class XImage;

class XCompressImagesAction : public XAction
{
    ZEF_DECLARE_CLASS(XCompressImagesAction, XAction, "{5E17E6CA-3859-4123-B204-62D45E3B7B34}")
public:
    // Mode bits.
    static constexpr uint32_t kModeAlwaysDxt3 = 0x1; // make DXT3 also where DXT1 would do
    static constexpr uint32_t kModeSkipDxt3 = 0x2;   // leave images that need DXT3 unconverted

    ~XCompressImagesAction() override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }
    virtual ZefResult SetMode(uint32_t mode);
    // The converted copy of the most recent image (not counted).
    virtual XImage* GetLastImage() const { return m_LastImage.Get(); }

    // S_OK for an image converted or already compressed, S_FALSE for one left unchanged.
    static ZefResult CompressImage(XAction* action, XContainer* image);

private:
    ZefPtr<ZefObjectBase> m_UserObject;
    ZefPtr<XImage> m_LastImage;
    uint32_t m_Mode = 0;
    ZefDxtCompressor m_Compressor;
};
