// The application shell with a real (off-screen) display: start-up order, the frame's clock
// (clamp, time scale, pause), the task-update flag, window messages, the main loop's end, a
// display switch and shut-down.
#include "engine/kernel/app/XAudioManager.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/app/ZefTaskAppBase.h"
#include "engine/kernel/app/ZefWndProc.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/input/XInputDeviceManager.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TimerService.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/platform/window/PlatWindowMessage.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/display/XCamera.h"
#include "tests/engine/kernel/app/AppTestSupport.h"
#include "tests/support/KernelTestTasks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

class ShellApp : public ZefTaskAppBase
{
public:
    int32_t HandleAppMessage(TaskMessage* message) override
    {
        m_Messages.push_back(message->GetId());
        // A focus change that causes another (a display reopened meanwhile) must not nest.
        if (m_ReenterWith) {
            PlatWindowMessage inner;
            inner.kind = *m_ReenterWith;
            m_ReenterWith.reset();
            m_InnerResult = ZefWndProc(nullptr, inner);
        }
        return ZefTaskAppBase::HandleAppMessage(message);
    }
    std::vector<uint16_t> m_Messages;
    std::optional<PlatWindowMessageKind> m_ReenterWith;
    int32_t m_InnerResult = -1;
};

// A shell whose screen may rest when the test says so.
class RestingApp : public ShellApp
{
public:
    bool m_MayRest = true;

protected:
    bool CanRestBetweenFrames() const override { return m_MayRest; }
};

class AppShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KernelTrace().clear();
        ZefPublishArguments({});
        // The shell makes its render manager by class GUID, as the game does.
    }
    void TearDown() override
    {
        if (m_App) {
            EXPECT_EQ(m_App->Shutdown(), S_OK);
            m_App.reset();
        }
        ZefClearArguments();
    }
    ShellApp& Start(bool noSound = false)
    {
        m_App = std::make_unique<ShellApp>();
        m_App->SetNoSound(noSound);
        EXPECT_EQ(m_App->Init("ShellTest"), S_OK);
        return *m_App;
    }

    RestingApp& StartResting()
    {
        auto app = std::make_unique<RestingApp>();
        RestingApp& resting = *app;
        m_App = std::move(app);
        EXPECT_EQ(m_App->Init("ShellTest"), S_OK);
        return resting;
    }

    std::unique_ptr<ShellApp> m_App;
};

std::vector<std::string> RootChildren(TaskManager* manager)
{
    std::vector<std::string> names;
    for (TaskId id = manager->GetFirstChildTask(kRootTaskId); id != 0; id = manager->GetNextSiblingTask(id))
        names.push_back(manager->GetTask(id)->GetTaskClassName());
    return names;
}

TEST_F(AppShellTest, BeforeStartUpTheWindowProcedureTakesNothing)
{
    PlatWindowMessage close;
    close.kind = PlatWindowMessageKind::Close;
    EXPECT_EQ(ZefGetTaskManager(), nullptr);
    EXPECT_EQ(ZefWndProc(nullptr, close), 0);
}

TEST_F(AppShellTest, StartUpCreatesTheCoreServicesInOrder)
{
    ShellApp& app = Start();
    ASSERT_NE(app.GetTaskManager(), nullptr);
    EXPECT_EQ(ZefGetTaskManager(), app.GetTaskManager());
    std::vector<std::string> children = RootChildren(app.GetTaskManager());
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{"InputService", "TimerService"}));
    EXPECT_EQ(InputService::Get(), app.GetInputService());
    EXPECT_NE(app.GetInputService()->GetDeviceManager(), nullptr);
    ASSERT_NE(app.GetAudioManager(), nullptr);
    EXPECT_TRUE(app.GetAudioManager()->IsInitialised());
    ASSERT_NE(app.GetDataResourceManager(), nullptr);
    EXPECT_TRUE(app.GetDataResourceManager()->IsInitialised());
    EXPECT_EQ(ZefGetApp(), &app);
    EXPECT_EQ(ZefAppBase::Get(), &app);

    XOpenGLRenderManager* render = ZefGetRenderManager();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(app.GetRenderManager(), static_cast<XAppRenderManager*>(render));
    ASSERT_NE(render->GetWindow(), nullptr);
    EXPECT_EQ(render->GetWindow()->Width(), 800);
    EXPECT_EQ(render->GetWindow()->Height(), 600);
    EXPECT_EQ(render->GetLayerCount(), 1u);

    ZefPtr<XCamera> camera = ZefQuery<XCamera>(app.GetCamera());
    ASSERT_NE(camera.Get(), nullptr);
    EXPECT_EQ(render->GetLayerCamera(0), camera.Get());
    EXPECT_EQ(camera->GetPosition().x, 7.0f);
    EXPECT_EQ(camera->GetPosition().y, 10.0f);
    EXPECT_EQ(camera->GetPosition().z, 4.0f);
    EXPECT_EQ(camera->GetUp().y, 1.0f);
    const XCameraFrustum& f = camera->GetFrustum();
    EXPECT_EQ(f.Left, -0.64f);
    EXPECT_EQ(f.Top, 0.48f);
    EXPECT_EQ(f.Near, 1.0f);
    EXPECT_EQ(f.Far, 1000.0f);
    EXPECT_FALSE(f.Orthographic);
}

