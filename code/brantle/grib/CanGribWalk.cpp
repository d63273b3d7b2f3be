/*
 * Refuses walking only to a slot whose record exists and has artillery mode set.
 */
#include "code/brantle/grib/CanGribWalk.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"

bool CanGribWalk(int32_t grib)
{
    const GribDataContainer* data = ZNGetGribData(grib);
    return data == nullptr || !data->GetArtilleryMode();
}
