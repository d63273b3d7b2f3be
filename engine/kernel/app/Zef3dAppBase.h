#pragma once
// Zef3dAppBase: the application with a display. It keeps the display request (800 x 600
// windowed unless the switches say otherwise), the render manager and the default camera,
// the time scale and the running flag, and runs the frame loop: render, then (while task
// updates are on) the task update, the window messages and a pending display switch.
//
// Between frames the loop rests instead of drawing again at once: a frame that has not rested
// through RestFrame (the game's own frame cap, called from its scene update) rests at its end
// for what is left of the frame cap; while the render manager is paused (a hidden window) frames
// are at least kPausedFrameMs apart. The display also waits for the screen's refresh when the
// driver can (the window's swap interval).
#include "engine/kernel/app/XAppRenderManager.h"
#include "engine/kernel/app/XDisplaySettings.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/system/ZefFramePacer.h"
#include "engine/runtime/system/ZefFrameTimer.h"

// Application flags.
constexpr uint32_t kAppRunning = 0x01;
// Display flags.
constexpr uint8_t kDisplayFullScreen = 0x01;
constexpr uint8_t kDisplaySwitchPending = 0x02;
constexpr uint8_t kDisplayWindowOption = 0x04;
constexpr uint8_t kDisplayChangeOption = 0x08;
// Update flags.
constexpr uint8_t kUpdateTasks = 0x02;
constexpr uint8_t kUpdatePumping = 0x08;
constexpr uint8_t kUpdateOwnsStatistics = 0x10;
constexpr uint8_t kUpdateSecondFrame = 0x20;
// The display kind of the OpenGL render manager, the only kind.
constexpr uint32_t kDisplayKindOpenGL = 2;
// A frame advances the game by at most this much (before the time scale).
constexpr uint32_t kMaxFrameMs = 100;
// The largest display width or height the switches and the menus take.
constexpr uint32_t kMaxDisplaySize = 16384;
// The shell's own frame cap unless the game sets another: at most 250 frames a second.
constexpr uint32_t kDefaultFrameCapMs = 4;
// Frames that draw nothing (the render manager paused) are at least this far apart.
constexpr uint32_t kPausedFrameMs = 16;

class Zef3dAppBase : public ZefAppBase
{
public:
    Zef3dAppBase();
    ~Zef3dAppBase() override;

    int32_t HandleAppMessage(TaskMessage* message) override;
    float SetTimeScale(float scale) override;
    ZefResult Quit() override;
    ZefResult Run() override;
    // Creates the display.
    ZefResult AppInit() override;
    // Shuts the render manager down and releases it.
    ZefResult AppShutdown() override;
    int32_t PumpMessages() override;
    ZefResult PreRun() override;
    ZefResult Update(uint32_t elapsedMs) override;

    // The scaled frame time of a frame that took elapsedMs.
    uint32_t ScaleFrameTime(uint32_t elapsedMs) const;
    // Sleeps for what is left of periodMs since the previous rest, once per frame: a second call
    // in the same frame returns at once, and the frame's own rest at its end is skipped. Returns
    // the microseconds slept.
    uint64_t RestFrame(uint32_t periodMs);
    // The shortest frame the loop lets pass without resting (0: frames are not held back).
    void SetFrameCap(uint32_t periodMs) { m_FrameCapMs = periodMs; }
    uint32_t GetFrameCap() const { return m_FrameCapMs; }
    // At rest (no player input for afterMs, and CanRestBetweenFrames has allowed it for afterMs)
    // frames are at least periodMs apart and only every drawEvery-th of them is drawn (the others
    // keep the clock and the tasks going); the player's next input ends the rest at once. A
    // period no longer than the frame cap switches resting off (the default).
    void SetRestCap(uint32_t periodMs, uint32_t afterMs, uint32_t drawEvery = 1)
    {
        m_RestCapMs = periodMs;
        m_RestAfterMs = afterMs;
        m_RestDrawEvery = drawEvery > 0 ? drawEvery : 1;
    }
    uint32_t GetRestCap() const { return m_RestCapMs; }
    // Whether the last frame rested as at rest.
    bool WasAtRest() const { return m_AtRest; }
    // Runs one pass of the loop: a frame, then its rest.
    void RunFrame(uint32_t* last);
    // The longer rest of a frame at rest (see SetRestCap); capMs: what the frame rested already.
    void RestWhileIdle(uint32_t capMs);
    // The display request from the fields.
    XDisplaySettings GetDisplaySettings() const;
    // Asks for another display size and mode (sizes from 1 to kMaxDisplaySize; false and no
    // change for others). The fields change at once; the render manager reopens the display
    // with them after the frame's task update, where a full-screen switch is applied too.
    bool RequestDisplayMode(uint32_t width, uint32_t height, bool fullScreen);
    bool IsDisplayModePending() const { return m_DisplayModePending; }
    // Which display values the user's own switches gave (kUserGave*); a display choice saved by
    // the game gives way to them.
    static constexpr uint8_t kUserGaveWidth = 0x01;
    static constexpr uint8_t kUserGaveHeight = 0x02;
    static constexpr uint8_t kUserGaveScreenMode = 0x04;
    uint8_t GetUserDisplaySwitches() const { return m_UserDisplaySwitches; }

