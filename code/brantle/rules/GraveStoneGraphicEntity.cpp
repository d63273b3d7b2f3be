/*
 * Loads the mesh of a stone's style once at initialisation, then looks the stone's task up by id
 * on each update and places the mesh from it. No pointer to the stone is kept between updates, so
 * a stone that has gone shows up as a failed lookup and this entity removes itself. The position
 * is read from the stone each time, while the rotation comes from the copy made before this entity
 * was added.
 */
#include "code/brantle/rules/GraveStoneGraphicEntity.h"

#include "code/brantle/data/match/GraveStyles.h"
#include "code/brantle/rules/GraveStoneLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(GraveStoneGraphicEntity, Entity)

ZefResult GraveStoneGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_Model.Reset();
    return Entity::HandleMessage(message);
}

void GraveStoneGraphicEntity::StartUp()
{
    const char* name = GraveStyleName(m_Style);
    if (name == nullptr) {
        (void)RemoveTask(); // without a task manager there is no task to remove
        return;
    }
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor = manager != nullptr ? manager->FindResource(name) : nullptr;
    // Anything but a mesh is refused, since the clip is started through a cast to XMeshInstance;
    // the entity then runs on without a model.
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindMesh)
        return;
    ZefPtr<XGraphicalInstanceCore> model;
    if (ZefFailed(manager->CreateInstance(name, model.Put(), kDefaultSceneBin, false)) || !model ||
        model->GetKind() != kResourceKindMesh)
        return;
    // Stored only after both checks, so a non-null m_Model is a mesh instance.
    m_Model = model;
    int32_t clip = -1;
    (void)static_cast<XMeshInstance*>(m_Model.Get())->PlayAnim("Go", &clip, 1.0f, 0.0f, 0.0f, true, false);
}

int32_t GraveStoneGraphicEntity::Update(uint32_t)
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr ? tasks->GetTask(m_StoneTask) : nullptr;
    // No task under the id, or a task of another class, both count as the stone being gone; the
    // class test also makes the cast below valid.
    if (task == nullptr || !task->GetClass()->IsDerivedFrom(&GraveStoneLogicEntity::sClass)) {
        (void)RemoveTask(); // without a task manager there is no task to remove
        return -1;
    }
    if (m_Model) {
        // With the stone's radius of 9, a centre at y = 50 puts the model at y = 41.
        const auto* stone = static_cast<const GraveStoneLogicEntity*>(task);
        // The model stands on its base, the bottom of the stone's sphere.
        const XVector3 base = stone->GetPosition() - XVector3{0.0f, stone->GetRadius(), 0.0f};
        (void)m_Model->SetPosition(base.x, base.y, base.z, false);
        (void)m_Model->SetRotation(m_Orientation.x, m_Orientation.y, m_Orientation.z, false);
    }
    return 0;
}
