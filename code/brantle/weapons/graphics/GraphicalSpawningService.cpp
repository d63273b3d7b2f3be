#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"
#include "code/brantle/weapons/graphics/WeaponGraphicEntities.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(GraphicalSpawningService, Service)

namespace {

GraphicalSpawningService* gGraphicalSpawningServiceLive = nullptr;
const GraphicSpawnRule* gRules = nullptr;

// Payload kinds whose pictures have a class of their own, once that class is registered; a kind
// without one (the starburst: the Grib riding it is what is seen) is not drawn.
struct GraphicOfKind
{
    const char* Logic;
    const char* Graphic;
};
const GraphicOfKind kGraphicsOfKinds[] = {
    {"StarburstLogicEntity", nullptr},
    {"FlyingPayloadLogicEntity", "FlyingPayloadGraphicEntity"},
    {"ParachutePayloadLogicEntity", "ParachutePayloadGraphicEntity"},
    {"FatkinsStrikePayloadLogicEntity", "FatkinsStrikePayloadGraphicEntity"},
};

// The picture class of the payload's kind: the nearest kind in its class chain that has a
// registered picture class of its own (null: the kind is not drawn), else the plain payload picture.
ZefClass* GraphicClassOf(BaseTask* logic)
{
    // The chain ends at a class that is its own parent (or has none); bounded all the same.
    const ZefClass* kind = logic->GetClass();
    for (int depth = 0; kind != nullptr && depth < 32; ++depth) {
        for (const GraphicOfKind& entry : kGraphicsOfKinds) {
            if (std::strcmp(kind->GetName(), entry.Logic) != 0)
                continue;
            if (entry.Graphic == nullptr)
                return nullptr;
            ZefClass* graphic = ZefFindClassByName(entry.Graphic);
            if (graphic != nullptr && graphic->IsDerivedFrom(&PayloadGraphicEntity::sClass))
                return graphic;
        }
        const ZefClass* parent = kind->GetParent();
        kind = parent != kind ? parent : nullptr;
    }
    return &PayloadGraphicEntity::sClass;
}

bool HasPayloadGraphic(TaskManager* tasks, TaskId logic)
{
    // A payload has few children (its picture and what the graphics hang on it); bounded anyway.
    int visited = 0;
    for (TaskId child = tasks->GetFirstChildTask(logic); child != 0 && child != kNoTask && visited < 256;
         child = tasks->GetNextSiblingTask(child), ++visited)
        if (dynamic_cast<PayloadGraphicEntity*>(tasks->GetTask(child)) != nullptr)
            return true;
    return false;
}

const GraphicSpawnRule gPayloadRule(&SpawnPayloadGraphic);

} // namespace

GraphicSpawnRule::GraphicSpawnRule(GraphicSpawnFunction spawn) : m_Spawn(spawn), m_Next(gRules)
{
    gRules = this;
}

bool SpawnPayloadGraphic(BaseTask* logic, TaskId spawner)
{
    auto* payload = dynamic_cast<PayloadLogicEntity*>(logic);
    TaskManager* tasks = ZefGetTaskManager();
    if (payload == nullptr)
        return false;
    const TaskId id = payload->GetTaskId();
    // A repeated announcement draws no second picture; a payload on its way out gets none.
    if (tasks == nullptr || payload->IsDeleted() || HasPayloadGraphic(tasks, id))
        return true;
    ZefClass* kind = GraphicClassOf(payload);
    if (kind == nullptr)
        return true; // drawn by what it carries
    ZefPtr<PayloadGraphicEntity> graphic(
        static_cast<PayloadGraphicEntity*>(static_cast<ZefObjectBase*>(kind->CreateInstance())));
    if (!graphic || !graphic->SetWeaponProperties(payload->GetWeaponName().c_str()))
        return true; // a payload without its record is not drawn
    graphic->SetLogicTask(id);
    graphic->SetTrailParent(spawner);
    if (tasks->AddTask(graphic.Get(), id) == kNoTask)
        ZefReportError("GraphicalSpawningService: no room for a payload's picture; it flies undrawn\n");
    return true;
}

GraphicalSpawningService* GraphicalSpawningService::Get()
{
    return gGraphicalSpawningServiceLive;
}

