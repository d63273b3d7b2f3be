#pragma once
// TriggerDataContainer: how a trigger is set up: spawn locator, radius, which team slot or Grib may
// collect or destroy it (-1 any), hit points, collection by sheep, payloads and girders, and whether
// the computer players take it into account. The trigger logic takes the same parameters as
// "Trigger." data values.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_TRIGGER_DATA_CONTAINER_FIELDS(FIELD, ARRAY)                                                                 \
    FIELD(0, Spawn, XString, "TriggerSpawn", "TriggerSpawn")                                                           \
    FIELD(1, Radius, float, 1.0f, 1.0f)                                                                                \
    FIELD(2, Index, int32_t, -1, -1)                                                                                   \
    FIELD(3, TeamCollect, int32_t, -1, -1)                                                                             \
    FIELD(4, TeamDestroy, int32_t, -1, -1)                                                                             \
    FIELD(5, HitPoints, int32_t, 1, 1)                                                                                 \
    FIELD(6, SheepCollect, int32_t, 2000, 2000)                                                                        \
    FIELD(7, PayloadCollect, int32_t, 2000, 2000)                                                                      \
    FIELD(8, GirderCollect, int32_t, 0, 0)                                                                             \
    FIELD(9, GribCollect, int32_t, -1, -1)                                                                             \
    FIELD(10, AffectsAI, int32_t, 0, 0)

class TriggerDataContainer : public XContainer
{
    ZN_DECLARE_RECORD(TriggerDataContainer, XContainer, "{E5DD74B7-7788-4F23-B7D8-D476E80B042E}",
                      ZN_TRIGGER_DATA_CONTAINER_FIELDS)
};
