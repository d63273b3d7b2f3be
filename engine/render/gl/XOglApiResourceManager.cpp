/*
 * Deletes OpenGL textures and display lists together with the objects they were made for. Adding a
 * name wraps it in a handle object, lists the handle and stores it in a dynamic field of the
 * container. When the field lets go of the handle, the handle's destructor deletes the OpenGL
 * object and calls back into the manager, which unlists it and clears the name cached in the
 * container. ReleaseAll drives that same path by emptying the fields, so it has to run while the
 * context is still current.
 */
#include "engine/render/gl/XOglApiResourceManager.h"

#include "engine/render/gl/XOglApi.h"
#include "engine/runtime/described/XDxFieldManager.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/data/geometry/XGeometry.h"
#include "engine/scene/data/textures/XTextureStage.h"

#include <algorithm>

namespace {

// These values go into XOglHandle::Kind and choose the OpenGL call that deletes the name. The
// default Kind of -1 matches neither, so a handle that was never filled in deletes nothing.
constexpr int32_t kTextureHandle = 0;
constexpr int32_t kDisplayListHandle = 1;

// Set by MakeInstance and cleared by the manager's destructor; a plain pointer that does not keep
// the manager alive.
XOglApiResourceManager* s_pOglApiResourceManagerManager = nullptr;

// Takes the place of the class's create function once a manager exists, so creating the class
// again answers the same object.
ZefObjectBase* OglApiResourceManagerExistingManager()
{
    return s_pOglApiResourceManagerManager;
}

// The name a container keeps for its OpenGL object, forgotten when the object goes.
void ClearCachedName(ZefObjectBase* container)
{
    // A container being destroyed has no class any more, and no name to forget.
    ZefClass* cls = container->GetClass();
    if (cls == nullptr)
        return;
    // The class check is what makes each cast valid. A container of another class has no cached
    // name here and is left as it is.
    if (cls->IsDerivedFrom(&XTextureStage::sClass))
        static_cast<XTextureStage*>(container)->m_ApiHandle = 0;
    else if (cls->IsDerivedFrom(&XGeometry::sClass))
        static_cast<XGeometry*>(container)->m_DisplayList = 0;
}

} // namespace

// One OpenGL object tied to one container; its last release deletes the object.
class XOglHandle : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XOglHandle, ZefNoParent, "{592ce6cc-ef3b-4fdd-b7cf-79b0e7659bb4}")
    ZEF_DECLARE_INTERFACES()
public:
    XOglHandle() = default;
    // Runs when the container's field lets go of the handle, be it by the container's end, a
    // replacement or ReleaseAll. The delete call goes to the current context, so the one that owns
    // the name has to be current. A null Manager means that the manager has already gone or has
    // forgotten this handle, and nothing is reported back.
    ~XOglHandle() override
    {
        if (Kind == kTextureHandle) {
            ZefOgl().DeleteTextures(1, &Name);
            // Forgetting a handle cannot fail.
            if (Manager != nullptr)
                (void)Manager->ForgetTexture(Container, Name);
        } else if (Kind == kDisplayListHandle) {
            ZefOgl().DeleteLists(Name, 1);
            if (Manager != nullptr)
                (void)Manager->ForgetDisplayList(Container, Name);
        }
    }

    int32_t Kind = -1;
    GLuint Name = 0;
    // A plain pointer back to the object whose field holds this handle; a counted reference would
    // make a cycle and neither would ever be destroyed.
    ZefObjectBase* Container = nullptr;
    XOglApiResourceManager* Manager = nullptr;
};