int32_t GraphicalSpawningService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZefResult GraphicalSpawningService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        gGraphicalSpawningServiceLive = this;
        (void)ZNRegisterInterest(this, "LogicEntity.Created", &m_Created); // an unknown name is logged once
        (void)ZNRegisterInterest(this, "GSS.CreateDamageGraphic", &m_DamageGraphic);
        for (size_t i = 0; i < kCursorRequestCount; ++i)
            (void)ZNRegisterInterest(this, kCursorRequests[i].message, &m_CursorRequests[i]);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_Created.Reset();
        m_DamageGraphic.Reset();
        for (MessageInterestHolder& holder : m_CursorRequests)
            holder.Reset();
        if (gGraphicalSpawningServiceLive == this)
            gGraphicalSpawningServiceLive = nullptr;
        return Service::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_Created)) {
        if (const auto* created = ZefMessageAs<IntMessage>(message))
            (void)Spawn(static_cast<TaskId>(created->GetValue())); // an unknown or undrawn task gets nothing
        return S_OK;
    }
    for (size_t i = 0; i < kCursorRequestCount; ++i)
        if (ZNIsInterestMessage(message, m_CursorRequests[i])) {
            if (const auto* request = ZefMessageAs<IntMessage>(message))
                SpawnCursor(i, static_cast<TaskId>(request->GetValue()), message);
            return S_OK;
        }
    if (ZNIsInterestMessage(message, m_DamageGraphic)) {
        SpawnDamageGraphic();
        return S_OK;
    }
    return Service::HandleMessage(message);
}

namespace {

TaskId GraphicalSpawningAdd(const char* className, TaskId parent)
{
    ZefClass* cls = ZefFindClassByName(className);
    TaskManager* tasks = ZefGetTaskManager();
    if (cls == nullptr || tasks == nullptr || !cls->IsDerivedFrom(&BaseTask::sClass))
        return kNoTask; // a program without the HUD shows no cursor
    ZefPtr<BaseTask> made(static_cast<BaseTask*>(cls->CreateInstance()));
    return made ? tasks->AddTask(made.Get(), parent) : kNoTask;
}

} // namespace

void GraphicalSpawningService::SpawnCursor(size_t request, TaskId weapon, TaskMessage* message)
{
    TaskManager* tasks = ZefGetTaskManager();
    // Only a live weapon gets a cursor: the cursor leaves with it.
    if (tasks == nullptr || weapon == kNoTask || tasks->GetTask(weapon) == nullptr)
        return;
    const CursorRequest& r = kCursorRequests[request];
    if (std::strcmp(r.message, "Weapon.CreateBinocularsCursor") == 0) {
        // Told before it is added: its start decides whether it shows.
        ZefPtr<AimedWeaponGraphicEntity> binoculars(
            static_cast<AimedWeaponGraphicEntity*>(AimedWeaponGraphicEntity::sClass.CreateInstance()));
        if (binoculars) {
            binoculars->m_Suppress = 1;
            (void)tasks->AddTask(binoculars.Get(), weapon); // no room: no cursor
        }
        return;
    }
    const TaskId cursor = GraphicalSpawningAdd(r.cursor, weapon);
    // An aimed weapon also has the plain crosshair, shown when the player aims from the Grib's eyes.
    if (std::strcmp(r.message, "Weapon.CreateAimingCursor") == 0)
        (void)GraphicalSpawningAdd("WeaponCursorGraphicEntity", weapon);
    if (cursor != kNoTask && r.tellCursor)
        (void)ZefSendTaskMessage(message, cursor, false); // the ninja rope's and the teleport's own kind
    if (r.lockOn != nullptr) {
        // Not under the weapon: the request tells it whose it is, so that only that weapon's
        // deletion of its cursor takes it away.
        const TaskId lockOn = GraphicalSpawningAdd(r.lockOn, GetTaskId() != kNoTask ? GetTaskId() : kRootTaskId);
        if (lockOn != kNoTask)
            (void)ZefSendTaskMessage(message, lockOn, false);
    }
}

void GraphicalSpawningService::SpawnDamageGraphic()
{
    // The damage number is the HUD's; it takes its amount and place from the values the sender
    // wrote. A program without the HUD shows none.
    ZefClass* cls = ZefFindClassByName("DamageEntity");
    TaskManager* tasks = ZefGetTaskManager();
    if (cls == nullptr || tasks == nullptr || !cls->IsDerivedFrom(&BaseTask::sClass))
        return;
    ZefPtr<BaseTask> number(static_cast<BaseTask*>(cls->CreateInstance()));
    if (number)
        (void)tasks->AddTask(number.Get(), GetTaskId() != kNoTask ? GetTaskId() : kRootTaskId);
}

bool GraphicalSpawningService::Spawn(TaskId logic)
{
    TaskManager* tasks = ZefGetTaskManager();
    // Anyone may broadcast the announcement: only a live logic entity is drawn.
    BaseTask* task = tasks != nullptr && logic != kNoTask ? tasks->GetTask(logic) : nullptr;
    if (dynamic_cast<LogicEntity*>(task) == nullptr)
        return false;
    ZefPtr<BaseTask> held(task);
    const TaskId spawner = GetTaskId() != kNoTask ? GetTaskId() : kRootTaskId;
    // Bounded by the rules registered at start-up.
    for (const GraphicSpawnRule* rule = gRules; rule != nullptr; rule = rule->GetNext())
        if (rule->GetFunction()(task, spawner))
            return true;
    return false;
}
