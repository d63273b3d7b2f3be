/*
 * Expands the occluding camera's field list into its record implementation.
 */
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(OccludingCameraPropertiesContainer, XContainer, "{51D74BFA-CA52-41A3-ABCB-A0D0F330B512}",
                    ZN_OCCLUDING_CAMERA_PROPERTIES_CONTAINER_FIELDS)
