/*
 * Keeps a one-byte count for each item and gives access to it by inventory id. The field table
 * creates the members through the record macro, the .cpp file links ids to those members by name,
 * and Clear goes through the same table. A new item therefore needs a row here, and becomes
 * reachable by id only once ZN_INVENTORY_IDS names it too. GetDelay, SetDelay and Clear only read,
 * store or reset a count; none of them counts it down, so that is left to the code that uses the
 * record.
 */
#pragma once
// WeaponDelays: per team, one count per weapon and utility; while a count is not 0 the team may
// not use that item. LowGravity exists only here; BridgeKit, LowGravity, Teleport and Pipe are
// reached by no inventory id.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

// The leading numbers, 0 to 41, are property numbers and not inventory ids: passing 13 to GetDelay
// does not ask for Flood unless the id list happens to give Flood that id. What ties a row to an
// id is its name, since the .cpp file forms m_ plus the name from both lists. Renaming a row that
// has an id therefore means renaming its entry in ZN_INVENTORY_IDS as well. Each count is a
// uint8_t, so it holds 0 to 255. Clear assigns 0 to every row, so a row of a new type must accept
// that assignment.
#define ZN_WEAPON_DELAYS_FIELDS(FIELD, ARRAY)                                                                          \
    FIELD(0, Bazooka, uint8_t, 0, 0)                                                                                   \
    FIELD(1, Grenade, uint8_t, 0, 0)                                                                                   \
    FIELD(2, ClusterGrenade, uint8_t, 0, 0)                                                                            \
    FIELD(3, Airstrike, uint8_t, 0, 0)                                                                                 \
    FIELD(4, Dynamite, uint8_t, 0, 0)                                                                                  \
    FIELD(5, RidoViriVavoziv, uint8_t, 0, 0)                                                                           \
    FIELD(6, BananaBomb, uint8_t, 0, 0)                                                                                \
    FIELD(7, Landmine, uint8_t, 0, 0)                                                                                  \
    FIELD(8, Shotgun, uint8_t, 0, 0)                                                                                   \
    FIELD(9, BaseballBat, uint8_t, 0, 0)                                                                               \
    FIELD(10, Prod, uint8_t, 0, 0)                                                                                     \
    FIELD(11, FirePunch, uint8_t, 0, 0)                                                                                \
    FIELD(12, HomingMissile, uint8_t, 0, 0)                                                                            \
    FIELD(13, Flood, uint8_t, 0, 0)                                                                                    \
    FIELD(14, Sheep, uint8_t, 0, 0)                                                                                    \
    FIELD(15, GasCanister, uint8_t, 0, 0)                                                                              \
    FIELD(16, OldWoman, uint8_t, 0, 0)                                                                                 \
    FIELD(17, DaredidoRodaze, uint8_t, 0, 0)                                                                           \
    FIELD(18, SuperSheep, uint8_t, 0, 0)                                                                               \
    FIELD(19, Girder, uint8_t, 0, 0)                                                                                   \
    FIELD(20, BridgeKit, uint8_t, 0, 0)                                                                                \
    FIELD(21, NinjaRope, uint8_t, 0, 0)                                                                                \
    FIELD(22, Parachute, uint8_t, 0, 0)                                                                                \
    FIELD(23, LowGravity, uint8_t, 0, 0)                                                                               \
    FIELD(24, Teleport, uint8_t, 0, 0)                                                                                 \
    FIELD(25, Jetpack, uint8_t, 0, 0)                                                                                  \
    FIELD(26, SkipGo, uint8_t, 0, 0)                                                                                   \
    FIELD(27, Surrender, uint8_t, 0, 0)                                                                                \
    FIELD(28, ChangeGrib, uint8_t, 0, 0)                                                                               \
    FIELD(29, Redbull, uint8_t, 0, 0)                                                                                  \
    FIELD(30, WeaponFactoryWeapon, uint8_t, 0, 0)                                                                      \
    FIELD(31, Starburst, uint8_t, 0, 0)                                                                                \
    FIELD(32, AlienAbduction, uint8_t, 0, 0)                                                                           \
    FIELD(33, Fatkins, uint8_t, 0, 0)                                                                                  \
    FIELD(34, Scouser, uint8_t, 0, 0)                                                                                  \
    FIELD(35, NoMoreNails, uint8_t, 0, 0)                                                                              \
    FIELD(36, Pipe, uint8_t, 0, 0)                                                                                     \
    FIELD(37, PoisonArrow, uint8_t, 0, 0)                                                                              \
    FIELD(38, SentryGun, uint8_t, 0, 0)                                                                                \
    FIELD(39, SniperRifle, uint8_t, 0, 0)                                                                              \
    FIELD(40, SuperAirstrike, uint8_t, 0, 0)                                                                           \
    FIELD(41, BubbleTrouble, uint8_t, 0, 0)

class WeaponDelays : public XContainer
{
    // The members this creates, such as m_Bazooka, must be accessible from outside the class,
    // because the table in the .cpp file takes their addresses at namespace scope. The public:
    // after it makes the methods callable whatever access level the macro ends with.
    ZN_DECLARE_RECORD(WeaponDelays, XContainer, "{F2ADED9B-9083-4AB7-A27D-AD5E5CB76FBB}", ZN_WEAPON_DELAYS_FIELDS)
public:
    // The delay of an inventory id; 0 for an id without a field (and any id above 64).
    uint8_t GetDelay(uint32_t id) const;
    // Stores the low byte of the delay; nothing for an id without a field.
    void SetDelay(uint32_t id, uint32_t delay);
    // Every field to 0 except Flood, which keeps its delay.
    void Clear();
};
