#pragma once
// XOglApiResourceManager: ties OpenGL objects (texture names, display lists) to the containers
// they were made from, and knows who keeps buffer objects. A small handle object rides on the container in the dynamic
// field "OpenGLHandle", so the container's own destruction deletes its OpenGL object; the manager also lists every
// handle, so all of them can be deleted while the context is still current.
//
//   manager->AddTextureHandle(textureMap, name);   // the map's texture dies with the map
//   manager->ReleaseAll();                         // before the context goes
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>
#include <vector>

class XDxField;
class XOglHandle;

// Keeps OpenGL buffer objects of its own (a draw action's cache); the manager's ReleaseAll has
// it delete them while the context is still current.
class XOglBufferOwner
{
public:
    virtual ~XOglBufferOwner() = default;
    virtual void ReleaseBuffers() = 0;
};

class XOglApiResourceManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XOglApiResourceManager, ZefNoParent, "{A8D2C872-3DA9-4BCB-ACA2-8106FEDDF298}")
    ZEF_DECLARE_INTERFACES()
public:
    // The first create makes the one manager and registers it; later creates answer that manager.
    template <class T, class C> static ZefObjectBase* NewRegistered(C&) { return MakeInstance(); }
    static ZefObjectBase* MakeInstance();
    static constexpr ZefGuid kIid = ZefMakeGuid("{2AA3E4AB-2FEC-4058-92E4-57A2DB451455}");

    XOglApiResourceManager();
    ~XOglApiResourceManager() override;

    virtual ZefResult AddTextureHandle(ZefObjectBase* container, uint32_t name);
    // Removes the first handle of the container (whatever its name) and clears the container's
    // cached name; E_FAIL when the container has none.
    virtual ZefResult ForgetTexture(ZefObjectBase* container, uint32_t name);
    virtual ZefResult AddDisplayListHandle(ZefObjectBase* container, uint32_t name);
    virtual ZefResult ForgetDisplayList(ZefObjectBase* container, uint32_t name);
    // Deletes every texture and display list, and has every buffer owner delete its buffers.
    virtual ZefResult ReleaseAll();
    // Buffer owners are not held; an owner removes itself before it goes.
    void AddBufferOwner(XOglBufferOwner* owner);
    void RemoveBufferOwner(XOglBufferOwner* owner);
    // The name of the container's handle, 0 for none.
    virtual uint32_t GetHandleName(ZefObjectBase* container);

    uint32_t GetHandleCount() const { return uint32_t(m_handles.size()); }

    // The manager, made and registered with the core on first use.
    static XOglApiResourceManager* Get();
    // The manager when it exists.
    static XOglApiResourceManager* Peek();

private:
    ZefResult AddHandle(ZefObjectBase* container, uint32_t name, int32_t kind);

    std::vector<XOglHandle*> m_handles; // not held: each container's field holds its handle
    std::vector<XOglBufferOwner*> m_bufferOwners;
    XDxField* m_handleField = nullptr;
};
