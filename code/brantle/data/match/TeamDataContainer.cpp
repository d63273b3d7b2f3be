/*
 * Defines the camera distance names and the team record's schema.
 */
#include "code/brantle/data/match/TeamDataContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(CameraDistanceEnum, ZN_CAMERA_DISTANCES)
ZN_IMPLEMENT_RECORD(TeamDataContainer, XContainer, ZN_TEAM_DATA_FIELDS)
