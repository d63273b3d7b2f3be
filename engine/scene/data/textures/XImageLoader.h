#pragma once
// XImageLoader: reads one image file format into an XImage. Loaders are registered classes
// above the scene layer, created by class GUID (ZefCreateInstance) by whoever loads image files
// and asked for this interface, so the scene layer needs none of their code.
#include "engine/runtime/base/XUnknown.h"

class XImage;
class XStream;

class XImageLoader : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{823B73C8-4E32-4880-8FFF-383FE7141636}");

    // Reads the whole file from stream into image. S_OK with the image filled; a failure leaves
    // the image as it was and logs why.
    virtual ZefResult Load(XStream* stream, XImage* image) = 0;

protected:
    ~XImageLoader() = default;
};
