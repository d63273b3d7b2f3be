/*
 * Registers two record classes with their fields and gives the mesh record its live form in a
 * scene. Init hangs the instance's root under the scene root, adds the record's graph to it and,
 * only when the record has a clip library, builds an animation and a scheduler. Update then feeds
 * the scheduler an absolute time kept in m_Time. The destructor undoes the scene link, even after
 * an Init that stopped halfway.
 */
#include "engine/resources/manager2/XMeshDescriptor2.h"

#include "engine/resources/manager2/XGraphicalResourceManager2.h"
#include "engine/resources/manager2/ZefScenes2.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XLight.h"

namespace {

const XContainerRefInfo kNodeClass = {"XNode", {nullptr, nullptr}};
const XContainerRefInfo kClipLibraryClass = {"XAnimClipLibrary", {nullptr, nullptr}};
const XContainerRefInfo kLightClass = {"XLight", {nullptr, nullptr}};

} // namespace

ZEF_IMPLEMENT_CLASS(XMeshDescriptor2, XBaseResourceDescriptor2, .Schema = true)

ZefResult XMeshDescriptor2::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XMeshDescriptor2, m_Graph, "Graph", XVT_Container, 0, &kNodeClass, nullptr));
    cls->Add(
        ZEF_FIELD_EX(XMeshDescriptor2, m_ClipLibrary, "ClipLibrary", XVT_Container, 0, &kClipLibraryClass, nullptr));
    return cls->FinishSchema();
}

XMeshDescriptor2::~XMeshDescriptor2()
{
    // The fields are raw pointers, so no smart pointer lets go of them when the record dies.
    ZefReplaceRef(m_Graph, nullptr);
    ZefReplaceRef(m_ClipLibrary, nullptr);
}

ZefResult XMeshDescriptor2::CreateInstance(XGraphicalInstance2** holder, uint8_t scene)
{
    return MakeInstance<XMeshInstance2>(holder, scene);
}

ZEF_IMPLEMENT_CLASS(XLightDescriptor2, XBaseResourceDescriptor2, .Schema = true)

ZefResult XLightDescriptor2::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XLightDescriptor2, m_Light, "Light", XVT_Container, 0, &kLightClass, nullptr));
    return cls->FinishSchema();
}

XLightDescriptor2::~XLightDescriptor2()
{
    ZefReplaceRef(m_Light, nullptr);
}

ZefResult XLightDescriptor2::CreateInstance(XGraphicalInstance2** holder, uint8_t)
{
    // Cleared so that a caller who ignores the result does not read an old pointer; a null holder
    // is accepted.
    if (holder != nullptr)
        *holder = nullptr;
    return E_NOTIMPL;
}

XMeshInstance2::~XMeshInstance2()
{
    if (m_Root)
        ZefRemoveFromScene2(m_Scene, m_Root.Get());
    // The scheduler was given the animation, so it goes first.
    m_Scheduler.Reset();
    m_Animation.Reset();
}

ZefResult XMeshInstance2::Init(XBaseResourceDescriptor2* record, uint8_t scene)
{
    ZefResult r = InitBase(record);
    if (ZefFailed(r))
        return r;
    // Stored before the root is hung in the scene, because the destructor uses it to find where to
    // unhook.
    m_Scene = scene;
    XBinSelector* root = ZefGetSceneRoot2(scene);
    if (root == nullptr)
        return E_FAIL;
    auto* mesh = static_cast<XMeshDescriptor2*>(record);
    // Cannot fail below an array's limit.
    (void)root->AddChild(m_Root.Get());
    if (mesh->m_Graph != nullptr)
        (void)m_Root->AddChild(mesh->m_Graph);
    // Without clips the scheduler stays null, and Update returns at once without moving m_Time.
    if (mesh->m_ClipLibrary == nullptr)
        return S_OK;
    m_Animation = static_cast<XAnimInstance*>(XAnimInstance::sClass.CreateInstance());
    m_Scheduler = static_cast<XAnimScheduler*>(XAnimScheduler::sClass.CreateInstance());
    if (!m_Animation || !m_Scheduler)
        return E_OUTOFMEMORY;
    // Configuring an action cannot fail.
    (void)m_Animation->SetClipLibrary(mesh->m_ClipLibrary);
    // A graph the clips do not fit still shows.
    (void)m_Animation->Attach(m_Root.Get()); // a graph the clips do not fit still shows
    (void)m_Scheduler->SetInstance(m_Animation.Get());
    return S_OK;
}

ZefResult XMeshInstance2::Update(float seconds)
{
    if (!m_Scheduler)
        return E_NOTIMPL;
    // The caller passes a step but the scheduler takes a position: two steps of 0.5 give 0.5, then
    // 1.0.
    m_Time += seconds;
    // The animation reports its own trouble.
    (void)m_Scheduler->SetTime(m_Time);
    (void)m_Scheduler->Update(true);
    float remaining = 0.0f;
    if (!m_Scheduler->TimeToEnd(&remaining) || remaining > 0.0f)
        return E_NOTIMPL;
    // Starts from exactly 0; whatever the last step ran past the end is dropped.
    m_Time = 0.0f;
    (void)m_Scheduler->SetTime(0.0f);
    // An instance not registered is no failure here.
    if (m_Flags & kFlagRegistered)
        if (XGraphicalResourceManager2* manager = ZefGetExistingGraphicalResourceManager2())
            (void)manager->UnregisterForUpdate(this);
    // Runs even where no manager was found to tell.
    SetRegistered(false);
    return E_NOTIMPL;
}
