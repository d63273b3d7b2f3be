/*
 * Expands the ninja rope camera's field list into its record implementation.
 */
#include "code/brantle/data/world/NinjaCameraPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(NinjaCameraPropertiesContainer, XContainer, ZN_NINJA_CAMERA_PROPERTIES_CONTAINER_FIELDS)
