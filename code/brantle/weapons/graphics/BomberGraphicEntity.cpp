/*
 * Draws the airstrike's helicopter, whose movement comes from two clips queued one behind the
 * other. The spawn function passes in start point and direction, and the initialise message then
 * builds the model, node markers, light, trails and rotor sounds from them. Update keeps the
 * sounds on the rotors and removes the task once the last queued clip has finished. Clean-up
 * closes the cut-scene and releases whatever initialisation managed to make, with zero handles and
 * empty pointers marking what it did not.
 */
#include "code/brantle/weapons/graphics/BomberGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/weapons/BomberLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/SuperBomberGraphicEntity.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XMatrix43.h"

ZEF_IMPLEMENT_CLASS(BomberGraphicEntity, Entity)

namespace {

const char* const kBomberTrailLocators[2] = {"trail1", "trail2"};
MessageNameHandle gBomberCutSceneStart("EFMV.Start", MessageNameHandle::kStatic);
MessageNameHandle gBomberCutSceneEnd("EFMV.End", MessageNameHandle::kStatic);
MessageNameHandle gBomberDelEmitter("Particle.DelGraphicalEmitter", MessageNameHandle::kStatic);

bool SpawnBomberGraphic(BaseTask* logic, TaskId)
{
    auto* run = dynamic_cast<BomberLogicEntity*>(logic);
    TaskManager* tasks = ZefGetTaskManager();
    // False is returned only for a task that is not a bomber run; a missing task manager or a
    // failed add still returns true.
    if (run == nullptr)
        return false;
    if (tasks == nullptr)
        return true;
    // A repeated announcement draws no second helicopter (a run has few children; bounded anyway).
    int visited = 0;
    for (TaskId child = tasks->GetFirstChildTask(run->GetTaskId()); child != 0 && child != kNoTask && visited < 256;
         child = tasks->GetNextSiblingTask(child), ++visited)
        if (dynamic_cast<BomberGraphicEntity*>(tasks->GetTask(child)) != nullptr)
            return true;
    ZefPtr<BomberGraphicEntity> graphic(
        static_cast<BomberGraphicEntity*>(BomberGraphicEntity::sClass.CreateInstance()));
    // Must come before AddTask, because Initialize reads the start point and direction when the
    // initialise message arrives.
    graphic->SetUp(run->GetStartPoint(), run->GetFlightDirection());
    if (tasks->AddTask(graphic.Get(), run->GetTaskId()) == kNoTask)
        ZefReportError("BomberGraphicEntity: no room for the airstrike's helicopter; the run flies unseen\n");
    return true;
}

const GraphicSpawnRule gBomberRule(&SpawnBomberGraphic);

uint32_t BomberDataIndex(const char* name)
{
    // Negative values become 0. Cast directly, -3 would turn into the index 4294967293.
    const int32_t value = ZNDataWholeOr(name, 0); // kept unsigned by the banks
    return value > 0 ? uint32_t(value) : 0u;
}

} // namespace

const char* BomberGraphicEntity::NodeName(int index)
{
    return SuperBomberGraphicEntity::NodeName(index); // the two helicopters share their rig
}

XGraphicalInstanceCore* BomberGraphicEntity::GetNodeModel(int index) const
{
    return index >= 0 && index < kNodeCount ? m_Nodes[index].Get() : nullptr;
}

void BomberGraphicEntity::SetUp(const XVector3& start, const XVector3& direction)
{
    m_Start = start;
    m_Direction = direction;
    m_SetUp = true;
}

// Writes the position only on success, so a caller can fill it with a fallback beforehand, as
// PlaceSounds does.
bool BomberGraphicEntity::NodePosition(const char* node, XVector3* position) const
{
    XMatrix43 matrix;
    if (!m_Mesh || ZefFailed(static_cast<XMeshInstance*>(m_Mesh.Get())->GetNodeMatrix(node, &matrix)))
        return false;
    *position = matrix.T;
    return true;
}

ZefResult BomberGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialize();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        Cleanup();
    return Entity::HandleMessage(message);
}