TEST_F(AppShellTest, WithoutSoundThereIsNoAudioManager)
{
    ShellApp& app = Start(true);
    EXPECT_EQ(app.GetAudioManager(), nullptr);
}

TEST_F(AppShellTest, FramesAdvanceTheTaskClockByTheClampedScaledTime)
{
    struct Case
    {
        const char* Name;
        uint32_t ElapsedMs;
        float Scale;
        uint32_t Advance;
        uint64_t Dropped; // what the clock never got of the frame, whatever the scale
    };
    const Case cases[] = {
        {"a long frame is clamped", 250, 1.0f, 100, 150},
        {"and then scaled", 250, 0.5f, 50, 150},
        {"a short frame", 16, 1.0f, 16, 0},
        {"scaled and truncated", 33, 0.5f, 16, 0},
        {"fast motion", 250, 2.0f, 200, 150},
        {"a negative scale stops the clock", 50, -1.0f, 0, 0},
    };
    ShellApp& app = Start();
    for (const Case& c : cases) {
        app.SetTimeScale(c.Scale);
        const uint32_t before = app.GetTotalTime();
        const uint64_t droppedBefore = app.GetDroppedFrameMs();
        // A frame of nothing but the clear, like the one on screen, is shown again rather than drawn.
        const auto frames = [] {
            return ZefGetRenderManager()->GetFramesDrawn() + ZefGetRenderManager()->GetFramesReused();
        };
        const uint32_t framesShown = frames();
        EXPECT_EQ(app.Update(c.ElapsedMs), S_OK);
        EXPECT_EQ(app.GetTotalTime() - before, c.Advance) << c.Name;
        EXPECT_EQ(app.GetDroppedFrameMs() - droppedBefore, c.Dropped) << c.Name;
        EXPECT_EQ(frames(), framesShown + 1) << c.Name;
    }
    EXPECT_EQ(app.SetTimeScale(1.0f), -1.0f);
    EXPECT_EQ(app.GetFrameCount(), 6u);
}

TEST_F(AppShellTest, PausesNestAndFreezeTheTaskClock)
{
    ShellApp& app = Start();
    ZefPtr<LogicAlpha> logic = MakeTask<LogicAlpha>("logic");
    logic->m_DefaultDelay = 20;
    app.GetTaskManager()->AddTask(logic.Get());
    EXPECT_EQ(app.Update(20), S_OK);
    const size_t ticks = logic->m_Times.size();
    ASSERT_GT(ticks, 0u);

    EXPECT_EQ(app.Pause(), 0);
    EXPECT_EQ(app.Pause(), 1);
    EXPECT_TRUE(app.IsPaused());
    const uint32_t frozen = app.GetTotalTime();
    EXPECT_EQ(app.Update(40), S_OK);
    EXPECT_EQ(app.Unpause(), 1); // one pause is still in force
    EXPECT_EQ(app.Update(40), S_OK);
    EXPECT_EQ(app.GetTotalTime(), frozen);
    EXPECT_EQ(logic->m_Times.size(), ticks);

    EXPECT_EQ(app.Unpause(), 0);
    EXPECT_FALSE(app.IsPaused());
    EXPECT_EQ(app.Update(40), S_OK);
    EXPECT_EQ(app.GetTotalTime(), frozen + 40);
    EXPECT_GT(logic->m_Times.size(), ticks);
}

TEST_F(AppShellTest, AnUnpauseWithoutAPauseIsRefusedAndLaterPausesStillHold)
{
    ShellApp& app = Start();
    ErrorCapture errors;
    EXPECT_EQ(app.Unpause(), 0);
    EXPECT_EQ(app.GetPauseCount(), 0);
    EXPECT_EQ(errors.m_Text, "Unpause without a matching pause; ignored\n");

    EXPECT_EQ(app.Pause(), 0);
    EXPECT_TRUE(app.IsPaused());
    const uint32_t frozen = app.GetTotalTime();
    EXPECT_EQ(app.Update(40), S_OK);
    EXPECT_EQ(app.GetTotalTime(), frozen);
    EXPECT_EQ(app.Unpause(), 0);
    EXPECT_EQ(app.Update(40), S_OK);
    EXPECT_EQ(app.GetTotalTime(), frozen + 40);
}

