#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(ChaseCameraPropertiesContainer, OccludingCameraPropertiesContainer,
                    "{A6FE8A24-4082-4782-8C5A-798A695CC732}", ZN_CHASE_CAMERA_PROPERTIES_CONTAINER_FIELDS)
