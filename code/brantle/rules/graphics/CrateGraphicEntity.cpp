/*
 * Keeps a crate's model, lights, parachute, scene actor and spy label in step with a logic crate
 * that it looks up afresh by task id whenever it needs it. Initialising builds the parts and
 * either shows them at once or leaves them hidden; each graphic update then moves them, ends the
 * wait and plays the closing and resting clips once their conditions hold. Turn and crate-spy
 * messages drive the label separately. Model, chute and lights are each optional, so steps test
 * for them, and clean-up gives back what was taken from the scene manager, light world and task
 * manager.
 */
#include "code/brantle/rules/graphics/CrateGraphicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <string>

ZEF_IMPLEMENT_CLASS(CrateGraphicEntity, Entity)

namespace {

MessageNameHandle sNowUpdateGraphic("NowUpdateGraphic", MessageNameHandle::kStatic);

MessageNameHandle sCrateWeaponCue("Comment.WeaponCrateSpawn", MessageNameHandle::kStatic);
MessageNameHandle sCrateHealthCue("Comment.HealthCrateSpawn", MessageNameHandle::kStatic);
MessageNameHandle sCrateUtilityCue("Comment.UtilityCrateSpawn", MessageNameHandle::kStatic);
MessageNameHandle sCrateMysteryCue("Comment.MysteryCrateSpawn", MessageNameHandle::kStatic);
MessageNameHandle sCrateActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);

ZefPtr<XGraphicalInstanceCore> CreateMesh(const std::string& name)
{
    // An empty name goes on as null, which is how a custom crate without a graphic reaches the
    // mesh maker.
    return MakeUtilityMesh(name.empty() ? nullptr : name.c_str());
}

int32_t CrateGraphicActiveGrib()
{
    int32_t active = -1;
    static ZNDataHandle sActiveGrib("ActiveGribIndex"); // every frame: found by name once
    (void)sActiveGrib.GetInt(&active);                  // no value: no Grib is active
    return active;
}

} // namespace

const char* CrateGraphicEntity::ModelName(int32_t type)
{
    switch (type) {
    case kCrateWeapon:
        return "Crate.Weapon";
    case kCrateHealth:
        return "Crate.Health";
    case kCrateUtility:
        return "Crate.Utility";
    case kCrateTarget:
        return "Crate.Target";
    case kCrateMystery:
        return "Crate.Mystery";
    default:
        return nullptr;
    }
}

const CrateLogicEntity* CrateGraphicEntity::FindCrate() const
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr ? tasks->GetTask(m_CrateTask) : nullptr;
    // The id may no longer name a task, or may name one of another class, so the class is checked
    // before the cast. Callers treat null as no crate and leave their work undone.
    if (task == nullptr || !task->GetClass()->IsDerivedFrom(&CrateLogicEntity::sClass))
        return nullptr;
    return static_cast<const CrateLogicEntity*>(task);
}

ZefResult CrateGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class initialises first; if it fails, nothing is built.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The label and actor go first, then the chute, which must come off while the model still
        // exists because ReleaseChute detaches it from m_Model. Resetting the model earlier would
        // skip that detach. The message still goes on to the base class below.
        RemoveLabel();
        ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
        if (scenes != nullptr && scenes->IsUsed(m_ActorSlot))
            scenes->RemoveActor(m_ActorSlot);
        m_ActorSlot = ActingTriggerMessage::kNoActor;
        ReleaseChute();
        GetPayloadGraphicWorld().ReleasePointLight(m_CrateLight);
        m_CrateLight = 0;
        m_TurnStarted.Reset();
        m_SpyCollected.Reset();
        m_TurnEnded.Reset();
        m_Model.Reset();
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sNowUpdateGraphic)) {
        // Runs on every graphic update, so Follow relies on flags to start its one-time clips and
        // cues only once.
        Follow();
    } else if (ZNIsInterestMessage(message, m_TurnStarted) || ZNIsInterestMessage(message, m_SpyCollected)) {
        // A spy collected in mid-turn shows the label at once instead of waiting for the next turn
        // to start.
        ShowLabel();
    } else if (ZNIsInterestMessage(message, m_TurnEnded)) {
        RemoveLabel();
    }
    return Entity::HandleMessage(message);
}

int32_t CrateGraphicEntity::Play(XGraphicalInstanceCore* model, const char* clip, bool looping)
{
    // The handle stays -1 when there is no model or no clip started; Follow reads that as nothing
    // to wait for.
    int32_t handle = -1;
    if (model != nullptr)
        (void)static_cast<XMeshInstance*>(model)->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, looping, false);
    return handle; // a model without the clip stays still
}

void CrateGraphicEntity::MoveActor(const XVector3& position)
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    if (GribActor* actor = scenes != nullptr && scenes->IsUsed(m_ActorSlot) ? scenes->GetActor(m_ActorSlot) : nullptr)
        actor->Position = position;
}

