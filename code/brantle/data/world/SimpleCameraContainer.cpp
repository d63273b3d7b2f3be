/*
 * Implements the record from the same field list the header uses.
 */
#include "code/brantle/data/world/SimpleCameraContainer.h"

ZN_IMPLEMENT_RECORD(SimpleCameraContainer, XContainer, ZN_SIMPLE_CAMERA_CONTAINER_FIELDS)
