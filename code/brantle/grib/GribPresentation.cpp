#include "code/brantle/grib/GribPresentation.h"

namespace {
// Constant-initialised, so an installation at static registration never meets an unset table.
constinit GribPresentationHooks sHooks{};
} // namespace

void SetGribPresentationHooks(const GribPresentationHooks& hooks)
{
    sHooks = hooks;
}

const GribPresentationHooks& GetGribPresentationHooks()
{
    return sHooks;
}

GribPresentation* CreateGribPresentation(LogicEntity* grib, int32_t slot)
{
    return sHooks.create != nullptr && grib != nullptr ? sHooks.create(grib, slot) : nullptr;
}

GribPresentation* FindGribPresentation(int32_t slot)
{
    return sHooks.forSlot != nullptr ? sHooks.forSlot(slot) : nullptr;
}
