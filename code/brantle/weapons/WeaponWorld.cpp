#include "code/brantle/weapons/WeaponWorld.h"

namespace {

WeaponWorld gNoWorld;
WeaponWorld* gWorld = nullptr;

} // namespace

void SetWeaponWorld(WeaponWorld* world)
{
    gWorld = world;
}

WeaponWorld& GetWeaponWorld()
{
    return gWorld != nullptr ? *gWorld : gNoWorld;
}
