/*
 * Shows a telepad and keeps its glow in step with the pad's state. Initialisation places the model
 * and starts the glow; from then on Update reads the pad's state and hands the wanted glow to
 * SetGlowing, which acts on a change alone. Clean-up goes through the same switch before the light
 * and the model are released.
 */
#include "code/brantle/weapons/graphics/TelepadGraphicEntity.h"

#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"

ZEF_IMPLEMENT_CLASS(TelepadGraphicEntity, Entity)

namespace {

// Answering true for a dead pad marks the task as dealt with, so it is not left to the next rule.
// Other tasks go on to SpawnChildGraphic.
bool SpawnTelepadGraphic(BaseTask* logic, TaskId)
{
    // A pad that found no place is removed before it is seen.
    if (const auto* pad = dynamic_cast<const TelepadLogicEntity*>(logic);
        pad != nullptr && pad->GetState() == TelepadLogicEntity::kDead)
        return true;
    return SpawnChildGraphic<TelepadLogicEntity, TelepadGraphicEntity>(logic);
}
const GraphicSpawnRule sTelepadRule(&SpawnTelepadGraphic);

} // namespace

bool TelepadGraphicEntity::GlowsIn(int32_t state)
{
    return state == TelepadLogicEntity::kReady || state == TelepadLogicEntity::kVanishing ||
           state == TelepadLogicEntity::kAppearing;
}

ZefResult TelepadGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        // A pad that is already gone leaves the picture at the origin.
        if (const auto* pad = dynamic_cast<const TelepadLogicEntity*>(FindUtilityTask(m_PadTask)))
            m_Position = pad->GetPosition();
        m_Model = MakeUtilityMesh("Telepad");
        PlaceUtilityMesh(m_Model.Get(), m_Position, XVector3{0.0f, 0.0f, 0.0f}, XVector3{1.0f, 1.0f, 1.0f});
        m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Model.Get());
        SetGlowing(true);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Has to come before the model is reset, because the "On" clip is stopped through it.
        SetGlowing(false);
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
        m_Light = 0;
        m_Model.Reset();
    }
    return Entity::HandleMessage(message);
}

// Starts or stops the clip and the effect as a pair. Update calls this each frame, so the early
// return is what keeps the effect from being created again and its old handle from being lost.
void TelepadGraphicEntity::SetGlowing(bool on)
{
    if (on == m_bGlowing)
        return;
    m_bGlowing = on;
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    auto* mesh = static_cast<XMeshInstance*>(m_Model.Get());
    if (on) {
        if (mesh != nullptr && ZefFailed(mesh->PlayAnim("On", &m_Clip, 1.0f, 0.0f, 0.0f, true, false)))
            m_Clip = -1; // a model without the clip stands still
        m_Glow = world.CreateEffectAtLocator(m_Model.Get(), "emitter", "ZNP_TelePad", GetTaskId(), 32);
        return;
    }
    if (mesh != nullptr && m_Clip >= 0)
        (void)mesh->StopAnim(m_Clip); // a finished clip is gone already
    m_Clip = -1;
    world.DeleteEffect(m_Glow);
    m_Glow = 0;
}

int32_t TelepadGraphicEntity::Update(uint32_t)
{
    const auto* pad = dynamic_cast<const TelepadLogicEntity*>(FindUtilityTask(m_PadTask));
    // With the pad gone the glow stays as it last was.
    if (pad != nullptr)
        SetGlowing(GlowsIn(pad->GetState()));
    return 0;
}
