#include "code/brantle/data/weapons/MineFactoryContainer.h"

ZN_IMPLEMENT_RECORD(MineFactoryContainer, XContainer, "{9EB665F1-5DD4-4B2D-82FF-16A36732F208}", ZN_MINE_FACTORY_FIELDS)
