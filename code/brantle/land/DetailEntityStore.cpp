/*
 * Expands the record macro over the field list in the header.
 */
#include "code/brantle/land/DetailEntityStore.h"

ZN_IMPLEMENT_RECORD(DetailEntityStore, XNode, ZN_DETAIL_ENTITY_STORE_FIELDS)
