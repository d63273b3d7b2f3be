#include "code/brantle/flow/TransitionService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/scene/actions/XSetShaderAttributeAction.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/refs/XGraphSet.h"

namespace {

uint32_t CountClips(const char* const* clips)
{
    uint32_t count = 0;
    while (clips[count] != nullptr)
        ++count;
    return count;
}

} // namespace

TransitionService::TransitionService()
    : m_FadeDownClipCount(CountClips(kFadeDownClips)), m_FadeUpClipCount(CountClips(kFadeUpClips))
{
}

TransitionService::~TransitionService() = default;

void TransitionService::ReleaseMesh()
{
    m_ClipHandle = 0;
    m_Mesh.Reset();
}

void TransitionService::EnsureMesh()
{
    if (m_Mesh)
        return;
    if (ZefFailed(ZNSetGraphicalInstance(kMeshName, &m_Mesh, kDefaultSceneBin, kResourceKindMesh)))
        return;
    // A shrunk HUD leaves a border round the screen camera's view: the wipe grows to cover it.
    const float k = 1.0f + 0.125f * GetAppData()->ShrinkHud;
    (void)m_Mesh->SetScale(k, k, 1.0f, false); // a wipe that does not grow still covers the play area
}

void TransitionService::SendCompletion()
{
    static MessageNameHandle s_Complete("TransitionComplete", MessageNameHandle::kStatic);
    ++m_Completions;
    ZNBroadcastMessage<TaskMessage>(s_Complete);
}

void TransitionService::Fade(const char* const* clips, uint32_t clipCount)
{
    m_StartCountdown = kStartCountdown;
    EnsureMesh();
    // One draw per request, whether or not a wipe can be shown (never the logic generator).
    const uint32_t r = ZefGraphicsRandom();
    if (!m_Mesh || clipCount == 0) {
        SendCompletion();
        return;
    }
    int32_t handle = -1;
    XMeshInstance* mesh = ZNInstanceAs<XMeshInstance>(m_Mesh);
    if (ZefFailed(mesh->PlayAnim(clips[r % clipCount], &handle, 1.0f, 0.0f, 0.0f, false, false)))
        handle = -1;
    m_ClipHandle = handle;
    if (handle == -1) {
        // The clip will never run: answer now, and let the poll only take the mesh down.
        m_CompletionPending = false;
        SendCompletion();
    }
}

void TransitionService::FadeDown()
{
    Fade(kFadeDownClips, m_FadeDownClipCount);
}

void TransitionService::FadeUp()
{
    Fade(kFadeUpClips, m_FadeUpClipCount);
}

int32_t TransitionService::Update(uint32_t)
{
    if (m_StartCountdown >= 1) {
        --m_StartCountdown;
        return kUpdateMs;
    }
    if (!m_Mesh)
        return kUpdateMs;
    if (!ZNInstanceAs<XMeshInstance>(m_Mesh)->IsAnimFinished(m_ClipHandle)) {
        m_CompletionPending = true;
        return kUpdateMs;
    }
    if (m_CompletionPending) {
        // The closed wipe stays on the screen for this update.
        SendCompletion();
        m_CompletionPending = false;
        return kUpdateMs;
    }
    ReleaseMesh();
    return kUpdateMs;
}

ZefResult TransitionService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        ReleaseMesh();
        // Without the message table (a run without it) the holder stays empty and the service hears none of these.
        (void)ZNRegisterInterest(this, "TransitionFadeUp", &m_FadeUpInterest);
        (void)ZNRegisterInterest(this, "TransitionFadeDown", &m_FadeDownInterest);
        (void)ZNRegisterInterest(this, "TransitionKill", &m_KillInterest);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        ReleaseMesh();
    } else if (ZNIsInterestMessage(message, m_FadeDownInterest)) {
        FadeDown();
    } else if (ZNIsInterestMessage(message, m_FadeUpInterest)) {
        FadeUp();
    } else if (ZNIsInterestMessage(message, m_KillInterest)) {
        (void)RemoveTask(); // a task already on its way out has nothing left to remove
    }
    return Service::HandleMessage(message);
}

ZefResult TransitionService::OnMeshLoaded(XGraphSet* graphSet)
{
    if (graphSet == nullptr)
        return S_OK;
    ZefPtr<ZefObjectBase> geometry;
    if (ZefFailed(graphSet->FindByType(XMeshDescriptor::kGeometryGraphType, 0, geometry.Put())) || !geometry ||
        geometry->GetClass() == nullptr || !geometry->GetClass()->IsDerivedFrom(&XContainer::sClass))
        return S_OK;
    ZefPtr<XDepthTest> depth(static_cast<XDepthTest*>(XDepthTest::sClass.CreateInstance()));
    ZefPtr<XSetShaderAttributeAction> action(
        static_cast<XSetShaderAttributeAction*>(XSetShaderAttributeAction::sClass.CreateInstance()));
    if (!depth || !action)
        return S_OK;
    depth->SetEnable(true);
    depth->SetCompareFunction(kCompareFunctionAlways);
    // A mesh the override does not reach keeps its own depth test: the wipe may hide behind the scene, nothing worse.
    (void)action->SetTarget(depth.Get());
    (void)action->Apply(static_cast<XContainer*>(geometry.Get()));
    return S_OK;
}

ZEF_IMPLEMENT_CLASS(TransitionService, Service)
