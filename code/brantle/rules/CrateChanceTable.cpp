/*
 * Turns a scheme's crate chances into weights by inventory id and makes the random choices from
 * them. Rebuild fills m_Weights, and the three public picks then read it through Pick, each with
 * its own id range; PickKind works from its arguments alone. How many numbers are drawn matters as
 * much as the choice, because an added or dropped draw shifts the later results of the shared
 * logic generator.
 */
#include "code/brantle/rules/CrateChanceTable.h"

#include "code/brantle/data/setup/SchemeData.h"
#include "engine/runtime/math/ZefRandom.h"

void CrateChanceTable::Rebuild(SchemeData* scheme)
{
    // Cleared first, so an id the scheme does not stock keeps 0 and cannot be picked.
    for (int32_t& weight : m_Weights)
        weight = 0;
    if (scheme == nullptr)
        return;
    auto take = [&](uint32_t first, uint32_t last) {
        for (uint32_t id = first; id <= last; ++id) {
            const WeaponSettingsData* settings = scheme->GetWeaponSettings(id);
            if (settings != nullptr && settings->m_Ammo != -1)
                m_Weights[id] = settings->m_Crate;
        }
    };
    // The cluster bomb and the bananette (30, 31) come only out of other weapons.
    take(kWeaponBazooka, kWeaponSuperAirstrike);
    take(kUtilityGirder, kUtilityArmour);
    take(kMysteryMineLayer, kMysteryGoodPoison);
}

uint32_t CrateChanceTable::Pick(uint32_t first, uint32_t last, bool twoDraws) const
{
    // Summed wide: negative or huge weights from a scheme never wrap.
    int64_t sum = 0;
    for (uint32_t id = first; id <= last; ++id)
        sum += m_Weights[id];
    if (sum <= 0)
        return 0;
    uint64_t at = 0;
    if (sum != 1) {
        uint64_t draw = 0;
        if (twoDraws) {
            const uint32_t x1 = ZefLogicRandom();
            const uint32_t x2 = ZefLogicRandom();
            draw = uint64_t(x1 >> 16) + uint64_t(x2 >> 5);
        } else {
            draw = ZefLogicRandom();
        }
        at = draw % uint64_t(sum);
    }
    int64_t running = 0;
    for (uint32_t id = first; id <= last; ++id) {
        // With weights 5, 0 and 3 the sum is 8; for at = 5 the running sums 5, 5, 8 first exceed
        // it at the third id. A weight of 0 is never chosen.
        running += m_Weights[id];
        if (running > int64_t(at))
            return id;
    }
    return 0;
}

uint32_t CrateChanceTable::PickWeapon() const
{
    return Pick(kWeaponBazooka, kWeaponBananette, true);
}

uint32_t CrateChanceTable::PickUtility() const
{
    return Pick(kUtilityGirder, kUtilityArmour, false);
}

uint32_t CrateChanceTable::PickMystery() const
{
    return Pick(kMysteryMineLayer, kMysteryGoodPoison, false);
}

RandomCrateKind CrateChanceTable::PickKind(int32_t health, int32_t weapon, int32_t utility, int32_t mystery)
{
    const int64_t total = int64_t(health) + weapon + utility + mystery;
    if (total <= 0 || health < 0 || weapon < 0 || utility < 0 || mystery < 0)
        return RandomCrateKind::None;
    // With chances 40, 30, 20 and 10, c lies in 0 to 99; 75 is past 40 and 70 but below 90, a
    // utility.
    const int64_t c = int64_t(uint64_t(ZefLogicRandom() >> 15) % uint64_t(total));
    if (c < health)
        return RandomCrateKind::Health;
    if (c < int64_t(health) + weapon)
        return RandomCrateKind::Weapon;
    if (c < int64_t(health) + weapon + utility)
        return RandomCrateKind::Utility;
    return RandomCrateKind::Mystery;
}
