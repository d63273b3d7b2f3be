/*
 * Creates the HUD's panels as child tasks, keeps their task ids and turns broadcast messages into
 * changes of the HUD's state. Initialise makes the panels and then registers the interests that
 * HandleMessage tests. Panels are held by id and looked up through the task manager before they
 * are touched. The m_Shown flag is shared by the show and hide messages and the game-over hook,
 * and its changes are passed to the arrow over the active Grib.
 */
#include "code/brantle/hud/HudService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/EfmvBorderEntity.h"
#include "code/brantle/hud/HudActiveGribArrowEntity.h"
#include "code/brantle/hud/HudFontTable.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefClass.h"

ZEF_IMPLEMENT_CLASS(HudService, Service)

namespace {

// The position in this table is also the index into m_Entities. HudActiveGribArrowEntity has to
// stay at index 7, because TellArrow finds it through kArrowOrder.
constexpr const char* kHudEntityClasses[HudService::kEntityCount] = {"AngleMeterEntity",
                                                                     "PowerbarMeterEntity",
                                                                     "WindMeterEntity",
                                                                     "ScannerHudEntity",
                                                                     "HudClockEntity",
                                                                     "EnergyBarManagerEntity",
                                                                     "CommentService",
                                                                     "HudActiveGribArrowEntity",
                                                                     "ActiveGribHudInfoEntity",
                                                                     "HealthPreviewEntity",
                                                                     "CounterGraphicEntity",
                                                                     "SecondaryWeaponGraphicEntity",
                                                                     "SecondaryWeaponHelpEntity",
                                                                     "BlimpHelpEntity"};

// Removal order: as made, except that the last three go help, graphic, blimp.
constexpr int32_t kHudEntityRemovalOrder[HudService::kEntityCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11, 13};

} // namespace

HudService::~HudService() = default;

float HudService::GetGlyphWidth(uint32_t index)
{
    return HudFontGlyphWidth(index);
}

const char* HudService::GetEntityClassName(int32_t order)
{
    return order >= 0 && order < kEntityCount ? kHudEntityClasses[order] : nullptr;
}

// Answers kNoTask both for an order outside 0 to 13 and for a panel that was not made.
TaskId HudService::GetEntityTask(int32_t order) const
{
    return order >= 0 && order < kEntityCount ? m_Entities[order] : kNoTask;
}

int32_t HudService::Update(uint32_t)
{
    return -1; // the panels run by themselves
}

// The cut-scene and turn tests do not return, so those messages still reach the tests after them
// and the base class. HUD.Hide and HUD.HideTop end here with S_OK, while show, reload and the
// label toggle go on to the base class.
ZefResult HudService::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base class has to accept the message first; if it fails, no panel is made and no
        // interest is registered.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // The layer is a picture held by the service itself and not a child task, so it is let go here
    // before the base class handles the clean-up.
    if (message->GetId() == kMsgCleanUp)
        m_Layer.Release();
    if (ZNIsInterestMessage(message, m_CutSceneStart))
        StartCutSceneBorders();
    if (ZNIsInterestMessage(message, m_TurnStarted))
        StartChooseArrow();
    if (ZNIsInterestMessage(message, m_TurnEnded))
        EndChooseArrow();
    if (ZNIsInterestMessage(message, m_Hide)) {
        Hide();
        return S_OK;
    }
    // Only the flag drops here, without the call to the arrow that Hide makes. The next HUD.Show
    // finds the flag down and tells the arrow to show.
    if (ZNIsInterestMessage(message, m_HideTop)) {
        m_Shown = false;
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_Show)) {
        // A show message while the HUD is already shown changes nothing, so the arrow hears only
        // of a change.
        if (!m_Shown) {
            m_Shown = true;
            TellArrow(true);
        }
    } else if (ZNIsInterestMessage(message, m_Reload)) {
        // Each group is destroyed before it is made again. The create methods begin by clearing
        // the ids, and panels still running could then no longer be found for removal.
        DestroyEntities();
        CreateEntities();
        DestroyFurtherEntities();
        CreateFurtherEntities();
    } else if (ZNIsInterestMessage(message, m_ToggleNames))
        TogglePlayerNames();
    return Service::HandleMessage(message);
}

