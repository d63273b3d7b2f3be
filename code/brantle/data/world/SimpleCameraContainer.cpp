#include "code/brantle/data/world/SimpleCameraContainer.h"

ZN_IMPLEMENT_RECORD(SimpleCameraContainer, XContainer, "{D3C5ACB8-95E3-4CCB-8FCE-A9ED3997F989}",
                    ZN_SIMPLE_CAMERA_CONTAINER_FIELDS)
