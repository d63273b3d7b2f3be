#pragma once
// What must keep running while the frame loop does not: during a long load on the main thread
// and while the game is paused, the network game service and the self-test install their pump
// here while they live (null withdraws it); and long loads (land building, the computer
// players' path nodes) call the loading progress step between pieces of work, which the
// loading screen installs while it shows. Absent hooks do nothing. Main thread only.
#include <cstdint>

using ZNServicePump = void (*)(uint32_t nowMs);
using ZNProgressStep = void (*)();

void ZNSetNetworkPump(ZNServicePump pump);
ZNServicePump ZNGetNetworkPump();
void ZNSetSelfTestPump(ZNServicePump pump);
ZNServicePump ZNGetSelfTestPump();

void ZNSetLoadingProgressStep(ZNProgressStep step);
ZNProgressStep ZNGetLoadingProgressStep();
// Runs the installed step; nothing when none is installed.
void ZNLoadingProgressStep();
