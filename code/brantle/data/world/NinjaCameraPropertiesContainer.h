/*
 * Declares a plain data record of camera settings: eleven floats and no behaviour of its own. The
 * field list is written once and expanded by the class here and by the .cpp, which keeps the two
 * in agreement.
 */
#pragma once
// NinjaCameraPropertiesContainer: the tuning of the camera of a Grib on the ninja rope.
#include "code/brantle/data/records/GameRecord.h"

// Each row gives the field's number, name, type and two values, all zero here, so usable speeds,
// distance and pitch limit have to come from the data. ARRAY is taken but not used, because the
// record macros are handed lists of this one shape.
#define ZN_NINJA_CAMERA_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                                      \
    FIELD(0, DefaultYaw, float, 0.0f, 0.0f)                                                                            \
    FIELD(1, DefaultPitch, float, 0.0f, 0.0f)                                                                          \
    FIELD(2, PosUpdateSpeed, float, 0.0f, 0.0f)                                                                        \
    FIELD(3, LookUpdateSpeed, float, 0.0f, 0.0f)                                                                       \
    FIELD(4, DefaultDistance, float, 0.0f, 0.0f)                                                                       \
    FIELD(5, YawSpeed, float, 0.0f, 0.0f)                                                                              \
    FIELD(6, PitchSpeed, float, 0.0f, 0.0f)                                                                            \
    FIELD(7, MouseXSpeed, float, 0.0f, 0.0f)                                                                           \
    FIELD(8, MouseYSpeed, float, 0.0f, 0.0f)                                                                           \
    FIELD(9, MaxPitch, float, 0.0f, 0.0f)                                                                              \
    FIELD(10, ZoomSpeed, float, 0.0f, 0.0f)

// It adds no Read of its own, so no check on these settings, such as a range for MaxPitch, is
// attached here.
class NinjaCameraPropertiesContainer : public XContainer
{
    ZN_DECLARE_RECORD(NinjaCameraPropertiesContainer, XContainer, "{5FCB1D58-5CE6-4453-A03C-EC51082B84F3}",
                      ZN_NINJA_CAMERA_PROPERTIES_CONTAINER_FIELDS)
};
