/*
 * Draws the super bomber's helicopter as a child task of the bomber's logic entity. A spawn rule
 * makes the entity, initialisation builds the model with its markers, trails, light and sound, and
 * after that each update copies the logic entity's position and switches clip when the run's state
 * changes. The cursor is made on a message that names the bomber's task, and goes when the state
 * turns to leaving. The logic entity is looked up afresh by task id, so once it is gone the
 * picture simply stands still. Handles of 0, -1 or kNoTask mean there is nothing to stop or
 * release.
 */
#include "code/brantle/weapons/graphics/SuperBomberGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/SuperBomberCursorGraphicEntity.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/ZefDetMath.h"

ZEF_IMPLEMENT_CLASS(SuperBomberGraphicEntity, Entity)

namespace {

constexpr float kSuperBomberGraphicEntityPi = 3.14159265358979f;
const char* const kSuperBomberGraphicEntityTrailLocators[2] = {"trail1", "trail2"};
MessageNameHandle gSuperBomberGraphicEntityDelEmitter("Particle.DelGraphicalEmitter", MessageNameHandle::kStatic);

// A task of another class falls through to SpawnChildGraphic, which answers false so that the next
// rule can try. A bomber that already has a picture among its children answers true, as if one had
// just been made.
bool SpawnSuperBomberGraphic(BaseTask* logic, TaskId)
{
    TaskManager* tasks = ZefGetTaskManager();
    if (dynamic_cast<SuperBomberLogicEntity*>(logic) == nullptr || tasks == nullptr)
        return SpawnChildGraphic<SuperBomberLogicEntity, SuperBomberGraphicEntity>(logic);
    // A repeated announcement draws no second helicopter (a bomber has few children; bounded anyway).
    int visited = 0;
    // Both 0 and kNoTask are taken as the end of the child list, and at most 256 children are
    // looked at. A picture further along than that would not be found, and a second one would be
    // made.
    for (TaskId child = tasks->GetFirstChildTask(logic->GetTaskId()); child != 0 && child != kNoTask && visited < 256;
         child = tasks->GetNextSiblingTask(child), ++visited)
        if (dynamic_cast<SuperBomberGraphicEntity*>(tasks->GetTask(child)) != nullptr)
            return true;
    return SpawnChildGraphic<SuperBomberLogicEntity, SuperBomberGraphicEntity>(logic);
}

const GraphicSpawnRule gSuperBomberRule(&SpawnSuperBomberGraphic);

} // namespace

// SetUp hangs the light on index 2, so the order here is tied to that use. An index out of range
// gives an empty string rather than null.
const char* SuperBomberGraphicEntity::NodeName(int index)
{
    static const char* const kNames[kNodeCount] = {"rear_rotor", "top_rotor", "Chopper"};
    return index >= 0 && index < kNodeCount ? kNames[index] : "";
}

XGraphicalInstanceCore* SuperBomberGraphicEntity::GetNodeModel(int index) const
{
    return index >= 0 && index < kNodeCount ? m_Nodes[index].Get() : nullptr;
}

// Writes the position on success alone. Callers preset it with the helicopter's own position and
// ignore the result, which gives them their fallback.
bool SuperBomberGraphicEntity::NodePosition(const char* node, XVector3* position) const
{
    XMatrix43 matrix;
    if (!m_Mesh || ZefFailed(static_cast<XMeshInstance*>(m_Mesh.Get())->GetNodeMatrix(node, &matrix)))
        return false;
    *position = matrix.T;
    return true;
}

// PlayClip keeps the returned pointer, so the names have to outlive the call, as these literals
// do. An unknown state gives an empty name.
const char* SuperBomberGraphicEntity::ClipOfState(int32_t state)
{
    switch (state) {
    case SuperBomberLogicEntity::kFlyingIn:
        return "bombrun_start";
    case SuperBomberLogicEntity::kBombRun:
        return "OpenDoorsSource";
    case SuperBomberLogicEntity::kLeaving:
        return "bombrun_end6";
    default:
        return "";
    }
}