void HudService::Initialise()
{
    for (TaskId& id : m_Entities)
        id = kNoTask;
    (void)HudBuildFontTable(); // without a display there is no picture to cut
    CreateEntities();
    CreateFurtherEntities();
    if (ZefFailed(ZNRegisterInterest(this, "EFMV.Start", &m_CutSceneStart)))
        m_CutSceneStart = MessageInterestHolder(); // cut-scenes then play without borders
    // The two turn interests stand or fall together: if either fails, both are emptied, so no
    // arrow is started without a message to end it.
    if (ZefFailed(ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_TurnStarted)) ||
        ZefFailed(ZNRegisterInterest(this, "GameLogic.Turn.Ended", &m_TurnEnded))) {
        m_TurnStarted = MessageInterestHolder(); // no choose-Grib arrow then
        m_TurnEnded = MessageInterestHolder();
    }
    struct Interest
    {
        const char* name;
        MessageInterestHolder* holder;
    };
    // Each registration stands alone; a failed one gets an empty holder and the loop goes on with
    // the next name.
    for (const Interest& interest :
         {Interest{"HUD.Hide", &m_Hide}, Interest{"HUD.Show", &m_Show}, Interest{"Particle.ReloadData", &m_Reload},
          Interest{"HUD.HideTop", &m_HideTop}, Interest{"HUD.TogglePlayerNames", &m_ToggleNames}})
        if (ZefFailed(ZNRegisterInterest(this, interest.name, interest.holder)))
            *interest.holder = MessageInterestHolder(); // that message then passes the HUD by
    // The hook carries this service as a plain integer, which OnGameOver casts back to a pointer.
    // The hook must therefore not outlive the service, and m_GameOver holds it.
    if (ZefFailed(ZNRegisterDataUpdateHook("FCS.GameOver", &HudService::OnGameOver, reinterpret_cast<uintptr_t>(this),
                                           &m_GameOver)))
        m_GameOver.Reset(); // banks without the value: the HUD stays as it is at the end
    // Has to come after CreateEntities, which fills in the arrow's id.
    TellArrow(m_Shown);
    // The HUD's own layer over the whole HUD screen, near-clear; it never changes.
    if (m_Layer.Create(kHudLayerBin, "HUD.Blank")) {
        m_Layer.SetColour({0, 0, 0, 2});
        m_Layer.Place(0.0f, 0.0f, 640.0f, 480.0f);
        m_Layer.SetVisible(true);
    }
}

void HudService::CreateEntities()
{
    for (TaskId& id : m_Entities)
        id = kNoTask;
    const AppData* app = ZNPeekAppData();
    TaskManager* tasks = ZefGetTaskManager();
    // Missing app data counts as HUD on; only a ShowHud of false holds the panels back.
    if ((app != nullptr && !app->ShowHud) || tasks == nullptr)
        return;
    for (int32_t order = 0; order < kEntityCount; ++order) {
        ZefClass* cls = ZefFindClassByName(kHudEntityClasses[order]);
        // The cast to BaseTask below depends on this check. A skipped class leaves kNoTask in its
        // own slot, so the panels after it keep their indices.
        if (cls == nullptr || !cls->IsDerivedFrom(&BaseTask::sClass))
            continue; // a panel this program does not have
        ZefPtr<BaseTask> task(static_cast<BaseTask*>(cls->CreateInstance()));
        // The service's own id as parent makes the panel its child. Only the id is kept; the local
        // pointer ends with each pass.
        if (task)
            m_Entities[order] = tasks->AddTask(task.Get(), GetTaskId());
    }
}

void HudService::DestroyEntities()
{
    TaskManager* tasks = ZefGetTaskManager();
    // The id is cleared whether or not its task was found, so a second call finds nothing left to
    // remove.
    for (int32_t order : kHudEntityRemovalOrder) {
        BaseTask* task = tasks != nullptr && m_Entities[order] != kNoTask ? tasks->GetTask(m_Entities[order]) : nullptr;
        if (task != nullptr)
            (void)task->RemoveTask(); // a task already gone answers a failure: nothing to remove
        m_Entities[order] = kNoTask;
    }
}

// Does nothing when the flag is already down, so the hide message and the game-over hook can both
// call it in either order.
void HudService::Hide()
{
    if (m_Shown) {
        m_Shown = false;
        TellArrow(false);
    }
}

void HudService::TellArrow(bool visible)
{
    TaskManager* tasks = ZefGetTaskManager();
    const TaskId id = m_Entities[kArrowOrder];
    BaseTask* task = tasks != nullptr && id != kNoTask ? tasks->GetTask(id) : nullptr;
    // The cast gives null for a missing task as well as for one of another class, and both are
    // passed over.
    if (auto* arrow = dynamic_cast<HudActiveGribArrowEntity*>(task))
        arrow->SetArrowVisible(visible);
}

void HudService::TogglePlayerNames()
{
    const uint32_t name = ZNDataIntOr("Grib.ShowName", 0) != 0 ? 1u : 0u; // missing: counted as off
    const uint32_t health = ZNDataIntOr("Grib.ShowHealth", 0) != 0 ? 1u : 0u;
    // The pair is a two-bit number, name the low bit and health the high one, stepped by one. Name
    // on and health off gives 1 + 0 + 1 = 2, stored as name 0 and health 1. Both on gives 1 + 2 +
    // 1 = 4, and taking each bit modulo 2 wraps that to both off.
    const uint32_t step = name + 2u * health + 1u;
    (void)ZNSetDataInt("Grib.ShowName", int32_t(step % 2));
    (void)ZNSetDataInt("Grib.ShowHealth", int32_t((step / 2) % 2));
}

