#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(FlyCameraPropertiesContainer, XContainer, "{90B14B7E-56D2-4E88-93E6-CD92007A486D}",
                    ZN_FLY_CAMERA_PROPERTIES_CONTAINER_FIELDS)
