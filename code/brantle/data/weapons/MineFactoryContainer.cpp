/*
 * Expands the mine factory field list into the definitions that back the record declared in the
 * header.
 */
#include "code/brantle/data/weapons/MineFactoryContainer.h"

ZN_IMPLEMENT_RECORD(MineFactoryContainer, XContainer, ZN_MINE_FACTORY_FIELDS)
