#pragma once
// GribManagerDrawing: what the Grib manager asks of the drawing while it runs: the lights of the
// Grib and weapon models from its start to its clean-up, and a step of the drawing's own work on
// each of its updates (the line-of-sight sweep of the acting scenes). The drawing side installs the
// hooks at static registration; without them a match runs the same, undrawn. Nothing the hooks do
// may feed back into the match.
struct GribManagerDrawingHooks
{
    void (*started)() = nullptr;
    void (*update)() = nullptr;
    void (*stopped)() = nullptr;
};

// Empty hooks take the drawing away.
void SetGribManagerDrawingHooks(const GribManagerDrawingHooks& hooks);
const GribManagerDrawingHooks& GetGribManagerDrawingHooks();
// Each calls its hook when one is installed.
void GribManagerDrawingStarted();
void GribManagerDrawingUpdate();
void GribManagerDrawingStopped();
