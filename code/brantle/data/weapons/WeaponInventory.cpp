/*
 * Keeps an item count per inventory id and writes the whole stock out as text. Calls that take an
 * id look up a member pointer in one compile-time table, then read or write that byte; a null
 * pointer means the id has no field. Bytes are stored signed but worked on unsigned, so a stored
 * -1 is handled as 255. Clearing and text output bypass the ids and visit the fields directly.
 */
#include "code/brantle/data/weapons/WeaponInventory.h"

#include <cstdio>
#include <iterator>

ZN_IMPLEMENT_RECORD(WeaponInventory, XContainer, ZN_WEAPON_INVENTORY_FIELDS)

namespace {

using AmountField = int8_t WeaponInventory::*;

// Entries that ZN_INVENTORY_IDS does not name stay null. The index is the enumerator, not the
// record's field number: Girder has id 34 but field number 19.
constexpr ZnInventoryFieldTable<AmountField> kAmountFields = [] {
    ZnInventoryFieldTable<AmountField> table;
#define ZN_AMOUNT_FIELD(id, Name) table.Fields[id] = &WeaponInventory::m_##Name;
    ZN_INVENTORY_IDS(ZN_AMOUNT_FIELD)
#undef ZN_AMOUNT_FIELD
    return table;
}();

// The order of the turn-end text (Pipe after SuperAirstrike, unlike the fields).
constexpr AmountField kTextOrder[] = {
    &WeaponInventory::m_Bazooka,       &WeaponInventory::m_Grenade,        &WeaponInventory::m_ClusterGrenade,
    &WeaponInventory::m_Airstrike,     &WeaponInventory::m_Dynamite,       &WeaponInventory::m_RidoViriVavoziv,
    &WeaponInventory::m_BananaBomb,    &WeaponInventory::m_Landmine,       &WeaponInventory::m_Shotgun,
    &WeaponInventory::m_BaseballBat,   &WeaponInventory::m_Prod,           &WeaponInventory::m_FirePunch,
    &WeaponInventory::m_HomingMissile, &WeaponInventory::m_Flood,          &WeaponInventory::m_Sheep,
    &WeaponInventory::m_GasCanister,   &WeaponInventory::m_OldWoman,       &WeaponInventory::m_DaredidoRodaze,
    &WeaponInventory::m_SuperSheep,    &WeaponInventory::m_Girder,         &WeaponInventory::m_BridgeKit,
    &WeaponInventory::m_NinjaRope,     &WeaponInventory::m_Parachute,      &WeaponInventory::m_Teleport,
    &WeaponInventory::m_Jetpack,       &WeaponInventory::m_SkipGo,         &WeaponInventory::m_Surrender,
    &WeaponInventory::m_ChangeGrib,    &WeaponInventory::m_Redbull,        &WeaponInventory::m_WeaponFactoryWeapon,
    &WeaponInventory::m_Starburst,     &WeaponInventory::m_AlienAbduction, &WeaponInventory::m_Fatkins,
    &WeaponInventory::m_Scouser,       &WeaponInventory::m_NoMoreNails,    &WeaponInventory::m_PoisonArrow,
    &WeaponInventory::m_SentryGun,     &WeaponInventory::m_SniperRifle,    &WeaponInventory::m_SuperAirstrike,
    &WeaponInventory::m_Pipe,          &WeaponInventory::m_BubbleTrouble,
};
// Compares counts only: an entry listed twice in place of a missing one would still compile.
static_assert(std::size(kTextOrder) == WeaponInventory::kRecordFieldCount);

} // namespace

uint8_t WeaponInventory::GetAmount(uint32_t id) const
{
    AmountField field = kAmountFields[id];
    return field != nullptr ? uint8_t(this->*field) : 0;
}

void WeaponInventory::SetAmount(uint32_t id, uint32_t amount)
{
    // 255 makes the item unlimited, while 256 wraps to 0 and 300 to 44.
    if (AmountField field = kAmountFields[id])
        this->*field = int8_t(uint8_t(amount));
}

void WeaponInventory::Add(const WeaponInventory* other)
{
    if (other == nullptr)
        return;
    for (uint32_t id = 0; id < kInventorySize; ++id) {
        AmountField field = kAmountFields[id];
        if (field == nullptr)
            continue;
        // Without the unsigned read a stored -1 would widen to 4294967295 and miss the kUnlimited
        // test.
        uint32_t mine = uint8_t(this->*field);
        uint32_t theirs = uint8_t(other->*field);
        // The cap keeps a sum from turning into the unlimited mark: 254 + 1 stays 254, and 200 +
        // 100 gives 254.
        uint32_t sum = (mine == kUnlimited || theirs == kUnlimited) ? kUnlimited
                       : mine + theirs > kMostCounted               ? kMostCounted
                                                                    : mine + theirs;
        this->*field = int8_t(uint8_t(sum));
    }
}

bool WeaponInventory::TakeOne(uint32_t id)
{
    AmountField field = kAmountFields[id];
    if (field == nullptr)
        return false;
    uint8_t amount = uint8_t(this->*field);
    if (amount == 0 || amount == kUnlimited)
        return false;
    this->*field = int8_t(uint8_t(amount - 1));
    return true;
}

void WeaponInventory::Clear()
{
// Walks the field list because the id table would miss the fields without an id; the variadic part
// swallows the type and trailing numbers.
#define ZN_CLEAR_FIELD(index, Name, ...) m_##Name = 0;
    ZN_WEAPON_INVENTORY_FIELDS(ZN_CLEAR_FIELD, ZN_CLEAR_FIELD)
#undef ZN_CLEAR_FIELD
}

void WeaponInventory::ToString(XString* text) const
{
    if (text == nullptr)
        return;
    for (AmountField field : kTextOrder) {
        uint8_t amount = uint8_t(this->*field);
        char digits[8];
        // The comma keeps 1 then 12 apart from 11 then 2. The longest piece, "254,", takes five
        // bytes with its terminator.
        std::snprintf(digits, sizeof(digits), "%d,", amount == kUnlimited ? -1 : int(amount));
        // A few digits: they always fit.
        (void)text->Append(digits);
    }
}