void CrateGraphicEntity::ReleaseChute()
{
    if (m_Chute && m_Model)
        (void)m_Model->DetachChild(m_Chute.Get()); // a chute that never hung on the crate has nothing to undo
    // The light is released even when no chute is left, and both members are cleared, so a second
    // call from clean-up finds nothing to detach.
    GetPayloadGraphicWorld().ReleasePointLight(m_ChuteLight);
    m_ChuteLight = 0;
    m_Chute.Reset();
}

void CrateGraphicEntity::StartUp()
{
    ZNSceneManagerService* scenes = ZNSceneManagerService::Get();
    m_ActorSlot = scenes != nullptr ? scenes->AddActor("Crate", kActorGoodies) : ActingTriggerMessage::kNoActor;
    if (m_ActorSlot >= kActorSlotCount)
        m_ActorSlot = ActingTriggerMessage::kNoActor; // every slot taken: the crate just takes no part in scenes
    const CrateLogicEntity* crate = FindCrate();
    if (crate == nullptr)
        return;
    const char* name = ModelName(crate->GetType());
    // Types without a fixed model name, custom crates among them, use the graphic named by the
    // crate itself.
    m_Model = CreateMesh(name != nullptr ? std::string(name) : crate->GetCustomGraphic());
    const XVector3& at = crate->GetPosition();
    if (m_Model) {
        const float scale = crate->GetScale();
        (void)m_Model->SetScale(scale, scale, scale, false);
        (void)m_Model->SetPosition(at.x, at.y, at.z, false);
    }
    MoveActor(at);
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    // A handle of 0 means no light, and later moves test for it.
    m_CrateLight = world.CreatePointLight(m_Model.Get());
    if (m_CrateLight != 0)
        world.SetPointLightPosition(m_CrateLight, at);
    if (crate->IsParachuteOpen()) {
        m_Chute = CreateMesh("Crate.Chute");
        // The chute hangs from the crate model's "Parachute" node; without that it is left off.
        if (m_Chute && (!m_Model || ZefFailed(m_Model->AttachChild(m_Chute.Get(), "Parachute"))))
            m_Chute.Reset();
        if (m_Chute)
            m_ChuteLight = world.CreatePointLight(m_Chute.Get());
    }
    (void)ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_TurnStarted); // logged; no crate-spy label then
    (void)ZNRegisterInterest(this, "CrateSpy.Collected", &m_SpyCollected);    // as above
    (void)ZNRegisterInterest(this, "GameLogic.Turn.Ended", &m_TurnEnded);     // as above
    // The interests are registered before this early return, so a hidden crate still hears turn
    // and spy messages. Arrival is left to Follow, which polls the delay.
    if (crate->IsDelayed()) {
        m_bWaiting = true;
        if (m_Model)
            (void)m_Model->SetVisible(false);
        if (m_Chute)
            (void)m_Chute->SetVisible(false);
        return;
    }
    Arrive();
    // Arrival itself does not depend on an active Grib, only the cues do: a crate set up while the
    // index is -1 appears without effect, sound or commentary.
    if (CrateGraphicActiveGrib() != -1)
        ArrivalCues(*crate);
}

void CrateGraphicEntity::ArrivalCues(const CrateLogicEntity& crate)
{
    ++m_Cues;
    WorldPresentation& presentation = GetWorldPresentation();
    presentation.CreateEffect("ZNP_CrateSpawnDropping", crate.GetPosition());
    presentation.PlaySoundAt("CrateSpawn", crate.GetPosition());
    MessageNameHandle* cue = nullptr;
    switch (crate.GetType()) {
    case kCrateWeapon:
        cue = &sCrateWeaponCue;
        break;
    case kCrateHealth:
        cue = &sCrateHealthCue;
        break;
    case kCrateUtility:
        cue = &sCrateUtilityCue;
        break;
    case kCrateMystery:
        cue = &sCrateMysteryCue;
        break;
    default:
        break; // target and custom crates arrive without a cue
    }
    // Target and custom crates stop here, after the effect and sound, so they ask for no
    // crate-drop scene either.
    if (cue == nullptr)
        return;
    ZNBroadcastMessage<TaskMessage>(*cue);
    // The crate-drop scene is due at a fixed task-manager time, so arrivals early in a match wait for
    // it and later ones play at the relay's next delivery.
    XMessageRelayService* relay = XMessageRelayService::Get();
    // An id of -1 means the message name could not be resolved; it must be caught before the cast
    // to uint16_t below, which would turn it into 65535.
    const int16_t acting = sCrateActingTrigger.GetId(true);
    if (relay == nullptr || acting == -1)
        return;
    if (auto* record = ZefNewMessage<ActingTriggerMessage>(uint16_t(acting), int32_t(kActingCrateDrop), m_ActorSlot))
        (void)relay->RelayMessage(record, kCrateDropSceneTime); // a full relay drops the scene, nothing more
}

