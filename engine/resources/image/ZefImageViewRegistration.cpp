// The image debug page under "XImage_View": it finds images among the objects published to the
// debug pages, by the name they were published under, and reads them while the published list
// is locked (the list holds them).
#include "engine/kernel/debug/XBrowseManager.h"
#include "engine/resources/image/ZefImageViewPage.h"
#include "engine/scene/data/textures/XImage.h"

#include <mutex>

namespace {

XImage* FindPublishedImage(const char* id, void*)
{
    XBrowseManager* manager = XBrowseManager::Get();
    ZefObjectBase* object = manager != nullptr ? manager->PeekObject(id) : nullptr;
    ZefClass* cls = object != nullptr ? object->GetClass() : nullptr;
    return cls != nullptr && cls->IsDerivedFrom(&XImage::sClass) ? static_cast<XImage*>(object) : nullptr;
}

ZefResult PublishImageView(const char* path, XStream* output)
{
    XBrowseManager* manager = XBrowseManager::Get();
    if (manager == nullptr)
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> lock(manager->ObjectLock());
    // Set for every page (pages are written one at a time): the published list is the only
    // place this page takes images from.
    ZefSetImageViewLookup(&FindPublishedImage, nullptr);
    return ZefImageViewPage(path, output);
}

struct ImageViewRegistration
{
    ImageViewRegistration() { ZefAddDebugPage("XImage_View", &PublishImageView); }
} sImageViewRegistration;

} // namespace
