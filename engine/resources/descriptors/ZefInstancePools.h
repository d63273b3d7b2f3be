#pragma once
// The instance pool of each resource kind, for the manager's SetMaxInstances, GetMaxInstances
// and GetFreeInstances. Kinds whose instance class does not exist have no pool (null).
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"

class ZefInstancePool;

ZefInstancePool* ZefGetInstancePool(uint32_t kind);
