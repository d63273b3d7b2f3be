/*
 * Gives a mine factory its model, light, clips and shot effect. The spawn rule makes one entity as
 * a child of the factory and hands it the factory's id; initialisation loads the model, registers
 * for three broadcasts and copies the factory's position once. From then on it is driven by
 * messages alone, each broadcast choosing a clip, until clean-up gives back the interests, light
 * and model.
 */
#include "code/brantle/weapons/graphics/MineFactoryGraphicEntity.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/MineFactoryLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"

ZEF_IMPLEMENT_CLASS(MineFactoryGraphicEntity, Entity)

namespace {

// False only means that the task is no factory and another rule may try it. Once it is one, the
// answer is true even if no picture could be added, which ends the search through the rules.
bool SpawnMineFactoryGraphic(BaseTask* logic, TaskId)
{
    auto* factory = dynamic_cast<MineFactoryLogicEntity*>(logic);
    TaskManager* tasks = ZefGetTaskManager();
    if (factory == nullptr)
        return false;
    if (tasks == nullptr)
        return true;
    // A factory has few children (its picture and what the graphics hang on it); bounded anyway.
    int visited = 0;
    for (TaskId child = tasks->GetFirstChildTask(factory->GetTaskId()); child != 0 && child != kNoTask && visited < 256;
         child = tasks->GetNextSiblingTask(child), ++visited)
        if (dynamic_cast<MineFactoryGraphicEntity*>(tasks->GetTask(child)) != nullptr)
            return true; // drawn already
    ZefPtr<MineFactoryGraphicEntity> graphic(
        static_cast<MineFactoryGraphicEntity*>(MineFactoryGraphicEntity::sClass.CreateInstance()));
    // Initialise finds the factory through this id, so it has to be set before the task is added;
    // otherwise the model would stay at the origin.
    graphic->m_LogicTask = factory->GetTaskId();
    if (tasks->AddTask(graphic.Get(), factory->GetTaskId()) == kNoTask)
        ZefReportError("GraphicalSpawningService: no room for a mine factory's picture; it stands undrawn\n");
    return true;
}

const GraphicSpawnRule gMineFactoryRule(&SpawnMineFactoryGraphic);

} // namespace

ZefResult MineFactoryGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // Unlike initialisation, which runs the base class first and returns, clean-up and the clip
    // broadcasts do their own work and then still pass the message on to Entity.
    if (id == kMsgCleanUp) {
        CleanUp();
    } else if (ZNIsInterestMessage(message, m_StartInterest)) {
        Play("MineFactoryStart");
    } else if (ZNIsInterestMessage(message, m_FireInterest)) {
        Play("MineFactoryFireStart");
    } else if (ZNIsInterestMessage(message, m_FireEndInterest)) {
        Play("MineFactoryFireEnd");
        if (m_Model)
            (void)GetPayloadGraphicWorld().CreateEffectAtLocator(m_Model.Get(), "Payload_Spawn", "ZNP_MineMachineShot",
                                                                 GetTaskId(), 0);
    }
    return Entity::HandleMessage(message);
}

void MineFactoryGraphicEntity::Initialise()
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr ||
        ZefFailed(resources->CreateInstance("MineFactory", m_Model.Put(), kDefaultSceneBin, false)))
        m_Model.Reset(); // a missing model draws nothing
    if (m_Model)
        m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Model.Get());
    (void)ZNRegisterInterest(this, "MineFactory.Start", &m_StartInterest);     // logged; the clip then stays
    (void)ZNRegisterInterest(this, "MineFactory.Fire", &m_FireInterest);       // as above
    (void)ZNRegisterInterest(this, "MineFactory.FireEnd", &m_FireEndInterest); // as above
    // The position is read only here, so a factory that moved later would leave its picture
    // behind.
    TaskManager* tasks = ZefGetTaskManager();
    if (const auto* factory =
            dynamic_cast<const MineFactoryLogicEntity*>(tasks != nullptr ? tasks->GetTask(m_LogicTask) : nullptr))
        m_Position = factory->GetPosition();
    if (m_Model)
        (void)m_Model->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // a live instance takes it
}

void MineFactoryGraphicEntity::CleanUp()
{
    m_StartInterest.Reset();
    m_FireInterest.Reset();
    m_FireEndInterest.Reset();
    // Zero stands for no light. The light was made for the model, so it is released while the
    // model is still held.
    if (m_Light != 0)
        GetPayloadGraphicWorld().ReleasePointLight(m_Light);
    m_Light = 0;
    m_Model.Reset();
}

void MineFactoryGraphicEntity::Play(const char* clip)
{
    // Noted before the model is checked, so GetLastClip answers even when nothing can be played.
    m_LastClip = clip;
    if (m_Model && m_Model->GetKind() == kResourceKindMesh) {
        int32_t handle = -1;
        (void)static_cast<XMeshInstance*>(m_Model.Get())->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, false, false);
    }
}
