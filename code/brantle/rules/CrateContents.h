#pragma once
// What a crate holds and says: its type from the type text, its contents (an inventory id) from
// the contents text, the count text and the crate's display text, and the inventory arithmetic
// of a collection. The texts come from level scripts and schemes: every text is checked against
// the fixed names and anything else is refused (never used as a format or an index).
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <cstdint>
#include <string>

class WeaponInventory;

enum CrateType : int32_t
{
    kCrateWeapon = 0,
    kCrateHealth = 1,
    kCrateUtility = 2,
    kCrateTarget = 3,
    kCrateMystery = 4,
    kCrateCustom = 5,
};

// The type of a type text, compared without regard to case ("Weapon", "health", ...); -1 for
// any other text (and for null).
int32_t CrateTypeFromText(const char* text);
// The collision category of a crate of the type (2 for an unknown type).
uint32_t CrateCategoryOfType(int32_t type);

// The contents id a weapon, utility or mystery crate accepts for the text (the exact enumerator
// name): weapons 1-29 or kWeaponUndefined, utilities 34-46, mysteries 49-63. False for any other
// text or type.
bool ParseCrateContents(int32_t type, const char* text, uint32_t* id);

// The count as shown: decimal, or the unlimited sign (character 190, UTF-8) for -1.
std::string CrateCountText(int32_t count);
// A health crate's text: "+25 " and the health word ("+" only for a count above 0).
std::string HealthCrateText(int32_t count, const char* healthWord);

// An inventory amount after a crate's count is added: unlimited (255) stays; -1 makes it
// unlimited; otherwise the sum, kept within 0 .. 254.
uint8_t AddCrateAmount(uint8_t amount, int32_t count);
// The id a disarm takes one of: from start (0-64) upwards, wrapping after 64, the first whose
// amount is a finite count above 0 (never an unlimited 255); -1 when there is none.
int32_t FindDisarmTarget(const WeaponInventory& inventory, uint32_t start);
