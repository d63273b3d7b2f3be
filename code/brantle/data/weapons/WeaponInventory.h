#pragma once
// WeaponInventory: how many of each weapon and utility a Grib, a team or an allied group holds,
// one byte per item. 255 means unlimited; 1 to 254 are counts (sums stop at 254). The fields
// are stored as Int8, so an unlimited amount reads -1 in the stored forms and on the pages.
// The fields BridgeKit, Teleport and Pipe are reached by no inventory id.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#define ZN_WEAPON_INVENTORY_FIELDS(FIELD, ARRAY)                                                                       \
    FIELD(0, Bazooka, int8_t, 0, 0)                                                                                    \
    FIELD(1, Grenade, int8_t, 0, 0)                                                                                    \
    FIELD(2, ClusterGrenade, int8_t, 0, 0)                                                                             \
    FIELD(3, Airstrike, int8_t, 0, 0)                                                                                  \
    FIELD(4, Dynamite, int8_t, 0, 0)                                                                                   \
    FIELD(5, RidoViriVavoziv, int8_t, 0, 0)                                                                            \
    FIELD(6, BananaBomb, int8_t, 0, 0)                                                                                 \
    FIELD(7, Landmine, int8_t, 0, 0)                                                                                   \
    FIELD(8, Shotgun, int8_t, 0, 0)                                                                                    \
    FIELD(9, BaseballBat, int8_t, 0, 0)                                                                                \
    FIELD(10, Prod, int8_t, 0, 0)                                                                                      \
    FIELD(11, FirePunch, int8_t, 0, 0)                                                                                 \
    FIELD(12, HomingMissile, int8_t, 0, 0)                                                                             \
    FIELD(13, Flood, int8_t, 0, 0)                                                                                     \
    FIELD(14, Sheep, int8_t, 0, 0)                                                                                     \
    FIELD(15, GasCanister, int8_t, 0, 0)                                                                               \
    FIELD(16, OldWoman, int8_t, 0, 0)                                                                                  \
    FIELD(17, DaredidoRodaze, int8_t, 0, 0)                                                                            \
    FIELD(18, SuperSheep, int8_t, 0, 0)                                                                                \
    FIELD(19, Girder, int8_t, 0, 0)                                                                                    \
    FIELD(20, BridgeKit, int8_t, 0, 0)                                                                                 \
    FIELD(21, NinjaRope, int8_t, 0, 0)                                                                                 \
    FIELD(22, Parachute, int8_t, 0, 0)                                                                                 \
    FIELD(23, Teleport, int8_t, 0, 0)                                                                                  \
    FIELD(24, Jetpack, int8_t, 0, 0)                                                                                   \
    FIELD(25, SkipGo, int8_t, 0, 0)                                                                                    \
    FIELD(26, Surrender, int8_t, 0, 0)                                                                                 \
    FIELD(27, ChangeGrib, int8_t, 0, 0)                                                                                \
    FIELD(28, Redbull, int8_t, 0, 0)                                                                                   \
    FIELD(29, WeaponFactoryWeapon, int8_t, 0, 0)                                                                       \
    FIELD(30, Starburst, int8_t, 0, 0)                                                                                 \
    FIELD(31, AlienAbduction, int8_t, 0, 0)                                                                            \
    FIELD(32, Fatkins, int8_t, 0, 0)                                                                                   \
    FIELD(33, Scouser, int8_t, 0, 0)                                                                                   \
    FIELD(34, NoMoreNails, int8_t, 0, 0)                                                                               \
    FIELD(35, Pipe, int8_t, 0, 0)                                                                                      \
    FIELD(36, PoisonArrow, int8_t, 0, 0)                                                                               \
    FIELD(37, SentryGun, int8_t, 0, 0)                                                                                 \
    FIELD(38, SniperRifle, int8_t, 0, 0)                                                                               \
    FIELD(39, SuperAirstrike, int8_t, 0, 0)                                                                            \
    FIELD(40, BubbleTrouble, int8_t, 0, 0)

class WeaponInventory : public XContainer
{
    ZN_DECLARE_RECORD(WeaponInventory, XContainer, "{7BB63CA7-797A-4DA3-A4FA-C8A19FEF9FD0}", ZN_WEAPON_INVENTORY_FIELDS)
public:
    static constexpr uint8_t kUnlimited = 255;
    static constexpr uint8_t kMostCounted = 254;

    // The amount of an inventory id; 0 for an id without a field (and any id above 64).
    uint8_t GetAmount(uint32_t id) const;
    // Stores the low byte of the amount; nothing for an id without a field.
    void SetAmount(uint32_t id, uint32_t amount);
    // Adds another inventory id by id: unlimited when either is, else the sum up to 254. Null
    // changes nothing.
    void Add(const WeaponInventory* other);
    // Uses up one of the id: true when the amount was a count (1 to 254, read unsigned), which
    // then drops by one; an empty or unlimited amount and an id without a field stay as they are.
    bool TakeOne(uint32_t id);
    // Every field to 0, the ones no id reaches included.
    void Clear();
    // Appends the amounts as decimal text, unlimited as "-1", each followed by a comma, in the
    // order the turn-end check of a network game compares: different inventories never give the
    // same text, also when several texts are appended one after another.
    void ToString(XString* text) const;
};
