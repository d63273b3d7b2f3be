/*
 * Declares the camera record through one field list, which the class declaration and the .cpp both
 * expand, so a field is added in a single place.
 */
#pragma once
// TrackCameraContainer: the tuning of the camera that follows a predicted flight: distance, follow
// rates, the least time between cuts and its candidate view points.
#include "code/brantle/data/records/GameRecord.h"

// The entries are numbered 0 to 8 without gaps. ViewPoint is the one ARRAY entry and gives only an
// index, a name and an element type, while each FIELD entry also carries two values.
// MinTimeBetweenCuts is an unsigned integer, unlike the float settings around it.
#define ZN_TRACK_CAMERA_CONTAINER_FIELDS(FIELD, ARRAY)                                                                 \
    FIELD(0, Camera2ObjectDistance, float, 0.0f, 0.0f)                                                                 \
    FIELD(1, LookSpeed, float, 0.0f, 0.0f)                                                                             \
    FIELD(2, UpSpeed, float, 0.0f, 0.0f)                                                                               \
    FIELD(3, ZoomSpeed, float, 0.0f, 0.0f)                                                                             \
    FIELD(4, MinPreferredDistance, float, 0.0f, 0.0f)                                                                  \
    FIELD(5, MinPosition, float, 0.0f, 0.0f)                                                                           \
    FIELD(6, MinTimeBetweenCuts, uint32_t, 0, 0)                                                                       \
    ARRAY(7, ViewPoint, XVector3)                                                                                      \
    FIELD(8, CutWhenStartOffScreen, bool, false, false)

class TrackCameraContainer : public XContainer
{
    ZN_DECLARE_RECORD(TrackCameraContainer, XContainer, "{E746407C-AB92-4641-A171-880E86B8602C}",
                      ZN_TRACK_CAMERA_CONTAINER_FIELDS)
};
