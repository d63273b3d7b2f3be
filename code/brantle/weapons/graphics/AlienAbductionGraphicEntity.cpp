/*
 * Makes the saucer's picture for an abduction and plays its arrival, beam, closing and departure.
 * A spawn function adds the entity as a child task of the abduction and hands it over as its
 * presentation, after which the abduction drives it by calls. Those calls start a clip and often
 * set a deadline or a clip state, and Update later acts on both. The warp gate and beam-start
 * effects share one slot, m_CurrentEffect, so starting one means deleting the other first.
 * Clean-up clears the abduction's pointer before it lets go of light, effect, sounds and models.
 */
#include "code/brantle/weapons/graphics/AlienAbductionGraphicEntity.h"

#include "code/brantle/weapons/AlienAbductionLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/WeaponSceneCamera.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"

ZEF_IMPLEMENT_CLASS(AlienAbductionGraphicEntity, Entity)

namespace {

MessageNameHandle gSaucerDeleteEffectNow("Particle.DelGraphicalEmitterImm", MessageNameHandle::kStatic);

// Milliseconds added to WeaponNow() when a phase starts. With an arrival at 10000, the beam-start
// particles fall due at 14975 and the beam itself at 17791.
constexpr uint32_t kSaucerBeamStartDelayMs = 4975;
constexpr uint32_t kSaucerBeamDelayMs = 7791;
constexpr uint32_t kSaucerFailedWarpDelayMs = 7250;
constexpr uint32_t kSaucerLeavingWarpDelayMs = 250;
constexpr uint32_t kSaucerAttachedEffect = 32;

// Returns an empty pointer unless the resource is a mesh, tested on the descriptor and again on
// the new instance. The clip methods static_cast these models to XMeshInstance, so dropping the
// kind checks would make those casts invalid.
ZefPtr<XGraphicalInstanceCore> SaucerModel(const char* name)
{
    ZefPtr<XGraphicalInstanceCore> model;
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor = manager != nullptr ? manager->FindResource(name) : nullptr;
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindMesh ||
        ZefFailed(manager->CreateInstance(name, model.Put(), kDefaultSceneBin, false)) || !model ||
        model->GetKind() != kResourceKindMesh)
        model.Reset();
    return model;
}

// The abduction's picture: made once, as the abduction's child, and handed to it.
bool SpawnAlienAbductionGraphic(BaseTask* logic, TaskId)
{
    // False is returned only when the task is not an abduction. An existing picture, no task
    // manager and a full task list all return true.
    auto* abduction = dynamic_cast<AlienAbductionLogicEntity*>(logic);
    TaskManager* tasks = ZefGetTaskManager();
    if (abduction == nullptr)
        return false;
    const TaskId id = abduction->GetTaskId();
    // Bounded: the abduction's children are its picture at most.
    int visited = 0;
    // Walks the children so that a second call for the same abduction finds the first picture and
    // adds nothing.
    for (TaskId child = tasks != nullptr ? tasks->GetFirstChildTask(id) : kNoTask;
         child != 0 && child != kNoTask && visited < 16; child = tasks->GetNextSiblingTask(child), ++visited)
        if (dynamic_cast<AlienAbductionGraphicEntity*>(tasks->GetTask(child)) != nullptr)
            return true;
    if (tasks == nullptr)
        return true;
    ZefPtr<AlienAbductionGraphicEntity> graphic(
        static_cast<AlienAbductionGraphicEntity*>(AlienAbductionGraphicEntity::sClass.CreateInstance()));
    // CleanUp finds the abduction through this id, so it has to be set before the task goes live.
    graphic->SetLogicTask(id);
    // The abduction gets its pointer only after the add succeeds, so it is not left holding a
    // picture that never became a task.
    if (tasks->AddTask(graphic.Get(), id) == kNoTask) {
        ZefReportError("AlienAbductionGraphicEntity: no room for the saucer's picture; it flies undrawn\n");
        return true;
    }
    abduction->SetPresentation(graphic.Get());
    return true;
}

const GraphicSpawnRule gAlienAbductionRule(&SpawnAlienAbductionGraphic);

} // namespace

ZefResult AlienAbductionGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    // The base class initialises first, and if it fails no model, light or sound has been made
    // yet. Clean-up runs the other way round: this class releases its own things, then the base
    // handles the message.
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        CleanUp();
    return Entity::HandleMessage(message);
}

