#pragma once
// ChaseCameraPropertiesContainer: an occluding camera that may cut away when the retreat begins.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"

#define ZN_CHASE_CAMERA_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY) FIELD(34, CutOnRetreat, bool, false, false)

class ChaseCameraPropertiesContainer : public OccludingCameraPropertiesContainer
{
    ZN_DECLARE_RECORD(ChaseCameraPropertiesContainer, OccludingCameraPropertiesContainer,
                      "{A6FE8A24-4082-4782-8C5A-798A695CC732}", ZN_CHASE_CAMERA_PROPERTIES_CONTAINER_FIELDS)
};
