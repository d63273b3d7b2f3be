/*
 * Implements the base and its three price tables from the header's field lists. Each table names
 * its parent here and in its declaration, so change both together.
 */
#include "code/brantle/data/setup/WeaponFactoryCostContainer.h"

ZN_IMPLEMENT_RECORD(WeaponFactoryCostContainer, XContainer, ZN_WEAPON_FACTORY_COST_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryAirstrikeCostContainer, WeaponFactoryCostContainer,
                    ZN_WEAPON_FACTORY_AIRSTRIKE_COST_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryLanchedCostContainer, WeaponFactoryCostContainer,
                    ZN_WEAPON_FACTORY_LAUNCHED_COST_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryThrownCostContainer, WeaponFactoryCostContainer, ZN_WEAPON_FACTORY_THROWN_COST_FIELDS)
