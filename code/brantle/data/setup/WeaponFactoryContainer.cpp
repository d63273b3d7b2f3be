/*
 * Implements the weapon part record and its four enums, and maps a payload number to a text id:
 * special names first, then a range test, then the name table.
 */
#include "code/brantle/data/setup/WeaponFactoryContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(WeaponFactoryTypeEnum, ZN_WEAPON_FACTORY_TYPES)
ZN_IMPLEMENT_RECORD_ENUM(WeaponFactoryDetonateEnum, ZN_WEAPON_FACTORY_DETONATIONS)
ZN_IMPLEMENT_RECORD_ENUM(WeaponPayLoadEnum, ZN_WEAPON_PAYLOADS)
ZN_IMPLEMENT_RECORD_ENUM(WeaponFactoryLaunchEnum, ZN_WEAPON_FACTORY_LAUNCHES)

ZN_IMPLEMENT_RECORD(WeaponFactoryContainer, XContainer, ZN_WEAPON_FACTORY_FIELDS)

std::string FactoryPayloadTextName(uint32_t payload)
{
    switch (payload) {
    case kWP_Classic:
        return "FETXT.ClassicBomb";
    case kWP_Grenade:
        return "FETXT.SpecialGrenade";
    case kWP_Looroll:
        return "FETXT.Loo";
    case kWP_Monkey:
        return "FETXT.ApeHead";
    case kWP_Present:
        return "FETXT.Gift";
    default:
        break;
    }
    // Keeps the index below within the names before kWP_LAST; a negative number, made unsigned,
    // lands here too.
    if (payload >= kWP_LAST)
        return "FETXT.ClassicBomb";
    // Skips the four characters of "kWP_", so kWP_Banana gives "FETXT.Banana".
    return std::string("FETXT.") + (ZnEnumInfo<WeaponPayLoadEnum>().Names[payload] + 4);
}