void BomberGraphicEntity::Initialize()
{
    // Level flight: a direction without a horizontal part flies along +z.
    m_Direction.y = 0.0f;
    // A direction of (3, 5, 4) is flattened to (3, 0, 4) and normalised to (0.6, 0, 0.8). The
    // length test keeps a purely vertical direction from being normalised at zero length.
    if (m_Direction.LengthSquared() > 0.0f)
        m_Direction.Normalise();
    else
        m_Direction = {0.0f, 0.0f, 1.0f};
    // Taken after the flattening, so the heading matches the direction stored.
    m_Heading = SuperBomberGraphicEntity::YawOf(m_Direction);
    m_Mesh = MakeUtilityMesh("BomberHelicopter");
    // The model itself carries the light unless the third marker is attached below.
    XGraphicalInstanceCore* lightOn = m_Mesh.Get();
    if (m_Mesh) {
        (void)m_Mesh->SetPosition(m_Start.x, m_Start.y, m_Start.z, false); // refused: drawn at the origin
        (void)m_Mesh->SetRotation(0.0f, m_Heading, 0.0f, false);           // refused: unturned
        // A marker that cannot be attached is dropped, so GetNodeModel returns null for it and
        // Cleanup skips it.
        for (int i = 0; i < kNodeCount; ++i) {
            m_Nodes[i] = MakeNullMarker();
            if (m_Nodes[i] && ZefFailed(m_Mesh->AttachChild(m_Nodes[i].Get(), NodeName(i))))
                m_Nodes[i].Reset(); // a model without the node has nothing there
        }
        // Hung on the chopper's node, the light goes where it flies.
        if (m_Nodes[2])
            lightOn = m_Nodes[2].Get();
        m_Clips[0] = BomberLogicEntity::BeginClip(BomberDataIndex("Bomber.Begin.AnimIndex"));
        m_Clips[1] = BomberLogicEntity::EndClip(BomberDataIndex("Bomber.End.AnimIndex"));
        auto* mesh = static_cast<XMeshInstance*>(m_Mesh.Get());
        // The end clip waits behind the begin clip (a negative delay); a clip the model lacks is skipped.
        (void)mesh->PlayAnim(m_Clips[0], &m_ClipHandle, 1.0f, 0.0f, 0.0f, false, false);
        // Update waits on m_ClipHandle. If the end clip cannot be queued, the handle stays that of
        // the begin clip, and the helicopter goes when that one finishes.
        int32_t end = -1;
        if (ZefSucceeded(mesh->PlayAnim(m_Clips[1], &end, 1.0f, -1.0f, 0.0f, false, false)))
            m_ClipHandle = end;
    }
    if (m_Mesh)
        m_Light = GetPayloadGraphicWorld().CreatePointLight(lightOn);
    // Posted even without a model; Cleanup posts the matching end.
    PostWeaponMessage(gBomberCutSceneStart);
    const char* effect = nullptr;
    // Trails need both a model and a non-empty effect name; otherwise their ids stay 0 and Cleanup
    // posts nothing for them.
    if (m_Mesh && ZefSucceeded(ZNGetDataString("Bomber.EffectName", &effect)) && effect != nullptr && effect[0] != '\0')
        for (int i = 0; i < 2; ++i)
            m_Trails[i] = GetPayloadGraphicWorld().CreateEffectAtLocator(m_Mesh.Get(), kBomberTrailLocators[i], effect,
                                                                         GetTaskId(), 0);
    // One rotor sound at each rotor; none with the sound off.
    for (uint32_t& sound : m_Sounds)
        sound = GetWeaponWorld().StartLoopSound("Bomber", m_Start);
    // Moves the loops from the start point to the rotors now instead of at the first update.
    PlaceSounds();
    (void)ZNSetDataInt("Bomber.Mesh", m_Mesh ? static_cast<int32_t>(GetTaskId()) : 0); // read by the run
}

void BomberGraphicEntity::PlaceSounds()
{
    for (int i = 0; i < 2; ++i) {
        if (m_Sounds[i] == 0)
            continue;
        // The best position known wins: the start point, then the model's position, then the rotor
        // node's. Sound 0 follows node 0 and sound 1 follows node 1.
        XVector3 rotor = m_Start;
        if (const float* at = m_Mesh ? m_Mesh->GetPosition() : nullptr)
            rotor = {at[0], at[1], at[2]};
        (void)NodePosition(NodeName(i), &rotor); // no node: at the helicopter
        GetWeaponWorld().MoveLoopSound(m_Sounds[i], rotor);
    }
}

int32_t BomberGraphicEntity::Update(uint32_t)
{
    PlaceSounds();
    // The flight is over when the end clip is: the helicopter goes before the run ends.
    if (m_Mesh && m_ClipHandle >= 0 && static_cast<XMeshInstance*>(m_Mesh.Get())->IsAnimFinished(m_ClipHandle)) {
        // Cleared first, so a further update before the task is gone does not ask for its removal
        // again.
        m_ClipHandle = -1;
        RemoveWeaponTask(GetTaskId());
    }
    return 0;
}

void BomberGraphicEntity::Cleanup()
{
    // Posted from clean-up, so the cut-scene is also closed when the task is removed before its
    // clips are over.
    PostWeaponMessage(gBomberCutSceneEnd);
    for (int32_t& trail : m_Trails) {
        if (trail != 0)
            PostWeaponInt(gBomberDelEmitter, trail);
        trail = 0;
    }
    for (uint32_t& sound : m_Sounds) {
        if (sound != 0)
            GetWeaponWorld().StopLoopSound(sound);
        sound = 0;
    }
    // The light hangs on a marker or the model, so it is released before either of them.
    if (m_Light != 0)
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
    m_Light = 0;
    // Markers are detached while the model still exists, and the model is released last.
    for (ZefPtr<XGraphicalInstanceCore>& node : m_Nodes) {
        if (node && m_Mesh)
            (void)m_Mesh->DetachChild(node.Get()); // one never attached stays alone
        node.Reset();
    }
    m_Mesh.Reset();
}
