#include "code/brantle/data/match/TeamPersistDataContainer.h"

ZN_IMPLEMENT_RECORD(TeamPersistDataContainer, XContainer, "{915EA34F-1A83-436F-B694-7E32180A7590}",
                    ZN_TEAM_PERSIST_DATA_FIELDS)
