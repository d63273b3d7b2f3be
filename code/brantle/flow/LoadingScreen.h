#pragma once
// The loading screen: what the display shows while the main thread loads (graphical sections,
// data banks, land building, path nodes) and no frame loop runs. While shown only the scene
// bins 61 and 62 are drawn: a small "Loading" picture, a four-frame animated picture, the
// localised word for loading and, before a game, one random tip. The loaders call the step
// between pieces of work; each step advances the animation (one frame per 50 ms at most, never
// skipping a frame), draws a frame when 50 ms have passed since the last one (so a display
// that waits for the vertical refresh never slows loading down), and always empties the game
// window's message queue and pumps the network game and the self-test.
//
// A set of free functions over process-wide state; main thread only. The step may run inside
// any loader, so window handlers run re-entrantly during loading.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

// The screen's constants.
constexpr uint32_t kLoadingFrameMs = 50;
constexpr uint32_t kLoadingFrameCount = 4;
constexpr uint32_t kLoadingTipCount = 44;
constexpr uint8_t kLoadingFirstBin = 61;
constexpr uint8_t kLoadingLastBin = 62;

// 0; E_FAIL (0x80004005) when already shown (nothing changes).
ZefResult ZNShowLoadingScreen();
// 0; E_FAIL with "Rendering not initialised" on the error log when not shown.
ZefResult ZNHideLoadingScreen();
// 0. Any time: when the screen is not shown it still pumps the window, network and self-test.
ZefResult ZNLoadingScreenStep();

// The steps of a redraw, creating what is missing (a text that was missing is tried again).
void ZNRedrawLoadingScreen();
void ZNCreateLoadingText();
void ZNCreateLoadingTip();

// Set between the screen's instances being made and its hiding; the rumble and the water read
// it.
bool ZNIsLoadingScreenUp();
bool ZNIsLoadingScreenShown();
// Whether a tip is shown; the flow control sets it before it shows the screen.
void ZNSetLoadingScreenTips(bool tips);
bool ZNGetLoadingScreenTips();
// The frame of the animated picture, 0 to 3.
uint32_t ZNGetLoadingFrame();
// The index (0 to 43) of the last tip drawn, -1 before the first; kept for the whole run.
int32_t ZNGetLastTipIndex();
// Frames drawn by the loading screen since the program started.
uint32_t ZNGetLoadingScreenFrameCount();
// The texts of the loading line and the two tip lines as last set (empty when none).
const char* ZNGetLoadingText();
const char* ZNGetLoadingTipLine(uint32_t line);

// The screen's instances (null while not shown or when the resource is missing).
enum ZNLoadingScreenPart
{
    kLoadingPicture,
    kLoadingAnimation,
    kLoadingText,
    kLoadingTipLine1,
    kLoadingTipLine2,
};
class XGraphicalInstanceCore;
XGraphicalInstanceCore* ZNGetLoadingScreenPart(ZNLoadingScreenPart part);

// The clock the screen reads (ZefGetTimeMs unless replaced; null restores it). Tests step it.
using ZNLoadingClock = uint32_t (*)();
void ZNSetLoadingScreenClock(ZNLoadingClock clock);
