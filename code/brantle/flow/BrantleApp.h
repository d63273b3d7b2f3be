#pragma once
// The game's application object: the engine's task application plus the game's own switches
// and start-up. Built on the stack of ZefRunApp for the whole run.
#include "engine/kernel/app/ZefTaskAppBase.h"

class BrantleApp : public ZefTaskAppBase
{
public:
    using Super_t = ZefTaskAppBase;

    int32_t HandleAppMessage(TaskMessage* message) override;
    ZefResult AppInit() override;
    ZefResult AppShutdown() override;
    ZefResult PreRun() override;
    ZefResult Update(uint32_t elapsedMs) override;
    ZefResult TaskUpdate(uint32_t frameMs) override;
    ZefResult PostDisplayInit() override;
    // The game's switches first, then the engine's; names neither knows are reported.
    bool HandleOption(const char* name, const char* value) override;

    // "/SHOWOVERLAY" on, "/NOOVERLAY" off: the debug font's on-screen text with the per-frame
    // statistics line.
    bool GetShowOverlay() const { return m_ShowOverlay; }

    // The font the on-screen text is drawn with, from the data folder.
    static constexpr const char* kOverlayFont = "font.tga";
    // The game draws at most one frame per this many milliseconds and rests in between.
    static constexpr uint32_t kFrameCapMs = 16;

private:
    bool m_ShowOverlay = false;
};
