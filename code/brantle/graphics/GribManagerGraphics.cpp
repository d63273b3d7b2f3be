// The Grib manager's drawing: the model lights and the line-of-sight sweep of the acting scenes,
// from the manager's start to its clean-up.
#include "code/brantle/graphics/GribLineOfSightSweep.h"
#include "code/brantle/graphics/GribModelLights.h"
#include "code/brantle/grib/GribManagerDrawing.h"

#include <memory>

namespace {

std::unique_ptr<GribLineOfSightSweep> sSweep;

void OnManagerStarted()
{
    CreateGribModelLights();
    sSweep = std::make_unique<GribLineOfSightSweep>();
}

void OnManagerUpdate()
{
    if (sSweep)
        sSweep->Step(GribLineOfSightSweep::CurrentGribs());
}

void OnManagerStopped()
{
    // Gone, the sweep's pending ray cast leaves the queue with it.
    sSweep.reset();
    RemoveGribModelLights();
}

[[maybe_unused]] const bool sInstalled =
    (SetGribManagerDrawingHooks({&OnManagerStarted, &OnManagerUpdate, &OnManagerStopped}), true);

} // namespace

GribLineOfSightSweep* GetGribLineOfSightSweep()
{
    return sSweep.get();
}
