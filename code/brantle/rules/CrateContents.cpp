/*
 * Turns script text into crate types and inventory ids, and crate counts into display text and
 * inventory amounts. Lookups walk fixed tables or id ranges and compare whole names, so an
 * unmatched text yields -1 or false. The functions keep no state between calls; the id found by
 * ParseCrateContents is what the inventory functions later count by.
 */
#include "code/brantle/rules/CrateContents.h"

#include "code/brantle/data/weapons/WeaponInventory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// In the order they are compared.
struct TypeName
{
    const char* Text;
    int32_t Type;
};
constexpr TypeName kTypeNames[] = {
    {"health", kCrateHealth},   {"weapon", kCrateWeapon}, {"utility", kCrateUtility},
    {"mystery", kCrateMystery}, {"target", kCrateTarget}, {"custom", kCrateCustom},
};

bool NameIs(uint32_t id, const char* text)
{
    const char* name = ZnWeaponName(id);
    return name != nullptr && std::strcmp(name, text) == 0;
}

// Both ends of the range are tried. On failure *id keeps its former value, so callers must test
// the result first.
bool FindInRange(uint32_t first, uint32_t last, const char* text, uint32_t* id)
{
    for (uint32_t candidate = first; candidate <= last; ++candidate) {
        if (NameIs(candidate, text)) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

int32_t CrateTypeFromText(const char* text)
{
    if (text == nullptr)
        return -1;
    for (const TypeName& name : kTypeNames)
        if (strcasecmp(text, name.Text) == 0)
            return name.Type;
    return -1;
}

// Weapon, utility, mystery and custom crates share category 2 through the default branch.
uint32_t CrateCategoryOfType(int32_t type)
{
    switch (type) {
    case kCrateHealth:
        return 4;
    case kCrateTarget:
        return 32;
    default:
        return 2;
    }
}

bool ParseCrateContents(int32_t type, const char* text, uint32_t* id)
{
    if (text == nullptr)
        return false;
    switch (type) {
    case kCrateWeapon:
        // kWeaponUndefined lies outside the weapon range searched below, so it needs its own test.
        if (NameIs(kWeaponUndefined, text)) {
            *id = kWeaponUndefined;
            return true;
        }
        return FindInRange(kWeaponBazooka, kWeaponSuperAirstrike, text, id);
    case kCrateUtility:
        return FindInRange(kUtilityGirder, kUtilityArmour, text, id);
    case kCrateMystery:
        return FindInRange(kMysteryMineLayer, kMysteryGoodPoison, text, id);
    default:
        return false;
    }
}

std::string CrateCountText(int32_t count)
{
    if (count == -1)
        return "\xC2\xBE";
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes suffice.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", int(count));
    return text;
}

std::string HealthCrateText(int32_t count, const char* healthWord)
{
    char number[16];
    std::snprintf(number, sizeof(number), "%d ", int(count));
    return std::string(count > 0 ? "+" : "") + number + (healthWord != nullptr ? healthWord : "");
}

uint8_t AddCrateAmount(uint8_t amount, int32_t count)
{
    if (amount == WeaponInventory::kUnlimited)
        return amount;
    if (count == -1)
        return WeaponInventory::kUnlimited;
    // Summed in 64 bits so that a huge count can't wrap. 250 + 10 gives 260, held at 254 so that a
    // counted amount can't turn into the unlimited 255; 3 + -5 gives 0.
    const int64_t sum = int64_t(amount) + count;
    return uint8_t(std::clamp<int64_t>(sum, 0, WeaponInventory::kMostCounted));
}

int32_t FindDisarmTarget(const WeaponInventory& inventory, uint32_t start)
{
    start %= kInventorySize;
    uint32_t id = start;
    // Tests before stepping, so start itself is looked at first: from 63 the order is 63, 64, 0, 1
    // and on to 62.
    do {
        // Read as a signed byte: unlimited (255) counts as -1 and is never taken.
        if (int8_t(inventory.GetAmount(id)) > 0)
            return int32_t(id);
        id = (id + 1) % kInventorySize;
    } while (id != start);
    return -1;
}