// The arcsine covers just the half circle with z of 0 or more, so directions with negative z are
// mirrored through pi. Flying along +x gives asin(1), which is pi/2; along -z gives pi - 0; x and
// z both at -0.707 give pi + pi/4. Results run from -pi/2 to 3pi/2.
float SuperBomberGraphicEntity::YawOf(const XVector3& direction)
{
    XVector3 flat{direction.x, 0.0f, direction.z};
    // Written as a negated test so that a NaN length also takes the early return. Straight up or
    // down has no heading and gives 0.
    if (!(flat.LengthSquared() > 0.0f))
        return 0.0f;
    flat.Normalise();
    // Rounding in Normalise can leave x a hair beyond 1, outside the arcsine's domain.
    const float x = flat.x < -1.0f ? -1.0f : (flat.x > 1.0f ? 1.0f : flat.x);
    const float yaw = ZefDetAsin(x);
    return flat.z < 0.0f ? kSuperBomberGraphicEntityPi - yaw : yaw;
}

SuperBomberLogicEntity* SuperBomberGraphicEntity::Logic() const
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? dynamic_cast<SuperBomberLogicEntity*>(tasks->GetTask(m_LogicTask)) : nullptr;
}

ZefResult SuperBomberGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first; if it refuses, no model, sound or light has been created that
        // would need releasing.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
    } else if (ZNIsInterestMessage(message, m_CursorRequest)) {
        // Only its own run's request.
        const auto* request = ZefMessageAs<IntMessage>(message);
        if (request != nullptr && static_cast<TaskId>(request->GetValue()) == m_LogicTask)
            CreateCursor();
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

// Gives back what SetUp took. Handles are zeroed as they are released, so a second clean-up
// message finds nothing left to release, and the markers come off before the model that carries
// them is dropped.
void SuperBomberGraphicEntity::CleanUp()
{
    m_CursorRequest.Reset();
    for (int32_t& trail : m_Trails) {
        if (trail != 0)
            PostWeaponInt(gSuperBomberGraphicEntityDelEmitter, trail);
        trail = 0;
    }
    if (m_Sound != 0)
        GetWeaponWorld().StopLoopSound(m_Sound, kRotorFadeMs);
    m_Sound = 0;
    if (m_Light != 0)
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
    m_Light = 0;
    for (ZefPtr<XGraphicalInstanceCore>& node : m_Nodes) {
        if (node && m_Mesh)
            (void)m_Mesh->DetachChild(node.Get()); // one never attached stays alone
        node.Reset();
    }
    m_Mesh.Reset();
}

void SuperBomberGraphicEntity::CreateCursor()
{
    TaskManager* tasks = ZefGetTaskManager();
    // A remembered id counts only while its task still exists, so a cursor that has gone by other
    // means can be replaced.
    if (tasks == nullptr || (m_Cursor != kNoTask && tasks->GetTask(m_Cursor) != nullptr))
        return; // asked twice: one cursor
    ZefPtr<SuperBomberCursorGraphicEntity> cursor(
        static_cast<SuperBomberCursorGraphicEntity*>(SuperBomberCursorGraphicEntity::sClass.CreateInstance()));
    // The cursor has to know the bomber before AddTask hands it to the task manager. It becomes a
    // child of this entity, not of the bomber.
    cursor->SetLogicTask(m_LogicTask);
    m_Cursor = tasks->AddTask(cursor.Get(), GetTaskId());
    if (m_Cursor == kNoTask)
        ZefReportError("SuperBomberGraphicEntity: no room for the bomb run's cursor; the run goes unmarked\n");
}

void SuperBomberGraphicEntity::RemoveCursor()
{
    if (m_Cursor != kNoTask)
        RemoveWeaponTask(m_Cursor);
    m_Cursor = kNoTask;
}

// Position and yaw are read first because the model is placed with them, and the model comes
// before the markers and trails that hang on it. Without a model the sound and the state are still
// set up.
void SuperBomberGraphicEntity::SetUp()
{
    if (const SuperBomberLogicEntity* logic = Logic()) {
        m_Position = logic->GetPosition();
        m_Yaw = YawOf(logic->GetForwardVelocity());
    }
    (void)ZNRegisterInterest(this, "Weapon.CreateSuperBomberCursor", &m_CursorRequest); // unknown: no cursor
    m_Mesh = MakeUtilityMesh("SuperAirstrike");
    // The light hangs on the "Chopper" marker if that could be attached, and on the model itself
    // otherwise.
    XGraphicalInstanceCore* lightOn = m_Mesh.Get();
    if (m_Mesh) {
        (void)m_Mesh->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // refused: drawn at the origin
        (void)m_Mesh->SetRotation(0.0f, m_Yaw, 0.0f, false);                        // refused: unturned
        for (int i = 0; i < kNodeCount; ++i) {
            m_Nodes[i] = MakeNullMarker();
            if (m_Nodes[i] && ZefFailed(m_Mesh->AttachChild(m_Nodes[i].Get(), NodeName(i))))
                m_Nodes[i].Reset(); // a model without the node has nothing there
        }
        if (m_Nodes[2])
            lightOn = m_Nodes[2].Get();
        // The trail streams from both locators of the model.
        const char* effect = nullptr;
        if (ZefSucceeded(ZNGetDataString("Bomber.EffectName", &effect)) && effect != nullptr && effect[0] != '\0')
            for (int i = 0; i < 2; ++i)
                m_Trails[i] = GetPayloadGraphicWorld().CreateEffectAtLocator(
                    m_Mesh.Get(), kSuperBomberGraphicEntityTrailLocators[i], effect, GetTaskId(), 0);
    }
    m_Light = GetPayloadGraphicWorld().CreatePointLight(lightOn);
    XVector3 rotor = m_Position;
    (void)NodePosition("top_rotor", &rotor); // no node: at the helicopter
    m_Sound = GetWeaponWorld().StartLoopSound("Bomber", rotor);
    (void)ZNSetDataInt("Bomber.Mesh", m_Mesh ? static_cast<int32_t>(GetTaskId()) : 0); // read by the run
    // The entity starts as if flying in, whatever the logic state is. Update compares the two and
    // changes the clip on its first run if they differ.
    m_State = SuperBomberLogicEntity::kFlyingIn;
    PlayClip(ClipOfState(m_State));
}

// Records the name even without a model, so GetCurrentClip still follows the run. The previous
// clip is stopped first, since its handle is about to be overwritten.
void SuperBomberGraphicEntity::PlayClip(const char* clip)
{
    m_CurrentClip = clip;
    if (!m_Mesh)
        return;
    auto* mesh = static_cast<XMeshInstance*>(m_Mesh.Get());
    if (m_ClipHandle >= 0)
        (void)mesh->StopAnim(m_ClipHandle); // a finished clip is gone already
    m_ClipHandle = -1;
    if (ZefFailed(mesh->PlayAnim(clip, &m_ClipHandle, 1.0f, 0.0f, 0.0f, false, false)))
        m_ClipHandle = -1; // a model without the clip holds its pose
}

int32_t SuperBomberGraphicEntity::Update(uint32_t)
{
    const SuperBomberLogicEntity* logic = Logic();
    if (logic == nullptr)
        return 0;
    m_Position = logic->GetPosition();
    if (m_Mesh)
        (void)m_Mesh->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // refused: stays put
    // Clips change on a state change alone; starting them again each frame would hold them at
    // their first pose.
    if (logic->GetState() != m_State) {
        m_State = logic->GetState();
        PlayClip(ClipOfState(m_State));
        if (m_State == SuperBomberLogicEntity::kLeaving)
            RemoveCursor();
    }
    // The rotor's place is read after the model has been moved for this frame, so the sound goes
    // along with it.
    if (m_Sound != 0) {
        XVector3 rotor = m_Position;
        (void)NodePosition("top_rotor", &rotor); // no node: at the helicopter
        GetWeaponWorld().MoveLoopSound(m_Sound, rotor);
    }
    return 0;
}
