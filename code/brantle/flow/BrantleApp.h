#pragma once
// The game's application object: the engine's task application with the game's switches, its
// resource tables, its two root tasks (the root service and, under it, the application data
// service, from which every other game task is made), the mouse pointer (hidden and captured
// while the game has the focus), focus changes, and the network link kept serviced while the
// game is paused. Built on the stack of ZefRunApp for the whole run.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/flow/UpdateTimeMeter.h"
#include "code/brantle/net/NetBandwidthMeter.h"
#include "engine/kernel/app/ZefTaskAppBase.h"

#include <string>

class BrantleApp : public ZefTaskAppBase
{
public:
    using Super_t = ZefTaskAppBase;

    // Focus changes and clicks, then the base handler.
    int32_t HandleAppMessage(TaskMessage* message) override;
    // Hides the mouse, then the base initialisation (which reads the switches and makes the
    // display, calling PostDisplayInit for the resource tables before the display starts).
    ZefResult AppInit() override;
    // Shows the mouse, then the base shut-down (which removes every task).
    ZefResult AppShutdown() override;
    // The game's root tasks, before the first frame.
    ZefResult PreRun() override;
    ZefResult Update(uint32_t elapsedMs) override;
    ZefResult TaskUpdate(uint32_t frameMs) override;
    // The game's resource tables go to the graphical resource manager.
    ZefResult PostDisplayInit() override;
    // The game's switches first, then the engine's.
    bool HandleOption(const char* name, const char* value) override;

    // Keeps the network link serviced while no task runs.
    void PausedUpdate();
    void StartTasks();
    static void HideMouse();
    static void ShowMouse();

    // "/SHOWOVERLAY" on, "/NOOVERLAY" off: the debug font's on-screen text with the per-frame
    // statistics line.
    bool GetShowOverlay() const;
    // "/SHOWNETBANDWIDTH": the on-screen text shows, during a network game, the link's bytes in
    // and out per second; the line the last frame showed (empty when it showed none).
    const std::string& GetNetBandwidthLine() const { return m_NetBandwidthLine; }
    // "/DEBUGUPDATE": the on-screen text shows how long the game's tasks took to update; the line
    // the last frame showed (empty without the switch).
    const std::string& GetUpdateTimeLine() const { return m_UpdateTimeLine; }
    // The heap line of the last frame ("Heap free:  %.2f%%  -  %dKb").
    const std::string& GetHeapLine() const { return m_HeapLine; }
    // The full-screen display gave way to the desktop when the focus went.
    bool HasLeftFullScreen() const { return m_LeftFullScreen; }

    // The font the on-screen text is drawn with, from the data folder.
    static constexpr const char* kOverlayFont = "font.tga";
    // The game draws at most one frame per this many milliseconds and rests in between (the
    // application data service then keeps the cap "/MAXFPS" asks for).
    static constexpr uint32_t kFrameCapMs = AppData::kDefaultFrameMs;
    // A menu nobody has touched for kRestAfterMs runs a pass every kRestFrameMs and draws every
    // kRestDrawEvery-th of them (the slow background changes little between frames); a key, the
    // mouse or a joystick brings the full pace back at once. The pass stays under the longest
    // frame step of the game clock, so its clock and the network keep their pace.
    static constexpr uint32_t kRestFrameMs = 96;
    static constexpr uint32_t kRestDrawEvery = 8;
    static constexpr uint32_t kRestAfterMs = 5000;

protected:
    // At rest only in the menus themselves: not during a match (the attract game included), a
    // movie, a fade or a change of screen.
    bool CanRestBetweenFrames() const override;

private:
    std::string m_HeapLine;
    NetBandwidthMeter m_NetBandwidth;
    UpdateTimeMeter m_UpdateTime;
    std::string m_UpdateTimeLine;
    std::string m_NetBandwidthLine;
    // The full-screen display became a window when the focus went; it goes back with the focus.
    bool m_LeftFullScreen = false;
    // Whether the log last said the menu rests.
    bool m_LoggedAtRest = false;
};
