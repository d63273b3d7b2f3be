#pragma once
// The full-screen wipe that covers every change of the flow's phase. On "TransitionFadeDown" a
// circle closes over the screen, on "TransitionFadeUp" it opens again; each wipe ends with one
// "TransitionComplete" broadcast, which the flow control waits for. The wipe is the mesh
// "TransitionMesh" with the clips "Circle_In" (closing) and "Circle_Out" (opening).
//
// After a request the first five updates (20 ms apart) only count down; then the clip is polled:
// the first update that finds it over reports the completion and keeps the closed wipe on the
// screen for that update, the next one lets the mesh go. When there is no wipe to play (no mesh
// in the data, its section not loaded, a clip the mesh lacks) the completion is sent at once,
// during the request, so the flow never waits for a wipe that cannot come. "TransitionKill"
// removes the service.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

class XGraphSet;

class TransitionService : public Service
{
    ZEF_DECLARE_CLASS(TransitionService, Service, "{3798f202-a12e-4267-a528-a93bd2330c77}")
public:
    static constexpr int32_t kUpdateMs = 20;
    static constexpr int32_t kStartCountdown = 5;
    // The wipe resource and its clips.
    static constexpr const char* kMeshName = "TransitionMesh";
    static constexpr const char* const kFadeDownClips[] = {"Circle_In", nullptr};
    static constexpr const char* const kFadeUpClips[] = {"Circle_Out", nullptr};

    TransitionService();
    ~TransitionService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void FadeDown();
    void FadeUp();

    // The load hook of the wipe's resource row: every shader of the wipe draws whatever the
    // depth buffer holds, so the wipe covers the scene.
    static ZefResult OnMeshLoaded(XGraphSet* graphSet);

    bool HasMesh() const { return bool(m_Mesh); }
    XGraphicalInstanceCore* GetMesh() const { return m_Mesh.Get(); }
    int32_t GetClipHandle() const { return m_ClipHandle; }
    int32_t GetStartCountdown() const { return m_StartCountdown; }
    // Completions sent since construction (a test's count).
    uint32_t GetCompletionCount() const { return m_Completions; }

private:
    void Fade(const char* const* clips, uint32_t clipCount);
    void EnsureMesh();
    void ReleaseMesh();
    void SendCompletion();

    GraphicalInstanceHolder m_Mesh;
    int32_t m_ClipHandle = 0;
    uint32_t m_FadeDownClipCount = 0;
    uint32_t m_FadeUpClipCount = 0;
    MessageInterestHolder m_FadeUpInterest;
    MessageInterestHolder m_FadeDownInterest;
    MessageInterestHolder m_KillInterest;
    bool m_CompletionPending = true;
    int32_t m_StartCountdown = 0;
    uint32_t m_Completions = 0;
};
