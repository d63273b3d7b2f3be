/*
 * Declares a record of eleven values, numbered 0 to 10: nine floats, one switch and one unsigned
 * whole number, all taken from a single field macro.
 */
#pragma once
// FlyCameraPropertiesContainer: the tuning of a camera that flies along with a moving object.
#include "code/brantle/data/records/GameRecord.h"

// Each entry is listed with zero or false, so a record left at these values has zero speeds, rates
// and distances, and code that divides by one of them must handle zero first. PauseDuration is
// unsigned: taking a larger elapsed time from it wraps round, as 0 minus 1 gives 4294967295, so
// compare before subtracting.
#define ZN_FLY_CAMERA_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                                        \
    FIELD(0, LagBehind, float, 0.0f, 0.0f)                                                                             \
    FIELD(1, LookAhead, float, 0.0f, 0.0f)                                                                             \
    FIELD(2, LookSpeed, float, 0.0f, 0.0f)                                                                             \
    FIELD(3, MinLookAt, float, 0.0f, 0.0f)                                                                             \
    FIELD(4, MinPosition, float, 0.0f, 0.0f)                                                                           \
    FIELD(5, PosSpeed, float, 0.0f, 0.0f)                                                                              \
    FIELD(6, UpSpeed, float, 0.0f, 0.0f)                                                                               \
    FIELD(7, Cut, bool, false, false)                                                                                  \
    FIELD(8, PosRate, float, 0.0f, 0.0f)                                                                               \
    FIELD(9, PauseDuration, uint32_t, 0, 0)                                                                            \
    FIELD(10, FinalDistance, float, 0.0f, 0.0f)

class FlyCameraPropertiesContainer : public XContainer
{
    ZN_DECLARE_RECORD(FlyCameraPropertiesContainer, XContainer, "{90B14B7E-56D2-4E88-93E6-CD92007A486D}",
                      ZN_FLY_CAMERA_PROPERTIES_CONTAINER_FIELDS)
};
