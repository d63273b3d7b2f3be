#pragma once
// What the application's own services ask of services that come into being later (the flow
// control, the input translation, the camera manager): each installs its hooks while it lives
// and takes them away when it ends. An absent hook does nothing (reads false). Main thread only.

struct ZNFlowHooks
{
    // The flow control: a phase change is ready, and entering the next phase.
    bool (*IsStateChangeReady)() = nullptr;
    void (*EnterState)() = nullptr;
    // The input translation: rebuild the control groups (the language changed).
    void (*ReloadInputMappings)() = nullptr;
    // The camera manager: its per-frame shared state.
    void (*UpdateCameraSharedState)() = nullptr;
};

ZNFlowHooks& ZNGetFlowHooks();

// The quit flag: set by the flow control when the program begins to quit; the application then
// leaves the display mode alone when it loses the focus.
void ZNSetAppQuitting(bool quitting);
bool ZNIsAppQuitting();
