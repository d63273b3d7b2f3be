#include "code/brantle/data/match/TeamDataContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(CameraDistanceEnum, ZN_CAMERA_DISTANCES)
ZN_IMPLEMENT_RECORD(TeamDataContainer, XContainer, "{189788F2-EB54-45AD-91D1-A6BE4A3A2CCC}", ZN_TEAM_DATA_FIELDS)
