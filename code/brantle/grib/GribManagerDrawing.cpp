/*
 * Keeps one table of drawing callbacks, copied in whole, and forwards the manager's start, update
 * and stop to the matching entry; a null entry is skipped, so a partly filled table works and a
 * later installation replaces each entry.
 */
#include "code/brantle/grib/GribManagerDrawing.h"

namespace {
// Constant-initialised, so an installation at static registration never meets an unset table.
constinit GribManagerDrawingHooks sManagerDrawingHooks{};
} // namespace

void SetGribManagerDrawingHooks(const GribManagerDrawingHooks& hooks)
{
    sManagerDrawingHooks = hooks;
}

const GribManagerDrawingHooks& GetGribManagerDrawingHooks()
{
    return sManagerDrawingHooks;
}

void GribManagerDrawingStarted()
{
    if (sManagerDrawingHooks.started != nullptr)
        sManagerDrawingHooks.started();
}

void GribManagerDrawingUpdate()
{
    if (sManagerDrawingHooks.update != nullptr)
        sManagerDrawingHooks.update();
}

void GribManagerDrawingStopped()
{
    if (sManagerDrawingHooks.stopped != nullptr)
        sManagerDrawingHooks.stopped();
}
