/*
 * Implements the camera record by expanding its field list once more.
 */
#include "code/brantle/data/world/TrackCameraContainer.h"

ZN_IMPLEMENT_RECORD(TrackCameraContainer, XContainer, ZN_TRACK_CAMERA_CONTAINER_FIELDS)