ZEF_IMPLEMENT_CLASS(XOglHandle, ZefNoParent)
ZEF_BEGIN_INTERFACE_MAP(XOglHandle)
ZEF_INTERFACE_ENTRY(XOglHandle, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

ZEF_IMPLEMENT_CLASS(XOglApiResourceManager, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XOglApiResourceManager)
ZEF_INTERFACE_ENTRY(XOglApiResourceManager, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

ZefObjectBase* XOglApiResourceManager::MakeInstance()
{
    if (s_pOglApiResourceManagerManager != nullptr)
        return s_pOglApiResourceManagerManager;
    // The constructor runs inside this call, before the pointer below is set, so Peek() still
    // answers null during construction.
    auto* manager = static_cast<XOglApiResourceManager*>(ZefCreateObject<XOglApiResourceManager>(sClass));
    s_pOglApiResourceManagerManager = manager;
    // Cannot fail for an object.
    (void)ZefGetCore()->RegisterService(kClassGuid, static_cast<ZefObjectBase*>(manager));
    // From here on the class hands out the existing manager; the destructor undoes this.
    sClass.SetCreateFunction(&OglApiResourceManagerExistingManager);
    return manager;
}

XOglApiResourceManager* XOglApiResourceManager::Get()
{
    if (s_pOglApiResourceManagerManager != nullptr)
        return s_pOglApiResourceManagerManager;
    // A class without set-up of its own.
    (void)sClass.Initialise();
    return static_cast<XOglApiResourceManager*>(sClass.CreateInstance());
}

XOglApiResourceManager* XOglApiResourceManager::Peek()
{
    return s_pOglApiResourceManagerManager;
}

XOglApiResourceManager::XOglApiResourceManager()
{
    // Without a field manager the field stays null: adding a handle then fails with E_INVALIDARG
    // and GetHandleName answers 0. An existing field is looked up first, so a manager made after
    // an earlier one went uses the same field.
    XDxFieldManager* fields = XDxFieldManager::Get();
    if (fields != nullptr) {
        m_handleField = fields->FindField("OpenGLHandle");
        if (m_handleField == nullptr)
            m_handleField = fields->AddInterfaceField("OpenGLHandle");
    }
}

XOglApiResourceManager::~XOglApiResourceManager()
{
    // Handles that outlive the manager no longer report back.
    for (XOglHandle* handle : m_handles)
        handle->Manager = nullptr;
    if (s_pOglApiResourceManagerManager == this) {
        s_pOglApiResourceManagerManager = nullptr;
        // Without this the class would go on answering through the function that returns the
        // pointer just cleared, and a later create would get null.
        sClass.SetCreateFunction(&XOglApiResourceManager::CreateObject);
    }
}

// Both failures come before anything is listed or stored, so the OpenGL name then still belongs to
// the caller.
ZefResult XOglApiResourceManager::AddHandle(ZefObjectBase* container, uint32_t name, int32_t kind)
{
    if (container == nullptr || m_handleField == nullptr)
        return E_INVALIDARG;
    auto* handle = static_cast<XOglHandle*>(XOglHandle::sClass.CreateInstance());
    if (handle == nullptr)
        return E_OUTOFMEMORY;
    handle->Kind = kind;
    handle->Name = name;
    handle->Container = container;
    handle->Manager = this;
    // Listed before the field is set, because setting the field can destroy the container's
    // previous handle. That handle's destructor forgets the first entry with this container, which
    // is the older one as it stands earlier in the list. The same step clears the name cached in
    // the container, so when a handle is replaced, the new name has to be cached after this call.
    m_handles.push_back(handle);
    // The field holds the one reference and lets go of any handle it held before.
    return m_handleField->SetObject(container, static_cast<ZefObjectBase*>(handle));
}

ZefResult XOglApiResourceManager::AddTextureHandle(ZefObjectBase* container, uint32_t name)
{
    return AddHandle(container, name, kTextureHandle);
}

ZefResult XOglApiResourceManager::AddDisplayListHandle(ZefObjectBase* container, uint32_t name)
{
    return AddHandle(container, name, kDisplayListHandle);
}

// Unlists the handle but does not delete the OpenGL object; the handle's destructor does that.
// Manager is cleared so that a handle forgotten by a direct call does not report again when it
// dies and take another entry of the same container with it.
ZefResult XOglApiResourceManager::ForgetTexture(ZefObjectBase* container, uint32_t)
{
    auto it = std::find_if(m_handles.begin(), m_handles.end(),
                           [container](const XOglHandle* h) { return h->Container == container; });
    if (it == m_handles.end())
        return E_FAIL;
    (*it)->Manager = nullptr;
    m_handles.erase(it);
    ClearCachedName(container);
    return S_OK;
}

ZefResult XOglApiResourceManager::ForgetDisplayList(ZefObjectBase* container, uint32_t name)
{
    // The lookup goes by container alone, so both kinds share it.
    return ForgetTexture(container, name);
}

void XOglApiResourceManager::AddBufferOwner(XOglBufferOwner* owner)
{
    // Null and repeated owners are ignored, so ReleaseAll calls each listed owner once.
    if (owner != nullptr && std::find(m_bufferOwners.begin(), m_bufferOwners.end(), owner) == m_bufferOwners.end())
        m_bufferOwners.push_back(owner);
}

void XOglApiResourceManager::RemoveBufferOwner(XOglBufferOwner* owner)
{
    m_bufferOwners.erase(std::remove(m_bufferOwners.begin(), m_bufferOwners.end(), owner), m_bufferOwners.end());
}

ZefResult XOglApiResourceManager::ReleaseAll()
{
    // The owners stay known: they make buffers again in the next context.
    const std::vector<XOglBufferOwner*> owners = m_bufferOwners;
    for (XOglBufferOwner* owner : owners)
        owner->ReleaseBuffers();
    // Clearing the front container's field normally destroys its handle, whose destructor unlists
    // it: three entries become two without an erase here. If the size and the front are unchanged,
    // the handle is still listed and so still alive, and it is taken out by hand. Each pass thus
    // shortens the list, and the loop ends.
    while (!m_handles.empty()) {
        XOglHandle* first = m_handles.front();
        const size_t before = m_handles.size();
        // Clearing a handle field cannot fail.
        if (m_handleField != nullptr && first->Container != nullptr)
            (void)m_handleField->SetObject(first->Container, nullptr);
        // A handle its container no longer carries still goes from the list.
        if (m_handles.size() == before && m_handles.front() == first) {
            first->Manager = nullptr;
            ClearCachedName(first->Container);
            m_handles.erase(m_handles.begin());
        }
    }
    return S_OK;
}

uint32_t XOglApiResourceManager::GetHandleName(ZefObjectBase* container)
{
    if (container == nullptr || m_handleField == nullptr)
        return 0;
    XUnknown* value = m_handleField->GetObject(container);
    if (value == nullptr)
        return 0;
    // The casts retrace the way AddHandle stored the handle, through ZefObjectBase. The kind is
    // not checked, so the answer may be a texture name or a display list name.
    return static_cast<XOglHandle*>(static_cast<ZefObjectBase*>(value))->Name;
}
