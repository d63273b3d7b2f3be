#pragma once
// AlienAbductionGraphicEntity: the picture of an alien abduction: the saucer ("AlienAbduction")
// with its warp gate ("AbductionWarpGate") at its "CreatePoint", a point light, the engine and
// beam sounds and the warp, beam and ground effects. It is made as the abduction's child when the
// abduction announces itself, hands itself to the abduction, and the abduction calls its
// operations; its frame update runs the timed parts (the beam's start, the closing clips, the
// warp's closing). Without a display it has no models and keeps only its timers and clip state.
// Graphics only; main thread only.
#include "code/brantle/weapons/AlienAbductionPresentation.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class AlienAbductionGraphicEntity : public Entity, public AlienAbductionPresentation
{
    ZEF_DECLARE_CLASS(AlienAbductionGraphicEntity, Entity, "{C72E5A18-3D94-4B6F-8E05-91A4F7D2B36C}")
public:
    enum ClipState : int32_t
    {
        kClipIdle = 0,
        kClipClosingBeam = 1,
        kClipViolating = 2,
        kClipDoorsOpen = 3,
    };

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the creator before the entity is added.
    void SetLogicTask(TaskId task) { m_LogicTask = task; }

    void SetPosition(const XVector3& position) override;
    void StartArrival() override;
    void StartFailure() override;
    void PlayBeamLoop() override;
    void PlayHoldLoop() override;
    void CloseBeam() override;
    void StartLeaving() override;
    void FollowSaucerCamera() override;

    int32_t GetClipState() const { return m_ClipState; }
    const char* GetSaucerClip() const { return m_SaucerClip; }
    bool IsBeamPending() const { return m_BeamPending; }
    bool IsBeamStartPending() const { return m_BeamStartPending; }
    bool IsWarpClosing() const { return m_WarpClosing; }
    const XVector3& GetPosition() const { return m_Position; }

private:
    void SetUp();
    void CleanUp();
    void PlaySaucerClip(const char* clip, bool looping);
    void PlayWarpGate();
    void ShowModels();
    void DeleteCurrentEffect();
    bool SaucerClipFinished();

    TaskId m_LogicTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Saucer;
    ZefPtr<XGraphicalInstanceCore> m_WarpGate;
    int32_t m_SaucerClipHandle = -1;
    int32_t m_WarpClipHandle = -1;
    const char* m_SaucerClip = "";
    bool m_BeamPending = false;
    uint32_t m_BeamTime = 0;
    bool m_BeamStartPending = false;
    uint32_t m_BeamStartTime = 0;
    bool m_WarpClosing = false;
    uint32_t m_WarpCloseTime = 0;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    uint32_t m_EngineSound = 0;
    uint32_t m_BeamSound = 0;
    int32_t m_CurrentEffect = 0;
    int32_t m_ClipState = kClipIdle;
    uint32_t m_Light = 0;
};
