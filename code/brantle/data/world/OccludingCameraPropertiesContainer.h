/*
 * Declares the settings record for a following camera as one list of 34 rows, numbered 0 to 33,
 * and a class generated from it. The class only carries values; moving the camera and testing for
 * occlusion are left to the code that reads them. The list is expanded here for the declaration
 * and again in the .cpp for the implementation, so a field is added or changed in one place.
 */
#pragma once
// OccludingCameraPropertiesContainer: the tuning of cameras that follow a subject and keep the land
// from hiding it: height band and rates, distance, look-above and look-ahead offsets, update rates,
// yaw and mouse rates, zoom limits, the occlusion test and the rates used while avoiding it, the
// subject's tail and head offsets, the double-hit threshold and the scale against gimbal flips.
#include "code/brantle/data/records/GameRecord.h"

// Both values in each row are zero or false, so a record that gets no data has no height band, no
// distance and no movement rates. Most rows are floats; DblHitThres is a signed integer and
// TimeBeforeZoomOut an unsigned one, so the latter cannot hold a negative time. TailOffset and
// HeadOffset put XVector3{0.0f, 0.0f, 0.0f} in parentheses, as its commas would otherwise split it
// into three macro arguments. A new row needs a backslash at its end unless it is last, and a //
// comment inside the list would swallow the rows joined after it.
#define ZN_OCCLUDING_CAMERA_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                                  \
    FIELD(0, AntiGimScale, float, 0.0f, 0.0f)                                                                          \
    FIELD(1, DblHitThres, int32_t, 0, 0)                                                                               \
    FIELD(2, DefaultHeight, float, 0.0f, 0.0f)                                                                         \
    FIELD(3, DistFromObject, float, 0.0f, 0.0f)                                                                        \
    FIELD(4, HeightSpeed, float, 0.0f, 0.0f)                                                                           \
    FIELD(5, LkAboveSpdScale, float, 0.0f, 0.0f)                                                                       \
    FIELD(6, LookAboveObject, float, 0.0f, 0.0f)                                                                       \
    FIELD(7, LookAheadScale, float, 0.0f, 0.0f)                                                                        \
    FIELD(8, LookAheadSpeed, float, 0.0f, 0.0f)                                                                        \
    FIELD(9, LookUpdateSpeed, float, 0.0f, 0.0f)                                                                       \
    FIELD(10, MaxHeight, float, 0.0f, 0.0f)                                                                            \
    FIELD(11, MaxLkAheadDist, float, 0.0f, 0.0f)                                                                       \
    FIELD(12, MaxLookAboveObj, float, 0.0f, 0.0f)                                                                      \
    FIELD(13, MinHeight, float, 0.0f, 0.0f)                                                                            \
    FIELD(14, MinLookAt, float, 0.0f, 0.0f)                                                                            \
    FIELD(15, MinPosition, float, 0.0f, 0.0f)                                                                          \
    FIELD(16, MinZoomDist, float, 0.0f, 0.0f)                                                                          \
    FIELD(17, MouseXSpeed, float, 0.0f, 0.0f)                                                                          \
    FIELD(18, MouseYSpeed, float, 0.0f, 0.0f)                                                                          \
    FIELD(19, OccDestSize, float, 0.0f, 0.0f)                                                                          \
    FIELD(20, OccHeightSpeed, float, 0.0f, 0.0f)                                                                       \
    FIELD(21, OcclusionSize, float, 0.0f, 0.0f)                                                                        \
    FIELD(22, OccYawSpeed, float, 0.0f, 0.0f)                                                                          \
    FIELD(23, OccZoomInSpeed, float, 0.0f, 0.0f)                                                                       \
    FIELD(24, OccZoomOutSpeed, float, 0.0f, 0.0f)                                                                      \
    FIELD(25, TimeBeforeZoomOut, uint32_t, 0, 0)                                                                       \
    FIELD(26, PosUpdateSpeed, float, 0.0f, 0.0f)                                                                       \
    FIELD(27, StartYaw, float, 0.0f, 0.0f)                                                                             \
    FIELD(28, UpUpdateSpeed, float, 0.0f, 0.0f)                                                                        \
    FIELD(29, YawSpeed, float, 0.0f, 0.0f)                                                                             \
    FIELD(30, ZoomOffsetDist, float, 0.0f, 0.0f)                                                                       \
    FIELD(31, TailOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                        \
    FIELD(32, HeadOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                        \
    FIELD(33, ResetYaw, bool, false, false)

// Limits that belong together, such as MinHeight with MaxHeight, are separate fields, and this
// class adds no Read that compares them. Keeping the minimum at or below the maximum is therefore
// up to the data.
class OccludingCameraPropertiesContainer : public XContainer
{
    // The macro is given the list by name and expands it itself, so the list has to be defined by
    // the time this line is expanded, and the row types have to be known by then too.
    ZN_DECLARE_RECORD(OccludingCameraPropertiesContainer, XContainer, "{51D74BFA-CA52-41A3-ABCB-A0D0F330B512}",
                      ZN_OCCLUDING_CAMERA_PROPERTIES_CONTAINER_FIELDS)
};