TEST_F(AppShellTest, SetTimeMovesTheTaskClock)
{
    ShellApp& app = Start();
    EXPECT_EQ(app.SetTime(5000), S_OK);
    EXPECT_EQ(app.GetTotalTime(), 5000u);
    EXPECT_EQ(app.Update(20), S_OK);
    EXPECT_EQ(app.GetTotalTime(), 5020u);
}

TEST_F(AppShellTest, WithoutTheTaskUpdateFlagOnlyTheFrameIsDrawn)
{
    ShellApp& app = Start();
    app.SetUpdateFlags(app.GetUpdateFlags() & ~kUpdateTasks);
    const uint32_t framesDrawn = ZefGetRenderManager()->GetFramesDrawn();
    EXPECT_EQ(app.Update(20), S_OK);
    EXPECT_EQ(app.GetTotalTime(), 0u);
    EXPECT_EQ(ZefGetRenderManager()->GetFramesDrawn(), framesDrawn + 1);
    app.SetUpdateFlags(app.GetUpdateFlags() | kUpdateTasks);
    EXPECT_EQ(app.Update(20), S_OK);
    EXPECT_EQ(app.GetTotalTime(), 20u);
}

TEST_F(AppShellTest, WindowMessagesReachTheApplication)
{
    ShellApp& app = Start();
    PlatWindow* window = ZefGetRenderManager()->GetWindow();
    struct Case
    {
        PlatWindowMessageKind Kind;
        uint16_t Id;
    };
    const Case cases[] = {
        {PlatWindowMessageKind::Show, kMsgWindowShow},
        {PlatWindowMessageKind::Hide, kMsgWindowHide},
        {PlatWindowMessageKind::GainFocus, kMsgWindowGainFocus},
        {PlatWindowMessageKind::LoseFocus, kMsgWindowLoseFocus},
    };
    for (const Case& c : cases) {
        app.m_Messages.clear();
        PlatWindowMessage message;
        message.kind = c.Kind;
        EXPECT_EQ(ZefWndProc(window, message), 1);
        EXPECT_EQ(app.m_Messages, std::vector<uint16_t>{c.Id});
    }

    // A movie turns focus messages off.
    app.m_Messages.clear();
    ZefSetFocusMessagesEnabled(false);
    PlatWindowMessage focus;
    focus.kind = PlatWindowMessageKind::GainFocus;
    EXPECT_EQ(ZefWndProc(window, focus), 0);
    ZefSetFocusMessagesEnabled(true);
    EXPECT_TRUE(app.m_Messages.empty());

    // Pointer records go to the input service, not the application; only a left click also
    // tells the application (it takes the pointer back).
    PlatWindowMessage pointer;
    pointer.kind = PlatWindowMessageKind::Pointer;
    pointer.pointerKind = PlatPointerKind::ButtonDown;
    pointer.button = 2;
    EXPECT_EQ(ZefWndProc(window, pointer), 1);
    EXPECT_TRUE(app.m_Messages.empty());
    pointer.button = 0;
    EXPECT_EQ(ZefWndProc(window, pointer), 1);
    EXPECT_EQ(app.m_Messages, std::vector<uint16_t>{kMsgWindowLeftButtonDown});

    // A focus change during a focus change is not passed on; other messages are.
    app.m_Messages.clear();
    app.m_ReenterWith = PlatWindowMessageKind::LoseFocus;
    EXPECT_EQ(ZefWndProc(window, focus), 1);
    EXPECT_EQ(app.m_InnerResult, 0);
    app.m_ReenterWith = PlatWindowMessageKind::Hide;
    EXPECT_EQ(ZefWndProc(window, focus), 1);
    EXPECT_EQ(app.m_InnerResult, 1);
    EXPECT_EQ(app.m_Messages, (std::vector<uint16_t>{kMsgWindowGainFocus, kMsgWindowGainFocus, kMsgWindowHide}));

    // Closing the window ends the main loop after the frame.
    PlatWindowMessage close;
    close.kind = PlatWindowMessageKind::Close;
    EXPECT_TRUE(app.IsRunning());
    EXPECT_EQ(ZefWndProc(window, close), 1);
    EXPECT_FALSE(app.IsRunning());
}

