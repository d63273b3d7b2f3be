#pragma once
// The weapon property records the attack plans read: the record of a weapon's kind (payload,
// gun, melee, jumping payload), and the damage a payload deals as the plans count it.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/WeaponProperties.h"

#include <cstdint>

// The weapon's record when it is of kind T; null otherwise. The holder keeps it alive.
template <class T> const T* AIAttackWeaponRecord(int32_t weapon, ZefPtr<XDataResource>* holder)
{
    const char* name = weapon >= 0 ? ZnWeaponName(uint32_t(weapon)) : nullptr;
    if (name == nullptr || !BindWeaponProperties(name, holder))
        return nullptr;
    return GetWeaponProperties<T>(*holder);
}

// A damage from data, 1 when it is 0, doubled when the match doubles damage.
inline float AIAttackDamage(float magnitude)
{
    const float damage = magnitude == 0.0f ? 1.0f : magnitude;
    return ZNDataIntOr("DoubleDamage", 0) == 1 ? damage * 2.0f : damage;
}
