/*
 * Builds the world's tasks in one pass when the initialise message arrives. BuildWorld adds the
 * landscape and its graphics, sends them the materials and then the map path, and only afterwards
 * adds sky and water, lights the debris and broadcasts that path nodes may be laid. The order
 * carries meaning: text messages go to the children present at that moment, so the landscape must
 * be in before them. A missing graphics class is passed over, and the rest of the world is still
 * built.
 */
#include "code/brantle/rules/InitWorldLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/land/LandBlobBlastEntity.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefCore.h"

#include <cctype>

ZEF_IMPLEMENT_CLASS(InitWorldLogicEntity, LogicEntity)

namespace {

// The world's graphics, made by the graphics library when it is built in.
constexpr ZefGuid kLandscapeGraphicGuid = ZefMakeGuid("{0447275c-ebd0-47f8-ba8f-a4ada6d414d6}");
constexpr ZefGuid kSkyBoxGuid = ZefMakeGuid("{76c3fefd-daec-440d-875a-60a0184a0670}");
constexpr ZefGuid kWaterPlaneGuid = ZefMakeGuid("{02d1438f-1689-408e-8ca8-882ba22e80be}");

MessageNameHandle sPopulatePathingNodes("AI.PopulatePathingNodes", MessageNameHandle::kStatic);

// The comparison ignores case, so "Ridge.XAN" counts as having the ending. Names shorter than four
// characters are turned away first, because substr would otherwise be given a start that wrapped
// round.
bool EndsWithXan(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // tolower is undefined for negative values, which a plain char can hold, hence the unsigned
    // cast.
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".xan";
}

// Adds the task as a child; false (with a log line) when the task manager refuses it.
bool AddTask(BaseTask* parent, BaseTask* task, const char* what)
{
    // CreateInstance may have given null, so the task is tested before it is handed on.
    if (task != nullptr && ZNAddChildEntity(parent, task) != kNoTask)
        return true;
    ZefReportErrorF("InitWorldLogicEntity: the %s could not be added\n", what);
    return false;
}

} // namespace

int32_t InitWorldLogicEntity::Update(uint32_t)
{
    return -1;
}

ZefResult InitWorldLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        BuildWorld();
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

std::string InitWorldLogicEntity::MakeMapPath(const char* landFile)
{
    // Null is treated like an empty name. "Ridge" becomes "Maps/Ridge.xan", while "Ridge.XAN"
    // keeps its own ending and becomes "Maps/Ridge.XAN".
    const std::string name = landFile != nullptr ? landFile : "";
    if (name.empty())
        return std::string();
    // The landscape refuses anything but a bare name, with its own log line.
    return "Maps/" + name + (EndsWithXan(name) ? "" : ".xan");
}

void InitWorldLogicEntity::BuildWorld()
{
    ZefPtr<BaseTask> landscape(static_cast<BaseTask*>(LandscapeLogicEntity::sClass.CreateInstance()));
    AddTask(this, landscape.Get(), "landscape");
    AddChild(kLandscapeGraphicGuid, "landscape graphics");

    const char* materials = "";
    if (ZefFailed(ZNGetDataString("Land.Materials", &materials)))
        materials = "";
    // Sent before the import, so the materials have been announced by the time the land is asked
    // for.
    SendTextToChildren("Land.LoadMaterials", materials);

    const char* landFile = "";
    if (ZefFailed(ZNGetDataString("Land.File", &landFile)))
        landFile = "";
    // Kept in a member because the message below carries only the address of the text, and
    // GetMapPath hands out the same string later.
    m_MapPath = MakeMapPath(landFile);
    SendTextToChildren("Land.Import", m_MapPath.c_str());

    AddChild(kSkyBoxGuid, "sky");
    AddChild(kWaterPlaneGuid, "water");
    RefreshLandLight();
    ZNBroadcastMessage<TaskMessage>(sPopulatePathingNodes);
    (void)ZNSetDataInt("Turn.FirstBlood", 1);
}

void InitWorldLogicEntity::AddChild(const ZefGuid& guid, const char* what)
{
    // The class is looked up by its id at run time, so this code needs no link to the graphics
    // library. A class that is not registered, or is no task, is skipped without a log line.
    ZefCore* core = ZefGetCore();
    ZefClass* cls = core != nullptr ? core->FindClass(guid) : nullptr;
    if (cls == nullptr || !cls->IsDerivedFrom(&BaseTask::sClass))
        return;
    ZefPtr<BaseTask> task(static_cast<BaseTask*>(cls->CreateInstance()));
    AddTask(this, task.Get(), what);
}

void InitWorldLogicEntity::SendTextToChildren(const char* message, const char* text)
{
    const int32_t id = ZNFindMessageId(message);
    if (id == -1)
        return;
    // The text travels as a bare address, so the caller's string must stay alive until the send
    // returns.
    PointerMessage record(uint16_t(id), reinterpret_cast<uintptr_t>(text));
    (void)SendMessageToChildren(&record);
}

void InitWorldLogicEntity::RefreshLandLight()
{
    LandscapeLogicEntity* landscape = GetLandscape();
    TaskManager* tasks = ZefGetTaskManager();
    if (landscape == nullptr || tasks == nullptr)
        return;
    // The landscape's children are few (its heightmap and its debris); the walk is bounded.
    TaskId child = tasks->GetFirstChildTask(landscape->GetTaskId());
    // The walk ends at either empty id, 0 or kNoTask; the cap of 64 stops it should the sibling
    // chain ever fail to end.
    for (int visited = 0; child != 0 && child != kNoTask && visited < 64; ++visited) {
        BaseTask* task = tasks->GetTask(child);
        if (task != nullptr && task->GetClass()->IsDerivedFrom(&LandBlobBlastEntity::sClass))
            static_cast<LandBlobBlastEntity*>(task)->RefreshLight();
        child = tasks->GetNextSiblingTask(child);
    }
}
