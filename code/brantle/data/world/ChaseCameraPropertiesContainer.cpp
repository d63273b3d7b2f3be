/*
 * Defines the record members that the chase camera's header declares.
 */
#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(ChaseCameraPropertiesContainer, OccludingCameraPropertiesContainer,
                    ZN_CHASE_CAMERA_PROPERTIES_CONTAINER_FIELDS)