TEST_F(AppShellTest, RunEndsAfterTheFrameThatQuits)
{
    ShellApp& app = Start();
    ZefPtr<GfxAlpha> quitter = MakeTask<GfxAlpha>("quitter");
    int updates = 0;
    quitter->m_OnUpdate = [&](uint32_t) {
        if (++updates == 3) {
            EXPECT_EQ(app.Quit(), S_OK);
        }
        return kTaskEveryFrame;
    };
    app.GetTaskManager()->AddTask(quitter.Get());
    EXPECT_EQ(app.Run(), S_OK);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(app.GetFrameCount(), 3u);
}

// Frames rest for what is left of the cap: at their end, or once in the frame when the game's
// own cap rests it (a second rest in that frame returns at once and the end takes none).
TEST_F(AppShellTest, FramesRestOncePerFrameForWhatIsLeftOfTheCap)
{
    ShellApp& app = Start();
    app.SetFrameCap(30);
    EXPECT_EQ(app.GetFrameCap(), 30u);
    ZefPtr<GfxAlpha> game = MakeTask<GfxAlpha>("game");
    int updates = 0;
    std::vector<uint64_t> again;
    game->m_OnUpdate = [&](uint32_t) {
        if (++updates >= 3) {
            app.RestFrame(30);
            again.push_back(app.RestFrame(30));
        }
        if (updates == 4) {
            EXPECT_EQ(app.Quit(), S_OK);
        }
        return kTaskEveryFrame;
    };
    app.GetTaskManager()->AddTask(game.Get());
    const uint64_t start = PlatMonotonicMicroseconds();
    EXPECT_EQ(app.Run(), S_OK);
    // The first rest (end of frame 1) only notes the time; frames 2, 3 and 4 each rest until
    // 30 ms have passed since the one before.
    EXPECT_GE(PlatMonotonicMicroseconds() - start, 90000u);
    EXPECT_EQ(again, (std::vector<uint64_t>{0, 0}));
    EXPECT_EQ(app.GetFrameCount(), 4u);
}

// Idle long enough, on a screen that allows it, a frame rests for the whole rest period; a
// screen that does not allow it, a player who acted lately, or a rest period no longer than
// the cap keep the frame cap.
TEST_F(AppShellTest, AFrameRestsLongerOnlyWhenIdleOnAScreenThatAllowsIt)
{
    RestingApp& app = StartResting();
    app.SetFrameCap(5);
    struct Case
    {
        bool mayRest;
        uint32_t periodMs, afterMs;
        bool atRest;
    };
    for (const Case& c :
         {Case{true, 60, 0, true}, Case{false, 60, 0, false}, Case{true, 60, 600000, false}, Case{true, 5, 0, false}}) {
        app.m_MayRest = c.mayRest;
        app.SetRestCap(c.periodMs, c.afterMs);
        uint32_t last = uint32_t(ZefGetTimeMs());
        app.RunFrame(&last); // the first rest of a run may only note the time
        const uint64_t start = PlatMonotonicMicroseconds();
        app.RunFrame(&last);
        app.RunFrame(&last);
        EXPECT_EQ(app.WasAtRest(), c.atRest) << c.mayRest << " " << c.periodMs << " " << c.afterMs;
        if (c.atRest)
            EXPECT_GE(PlatMonotonicMicroseconds() - start, 2 * 55000u); // two frames at rest, 60 ms each
    }
}

// At rest only every n-th pass draws (a blank frame counts as presented when reused); the
// passes between still run, and the full pace draws every pass again.
TEST_F(AppShellTest, AtRestOnlyEveryNthPassIsDrawn)
{
    RestingApp& app = StartResting();
    app.SetFrameCap(2);
    app.SetRestCap(10, 0, 2);
    auto* renderer = static_cast<XOpenGLRenderManager*>(ZefGetRenderManager());
    ASSERT_NE(renderer, nullptr);
    auto presented = [&] { return renderer->GetFramesDrawn() + renderer->GetFramesReused(); };
    uint32_t last = uint32_t(ZefGetTimeMs());
    app.RunFrame(&last); // drawn, then the rest begins
    ASSERT_TRUE(app.WasAtRest());
    const uint32_t before = presented();
    const uint32_t framesBefore = app.GetFrameCount();
    for (int i = 0; i < 4; ++i)
        app.RunFrame(&last);
    EXPECT_EQ(app.GetFrameCount() - framesBefore, 4u);
    EXPECT_EQ(presented() - before, 2u);
    app.m_MayRest = false;
    app.RunFrame(&last); // the rest ends at this frame's end
    const uint32_t awake = presented();
    for (int i = 0; i < 3; ++i)
        app.RunFrame(&last);
    EXPECT_EQ(presented() - awake, 3u);
}

