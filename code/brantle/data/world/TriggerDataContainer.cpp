#include "code/brantle/data/world/TriggerDataContainer.h"

ZN_IMPLEMENT_RECORD(TriggerDataContainer, XContainer, "{E5DD74B7-7788-4F23-B7D8-D476E80B042E}",
                    ZN_TRIGGER_DATA_CONTAINER_FIELDS)
