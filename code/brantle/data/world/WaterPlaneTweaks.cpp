#include "code/brantle/data/world/WaterPlaneTweaks.h"

ZN_IMPLEMENT_RECORD(WaterPlaneTweaks, XContainer, "{A7EFF5DC-D474-43EF-9351-FE812BB7C0EF}",
                    ZN_WATER_PLANE_TWEAKS_FIELDS)
