#include "code/brantle/flow/BrantleApp.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/AppRootService.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FlowHelpers.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/link/XOnlineTraffic.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/actions/XActionClass.h"

#include <cstdio>

namespace {

PlatWindow* GameWindow()
{
    return static_cast<PlatWindow*>(ZefGetMainWindow());
}

template <class T> TaskId AddRootTask(TaskManager* tasks, TaskId parent)
{
    ZefPtr<BaseTask> task(static_cast<BaseTask*>(T::sClass.CreateInstance()));
    return task ? tasks->AddTask(task.Get(), parent) : kNoTask;
}

} // namespace

void BrantleApp::HideMouse()
{
    FlowLogInformation("BrantleApp::HideMouse\n");
    if (PlatWindow* window = GameWindow())
        window->SetPointerCaptured(true);
}

void BrantleApp::ShowMouse()
{
    FlowLogInformation("BrantleApp::ShowMouse\n");
    if (PlatWindow* window = GameWindow())
        window->SetPointerCaptured(false);
}

bool BrantleApp::GetShowOverlay() const
{
    return GetAppData()->ShowOverlay;
}

int32_t BrantleApp::HandleAppMessage(TaskMessage* message)
{
    const uint16_t id = message != nullptr ? message->GetId() : 0;
    const bool fullScreen = (m_DisplayFlags & kDisplayFullScreen) != 0;
    if (id == kMsgWindowLoseFocus) {
        // A full-screen display gives way to the desktop; a window stays as it is (reopening it
        // would only make the next focus change).
        if (ZefPeekCore() != nullptr && !ZNIsAppQuitting() && fullScreen && m_pRenderManager) {
            (void)m_pRenderManager->ChangeDisplay(true, false); // one that cannot change stays; the renderer logs why
            m_LeftFullScreen = true;
        }
        ShowMouse();
        static MessageNameHandle s_FocusLost("App.FocusLost", MessageNameHandle::kStatic);
        if (MessageRegistrationService::Get() != nullptr)
            ZNBroadcastMessage<TaskMessage>(s_FocusLost);
    } else if (id == kMsgWindowGainFocus) {
        if (m_LeftFullScreen && m_pRenderManager) {
            m_LeftFullScreen = false;
            (void)m_pRenderManager->ChangeDisplay(true, true); // one that cannot change stays; the renderer logs why
        }
        HideMouse();
        static MessageNameHandle s_FocusGained("App.FocusGained", MessageNameHandle::kStatic);
        if (MessageRegistrationService::Get() != nullptr)
            ZNBroadcastMessage<TaskMessage>(s_FocusGained);
    } else if (id == kMsgWindowLeftButtonDown) {
        HideMouse();
    }
    return Super_t::HandleAppMessage(message);
}

ZefResult BrantleApp::AppInit()
{
    HideMouse();
    // The configuration file lies in the data folder: mounted before the switches are read.
    ZefSuppressOpenFailureReports(1);
    // A folder that is not there is no error: the data may come from bundles mounted later.
    (void)MountBundle("Data");
    ZefSuppressOpenFailureReports(-1);
    const ZefResult r = Super_t::AppInit();
    if (ZefFailed(r)) {
        ZefReportError("Super_t::AppInit failed!\n");
        return r;
    }
    // Every class is known now: the actions get their dispatch tables.
    return ZefStartActionSystem();
}

ZefResult BrantleApp::AppShutdown()
{
    ShowMouse();
    // The match's cached records go while their classes and the data manager still exist; left
    // to the program's exit they would be released after the classes are gone.
    ZNReleaseGameDataHandles();
    const ZefResult r = Super_t::AppShutdown();
    ZefStopActionSystem();
    return r;
}

void BrantleApp::StartTasks()
{
    TaskManager* tasks = GetTaskManager();
    if (tasks == nullptr)
        return;
    const TaskId root = AddRootTask<AppRootService>(tasks, kRootTaskId);
    // The application data service sets the whole game up inside this call.
    if (root == kNoTask || AddRootTask<AppDataService>(tasks, root) == kNoTask)
        ZefReportError("BrantleApp::StartTasks - the game's root tasks could not be added\n");
    // Without its font the game still runs; the overlay reports why it shows nothing.
    const AppData* data = GetAppData();
    if ((GetShowOverlay() || data->ShowNetBandwidth || data->DebugUpdate) && CreateDebugText(kOverlayFont) == S_OK)
        (void)ShowDebugText(true); // cannot fail
    // "/WIREFRAME": every surface is drawn as its edges, for the whole run.
    if (GetAppData()->Wireframe)
        if (XOpenGLRenderManager* renderer = ZefGetRenderManager(); renderer != nullptr && renderer->GetDrawAction())
            renderer->GetDrawAction()->SetWireframe(true);
    HideMouse();
}

