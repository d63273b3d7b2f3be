/*
 * Implements the camera tuning record from the header's field macro.
 */
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(FlyCameraPropertiesContainer, XContainer, ZN_FLY_CAMERA_PROPERTIES_CONTAINER_FIELDS)
