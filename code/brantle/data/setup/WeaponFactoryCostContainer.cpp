#include "code/brantle/data/setup/WeaponFactoryCostContainer.h"

ZN_IMPLEMENT_RECORD(WeaponFactoryCostContainer, XContainer, "{64AABA32-6319-409D-8D94-B2CB5B4FB2FB}",
                    ZN_WEAPON_FACTORY_COST_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryAirstrikeCostContainer, WeaponFactoryCostContainer,
                    "{7758F5EF-436F-4D52-B771-D40F3152D0EF}", ZN_WEAPON_FACTORY_AIRSTRIKE_COST_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryLanchedCostContainer, WeaponFactoryCostContainer,
                    "{0F4C7347-D342-4CFD-AA55-4C59182405FE}", ZN_WEAPON_FACTORY_LAUNCHED_COST_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryThrownCostContainer, WeaponFactoryCostContainer,
                    "{60AB9C20-7EB7-44CE-A8E8-136B18FF1AE9}", ZN_WEAPON_FACTORY_THROWN_COST_FIELDS)