void AlienAbductionGraphicEntity::SetUp()
{
    m_Position = XVector3{0.0f, 0.0f, 0.0f};
    m_Saucer = SaucerModel("AlienAbduction");
    m_WarpGate = SaucerModel("AbductionWarpGate");
    if (m_Saucer) {
        (void)m_Saucer->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // refused: at the origin
        // As a child of the saucer the gate moves with it, which is why SetPosition places only
        // the saucer. The turn of 1.57 is about a quarter circle in radians.
        if (m_WarpGate && ZefSucceeded(m_Saucer->AttachChild(m_WarpGate.Get(), "CreatePoint"))) {
            (void)m_WarpGate->SetRotation(1.57f, 0.0f, 0.0f, false); // refused: unturned
            (void)m_WarpGate->SetScale(75.0f, 75.0f, 75.0f, false);  // refused: unscaled
        }
        m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Saucer.Get());
        (void)m_Saucer->SetVisible(false); // shown when the saucer arrives
    }
    // Hidden outside the saucer's block because the gate can load when the saucer does not.
    // ShowModels reveals both.
    if (m_WarpGate)
        (void)m_WarpGate->SetVisible(false);
    m_BeamPending = m_BeamStartPending = m_WarpClosing = false;
    m_ClipState = kClipIdle;
    // The engine loop starts here at the origin, and SetPosition moves it along with the saucer.
    m_EngineSound = GetWeaponWorld().StartLoopSound("alienufoengineloop", m_Position);
}

void AlienAbductionGraphicEntity::CleanUp()
{
    TaskManager* tasks = ZefGetTaskManager();
    // The abduction is looked up by id, not through a kept pointer, and told to drop its
    // presentation before anything here is released.
    if (auto* logic =
            tasks != nullptr ? dynamic_cast<AlienAbductionLogicEntity*>(tasks->GetTask(m_LogicTask)) : nullptr)
        logic->SetPresentation(nullptr);
    if (m_Light != 0)
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
    // Handles are zeroed once released, so a second clean-up has nothing to release again.
    m_Light = 0;
    DeleteCurrentEffect();
    for (uint32_t* sound : {&m_EngineSound, &m_BeamSound}) {
        if (*sound != 0)
            GetWeaponWorld().StopLoopSound(*sound);
        *sound = 0;
    }
    // Detaching needs both instances, so it comes before either pointer is reset.
    if (m_Saucer && m_WarpGate)
        (void)m_Saucer->DetachChild(m_WarpGate.Get()); // not attached: nothing to undo
    m_WarpGate.Reset();
    m_Saucer.Reset();
}

void AlienAbductionGraphicEntity::SetPosition(const XVector3& position)
{
    // Kept even without a model, since later sounds and the beam-up effect are placed from it.
    m_Position = position;
    if (m_Saucer)
        (void)m_Saucer->SetPosition(position.x, position.y, position.z, false); // refused: stays put
    GetWeaponWorld().MoveLoopSound(m_EngineSound, position);
}

void AlienAbductionGraphicEntity::ShowModels()
{
    if (m_Saucer)
        (void)m_Saucer->SetVisible(true);
    if (m_WarpGate)
        (void)m_WarpGate->SetVisible(true);
}

// Replaces the current saucer clip. The name is recorded before the model check, so GetSaucerClip
// reports the requested clip even when nothing can play it. A handle of -1 means no clip is
// running, which SaucerClipFinished treats as finished, so a missing clip cannot stall the closing
// sequence.
void AlienAbductionGraphicEntity::PlaySaucerClip(const char* clip, bool looping)
{
    m_SaucerClip = clip;
    if (!m_Saucer)
        return;
    auto* mesh = static_cast<XMeshInstance*>(m_Saucer.Get());
    if (m_SaucerClipHandle >= 0)
        (void)mesh->StopAnim(m_SaucerClipHandle); // a finished clip is gone already
    if (ZefFailed(mesh->PlayAnim(clip, &m_SaucerClipHandle, 1.0f, 0.0f, 0.0f, looping, false)))
        m_SaucerClipHandle = -1; // a model without the clip holds its pose
}

bool AlienAbductionGraphicEntity::SaucerClipFinished()
{
    // Without a model the clips take no time: the closing runs through at once.
    if (!m_Saucer || m_SaucerClipHandle < 0)
        return true;
    return static_cast<XMeshInstance*>(m_Saucer.Get())->IsAnimFinished(m_SaucerClipHandle);
}

// Serves both the opening and the closing of the gate: each call restarts the same one-shot clip
// and renews the particle effect.
void AlienAbductionGraphicEntity::PlayWarpGate()
{
    if (m_WarpGate) {
        auto* mesh = static_cast<XMeshInstance*>(m_WarpGate.Get());
        if (m_WarpClipHandle >= 0)
            (void)mesh->StopAnim(m_WarpClipHandle);
        if (ZefFailed(mesh->PlayAnim("ZNM_DefSource", &m_WarpClipHandle, 1.0f, 0.0f, 0.0f, false, false)))
            m_WarpClipHandle = -1;
    }
    // The old effect must go before the slot is overwritten, or its id would be lost and nothing
    // could delete it.
    DeleteCurrentEffect();
    m_CurrentEffect = GetPayloadGraphicWorld().CreateEffectAtLocator(m_Saucer.Get(), "CreatePoint", "ZNP_AlienWarpGate",
                                                                     GetTaskId(), 0);
}

