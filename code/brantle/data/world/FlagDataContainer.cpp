#include "code/brantle/data/world/FlagDataContainer.h"

ZN_IMPLEMENT_RECORD(FlagDataContainer, XContainer, "{E773A429-E48A-4BA4-8671-FF87A3B25802}",
                    ZN_FLAG_DATA_CONTAINER_FIELDS)
