/*
 * Holds the shared steps by which records make, count and destroy instances. A creating kind
 * checks the count with CountInstance, makes the object, and passes it with its initialisation
 * result to Finish, which alone raises the count. ReleaseInstance is the way back, reached when an
 * instance loses its last reference.
 */
#include "engine/resources/manager2/XBaseResourceDescriptor2.h"

#include "engine/resources/manager2/XGraphicalInstance2.h"
#include "engine/resources/manager2/ZefScenes2.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBaseResourceDescriptor2, XContainer, .Schema = true)

ZefResult XBaseResourceDescriptor2::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XBaseResourceDescriptor2, m_Name, "Name", XVT_String));
    // The defaults given here repeat the member initialisers in the header; change both together.
    cls->Add(ZEF_FIELD(XBaseResourceDescriptor2, m_DefaultSceneIndex, "DefaultSceneIndex", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(XBaseResourceDescriptor2, m_LoadFuncIndex, "LoadFuncIndex", XVT_Uint8), 255);
    cls->Add(ZEF_FIELD(XBaseResourceDescriptor2, m_InstanceFuncIndex, "InstanceFuncIndex", XVT_Uint8), 255);
    cls->Add(ZEF_TRANSIENT_FIELD(XBaseResourceDescriptor2, m_BankIndex, "BankIndex", XVT_Uint8), 0);
    cls->Add(ZEF_TRANSIENT_FIELD(XBaseResourceDescriptor2, m_InstanceCount, "InstanceCount", XVT_Uint16), 0);
    return cls->FinishSchema();
}

ZefResult XBaseResourceDescriptor2::CreateInstance(XGraphicalInstance2** holder, uint8_t)
{
    if (holder != nullptr)
        *holder = nullptr;
    return E_NOTIMPL;
}

ZefResult XBaseResourceDescriptor2::ReleaseInstance(XGraphicalInstance2* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    delete instance;
    // Guarded so that a count of 0 does not wrap to 65,535.
    if (m_InstanceCount != 0)
        --m_InstanceCount;
    return S_OK;
}

// Only tests for room, at most 65,535 instances; the increment waits for Finish, so a failed
// initialisation leaves nothing to undo.
ZefResult XBaseResourceDescriptor2::CountInstance()
{
    if (m_InstanceCount == 0xFFFF) {
        ZefReportErrorF("Too many instances of %s\r\n", m_Name.c_str());
        return E_FAIL;
    }
    return S_OK;
}

ZefResult XBaseResourceDescriptor2::ResolveScene(uint8_t* scene) const
{
    // The default is put in before the range test, so a stored default past the last scene is
    // refused as well.
    if (*scene == kDefaultScene)
        *scene = m_DefaultSceneIndex;
    return *scene < kSceneCount2 ? S_OK : E_INVALIDARG;
}

ZefResult XBaseResourceDescriptor2::Finish(XGraphicalInstance2* made, ZefResult initialised,
                                           XGraphicalInstance2** holder)
{
    if (ZefFailed(initialised)) {
        // The holder is not written on this path and keeps the null its caller put there.
        made->Discard();
        return initialised;
    }
    made->AddRef();
    *holder = made;
    ++m_InstanceCount;
    return S_OK;
}

ZEF_IMPLEMENT_CLASS(XNullDescriptor2, XBaseResourceDescriptor2, .Schema = true)

ZefResult XNullDescriptor2::Schema(XContainerClass* cls)
{
    return cls->FinishSchema();
}

// The scene is ignored: InitBase builds the root without attaching it to one.
ZefResult XNullDescriptor2::CreateInstance(XGraphicalInstance2** holder, uint8_t)
{
    if (holder == nullptr)
        return E_POINTER;
    *holder = nullptr;
    ZefResult r = CountInstance();
    if (ZefFailed(r))
        return r;
    auto* made = new XGraphicalInstance2();
    return Finish(made, made->InitBase(this), holder);
}