// The player's input ends a rest at once, and the frames after it keep the full pace.
TEST_F(AppShellTest, InputEndsARestAtOnce)
{
    RestingApp& app = StartResting();
    app.SetFrameCap(5);
    app.SetRestCap(20000, 1000);
    auto* window = static_cast<PlatWindow*>(ZefGetMainWindow());
    ASSERT_NE(window, nullptr);
    uint32_t last = uint32_t(ZefGetTimeMs());
    // The screen that may rest is up; then nobody does anything for longer than the second asked.
    app.RunFrame(&last);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    last = uint32_t(ZefGetTimeMs());
    std::thread player([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_A;
        key.key.keysym.sym = SDLK_a;
        SDL_PushEvent(&key);
    });
    const uint64_t start = PlatMonotonicMicroseconds();
    app.RunFrame(&last);
    player.join();
    // Far less than the 20 s rest: the key woke it.
    EXPECT_LT(PlatMonotonicMicroseconds() - start, 10000000u);
    EXPECT_TRUE(app.WasAtRest());
    app.RunFrame(&last); // pumps the key: the player is back
    EXPECT_GE(window->LastInputMicros(), start);
    app.RunFrame(&last);
    EXPECT_FALSE(app.WasAtRest());
}

// A screen that begins to allow a rest (the menu after the logo movies) gets its idle time at the
// full pace first, however long ago the player's last input was; then it rests.
TEST_F(AppShellTest, AScreenThatNewlyAllowsARestKeepsTheFullPaceForTheIdleTime)
{
    RestingApp& app = StartResting();
    app.SetFrameCap(5);
    app.SetRestCap(60, 300);
    app.m_MayRest = false; // a movie plays, nobody touches anything
    uint32_t last = uint32_t(ZefGetTimeMs());
    app.RunFrame(&last);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    app.RunFrame(&last);
    EXPECT_FALSE(app.WasAtRest());
    app.m_MayRest = true; // the movie is over: the menu
    app.RunFrame(&last);
    EXPECT_FALSE(app.WasAtRest());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    app.RunFrame(&last);
    EXPECT_TRUE(app.WasAtRest());
    // A fade takes the rest away; the screen after it starts over at the full pace.
    app.m_MayRest = false;
    app.RunFrame(&last);
    app.m_MayRest = true;
    app.RunFrame(&last);
    EXPECT_FALSE(app.WasAtRest());
}

TEST_F(AppShellTest, APendingDisplaySwitchFlipsFullScreenAndKeepsTheDevices)
{
    ShellApp& app = Start();
    // With the focus: a full-screen display without it would reopen as a window.
    app.SetDisplayFlags(app.GetDisplayFlags() | kDisplaySwitchPending | kDisplayChangeOption);
    EXPECT_EQ(app.Update(16), S_OK);
    EXPECT_EQ(app.GetDisplayFlags() & kDisplaySwitchPending, 0);
    EXPECT_NE(app.GetDisplayFlags() & kDisplayFullScreen, 0);
    EXPECT_EQ(ZefGetRenderManager()->GetDisplaySettings().FullScreen, 1);
    ASSERT_NE(ZefGetRenderManager()->GetWindow(), nullptr);
    ASSERT_NE(app.GetInputService()->GetDeviceManager(), nullptr);
    EXPECT_EQ(app.GetInputService()->GetDeviceManager()->Update(), S_OK);
    EXPECT_EQ(app.Update(16), S_OK);
}

TEST_F(AppShellTest, ShutdownRemovesEveryTaskBeforeTheDisplayGoes)
{
    ShellApp& app = Start();
    ZefPtr<SvcAlpha> service = MakeTask<SvcAlpha>("service");
    app.GetTaskManager()->AddTask(service.Get());
    bool displayOpen = false;
    service->m_OnCleanUp = [&](auto*) { displayOpen = ZefGetRenderManager() && ZefGetRenderManager()->GetWindow(); };
    EXPECT_EQ(app.Shutdown(), S_OK);
    EXPECT_TRUE(displayOpen);
    EXPECT_EQ(app.GetRenderManager(), nullptr);
    EXPECT_EQ(app.GetTaskManager()->GetFirstChildTask(kRootTaskId), 0);
    m_App.reset();
    EXPECT_EQ(ZefGetApp(), nullptr);
    EXPECT_EQ(InputService::Get(), nullptr);
}

} // namespace
