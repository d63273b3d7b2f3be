#pragma once
// Lookups in the custom weapon stores ("DATA.Weapons" first, then "DATA.LockedWeapons"), shared
// by the team control service's weapon operations. Main thread only.
#include "engine/runtime/object/ZefPtr.h"

#include <string>

class StoreWeaponFactory;
class WeaponFactoryCollective;
class WeaponFactoryContainer;

namespace CustomWeaponStore {

// The store of that name, or null (logged when asked).
WeaponFactoryCollective* FindStore(const char* name, bool logMissing);
// The first weapon of that name (exact); stock tells whether it came from the stock store.
const StoreWeaponFactory* FindWeapon(const char* name, bool* stock);
// A stock weapon's name is a text id: its text, or ">" name "<" without one; the player's
// weapons are shown by their names.
std::string DisplayName(const char* name, bool stock);
// A copy of a weapon part (a fresh default part for a missing one).
ZefPtr<WeaponFactoryContainer> CopyPart(const WeaponFactoryContainer* part);

} // namespace CustomWeaponStore