int32_t HudService::OnGameOver(XDataResource*, uintptr_t context)
{
    auto* self = reinterpret_cast<HudService*>(context);
    // The value is read by name and not from the resource passed in. Zero or a missing value
    // leaves the HUD as it is.
    if (self != nullptr && ZNDataIntOr("FCS.GameOver", 0) != 0)
        self->Hide();
    return 0;
}

// Panels beyond the fourteen ----------------------------------------------------------------

namespace {

// The network indicator is the flow's, made with the match's services.
constexpr const char* kHudFurtherEntityClasses[HudService::kFurtherEntityCount] = {"MeleeAccuracyBarGraphicEntity"};

MessageNameHandle gHudDeleteChooseArrow("Hud.DeleteGribSelectArrow", MessageNameHandle::kStatic);

// Makes one task by class name under the given parent. Every failure, from an unknown class to an
// instance that could not be made, comes back as kNoTask unless AddTask itself decides the result,
// so callers can store the answer directly.
TaskId HudServiceMakeChild(const char* className, TaskId parent)
{
    TaskManager* tasks = ZefGetTaskManager();
    ZefClass* cls = ZefFindClassByName(className);
    if (tasks == nullptr || cls == nullptr || !cls->IsDerivedFrom(&BaseTask::sClass))
        return kNoTask; // a panel this program does not have
    ZefPtr<BaseTask> task(static_cast<BaseTask*>(cls->CreateInstance()));
    return task ? tasks->AddTask(task.Get(), parent) : kNoTask;
}

} // namespace

TaskId HudService::GetFurtherEntityTask(int32_t order) const
{
    return order >= 0 && order < kFurtherEntityCount ? m_FurtherEntities[order] : kNoTask;
}

void HudService::CreateFurtherEntities()
{
    for (TaskId& id : m_FurtherEntities)
        id = kNoTask;
    const AppData* app = ZNPeekAppData();
    if (app != nullptr && !app->ShowHud)
        return;
    for (int32_t order = 0; order < kFurtherEntityCount; ++order)
        m_FurtherEntities[order] = HudServiceMakeChild(kHudFurtherEntityClasses[order], GetTaskId());
    // The rings have to be asked for: without app data they are not made, while the panels above
    // are.
    m_AimingRings =
        app != nullptr && app->AimingRings ? HudServiceMakeChild("AimingRingsEntity", GetTaskId()) : kNoTask;
}

void HudService::DestroyFurtherEntities()
{
    TaskManager* tasks = ZefGetTaskManager();
    // Takes the id by reference, so the member itself is cleared; the panel array and the rings
    // share it.
    auto remove = [tasks](TaskId& id) {
        BaseTask* task = tasks != nullptr && id != kNoTask ? tasks->GetTask(id) : nullptr;
        if (task != nullptr)
            (void)task->RemoveTask(); // a task already gone answers a failure: nothing to remove
        id = kNoTask;
    };
    for (TaskId& id : m_FurtherEntities)
        remove(id);
    remove(m_AimingRings);
}

void HudService::StartChooseArrow()
{
    TaskManager* tasks = ZefGetTaskManager();
    const AppData* app = ZNPeekAppData();
    // A missing "ChooseGrib.Enabled" counts as 0, which means no arrow.
    if (tasks == nullptr || (app != nullptr && !app->ShowHud) || ZNDataWholeOr("ChooseGrib.Enabled", 0) == 0)
        return;
    // A kept id does not prove that the arrow is still there, so the task is looked up too. An id
    // whose task has gone falls through and is replaced.
    if (m_ChooseArrow != kNoTask && tasks->GetTask(m_ChooseArrow) != nullptr)
        return; // one arrow at a time
    m_ChooseArrow = HudServiceMakeChild("ChooseGribArrowEntity", GetTaskId());
}

void HudService::EndChooseArrow()
{
    TaskManager* tasks = ZefGetTaskManager();
    // With no arrow to be found there is nobody to tell, so only the id is cleared.
    if (tasks == nullptr || m_ChooseArrow == kNoTask || tasks->GetTask(m_ChooseArrow) == nullptr) {
        m_ChooseArrow = kNoTask;
        return;
    }
    // The id is forgotten before the broadcast, so the next turn can make its own arrow without
    // waiting for this one to go.
    m_ChooseArrow = kNoTask;
    (void)ZNBroadcastMessage<TaskMessage>(gHudDeleteChooseArrow); // the arrow removes itself
}

void HudService::StartCutSceneBorders()
{
    // One pair of borders at a time: a second start while they are up keeps the ones there.
    ZefClass* cls = ZefFindClassByName("EfmvBorderEntity");
    // The borders' own instance pointer tells whether a pair is up, so the service keeps no id for
    // them.
    if (cls == nullptr || EfmvBorderEntity::GetInstance() != nullptr)
        return;
    (void)HudServiceMakeChild("EfmvBorderEntity", GetTaskId());
}
