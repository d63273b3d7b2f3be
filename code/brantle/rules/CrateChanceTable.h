#pragma once
// The weights of the random crates: one weight per inventory id, taken from the scheme's crate
// chance of every weapon (1-29), utility (34-46) and mystery effect (49-63) that the scheme
// stocks (its Ammo is not -1). A random crate first chooses its kind by the scheme's four
// chances, then its contents by these weights; every choice draws from the logic random
// generator in a fixed order, so every machine of a network game drops the same crate.
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <cstdint>

class SchemeData;

enum class RandomCrateKind : int32_t
{
    None,
    Health,
    Weapon,
    Utility,
    Mystery,
};

class CrateChanceTable
{
public:
    // Every weight 0, then the scheme's (none without a scheme).
    void Rebuild(SchemeData* scheme);
    int32_t GetWeight(uint32_t id) const { return id < kInventorySize ? m_Weights[id] : 0; }
    void SetWeight(uint32_t id, int32_t weight)
    {
        if (id < kInventorySize)
            m_Weights[id] = weight;
    }

    // The weighted picks; 0 when the weights of the range sum to 0 or less. A weight sum of 1
    // draws nothing; otherwise weapons draw twice, utilities and mysteries once.
    uint32_t PickWeapon() const;
    uint32_t PickUtility() const;
    uint32_t PickMystery() const;

    // The kind of a random crate from the four chances (one draw when they sum above 0).
    static RandomCrateKind PickKind(int32_t health, int32_t weapon, int32_t utility, int32_t mystery);

private:
    uint32_t Pick(uint32_t first, uint32_t last, bool twoDraws) const;

    int32_t m_Weights[kInventorySize] = {};
};
