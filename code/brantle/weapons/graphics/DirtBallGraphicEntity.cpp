/*
 * Gives each dirt ball a picture that hangs below it in the task tree. The spawn rule creates the
 * entity as a child of the ball's task and hands it the ball's id; from then on the picture looks
 * the ball up by that id on each update and moves its model there.
 */
#include "code/brantle/weapons/graphics/DirtBallGraphicEntity.h"

#include "code/brantle/weapons/DirtBallLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"

ZEF_IMPLEMENT_CLASS(DirtBallGraphicEntity, Entity)

namespace {

// Null covers a missing task manager, a missing task and a task of another type.
const DirtBallLogicEntity* DirtBallOfTask(TaskId task)
{
    const TaskManager* tasks = ZefGetTaskManager();
    return dynamic_cast<const DirtBallLogicEntity*>(tasks != nullptr ? tasks->GetTask(task) : nullptr);
}

bool SpawnDirtBallGraphic(BaseTask* logic, TaskId)
{
    auto* ball = dynamic_cast<DirtBallLogicEntity*>(logic);
    TaskManager* tasks = ZefGetTaskManager();
    // False is returned only for a task that is not a dirt ball; an existing picture, a missing
    // manager and a failed add all return true.
    if (ball == nullptr)
        return false;
    const TaskId child = tasks != nullptr ? tasks->GetFirstChildTask(ball->GetTaskId()) : kNoTask;
    // Both 0 and kNoTask are taken to mean that the ball has no child yet.
    if (tasks == nullptr || (child != 0 && child != kNoTask))
        return true; // drawn already (its picture is its only child)
    ZefPtr<DirtBallGraphicEntity> graphic(
        static_cast<DirtBallGraphicEntity*>(DirtBallGraphicEntity::sClass.CreateInstance()));
    // The id must be in place before AddTask, because the initialise message runs Update, which
    // looks the ball up.
    graphic->m_LogicTask = ball->GetTaskId();
    if (tasks->AddTask(graphic.Get(), ball->GetTaskId()) == kNoTask)
        ZefReportError("GraphicalSpawningService: no room for a dirt ball's picture\n");
    return true;
}

const GraphicSpawnRule gDirtBallRule(&SpawnDirtBallGraphic);

} // namespace

ZefResult DirtBallGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        // This branch ends with an Update call so that the model stands at the ball from the
        // start; Update ignores its time argument, so 0 will do.
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        if (resources == nullptr ||
            ZefFailed(resources->CreateInstance("DirtBall", m_Model.Put(), kDefaultSceneBin, false)))
            m_Model.Reset(); // a missing model draws nothing
        if (m_Model)
            m_Light = GetPayloadGraphicWorld().CreatePointLight(m_Model.Get());
        (void)Update(0);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // A handle of 0 means no light was made. The light goes before the model it was created
        // on.
        if (m_Light != 0)
            GetPayloadGraphicWorld().ReleasePointLight(m_Light);
        m_Light = 0;
        m_Model.Reset();
    }
    return Entity::HandleMessage(message);
}

int32_t DirtBallGraphicEntity::Update(uint32_t)
{
    // When the ball is gone the last position stays, and the model with it.
    if (const DirtBallLogicEntity* ball = DirtBallOfTask(m_LogicTask))
        m_Position = ball->GetPosition();
    if (m_Model)
        (void)m_Model->SetPosition(m_Position.x, m_Position.y, m_Position.z, false); // a live instance takes it
    return 0;
}
