/*
 * Places grave stones as tasks and gives them their collision settings when the initialise message
 * arrives. Create checks the position, fills in the stone and adds it; the initialise handler then
 * announces it and either sets it up or removes it for a style without a model. The grave's values
 * must be in place before the task is added, because listeners may read them during the
 * announcement.
 */
#include "code/brantle/rules/GraveStoneLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GraveStyles.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(GraveStoneLogicEntity, ColliderLogicEntity)

namespace {

MessageNameHandle sLogicEntityCreated("LogicEntity.Created", MessageNameHandle::kStatic);

} // namespace

void GraveStoneLogicEntity::SetGrave(const XVector3& orientation, uint8_t style, int32_t value)
{
    m_Orientation = orientation;
    m_Style = style;
    m_Value = value;
}

int32_t GraveStoneLogicEntity::Update(uint32_t timeMs)
{
    return ColliderLogicEntity::Update(timeMs);
}

ZefResult GraveStoneLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(ColliderLogicEntity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        NetworkLog(__LINE__, "GraveStoneLogicEntity::Cleanup");
    return ColliderLogicEntity::HandleMessage(message);
}

void GraveStoneLogicEntity::NetworkLog(int line, const char* text)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogVector(__FILE__, line, text, GetPosition(), true);
}

void GraveStoneLogicEntity::StartUp()
{
    // The log entry and the broadcast come before the style check, so they go out even for a stone
    // that then removes itself.
    NetworkLog(__LINE__, "GraveStoneLogicEntity::Initialize");
    // The graphic counterpart is made during this broadcast when the graphics are built in.
    ZNBroadcastMessage<IntMessage>(sLogicEntityCreated, int32_t(GetTaskId()));
    // The stone stays exactly when its style has a model, with or without a display, so that
    // every machine of a network game keeps the same stones.
    if (GraveStyleName(m_Style) == nullptr) {
        (void)RemoveTask(); // without a task manager there is no task to remove
        return;
    }
    SetCategory(kCollisionGraveStone);
    SetQueryMask(kQueryMask);
    SetOwner(GetTaskId());
    SetRadius(kRadius);
    SetVelocity(XVector3{0.0f, 0.0f, 0.0f});
    // Read once: m_Grib stays -1 when the resource is missing or holds no integer, and a later
    // change of the active Grib does not alter it.
    if (ZefSucceeded(ZNGetDataResource("ActiveGribIndex", &m_ActiveGrib)) && m_ActiveGrib->GetKind() == kDRK_Int32)
        m_Grib = m_ActiveGrib->GetInt();
}

GraveStoneLogicEntity* GraveStoneLogicEntity::Create(TaskId parent, const XVector3& position,
                                                     const XVector3& orientation, uint8_t style, int32_t value)
{
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr)
        return nullptr;
    // A NaN or infinite coordinate is refused before a task exists, so it never reaches the
    // collision code.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        ZefReportError("GraveStoneLogicEntity: a grave stone has no place; none is placed\n");
        return nullptr;
    }
    // This reference keeps the stone alive until the return, so the comparison at the end works
    // even if the task manager has already let go of it.
    ZefPtr<GraveStoneLogicEntity> stone(
        static_cast<GraveStoneLogicEntity*>(GraveStoneLogicEntity::sClass.CreateInstance()));
    stone->SetPosition(position);
    stone->SetGrave(orientation, style, value);
    const TaskId id = tasks->AddTask(stone.Get(), parent);
    if (id == kNoTask) {
        ZefReportError("GraveStoneLogicEntity: no room for a grave stone; none is placed\n");
        return nullptr;
    }
    // A valid id does not prove that the stone stayed, since StartUp removes one of style 16, for
    // example. Looking the id up again tells the cases apart. The caller gets a plain pointer and
    // no reference of its own.
    return tasks->GetTask(id) == stone.Get() ? stone.Get() : nullptr;
}
