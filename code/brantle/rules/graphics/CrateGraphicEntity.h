#pragma once
// The picture of a crate: the model of the crate's type (a custom crate's own graphic), scaled by
// the crate's scale, with a point light, and the parachute (with its own light) above it while the
// crate descends under one. A delayed crate stays hidden until its delay passes; then the model
// plays "Create" and the chute "Open" and "Fall", and, while a Grib is active, the arrival cues
// play (the drop effect, the "CrateSpawn" sound, the commentary's cue for the crate's kind); when
// the crate loses its parachute the chute plays "Close" and goes; once the crate rests (no longer
// holds its activity) the model plays "Bounce". The crate takes part in the acting scenes as a
// goodies actor, and its arrival asks for the crate-drop scene 2.4 s into the match. A team with an
// active crate spy sees the crate's contents written over it from the start of its turn to the
// turn's end (on a network machine only for a team played there). It follows the crate on each of
// the crate's "NowUpdateGraphic" ticks and reads the crate by its task id, never changing it; the
// graphics make it as a child task of a new crate. Without a graphical resource manager (a run
// without a display) it draws no models.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class CrateLogicEntity;

class CrateGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(CrateGraphicEntity, Entity, "{8d3b6f21-5c47-4e9a-b0d2-71e4a9c58f36}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by its creator before it is added.
    TaskId m_CrateTask = kNoTask;
    void SetLogicTask(TaskId task) { m_CrateTask = task; }

    // The model name of a crate type (null for a custom crate, whose graphic is its own, and for
    // unknown types).
    static const char* ModelName(int32_t type);
    bool IsWaiting() const { return m_bWaiting; }
    bool HasChute() const { return bool(m_Chute); }
    XGraphicalInstanceCore* GetModel() const { return m_Model.Get(); }
    XGraphicalInstanceCore* GetChute() const { return m_Chute.Get(); }
    // The crate-spy label's text entity (kNoTask: none shown) and what it says.
    TaskId GetLabel() const { return m_Label; }
    const std::string& GetLabelText() const { return m_LabelText; }
    int32_t GetCues() const { return m_Cues; }
    // The crate's slot among the scene manager's actors (127: none, as without scenes).
    uint8_t GetActorSlot() const { return m_ActorSlot; }
    // The chute's light sits this far above the crate, the crate's own light this far.
    static constexpr float kChuteLightHeight = 30.0f;
    static constexpr float kCrateLightHeight = 10.0f;
    // The task-manager time at which an arrival's crate-drop scene is due (an absolute time).
    static constexpr uint32_t kCrateDropSceneTime = 2400;

private:
    const CrateLogicEntity* FindCrate() const;
    void StartUp();
    void Follow();
    void Arrive();
    int32_t Play(XGraphicalInstanceCore* model, const char* clip, bool looping);
    void ArrivalCues(const CrateLogicEntity& crate);
    void ShowLabel();
    void RemoveLabel();
    void MoveActor(const XVector3& position);
    void ReleaseChute();

    ZefPtr<XGraphicalInstanceCore> m_Model;
    ZefPtr<XGraphicalInstanceCore> m_Chute;
    int32_t m_ChuteClip = -1;
    bool m_bWaiting = false;
    bool m_bChuteClosing = false;
    bool m_bBouncePlayed = false;
    uint32_t m_CrateLight = 0;
    uint32_t m_ChuteLight = 0;
    TaskId m_Label = kNoTask;
    std::string m_LabelText;
    int32_t m_Cues = 0;
    uint8_t m_ActorSlot = 127;
    MessageInterestHolder m_TurnStarted;
    MessageInterestHolder m_SpyCollected;
    MessageInterestHolder m_TurnEnded;
};
