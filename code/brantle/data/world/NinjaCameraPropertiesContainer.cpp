#include "code/brantle/data/world/NinjaCameraPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(NinjaCameraPropertiesContainer, XContainer, "{5FCB1D58-5CE6-4453-A03C-EC51082B84F3}",
                    ZN_NINJA_CAMERA_PROPERTIES_CONTAINER_FIELDS)
