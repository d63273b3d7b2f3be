// The Grib manager's drawing: the model lights and the line-of-sight sweep of the acting scenes,
// from the manager's start to its clean-up.
#include "code/brantle/graphics/GribLineOfSightSweep.h"
#include "code/brantle/graphics/GribModelLights.h"
#include "code/brantle/grib/GribManagerDrawing.h"

#include <memory>

namespace {

std::unique_ptr<GribLineOfSightSweep> sGribSweep;

void OnGribManagerStarted()
{
    CreateGribModelLights();
    sGribSweep = std::make_unique<GribLineOfSightSweep>();
}

void OnGribManagerUpdate()
{
    if (sGribSweep)
        sGribSweep->Step(GribLineOfSightSweep::CurrentGribs());
}

void OnGribManagerStopped()
{
    // Gone, the sweep's pending ray cast leaves the queue with it.
    sGribSweep.reset();
    RemoveGribModelLights();
}

[[maybe_unused]] const bool sGribManagerDrawingInstalled =
    (SetGribManagerDrawingHooks({&OnGribManagerStarted, &OnGribManagerUpdate, &OnGribManagerStopped}), true);

} // namespace

GribLineOfSightSweep* GetGribLineOfSightSweep()
{
    return sGribSweep.get();
}