void CrateGraphicEntity::ShowLabel()
{
    const CrateLogicEntity* crate = FindCrate();
    if (crate == nullptr || crate->GetType() == kCrateHealth || crate->GetType() == kCrateTarget)
        return;
    const int32_t active = CrateGraphicActiveGrib();
    // Grib slots run from 0 to 15, so this turns away -1, the index when no Grib is active, before
    // the record lookup.
    if (active < 0 || active > 15)
        return;
    const GribDataContainer* grib = ZNGetGribData(active);
    const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(grib->m_TeamIndex) : nullptr;
    // The spy belongs to the team of the active Grib. In a local game any such team sees the
    // label; otherwise the team must also be local to this machine.
    if (team == nullptr || !team->m_IsCrateSpyActive || !(IsLocalGame() || team->m_IsLocal))
        return;
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    // The text entity is made once and reused, so a spy collected while a label is up rewrites it
    // rather than adding another.
    if (m_Label == kNoTask)
        m_Label = world.CreateText(GetTaskId(), 1.0f);
    m_LabelText = crate->GetText();
    static constexpr PayloadTextColour kLabelColour{200, 200, 200, 255};
    static constexpr PayloadTextColour kLabelBacking{0, 0, 0, 255};
    if (m_Label != kNoTask)
        world.ShowText(m_Label, m_LabelText.c_str(), crate->GetPosition() + XVector3{0.0f, 15.0f, 0.0f}, kLabelColour,
                       kLabelBacking);
}

void CrateGraphicEntity::RemoveLabel()
{
    m_LabelText.clear();
    if (m_Label == kNoTask)
        return;
    TaskManager* tasks = ZefGetTaskManager();
    // The label is a task of its own and may already be gone, so it is looked up before removal.
    // The id is cleared either way, which lets ShowLabel make a new one.
    if (tasks != nullptr && tasks->GetTask(m_Label) != nullptr)
        tasks->RemoveTask(m_Label);
    m_Label = kNoTask;
}

void CrateGraphicEntity::Arrive()
{
    if (m_Model)
        (void)m_Model->SetVisible(true);
    (void)Play(m_Model.Get(), "Create", false);
    if (m_Chute) {
        (void)m_Chute->SetVisible(true);
        // Only the handle of "Open" is kept; Follow replaces it with that of "Close", the one clip
        // whose end matters.
        m_ChuteClip = Play(m_Chute.Get(), "Open", false);
        (void)Play(m_Chute.Get(), "Fall", true);
    }
}

void CrateGraphicEntity::Follow()
{
    const CrateLogicEntity* crate = FindCrate();
    if (crate == nullptr)
        return;
    const XVector3& at = crate->GetPosition();
    // The model moves even while hidden, so a delayed crate appears where the logic crate is now
    // and not where it was made.
    if (m_Model)
        (void)m_Model->SetPosition(at.x, at.y, at.z, false);
    MoveActor(at);
    if (m_bWaiting) {
        if (crate->IsDelayed())
            return;
        m_bWaiting = false;
        Arrive();
        if (CrateGraphicActiveGrib() != -1)
            ArrivalCues(*crate);
    }
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    // With the crate at height 100 the chute's light sits at 130 and the crate's own at 110.
    if (m_ChuteLight != 0)
        world.SetPointLightPosition(m_ChuteLight, at + XVector3{0.0f, kChuteLightHeight, 0.0f});
    if (m_CrateLight != 0)
        world.SetPointLightPosition(m_CrateLight, at + XVector3{0.0f, kCrateLightHeight, 0.0f});
    // Closing takes several updates. The first stops the running clips and starts "Close"; later
    // ones wait until it finishes, then drop the chute, which makes this test false from then on.
    // If "Close" could not start, the handle is -1 and the chute goes on the next update.
    if (m_Chute && !crate->IsParachuteOpen()) {
        auto* chute = static_cast<XMeshInstance*>(m_Chute.Get());
        if (!m_bChuteClosing) {
            m_bChuteClosing = true;
            (void)chute->StopAnim(-1); // a chute without clips has none to stop
            m_ChuteClip = Play(chute, "Close", false);
        } else if (m_ChuteClip == -1 || chute->IsAnimFinished(m_ChuteClip)) {
            ReleaseChute();
        }
    }
    // The flag is needed because the crate stays at rest: without it the looping clip would be
    // started again on every update.
    if (!crate->HoldsRegistration() && !m_bBouncePlayed) {
        m_bBouncePlayed = true;
        (void)Play(m_Model.Get(), "Bounce", true);
    }
}
