#pragma once
// XResourceManager: the cache of loaded images and graph sets by name, and of shared render
// attributes. Asking for a name answers the cached object or has the request handler load it
// (an image from its object-file twin "<name>.zef" when there is one, else from the TGA file; a
// graph set from an object file) and caches the result. Purge drops what nothing else holds.
//
//   ZefPtr<XImage> image;
//   ZefGetResourceManager()->GetImage("Data/Font.tga", image.PutTyped());
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/data/textures/XImageLoader.h"

#include <vector>

class XAttribute;
class XContainer;
class XImage;
class XStream;

// Class GUID of the TGA reader.
constexpr ZefGuid kTgaLoaderClassGuid = ZefMakeGuid("{1E0582C0-0E91-48B5-BAB3-BD047A9310FC}");

class XResourceRequestHandler : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XResourceRequestHandler, ZefNoParent, "{7a831ca1-48c6-41f8-a07d-1131984960ff}")
    ZEF_DECLARE_INTERFACES()
public:
    // *out gets the image with one reference for the caller.
    virtual ZefResult RequestImage(const char* name, XImage** out);
    // *out gets the graph root (no reference of its own: the caller's cache holds it).
    virtual ZefResult RequestGraph(const char* name, XContainer** out);
    virtual ZefResult RequestOther(const char* name, void* argument, void** out);
};

class XResourceManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XResourceManager, ZefNoParent, "{f92b2eda-0002-4c9c-a17c-748285858fd5}")
    ZEF_DECLARE_INTERFACES()
public:
    // The first create makes the one manager and registers it; later creates answer that manager.
    template <class T, class C> static ZefObjectBase* NewRegistered(C&) { return MakeInstance(); }
    static ZefObjectBase* MakeInstance();

    XResourceManager();
    ~XResourceManager() override;

    virtual ZefResult SetRequestHandler(XResourceRequestHandler* handler);
    // E_INVALIDARG for a missing name or object.
    virtual ZefResult AddImage(const char* name, XImage* image);
    virtual ZefResult AddGraph(const char* name, XContainer* graph);
    // The cached image of that name (any case) or a newly loaded one, with a reference for the
    // caller; E_FAIL without a handler for a name not cached.
    virtual ZefResult GetImage(const char* name, XImage** out);
    // The same for graph sets, without a reference for the caller.
    virtual ZefResult GetGraph(const char* name, XContainer** out);
    // By extension: "tga", "tif", "tiff" images, "rtg" graphs, "zef" object files.
    virtual ZefResult Load(const char* path, XContainer** out);
    // The cached attribute equal to this one, or this one, now cached.
    virtual XAttribute* Share(XAttribute* attribute);
    // Drops what only the manager holds; with releaseAll every image and graph set goes.
    virtual ZefResult Purge(bool releaseAll);

    uint32_t GetImageCount() const { return uint32_t(m_images.size()); }
    uint32_t GetGraphCount() const { return uint32_t(m_graphs.size()); }
    uint32_t GetSharedCount() const { return uint32_t(m_shared.size()); }

private:
    struct Named
    {
        XString Name;
        ZefPtr<ZefObjectBase> Object;
    };
    ZefObjectBase* FindNamed(const std::vector<Named>& list, const char* name) const;

    ZefPtr<XResourceRequestHandler> m_handler;
    std::vector<Named> m_images;
    std::vector<Named> m_graphs;
    std::vector<ZefPtr<XAttribute>> m_shared;
};

// The resource manager, made and registered with the runtime core on first use.
XResourceManager* ZefGetResourceManager();
