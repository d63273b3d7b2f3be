#pragma once
// How many of an inventory item a Grib may use now: 0 while its team's delay for the item runs
// or the Grib may not use it; otherwise unlimited (-1) when the Grib's, its team's or its
// allied group's inventory holds 255, else the sum of the three amounts. Reads the record
// caches, "ActiveGribIndex" and the team's "Inventory%d.WeaponDelays".
#include <cstdint>

constexpr int32_t kActiveGrib = -1;
constexpr int32_t kUnlimitedCount = -1;

// Grib slot kActiveGrib means the active Grib; id kWeaponUndefined (66) its current weapon.
// Anything that cannot be found (slot, team, delays) answers 0 with one log line.
int32_t ZNGetAvailableWeaponCount(int32_t grib, uint32_t id);
// The count of the active Grib's current weapon.
int32_t ZNGetActiveWeaponCount();
