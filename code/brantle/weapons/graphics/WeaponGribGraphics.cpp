// The weapons' requests of the Grib graphics (WeaponGribGraphicHooks): the Grib graphic of the
// active Grib or of a slot carries them out, and without one (no Grib drawn, a slot without a
// Grib) they do nothing. Installed with the library, so every program that draws Gribs has them.
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"

namespace {

void WeaponGribSetActiveActorFlag(uint8_t bit, bool set)
{
    if (ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::GetActive())
        graphic->SetActorFlag(bit, set);
}

void WeaponGribSetAnimation(int32_t slot, const char* clip, float time, float weight)
{
    if (ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::ForSlot(slot))
        graphic->SetAnimation(clip, time, weight);
}

void WeaponGribSetHideFlags(int32_t slot, int32_t flags)
{
    if (ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::ForSlot(slot))
        graphic->SetHideFlags(flags);
}

void WeaponGribEndActing(int32_t slot)
{
    if (ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::ForSlot(slot))
        graphic->EndActing();
}

// A Grib that a payload carries is hidden for that reason alone, so the camera coming close and
// going again, or another reason ending, does not show it while it is carried.
void WeaponGribShowModel(int32_t slot, bool show)
{
    if (ZNGribGraphicEntity* graphic = ZNGribGraphicEntity::ForSlot(slot))
        graphic->SetHideFlags(show ? ~int32_t(kGribHidePayload) : int32_t(kGribHidePayload));
}

WeaponGribGraphicHooks WeaponGribGraphicsOfTheGribs()
{
    WeaponGribGraphicHooks hooks;
    hooks.setActiveOrientationX = &SetActiveGribOrientationX;
    hooks.setActiveOrientationZ = &SetActiveGribOrientationZ;
    hooks.setActiveActorFlag = &WeaponGribSetActiveActorFlag;
    hooks.setActiveAnimation = &SetActiveGribAnimation;
    hooks.setAnimation = &WeaponGribSetAnimation;
    hooks.setHideFlags = &WeaponGribSetHideFlags;
    hooks.endActing = &WeaponGribEndActing;
    hooks.showModel = &WeaponGribShowModel;
    return hooks;
}

[[maybe_unused]] const bool sWeaponGribGraphicsInstalled =
    (SetWeaponGribGraphicHooks(WeaponGribGraphicsOfTheGribs()), true);

} // namespace
