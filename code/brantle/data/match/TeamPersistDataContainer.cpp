/*
 * Registers the per-team record and builds its one-counter schema.
 */
#include "code/brantle/data/match/TeamPersistDataContainer.h"

ZN_IMPLEMENT_RECORD(TeamPersistDataContainer, XContainer, ZN_TEAM_PERSIST_DATA_FIELDS)
