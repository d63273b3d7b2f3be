#include "code/brantle/data/world/CrateDataContainer.h"

ZN_IMPLEMENT_RECORD(CrateDataContainer, XContainer, "{6339DE08-C416-49F2-B133-B26960B96541}",
                    ZN_CRATE_DATA_CONTAINER_FIELDS)
