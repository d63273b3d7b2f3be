#pragma once
// XTgaLoader: turns a TGA file into an XImage. Indexed files become P4 (every index below 16)
// or P8 with a palette of 16 or 256 entries (blue, green, red, alpha; entries the file's
// colour map lacks are zero); grey files become A8 (the grey is the alpha); 24-bit files
// R8G8B8; 32-bit files A8R8G8B8, or R8G8B8 when every alpha is 255. Rows are stored bottom
// first. Created by class GUID by whoever loads image files; asked for XImageLoader.
#include "engine/runtime/object/ZefClass.h"
#include "engine/scene/data/textures/XImageLoader.h"

class XTgaLoader : public ZefObjectBase, public XImageLoader
{
    ZEF_DECLARE_CLASS(XTgaLoader, ZefNoParent, "{1E0582C0-0E91-48B5-BAB3-BD047A9310FC}")
    ZEF_DECLARE_INTERFACES()

public:
    // S_OK with the image filled; E_FAIL (one log line, the image unchanged) for a file the
    // reader refuses.
    ZefResult Load(XStream* stream, XImage* image) override;

    XTgaLoader() = default;
};
