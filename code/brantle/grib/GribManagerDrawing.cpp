#include "code/brantle/grib/GribManagerDrawing.h"

namespace {
// Constant-initialised, so an installation at static registration never meets an unset table.
constinit GribManagerDrawingHooks sHooks{};
} // namespace

void SetGribManagerDrawingHooks(const GribManagerDrawingHooks& hooks)
{
    sHooks = hooks;
}

const GribManagerDrawingHooks& GetGribManagerDrawingHooks()
{
    return sHooks;
}

void GribManagerDrawingStarted()
{
    if (sHooks.started != nullptr)
        sHooks.started();
}

void GribManagerDrawingUpdate()
{
    if (sHooks.update != nullptr)
        sHooks.update();
}

void GribManagerDrawingStopped()
{
    if (sHooks.stopped != nullptr)
        sHooks.stopped();
}