    bool IsRunning() const { return (m_AppFlags & kAppRunning) != 0; }
    float GetTimeScale() const { return m_TimeScale; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint8_t GetDisplayFlags() const { return m_DisplayFlags; }
    void SetDisplayFlags(uint8_t flags) { m_DisplayFlags = flags; }
    uint8_t GetUpdateFlags() const { return m_UpdateFlags; }
    void SetUpdateFlags(uint8_t flags) { m_UpdateFlags = flags; }
    uint32_t GetFrameCount() const { return m_FrameCount; }
    uint64_t GetDroppedFrameMs() const override { return m_DroppedFrameMs; }
    uint32_t GetTaskUpdateMicros() const { return m_TaskUpdateMicros; }
    XAppRenderManager* GetRenderManager() const { return m_pRenderManager.Get(); }
    // The default camera (an XCamera of the render layer).
    XUnknown* GetCamera() const { return m_pCamera.Get(); }
    XTextStream& GetStatistics() { return m_Statistics; }

    // The running application (the latest constructed that still exists).
    static Zef3dAppBase* GetRunning();
    // Whether frames reach a display: false in a program run without one (a headless match), whose
    // pictures nobody sees; true when no application runs (a test poses its pictures itself).
    static bool ShowsFrames();

protected:
    // Whether what is on screen may be drawn at the rest pace while nobody plays (an idle menu
    // may; a match, a movie or a fade may not). No by default.
    virtual bool CanRestBetweenFrames() const { return false; }
    // Creates the render manager (by class GUID) and the default camera.
    ZefResult CreateDisplay();
    // Reopens the display with the fields' size and mode (a requested display mode).
    void ApplyDisplayMode();

    float m_TimeScale = 1.0f;
    uint32_t m_AppFlags = kAppRunning;
    uint32_t m_DisplayKind = kDisplayKindOpenGL;
    uint32_t m_Width = 800;
    uint32_t m_Height = 600;
    uint8_t m_DisplayFlags = 0;
    uint8_t m_MinDepth = 24;
    uint8_t m_MaxDepth = 32;
    uint8_t m_MinRefresh = 60;
    uint8_t m_MaxRefresh = 60;
    ZefPtr<XUnknown> m_pCamera;
    ZefPtr<XAppRenderManager> m_pRenderManager;
    XTextStream m_Statistics; // writes nowhere until the debug text takes it
    uint8_t m_UpdateFlags = kUpdateTasks;
    uint32_t m_FrameCount = 0;
    uint64_t m_DroppedFrameMs = 0;
    uint32_t m_TaskUpdateMicros = 0;
    ZefFrameTimer m_FrameTimer{100};
    ZefFramePacer m_FramePacer;
    uint32_t m_FrameCapMs = kDefaultFrameCapMs;
    uint32_t m_RestCapMs = 0;
    uint32_t m_RestAfterMs = 0;
    uint32_t m_RestDrawEvery = 1;
    uint32_t m_RestPasses = 0; // passes since the last drawn frame at rest
    uint32_t m_UndrawnMs = 0;  // the frame time of those passes, for the next drawn frame
    uint64_t m_FrameStartMicros = 0;
    bool m_DisplayModePending = false;
    uint8_t m_UserDisplaySwitches = 0;
    bool m_RestedThisFrame = false;
    bool m_AtRest = false;
    bool m_CouldRest = false;           // whether the last frame's screen allowed a rest
    uint64_t m_RestableSinceMicros = 0; // when the screen began to allow it
};

// The running application, or null.
Zef3dAppBase* ZefGetApp();

// Asks the running program to end at its next message pump (safe from a signal handler).
void ZefRequestQuit();
bool ZefQuitRequested();
