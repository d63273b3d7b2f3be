#include "code/brantle/data/world/EffectDetailsContainer.h"

ZN_IMPLEMENT_RECORD(EffectDetailsContainer, XContainer, "{885658BF-DBAB-49AC-B9B3-008FCF5E5694}",
                    ZN_EFFECT_DETAILS_CONTAINER_FIELDS)
