/*
 * Keeps loaded images, graphs and render attributes in memory so that repeated requests share one
 * object. A request searches the cached lists first; on a miss the request handler or the object
 * loader reads the data, and the result is filed under the name that was asked for. One manager
 * serves the whole program, and while it lives two hooks route default attributes and external
 * graph references through it. Lifetime rests on reference counts: an object whose count is one is
 * held by the cache alone, and that is what Purge looks for.
 */
#include "engine/render/resources/XResourceManager.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefReadWhole.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XResolveReferencesAction.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/ZefPreconvertedImage.h"
#include "engine/scene/graph/XNode.h"

#include <cstring>

namespace {

XResourceManager* s_pManager = nullptr;

// Names compare without case (ASCII letters): data was authored on a system that ignores it.
int CompareIgnoringCase(const char* a, const char* b)
{
    // Returns the difference of the first unequal pair after folding A-Z, or 0 when both strings
    // end together: "Font.TGA" against "font.tga" gives 0, "a" against "ab" gives 0 - 98 = -98.
    // Other bytes compare as unsigned values, so accented letters keep their case.
    for (;; ++a, ++b) {
        const int ca = (*a >= 'A' && *a <= 'Z') ? *a - 'A' + 'a' : static_cast<unsigned char>(*a);
        const int cb = (*b >= 'A' && *b <= 'Z') ? *b - 'A' + 'a' : static_cast<unsigned char>(*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

ZefObjectBase* ExistingManager()
{
    return s_pManager;
}

// The text after the last '.', or null.
const char* ExtensionOf(const char* path)
{
    // "Data/Font.tga" gives "tga"; a name that ends in a dot gives an empty string, not null.
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr ? dot + 1 : nullptr;
}

// Hook target for default attributes: the caller must go on with the returned pointer, which may
// be an equal attribute cached earlier and not the one passed in.
XAttribute* ShareWithManager(XAttribute* attribute)
{
    XResourceManager* manager = ZefGetResourceManager();
    return manager != nullptr ? manager->Share(attribute) : attribute;
}

ZefResult LoadWithManager(const char* name, XContainer** out)
{
    XResourceManager* manager = ZefGetResourceManager();
    return manager != nullptr ? manager->Load(name, out) : E_FAIL;
}

} // namespace

ZEF_IMPLEMENT_CLASS(XResourceRequestHandler, ZefNoParent)
ZEF_BEGIN_INTERFACE_MAP(XResourceRequestHandler)
ZEF_INTERFACE_ENTRY(XResourceRequestHandler, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

ZefResult XResourceRequestHandler::RequestImage(const char* name, XImage** out)
{
    if (name == nullptr || out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    XStorage* storage = ZefGetDefaultStorage();
    if (storage == nullptr)
        return E_FAIL;
    // A pre-converted twin beside the image wins.
    ZefPtr<XImage> image = ZefLoadPreconvertedImage(name);
    if (!image) {
        XMemoryStream* memory = nullptr;
        const ZefResult read = ZefReadWholeFile(storage, name, &memory);
        if (ZefFailed(read))
            return read;
        const char* extension = ExtensionOf(name);
        ZefPtr<XImageLoader> loader;
        // Only "tga" yields a loader, so a name with any other extension succeeds only through its
        // pre-converted twin.
        if (extension != nullptr && CompareIgnoringCase(extension, "tga") == 0)
            (void)ZefGetCore()->CreateInstanceAndQuery(kTgaLoaderClassGuid, XImageLoader::kIid, loader.PutVoid());
        if (!loader) {
            memory->Release();
            ZefReportErrorF("Unable to instantiate appropriate loader for \"%s\"\r\n", name);
            return E_FAIL;
        }
        image = ZefNewSceneObject<XImage>();
        // The loader needs an image to fill, so a failed allocation skips it. The raw memory
        // stream is released before the result is tested, which covers success and failure alike.
        const ZefResult result = image ? loader->Load(memory, image.Get()) : E_OUTOFMEMORY;
        memory->Release();
        if (ZefFailed(result))
            return E_FAIL;
    }
    // The image carries the requested name even when its pixels came from the twin.
    image->m_Name = XString(name);
    *out = image.Detach();
    return S_OK;
}

ZefResult XResourceRequestHandler::RequestGraph(const char* name, XContainer** out)
{
    if (name == nullptr || out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    ZefObjectBase* root = nullptr;
    const ZefResult result = ZefLoadObject(name, &root);
    if (ZefFailed(result) || root == nullptr) {
        ZefReportErrorF("Object not found: %s\r\n", name);
        return ZefFailed(result) ? result : E_FAIL;
    }
    // Stricter than XResourceManager::Load, which takes any XNode from a "zef" file: here the root
    // must be a graph set.
    if (!root->GetClass()->IsDerivedFrom(&XGraphSet::sClass)) {
        root->Release();
        ZefReportErrorF("Object is not a graph set: %s\r\n", name);
        return E_FAIL;
    }
    // The loader's reference goes to the caller's cache, which adds its own.
    *out = static_cast<XContainer*>(root);
    root->Release();
    return S_OK;
}

ZefResult XResourceRequestHandler::RequestOther(const char*, void*, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return E_NOTIMPL;
}

ZEF_IMPLEMENT_CLASS(XResourceManager, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XResourceManager)
ZEF_INTERFACE_ENTRY(XResourceManager, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

ZefObjectBase* XResourceManager::MakeInstance()
{
    if (s_pManager != nullptr)
        return s_pManager;
    // Reached only while no manager exists. The pointer is stored before the create function is
    // swapped, because ExistingManager answers with that pointer.
    auto* manager = static_cast<XResourceManager*>(ZefCreateObject<XResourceManager>(sClass));
    s_pManager = manager;
    (void)ZefGetCore()->RegisterService(kClassGuid, static_cast<ZefObjectBase*>(manager)); // cannot fail for an object
    sClass.SetCreateFunction(&ExistingManager);
    return manager;
}

XResourceManager* ZefGetResourceManager()
{
    if (s_pManager != nullptr)
        return s_pManager;
    return static_cast<XResourceManager*>(XResourceManager::sClass.CreateInstance());
}

XResourceManager::XResourceManager()
{
    m_handler = static_cast<XResourceRequestHandler*>(XResourceRequestHandler::sClass.CreateInstance());
    // Default attributes made from now on are shared with what the program loads.
    ZefSetShareAttributeHook(&ShareWithManager);
    // External references in graphs load through the manager.
    ZefSetLoadResourceHook(&LoadWithManager);
}

XResourceManager::~XResourceManager()
{
    // The hooks go first, so neither can call on the manager while its members are being
    // destroyed.
    ZefSetShareAttributeHook(nullptr);
    ZefSetLoadResourceHook(nullptr);
    if (s_pManager == this) {
        s_pManager = nullptr;
        // Without this, later creates would still go to ExistingManager, which now returns null.
        sClass.SetCreateFunction(&XResourceManager::CreateObject);
    }
}

ZefObjectBase* XResourceManager::FindNamed(const std::vector<Named>& list, const char* name) const
{
    // The first match wins, and the Add methods do not look for duplicates: a second object filed
    // under the same name stays hidden behind the first.
    for (const Named& entry : list)
        if (CompareIgnoringCase(entry.Name.c_str(), name) == 0)
            return entry.Object.Get();
    return nullptr;
}

ZefResult XResourceManager::SetRequestHandler(XResourceRequestHandler* handler)
{
    // A null handler is accepted; cached names are still answered then, while GetImage and
    // GetGraph fail for the rest.
    m_handler = handler;
    return S_OK;
}

ZefResult XResourceManager::AddImage(const char* name, XImage* image)
{
    if (name == nullptr || image == nullptr)
        return E_INVALIDARG;
    m_images.push_back({XString(name), ZefPtr<ZefObjectBase>(image)});
    return S_OK;
}

ZefResult XResourceManager::AddGraph(const char* name, XContainer* graph)
{
    if (name == nullptr || graph == nullptr)
        return E_INVALIDARG;
    m_graphs.push_back({XString(name), ZefPtr<ZefObjectBase>(graph)});
    return S_OK;
}

ZefResult XResourceManager::GetImage(const char* name, XImage** out)
{
    if (name == nullptr || out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    if (ZefObjectBase* cached = FindNamed(m_images, name)) {
        // This reference belongs to the caller and matches the one a freshly loaded image arrives
        // with, so callers release in both cases.
        cached->AddRef();
        *out = static_cast<XImage*>(cached);
        return S_OK;
    }
    if (!m_handler)
        return E_FAIL;
    const ZefResult result = m_handler->RequestImage(name, out);
    // A loaded image that cannot be kept is handed out all the same; it only loads again next time.
    if (ZefSucceeded(result) && *out != nullptr)
        (void)AddImage(name, *out);
    return result;
}

ZefResult XResourceManager::GetGraph(const char* name, XContainer** out)
{
    if (name == nullptr || out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    if (ZefObjectBase* cached = FindNamed(m_graphs, name)) {
        *out = static_cast<XContainer*>(cached);
        return S_OK;
    }
    if (!m_handler)
        return E_FAIL;
    // The graph is held from the moment it is read, so it outlives the handler's answer.
    const ZefResult result = m_handler->RequestGraph(name, out);
    if (ZefSucceeded(result) && *out != nullptr)
        (void)AddGraph(name, *out); // as for images
    return result;
}

ZefResult XResourceManager::Load(const char* path, XContainer** out)
{
    if (path == nullptr || out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    // The cache is searched before the extension is looked at, so an object added by hand is found
    // under any name, even one without a dot. Images come first: a name present in both lists
    // answers the image.
    if (ZefObjectBase* cached = FindNamed(m_images, path)) {
        *out = static_cast<XContainer*>(cached);
        return S_OK;
    }
    if (ZefObjectBase* cached = FindNamed(m_graphs, path)) {
        *out = static_cast<XContainer*>(cached);
        return S_OK;
    }
    const char* extension = ExtensionOf(path);
    if (extension == nullptr)
        return E_FAIL;
    if (CompareIgnoringCase(extension, "tga") == 0 || CompareIgnoringCase(extension, "tif") == 0 ||
        CompareIgnoringCase(extension, "tiff") == 0) {
        XImage* image = nullptr;
        const ZefResult result = GetImage(path, &image);
        if (image != nullptr) {
            *out = image;
            // GetImage gave a reference for the caller, but Load hands out none. The result
            // therefore lives only as long as the cache or another holder keeps it, and a caller
            // that needs it beyond a Purge must take its own reference.
            image->Release(); // the cache holds it
        }
        return result;
    }
    if (CompareIgnoringCase(extension, "rtg") == 0)
        return GetGraph(path, out);
    if (CompareIgnoringCase(extension, "zef") != 0)
        return E_INVALIDARG;
    ZefObjectBase* root = nullptr;
    const ZefResult result = ZefLoadObject(path, &root);
    if (ZefFailed(result)) {
        ZefReportErrorF("Failed to open input file! =>%s\r\n", path);
        return result;
    }
    ZefClass* cls = root->GetClass();
    // Stays a failure when the root is neither an image nor a node; such an object is not cached,
    // *out stays null, and the loader's reference is released below.
    ZefResult filed = E_FAIL;
    if (cls->IsDerivedFrom(&XImage::sClass))
        filed = AddImage(path, static_cast<XImage*>(root));
    else if (cls->IsDerivedFrom(&XNode::sClass))
        filed = AddGraph(path, static_cast<XContainer*>(root));
    if (ZefSucceeded(filed))
        *out = static_cast<XContainer*>(root);
    root->Release();
    return filed;
}

XAttribute* XResourceManager::Share(XAttribute* attribute)
{
    if (attribute == nullptr)
        return nullptr;
    // The same pointer is tested before IsEqual, so sharing an attribute twice adds no second
    // entry. The search is linear and runs for every attribute offered.
    for (const auto& shared : m_shared)
        if (shared.Get() == attribute || attribute->IsEqual(shared.Get()))
            return shared.Get();
    m_shared.emplace_back(attribute);
    return attribute;
}

ZefResult XResourceManager::Purge(bool releaseAll)
{
    // This empties the cache lists but destroys only what nobody else holds. Shared attributes are
    // not cleared here; they still have to pass the count test below.
    if (releaseAll) {
        m_images.clear();
        m_graphs.clear();
    }
    // Releasing a graph can leave images and attributes that only the manager holds: repeat.
    bool removed = true;
    // Take a graph that alone shares an image with the cache. In the first pass the image has
    // count 2 and stays, then the graph goes and the count drops to 1. The second pass removes the
    // image, and the third removes nothing and ends the loop.
    while (removed) {
        removed = false;
        for (size_t i = 0; i < m_images.size(); ++i)
            if (m_images[i].Object->GetRefCount() == 1) {
                m_images.erase(m_images.begin() + long(i));
                removed = true;
                // Steps back because erase moved the next entry into this slot. At i = 0 the
                // unsigned index wraps round and the loop's ++i brings it back to 0.
                --i;
            }
        for (size_t i = 0; i < m_shared.size(); ++i)
            if (m_shared[i]->GetRefCount() == 1) {
                m_shared.erase(m_shared.begin() + long(i));
                removed = true;
                --i;
            }
        for (size_t i = 0; i < m_graphs.size(); ++i)
            if (m_graphs[i].Object->GetRefCount() == 1) {
                m_graphs.erase(m_graphs.begin() + long(i));
                removed = true;
                --i;
            }
    }
    return S_OK;
}
