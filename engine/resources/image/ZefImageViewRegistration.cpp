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
    return ZefImageViewPage(path, output);
}

struct ImageViewRegistration
{
    ImageViewRegistration()
    {
        ZefSetImageViewLookup(&FindPublishedImage, nullptr);
        ZefAddDebugPage("XImage_View", &PublishImageView);
    }
} sImageViewRegistration;

} // namespace