// Zero means no effect is held, so repeated calls post a single delete message.
void AlienAbductionGraphicEntity::DeleteCurrentEffect()
{
    if (m_CurrentEffect != 0)
        PostWeaponInt(gSaucerDeleteEffectNow, m_CurrentEffect);
    m_CurrentEffect = 0;
}

void AlienAbductionGraphicEntity::StartArrival()
{
    const uint32_t now = WeaponNow();
    ShowModels();
    PlaySaucerClip("AbductStart", false);
    PlayWarpGate();
    // Each deadline is paired with a flag that Update clears when it fires, so one arrival gives
    // one beam start and one beam.
    m_BeamStartPending = true;
    m_BeamStartTime = now + kSaucerBeamStartDelayMs;
    m_BeamPending = true;
    m_BeamTime = now + kSaucerBeamDelayMs;
    GetWeaponWorld().PlaySoundAt("AlienUFOAppearing", m_Position);
}

void AlienAbductionGraphicEntity::StartFailure()
{
    ShowModels();
    PlaySaucerClip("AbductFail", false);
    PlayWarpGate();
    // The closing is only scheduled here: a failure at 10000 replays the gate once the time passes
    // 17250.
    m_WarpClosing = true;
    m_WarpCloseTime = WeaponNow() + kSaucerFailedWarpDelayMs;
    // Cancels beam steps still waiting from an earlier StartArrival, which would otherwise fire
    // during the failure clip.
    m_BeamPending = m_BeamStartPending = false;
}

void AlienAbductionGraphicEntity::PlayBeamLoop()
{
    // A looping clip runs until the next PlaySaucerClip stops it. The clip state is untouched, so
    // Update does not step on from it.
    PlaySaucerClip("AbductLoop", true);
}

void AlienAbductionGraphicEntity::PlayHoldLoop()
{
    PlaySaucerClip("AbductLoop2", true);
}

void AlienAbductionGraphicEntity::CloseBeam()
{
    // Starts the chain that Update carries on: closing beam, then violating, then doors open.
    m_ClipState = kClipClosingBeam;
    PlaySaucerClip("AbductCloseBeam", false);
    DeleteCurrentEffect();
    if (m_BeamSound != 0)
        GetWeaponWorld().StopLoopSound(m_BeamSound);
    m_BeamSound = 0;
}

void AlienAbductionGraphicEntity::StartLeaving()
{
    PlaySaucerClip("AbductEnd", false);
    m_WarpClosing = true;
    m_WarpCloseTime = WeaponNow() + kSaucerLeavingWarpDelayMs;
    // Removes the present effect at once. PlayWarpGate makes a new one when the 250 ms delay has
    // run out.
    DeleteCurrentEffect();
}

void AlienAbductionGraphicEntity::FollowSaucerCamera()
{
    (void)WeaponBroadcastFollowSceneCam(m_Saucer.Get()); // no saucer camera: the view stays with the abduction's
}

int32_t AlienAbductionGraphicEntity::Update(uint32_t timeMs)
{
    // The else-if allows one step per update. Without a model, the first update after CloseBeam
    // reaches kClipViolating and the second kClipDoorsOpen.
    if (m_ClipState == kClipClosingBeam && SaucerClipFinished()) {
        m_ClipState = kClipViolating;
        PlaySaucerClip("AbductViolate", false);
        GetWeaponWorld().PlaySoundAt("alienufoactive", m_Position);
    } else if (m_ClipState == kClipViolating && SaucerClipFinished()) {
        m_ClipState = kClipDoorsOpen;
        PlaySaucerClip("AbductOpenDoors", false);
    }
    // The comparison is strict, so a deadline of 14975 fires at 14976 or later. The beam-start
    // particles take the slot held by the warp gate's effect.
    if (m_BeamStartPending && m_BeamStartTime < timeMs) {
        m_BeamStartPending = false;
        DeleteCurrentEffect();
        m_CurrentEffect = GetPayloadGraphicWorld().CreateEffectAtLocator(m_Saucer.Get(), "beam", "ZNP_BeamStartParts",
                                                                         GetTaskId(), kSaucerAttachedEffect);
    }
    if (m_BeamPending && m_BeamTime < timeMs) {
        m_BeamPending = false;
        // This effect's id is not kept, so DeleteCurrentEffect does not reach it.
        GetWeaponWorld().CreateEffect("ZNP_AlienBeamup", m_Position, 0.0f);
        GetWeaponWorld().PlaySoundAt("alienufobeamstart", m_Position);
        // A loop already running is kept, since overwriting its handle would leave it with no way
        // to be stopped.
        if (m_BeamSound == 0)
            m_BeamSound = GetWeaponWorld().StartLoopSound("alienufobeamloop", m_Position);
    }
    // Shared by failure and departure, which differ only in their delay.
    if (m_WarpClosing && m_WarpCloseTime < timeMs) {
        m_WarpClosing = false;
        PlayWarpGate();
    }
    return 0;
}
