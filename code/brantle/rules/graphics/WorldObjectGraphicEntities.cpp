/*
 * Makes the pictures of triggers, oil drums and crates, and runs the first two. Three static rules
 * each hold a spawn function that gives a logic object its graphic child. On initialise the base
 * class goes first, then the mesh is made; the ball gets its place there and then, while the drum
 * takes its place again from the logic entity on each Update. Clean-up lets go of mesh and light
 * before the base class sees the message.
 */
#include "code/brantle/rules/graphics/WorldObjectGraphicEntities.h"

#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/OilDrumLogicEntity.h"
#include "code/brantle/rules/TriggerLogicEntity.h"
#include "code/brantle/rules/graphics/CrateGraphicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"

ZEF_IMPLEMENT_CLASS(TriggerGraphicEntity, Entity)
ZEF_IMPLEMENT_CLASS(OilDrumGraphicEntity, Entity)

namespace {

bool SpawnTriggerGraphic(BaseTask* logic, TaskId)
{
    return SpawnChildGraphic<TriggerLogicEntity, TriggerGraphicEntity>(logic);
}
bool SpawnOilDrumGraphic(BaseTask* logic, TaskId)
{
    return SpawnChildGraphic<OilDrumLogicEntity, OilDrumGraphicEntity>(logic);
}
bool SpawnCrateGraphic(BaseTask* logic, TaskId)
{
    return SpawnChildGraphic<CrateLogicEntity, CrateGraphicEntity>(logic);
}
// Built during static initialisation; nothing else here refers to the spawn functions, so removing
// a rule leaves its object without a picture.
const GraphicSpawnRule sTriggerRule(&SpawnTriggerGraphic);
const GraphicSpawnRule sOilDrumRule(&SpawnOilDrumGraphic);
const GraphicSpawnRule sCrateRule(&SpawnCrateGraphic);

} // namespace

ZefResult TriggerGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Ball = MakeUtilityMesh("Trigger.Ball");
        // The cast gives null for a missing task and for one of another class; the ball then
        // exists but is not placed.
        if (const auto* trigger = dynamic_cast<const TriggerLogicEntity*>(FindUtilityTask(m_TriggerTask))) {
            const float r = trigger->GetRadius();
            // The radius serves as the scale on all three axes: radius 40 gives 40, 40, 40.
            PlaceUtilityMesh(m_Ball.Get(), trigger->GetPosition(), XVector3{0.0f, 0.0f, 0.0f}, XVector3{r, r, r});
        }
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_Ball.Reset();
    return Entity::HandleMessage(message);
}

ZefResult OilDrumGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Model = MakeUtilityMesh("OilDrum");
        // The light is made from the model, so the mesh has to come first.
        m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Model.Get());
        int32_t clip = -1;
        if (m_Model)
            (void)static_cast<XMeshInstance*>(m_Model.Get())
                ->PlayAnim("Bounce", &clip, 1.0f, 0.0f, 0.0f, true, false); // without the clip it stands still
        (void)Update(0);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Released before the model it was made from; the zero afterwards makes HasLight answer
        // false.
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
        m_Light = 0;
        m_Model.Reset();
    }
    return Entity::HandleMessage(message);
}

int32_t OilDrumGraphicEntity::Update(uint32_t)
{
    const auto* drum = dynamic_cast<const OilDrumLogicEntity*>(FindUtilityTask(m_DrumTask));
    // With the drum gone, the picture keeps its last position.
    if (drum == nullptr)
        return 0;
    m_Position = drum->GetPosition();
    if (m_Model)
        (void)m_Model->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // refused: it stays put
    return 0;
}
