/*
 * Looks for an object file named after a picture with ".zef" appended, and returns its root object
 * when that is an XImage.
 */
#include "engine/scene/data/textures/ZefPreconvertedImage.h"

#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/data/textures/XImage.h"

#include <cstring>
#include <string>

ZefPtr<XImage> ZefLoadPreconvertedImage(const char* name)
{
    ZefPtr<XImage> image;
    if (name == nullptr || std::strlen(name) > 250)
        return image;
    const std::string twin = std::string(name) + ".zef";
    ZefObjectBase* root = nullptr;
    // The two calls bracket the load so that reports resume afterwards; keep them paired on every
    // path.
    ZefSuppressOpenFailureReports(1);
    const ZefResult loaded = ZefLoadObject(twin.c_str(), &root);
    ZefSuppressOpenFailureReports(-1);
    if (ZefSucceeded(loaded) && root != nullptr) {
        if (root->GetClass()->IsDerivedFrom(&XImage::sClass))
            image = static_cast<XImage*>(root);
        root->Release();
    }
    return image;
}
