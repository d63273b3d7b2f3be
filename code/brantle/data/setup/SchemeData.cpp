/*
 * Implements the scheme records and finds an item's settings from its inventory id.
 * GetWeaponSettings asks FieldOf for the matching member of SchemeData through the constant table
 * kItemFields, then returns the record in that member, creating it first if the member is null. A
 * lookup can therefore change the scheme, and later lookups of the same id return the stored
 * record.
 */
#include "code/brantle/data/setup/SchemeData.h"

#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"

ZN_IMPLEMENT_RECORD(WeaponSettingsData, XContainer, ZN_WEAPON_SETTINGS_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(SchemeData, XContainer, ZN_SCHEME_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(SchemeColective, XContainer, ZN_SCHEME_COLECTIVE_FIELDS)

namespace {

using SettingsMember = ZnRecordRef<WeaponSettingsData> SchemeData::*;

// The table is needed because neither names nor positions can be computed from an id:
// kUtilityChangeGrib maps to m_SelectGrib, and kWeaponFlood and kMysteryFlood have separate
// fields.
struct ItemField
{
    WeaponNameEnum Id;
    SettingsMember Member;
};

// Each item id with settings and the field that holds them.
const ItemField kItemFields[] = {
    {kWeaponBazooka, &SchemeData::m_Bazooka},
    {kWeaponGrenade, &SchemeData::m_Grenade},
    {kWeaponClusterGrenade, &SchemeData::m_ClusterGrenade},
    {kWeaponAirstrike, &SchemeData::m_Airstrike},
    {kWeaponDynamite, &SchemeData::m_Dynamite},
    {kWeaponRidoViriVavoziv, &SchemeData::m_RidoViriVavoziv},
    {kWeaponBananaBomb, &SchemeData::m_BananaBomb},
    {kWeaponLandmine, &SchemeData::m_Landmine},
    {kWeaponShotgun, &SchemeData::m_Shotgun},
    {kWeaponBaseballBat, &SchemeData::m_BaseballBat},
    {kWeaponProd, &SchemeData::m_Prod},
    {kWeaponFirePunch, &SchemeData::m_FirePunch},
    {kWeaponHomingMissile, &SchemeData::m_HomingMissile},
    {kWeaponFlood, &SchemeData::m_Flood},
    {kWeaponSheep, &SchemeData::m_Sheep},
    {kWeaponGasCanister, &SchemeData::m_GasCanister},
    {kWeaponOldWoman, &SchemeData::m_OldWoman},
    {kWeaponDaredidoRodaze, &SchemeData::m_DaredidoRodaze},
    {kWeaponSuperSheep, &SchemeData::m_SuperSheep},
    {kWeaponStarburst, &SchemeData::m_Starburst},
    {kWeaponFactoryWeapon, &SchemeData::m_WeaponFactoryWeapon},
    {kWeaponAlienAbduction, &SchemeData::m_AlienAbduction},
    {kWeaponFatkins, &SchemeData::m_Fatkins},
    {kWeaponScouser, &SchemeData::m_Scouser},
    {kWeaponNoMoreNails, &SchemeData::m_NoMoreNails},
    {kWeaponPoisonArrow, &SchemeData::m_PoisonArrow},
    {kWeaponSentryGun, &SchemeData::m_SentryGun},
    {kWeaponSniperRifle, &SchemeData::m_SniperRifle},
    {kWeaponSuperAirstrike, &SchemeData::m_SuperAirstrike},
    {kUtilityGirder, &SchemeData::m_Girder},
    {kUtilityNinjaRope, &SchemeData::m_NinjaRope},
    {kUtilityParachute, &SchemeData::m_Parachute},
    {kUtilityJetpack, &SchemeData::m_Jetpack},
    {kUtilitySkipGo, &SchemeData::m_SkipGo},
    {kUtilitySurrender, &SchemeData::m_Surrender},
    {kUtilityChangeGrib, &SchemeData::m_SelectGrib},
    {kUtilityRedbull, &SchemeData::m_Redbull},
    {kUtilityBubbleTrouble, &SchemeData::m_BubbleTrouble},
    {kUtilityDoubleDamage, &SchemeData::m_DoubleDamage},
    {kUtilityCrateShower, &SchemeData::m_CrateShower},
    {kUtilityCrateSpy, &SchemeData::m_CrateSpy},
    {kUtilityArmour, &SchemeData::m_Armour},
    {kMysteryMineLayer, &SchemeData::m_MineLayerMystery},
    {kMysteryMineTriplet, &SchemeData::m_MineTripletMystery},
    {kMysteryBarrelTriplet, &SchemeData::m_BarrelTripletMystery},
    {kMysteryFlood, &SchemeData::m_FloodMystery},
    {kMysteryDisarm, &SchemeData::m_DisarmMystery},
    {kMysteryTeleport, &SchemeData::m_TeleportMystery},
    {kMysteryQuickWalk, &SchemeData::m_QuickWalkMystery},
    {kMysteryLowGravity, &SchemeData::m_LowGravityMystery},
    {kMysteryDoubleTurnTime, &SchemeData::m_DoubleTurnTimeMystery},
    {kMysteryHealth, &SchemeData::m_HealthMystery},
    {kMysteryDamage, &SchemeData::m_DamageMystery},
    {kMysterySuperHealth, &SchemeData::m_SuperHealthMystery},
    {kMysterySpecialWeapon, &SchemeData::m_SpecialWeaponMystery},
    {kMysteryBadPoison, &SchemeData::m_BadPoisonMystery},
    {kMysteryGoodPoison, &SchemeData::m_GoodPoisonMystery},
};
// Counts the rows against field indices 3 to 59 of the scheme, 59 - 3 + 1 = 57. A new item needs
// its field, its row and a new number here; the count does not show whether a row names the right
// field.
static_assert(sizeof(kItemFields) / sizeof(kItemFields[0]) == 57, "one entry per item field of a scheme");

SettingsMember FieldOf(uint32_t inventoryId)
{
    // Ids are compared as plain integers, so a number outside the enumeration simply matches no
    // row.
    for (const ItemField& item : kItemFields)
        if (uint32_t(item.Id) == inventoryId)
            return item.Member;
    return nullptr;
}

} // namespace

WeaponSettingsData* SchemeData::GetWeaponSettings(uint32_t inventoryId)
{
    SettingsMember member = FieldOf(inventoryId);
    // An unknown id leaves before the scheme is touched.
    if (member == nullptr)
        return nullptr;
    ZnRecordRef<WeaponSettingsData>& field = this->*member;
    if (field.Get() == nullptr) {
        // The smart pointer holds the new object through the checks and until the scheme's field
        // has been set.
        ZefPtr<ZefObjectBase> made(ZefCreateInstance(*WeaponSettingsData::sClass.GetClassInfo()->Guid));
        WeaponSettingsData* settings = static_cast<WeaponSettingsData*>(made.Get());
        // The class must match exactly, so a derived class is refused too. On failure the field
        // stays null and the next request tries again.
        if (settings == nullptr || settings->GetClass() != &WeaponSettingsData::sClass)
            return nullptr;
        // Applied only at creation: a skip-go record already in the scheme keeps its own ammo and
        // crate values. Delay stays at its default, 0.
        if (inventoryId == kUtilitySkipGo) {
            settings->SetAmmo(-1);
            settings->SetCrate(0);
        }
        // Stored after the special values are set, so the scheme does not hold a half-prepared
        // record.
        field.Set(settings);
    }
    return field.Get();
}