ZefResult BrantleApp::PreRun()
{
    SetFrameCap(kFrameCapMs);
    SetRestCap(kRestFrameMs, kRestAfterMs, kRestDrawEvery);
    const ZefResult r = Super_t::PreRun();
    if (ZefSucceeded(r))
        StartTasks();
    return r;
}

bool BrantleApp::CanRestBetweenFrames() const
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    // (A change of phase shows as a next state of its own; its pending flag outlives it.)
    constexpr uint8_t kBusy =
        FlowControlService::kMoviePlaying | FlowControlService::kWaitFadeDown | FlowControlService::kWaitFadeUp;
    return flow != nullptr && flow->GetState() == kFlowMainMenu && flow->GetNextState() == kFlowMainMenu &&
           (flow->GetTransitionFlags() & kBusy) == 0 && !flow->IsAttractGameRunning() &&
           !flow->IsMainMenuInitInProgress();
}

ZefResult BrantleApp::Update(uint32_t elapsedMs)
{
    if (WasAtRest() != m_LoggedAtRest) {
        m_LoggedAtRest = WasAtRest();
        FlowLogInformation(m_LoggedAtRest ? "BrantleApp: the menu rests\n" : "BrantleApp: back to the full pace\n");
    }
    const ZefHeapStatistics stats = ZefHeapStats();
    const double percent =
        stats.reservedBytes > 0 ? 100.0 * double(stats.freeBytes) / double(stats.reservedBytes) : 0.0;
    char line[96];
    std::snprintf(line, sizeof line, "Heap free:  %.2f%%  -  %dKb", percent, int(stats.freeBytes / 1024));
    m_HeapLine = line;
    return Super_t::Update(elapsedMs);
}

void BrantleApp::PausedUpdate()
{
    if (!IsPaused())
        return;
    if (ZNServicePump pump = ZNGetNetworkPump())
        pump(m_pTaskManager ? m_pTaskManager->GetCurrentTime() : 0);
}

ZefResult BrantleApp::TaskUpdate(uint32_t frameMs)
{
    PausedUpdate();
    const uint64_t started = PlatMonotonicMicroseconds();
    const ZefResult r = Super_t::TaskUpdate(frameMs);
    m_UpdateTimeLine.clear();
    if (GetAppData()->DebugUpdate) {
        m_UpdateTime.Add(uint32_t(ZefGetTimeMs()), PlatMonotonicMicroseconds() - started);
        m_UpdateTimeLine = m_UpdateTime.GetLine();
        (void)m_Statistics.Printf("%s\n", m_UpdateTimeLine.c_str());
    }
    // The statistics line is for people: one that does not fit is cut.
    (void)m_Statistics.Printf("TimeScale: %3.1f\n", double(GetTimeScale()));
    m_NetBandwidthLine.clear();
    if (GetAppData()->ShowNetBandwidth && NetService::GetInstance() != nullptr) {
        const XOnlineTraffic traffic = XOnlineGetTraffic();
        m_NetBandwidth.Sample(uint32_t(ZefGetTimeMs()), traffic.BytesSent, traffic.BytesReceived);
        m_NetBandwidthLine = m_NetBandwidth.GetLine();
        (void)m_Statistics.Printf("%s\n", m_NetBandwidthLine.c_str());
    }
    return r;
}

ZefResult BrantleApp::PostDisplayInit()
{
    // Before the render manager starts: it finds the manager the tables went to.
    if (ZefFailed(ZNRegisterGameResourceTables(ZefGetGraphicalResourceManager())))
        ZefReportError("BrantleApp: the game's resource tables could not all be registered\n");
    return Super_t::PostDisplayInit();
}

bool BrantleApp::HandleOption(const char* name, const char* value)
{
    if (AppDataService::HandleOption(name, value)) {
        // The engine makes no audio manager when the game runs without sound.
        SetNoSound(GetAppData()->SoundOff);
        return true;
    }
    return Super_t::HandleOption(name, value);
}
