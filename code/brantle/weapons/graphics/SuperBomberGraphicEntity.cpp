#include "code/brantle/weapons/graphics/SuperBomberGraphicEntity.h"

#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/math/ZefDetMath.h"

ZEF_IMPLEMENT_CLASS(SuperBomberGraphicEntity, Entity)

namespace {
constexpr float kSuperBomberGraphicEntityPi = 3.14159265358979f;
} // namespace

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

float SuperBomberGraphicEntity::YawOf(const XVector3& direction)
{
    XVector3 flat{direction.x, 0.0f, direction.z};
    if (!(flat.LengthSquared() > 0.0f))
        return 0.0f;
    flat.Normalise();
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
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (m_Sound != 0)
            GetWeaponWorld().StopLoopSound(m_Sound);
        m_Sound = 0;
        m_Mesh.Reset();
    }
    return Entity::HandleMessage(message);
}

void SuperBomberGraphicEntity::SetUp()
{
    if (const SuperBomberLogicEntity* logic = Logic()) {
        m_Position = logic->GetPosition();
        m_Yaw = YawOf(logic->GetForwardVelocity());
    }
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor = manager != nullptr ? manager->FindResource("SuperAirstrike") : nullptr;
    if (descriptor != nullptr && descriptor->GetKind() == kResourceKindMesh &&
        ZefSucceeded(manager->CreateInstance("SuperAirstrike", m_Mesh.Put(), kDefaultSceneBin, false)) && m_Mesh &&
        m_Mesh->GetKind() == kResourceKindMesh) {
        (void)m_Mesh->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // refused: drawn at the origin
        (void)m_Mesh->SetRotation(0.0f, m_Yaw, 0.0f, false);                        // refused: unturned
    } else {
        m_Mesh.Reset();
    }
    m_Sound = GetWeaponWorld().StartLoopSound("Bomber", m_Position);
    m_State = SuperBomberLogicEntity::kFlyingIn;
    PlayClip(ClipOfState(m_State));
}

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
    if (logic->GetState() != m_State) {
        m_State = logic->GetState();
        PlayClip(ClipOfState(m_State));
    }
    return 0;
}
