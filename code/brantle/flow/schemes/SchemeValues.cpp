/*
 * Looks up scheme lists and named values in the data banks, and copies, clamps, names and formats
 * what they hold. The only data kept here are two constant tables, which tie value names to scheme
 * fields; everything else is fetched again on each call. Display texts take one path: the number
 * is read from its "Q." value, turned into text by the rules for that name, and written to the
 * matching "QQ." value. Deep copy and clamping walk the scheme's full field list rather than the
 * tables, so weapon records without an editor value are handled too.
 */
#include "code/brantle/flow/schemes/SchemeValues.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace SchemeValues {

void LogLine(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

SchemeColective* FindList(const char* name)
{
    XContainer* record = nullptr;
    // The class is checked before the downcast because a data value may hold a container of
    // another kind, which static_cast would not notice. The checks run left to right, so GetClass
    // is reached only with a record present.
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SchemeColective::sClass)) {
        LogLine(std::string("Failed to create data resource : ") + name + "\n");
        return nullptr;
    }
    return static_cast<SchemeColective*>(record);
}

SchemeData* FindScheme(SchemeColective* list, const std::string& name)
{
    if (list == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < list->m_Schemes.GetCount(); ++i) {
        SchemeData* scheme = list->m_Schemes[i];
        // Empty slots in the list are passed over. With two schemes of one name the lower index
        // wins.
        if (scheme != nullptr && scheme->m_Name == name.c_str())
            return scheme;
    }
    return nullptr;
}

bool CopySchemeDeep(SchemeData* target, const SchemeData* source)
{
    // Copying a scheme onto itself counts as done and touches nothing; a null on either side is a
    // failure.
    if (target == nullptr || source == nullptr || target == source)
        return target != nullptr && target == source;
    // The general field copy comes first and the weapon records follow, so that the references
    // left in the target at the end are its own clones and not whatever this call put there.
    if (ZefFailed(XContainer::CopyFields(target, source)))
        return false;
        // Every weapon record of the scheme, not only those with an editor value.
#define ZN_SCHEME_COPY_WEAPON(index, name, type, initial, reset)                                                       \
    CopySchemeWeapon(&SchemeData::m_##name, target, source);
// Array entries of the field list expand to nothing here; the field copy above is all they get.
#define ZN_SCHEME_COPY_SKIP_ARRAY(index, name, type)
    // Called once for each plain field, whatever its type. The compile-time test drops the body
    // for numbers, flags and names, so only weapon references are cloned. A weapon the source has
    // no record for ends up null in the target as well, even if the target had one before.
    auto CopySchemeWeapon = [](auto SchemeData::*member, SchemeData* to, const SchemeData* from) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(to->*member)>, ZnRecordRef<WeaponSettingsData>>) {
            const WeaponSettingsData* settings = (from->*member).Get();
            ZefPtr<XContainer> copy(settings != nullptr ? XContainer::Clone(settings) : nullptr);
            (to->*member).Set(static_cast<WeaponSettingsData*>(copy.Get()));
        }
    };
    // Expands to one CopySchemeWeapon call per plain field, so a weapon field added to that list
    // is deep-copied without a change here. The lambda has to be declared above this line.
    ZN_SCHEME_DATA_FIELDS(ZN_SCHEME_COPY_WEAPON, ZN_SCHEME_COPY_SKIP_ARRAY)
#undef ZN_SCHEME_COPY_WEAPON
#undef ZN_SCHEME_COPY_SKIP_ARRAY
    return true;
}

ZefPtr<SchemeData> CloneScheme(const SchemeData* source)
{
    ZefPtr<SchemeData> scheme(static_cast<SchemeData*>(SchemeData::sClass.CreateInstance()));
    // A scheme whose copy failed is dropped here, so callers never see a half-filled one. A null
    // source ends the same way.
    if (!scheme || !CopySchemeDeep(scheme.Get(), source))
        return ZefPtr<SchemeData>();
    return scheme;
}

std::string Text(const char* name)
{
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString(name, &text)) || text == nullptr)
        return std::string();
    // The characters are copied into the returned string, so the caller does not depend on how
    // long the bank keeps its pointer valid.
    return text;
}

int32_t Number(const char* name)
{
    return ZNDataWholeOr(name, 0);
}

void SetText(const char* name, const std::string& text)
{
    (void)ZNSetDataString(name, text.c_str()); // a bank without the value has no editor to show it
}

void SetNumber(const char* name, int32_t value)
{
    (void)ZNSetDataInt(name, value); // as above
}

bool IsRefusedSchemeName(const std::string& name)
{
    // The length is counted in bytes, not letters: 64 bytes pass and 65 are refused, and a letter
    // that takes two bytes in UTF-8 counts twice.
    return name.empty() || name[0] == ' ' || name[0] == '*' || name.size() > kMaxSchemeNameBytes ||
           TeamNameRules::HasReservedCharacter(name);
}

std::string FreeSchemeName(const std::set<std::string>& taken)
{
    // The test includes the " 1" because the whole proposal must be acceptable, not just its first
    // part. An empty language text gives " 1", which begins with a blank and is refused, so the
    // word "Settings" is used.
    std::string base = Text("FETXT.Settings");
    // A language text that would make refused names gives way to a plain word.
    if (IsRefusedSchemeName(base + " 1"))
        base = "Settings";
    // At most taken.size() candidates are taken, so one of the first taken.size() + 1 is free.
    for (size_t k = 1;; ++k) {
        // With "Settings 1" and "Settings 3" taken, the answer is "Settings 2". The set is not
        // changed here: a caller naming several schemes must insert each answer before asking
        // again, as CheckStoredSchemes does.
        const std::string candidate = base + " " + std::to_string(k);
        if (taken.count(candidate) == 0)
            return candidate;
    }
}

bool IsResultValue(const char* name)
{
    // No name at all is an ordinary case and is not logged, unlike a name that leads nowhere.
    if (name == nullptr || name[0] == '\0')
        return false;
    DataResourceKind kind = kDRK_Undefined;
    if (ZefFailed(ZNGetDataType(name, &kind))) {
        LogLine(std::string("Failed to read data resource : ") + name + "\n");
        return false;
    }
    if (kind != kDRK_Int32 && kind != kDRK_Uint32) {
        LogLine("ERROR: Wrong type of resource \n");
        return false;
    }
    return true;
}

void WriteResult(const char* name, bool value)
{
    if (IsResultValue(name))
        (void)ZNSetDataInt(name, value ? 1 : 0); // the kind was checked just now
}

std::string DisplayText(const std::string& textName)
{
    const char* text = nullptr;
    // Unlike Text, a missing text gives back its own name, so the screen shows which one is
    // lacking instead of a blank.
    if (ZefFailed(ZNGetDataString(textName.c_str(), &text)) || text == nullptr)
        return textName;
    return text;
}

// A row with a "QQ." name also needs a branch for its "Q." name in FormatDisplay, or
// RefreshDisplay writes an empty text. Code that goes through the fields must test which of the
// two member pointers is set before using it.
const EditorValue kEditorValues[] = {
    {"Q.ArtMode", "QQ.ArtMode", &SchemeData::m_ArtileryMode, nullptr},
    {"Q.DTime", nullptr, &SchemeData::m_DisplayTime, nullptr},
    {"Q.Fall", "QQ.Fall", &SchemeData::m_FallDamage, nullptr},
    {"Q.HCrate", nullptr, &SchemeData::m_HealthInCrates, nullptr},
    {"Q.Hot", nullptr, &SchemeData::m_HotSeat, nullptr},
    {"Q.LRet", "QQ.LRet", &SchemeData::m_LandTime, nullptr},
    {"Q.Obj", "QQ.Obj", &SchemeData::m_Objects, nullptr},
    {"Q.RRet", "QQ.RRet", &SchemeData::m_RopeTime, nullptr},
    {"Q.RTime", "QQ.RTime", &SchemeData::m_RoundTime, nullptr},
    {"Q.SDeath", "QQ.SDeath", &SchemeData::m_SuddenDeath, nullptr},
    {"Q.Stock", "QQ.Stock", &SchemeData::m_Stockpiling, nullptr},
    {"Q.MFuse", "QQ.MFuse", &SchemeData::m_MineFuse, nullptr},
    {"Q.TelIn", "QQ.TelIn", &SchemeData::m_TeleportIn, nullptr},
    {"Q.TTime", "QQ.TTime", &SchemeData::m_TurnTime, nullptr},
    {"Q.Water", "QQ.Water", &SchemeData::m_WaterSpeed, nullptr},
    {"Q.MChance", nullptr, &SchemeData::m_MysteryChance, nullptr},
    {"Q.HChance", nullptr, &SchemeData::m_HealthChance, nullptr},
    {"Q.UChance", nullptr, &SchemeData::m_UtilityChance, nullptr},
    {"Q.WChance", nullptr, &SchemeData::m_WeaponChance, nullptr},
    {"Q.WHealth", nullptr, &SchemeData::m_GribHealth, nullptr},
    {"Q.Wins", nullptr, &SchemeData::m_Wins, nullptr},
    {"Q.WSel", "QQ.WSel", &SchemeData::m_GribSelect, nullptr},
    {"Q.Special", nullptr, &SchemeData::m_Special, nullptr},
    {"Q.HPDelay", nullptr, &SchemeData::m_HelpPanelDelay, nullptr},
    {"Q.RCChance", "QQ.RCChance", &SchemeData::m_RandomCrateChancePerTurn, nullptr},
    {"Q.Wind", "QQ.Wind", &SchemeData::m_WindMaxStrength, nullptr},
    {"Q.MFactory", "QQ.MFactory", nullptr, &SchemeData::m_MineFactoryOn},
    {"Q.Telepad", "QQ.Telepad", nullptr, &SchemeData::m_TelepadsOn},
};
// Taken from the table itself, so a new row is counted at once. Other files see the array without
// its size and need this number.
const uint32_t kEditorValueCount = uint32_t(sizeof kEditorValues / sizeof kEditorValues[0]);

namespace {

std::string SchemeValuesFormatted(const char* format, int32_t first, int32_t second = 0)
{
    // snprintf cuts at the buffer's size and always ends the text. A format with one placeholder
    // simply ignores the second number.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, first, second);
    return buffer;
}

std::string SchemeValuesYesNo(int32_t value)
{
    return DisplayText(value != 0 ? "FETXT.Yes" : "FETXT.No");
}

} // namespace

std::string FormatDisplay(const char* number, int32_t value)
{
    // Made a std::string so that the comparisons below are by content; two const char pointers
    // would be compared by address.
    const std::string name = number;
    if (name == "Q.ArtMode" || name == "Q.Fall" || name == "Q.TelIn" || name == "Q.WSel" || name == "Q.MFactory" ||
        name == "Q.Telepad")
        return SchemeValuesYesNo(value);
    // Times are kept in milliseconds and shown in whole seconds, rounded down: 3500 shows as "3".
    if (name == "Q.LRet" || name == "Q.RRet")
        return SchemeValuesFormatted("%01d", value / 1000);
    if (name == "Q.TTime")
        return SchemeValuesFormatted("%d", value / 1000);
    // Minutes and two-digit seconds: 90000 gives 1 and 30000 / 1000, shown as "1:30", and 1800000
    // shows as "30:00".
    if (name == "Q.RTime")
        return SchemeValuesFormatted("%01d:%02d", value / 60000, (value % 60000) / 1000);
    if (name == "Q.RCChance")
        return SchemeValuesFormatted("%d%%", value);
    // The range test guards the array index; 3, the highest value ClampScheme lets through, takes
    // the last text.
    if (name == "Q.Obj") {
        static const char* const kObjectTexts[] = {"FETXT.NoObjects", "FETXT.Mines", "FETXT.OilDrums"};
        return DisplayText(value >= 0 && value <= 2 ? kObjectTexts[value] : "FETXT.MinesAndOilDrums");
    }
    if (name == "Q.SDeath")
        return DisplayText(value == 0   ? "FETXT.SDeath1Health"
                           : value == 1 ? "FETXT.SDeathWater"
                                        : "FETXT.SDeathGameOver");
    if (name == "Q.Stock")
        return DisplayText(value == 0   ? "FETXT.NoStockPilling"
                           : value == 1 ? "FETXT.StockPilling"
                                        : "FETXT.AntiStockPilling");
    // ClampScheme's lower end of -1 is the value that shows as random; 0 to 5 show as the number
    // itself.
    if (name == "Q.MFuse")
        return value >= 0 && value <= 5 ? SchemeValuesFormatted("%d", value) : DisplayText("FETXT.Random");
    if (name == "Q.Water") {
        static const char* const kWaterTexts[] = {"FETXT.WaterNoRise", "FETXT.WaterSlowRise", "FETXT.WaterMediumRise"};
        return DisplayText(value >= 0 && value <= 2 ? kWaterTexts[value] : "FETXT.WaterFastRise");
    }
    // Only 0 and 5 have texts of their own; 10, the upper end, falls to the last one.
    if (name == "Q.Wind")
        return DisplayText(value == 0 ? "FETXT.WindNone" : value == 5 ? "FETXT.WindMedium" : "FETXT.WindHigh");
    return std::string();
}

void RefreshDisplay(const char* number)
{
    for (uint32_t i = 0; i < kEditorValueCount; ++i) {
        const EditorValue& value = kEditorValues[i];
        // A row without a display text is passed over, so for such a name, as for an unknown one,
        // nothing is written. The number must be stored before this is called, since it is read
        // back from the bank: 45000 in "Q.TTime" puts "45" into "QQ.TTime".
        if (value.Display != nullptr && std::string(value.Number) == number) {
            SetText(value.Display, FormatDisplay(value.Number, Number(value.Number)));
            return;
        }
    }
}

// Not the full set of weapon records: m_SkipGo, for one, has no row. Work that must reach every
// record goes through ZN_SCHEME_DATA_FIELDS instead.
const WeaponValue kWeaponValues[] = {
    {"Q.AirS", &SchemeData::m_Airstrike},
    {"Q.Bana", &SchemeData::m_BananaBomb},
    {"Q.Bball", &SchemeData::m_BaseballBat},
    {"Q.Baz", &SchemeData::m_Bazooka},
    {"Q.CGren", &SchemeData::m_ClusterGrenade},
    {"Q.Donkey", &SchemeData::m_DaredidoRodaze},
    {"Q.TNT", &SchemeData::m_Dynamite},
    {"Q.Punch", &SchemeData::m_FirePunch},
    {"Q.Gas", &SchemeData::m_GasCanister},
    {"Q.Girder", &SchemeData::m_Girder},
    {"Q.Gren", &SchemeData::m_Grenade},
    {"Q.HGren", &SchemeData::m_RidoViriVavoziv},
    {"Q.HMiss", &SchemeData::m_HomingMissile},
    {"Q.Jet", &SchemeData::m_Jetpack},
    {"Q.Mine", &SchemeData::m_Landmine},
    {"Q.Rope", &SchemeData::m_NinjaRope},
    {"Q.OldW", &SchemeData::m_OldWoman},
    {"Q.Para", &SchemeData::m_Parachute},
    {"Q.Prod", &SchemeData::m_Prod},
    {"Q.Sheep", &SchemeData::m_Sheep},
    {"Q.Shot", &SchemeData::m_Shotgun},
    {"Q.SSheep", &SchemeData::m_SuperSheep},
    {"Q.DDmg", &SchemeData::m_DoubleDamage},
    {"Q.Shower", &SchemeData::m_CrateShower},
    {"Q.Sel", &SchemeData::m_SelectGrib},
    {"Q.CSpy", &SchemeData::m_CrateSpy},
    {"Q.WeaponFactoryWeapon", &SchemeData::m_WeaponFactoryWeapon},
    {"Q.AlienAbduction", &SchemeData::m_AlienAbduction},
    {"Q.Fatkins", &SchemeData::m_Fatkins},
    {"Q.Scouser", &SchemeData::m_Scouser},
    {"Q.NoMoreNails", &SchemeData::m_NoMoreNails},
    {"Q.PoisonArrow", &SchemeData::m_PoisonArrow},
    {"Q.SentryGun", &SchemeData::m_SentryGun},
    {"Q.SniperRifle", &SchemeData::m_SniperRifle},
    {"Q.SuperAirstrike", &SchemeData::m_SuperAirstrike},
    {"Q.BubbleTrouble", &SchemeData::m_BubbleTrouble},
    {"Q.RBull", &SchemeData::m_Redbull},
    {"Q.Flood", &SchemeData::m_Flood},
    {"Q.Armour", &SchemeData::m_Armour},
    {"Q.Star", &SchemeData::m_Starburst},
};
const uint32_t kWeaponValueCount = uint32_t(sizeof kWeaponValues / sizeof kWeaponValues[0]);

namespace {

// Within the low and high ends of the editor's steps; true when the value moved.
bool SchemeValuesClamp(int32_t* value, int32_t low, int32_t high)
{
    const int32_t kept = std::clamp(*value, low, high);
    // Compared before the write below, which would otherwise hide the difference.
    const bool moved = kept != *value;
    *value = kept;
    return moved;
}

} // namespace

bool ClampScheme(SchemeData* scheme)
{
    if (scheme == nullptr)
        return false;
    // Gathered with |= and not ||, which would skip the remaining clamps once one value had moved.
    bool moved = false;
    moved |= SchemeValuesClamp(&scheme->m_Wins, 1, 9);
    // In milliseconds, as are the other times here: a turn lasts 15 to 90 seconds, a round at most
    // 30 minutes.
    moved |= SchemeValuesClamp(&scheme->m_TurnTime, 15000, 90000);
    moved |= SchemeValuesClamp(&scheme->m_RoundTime, 0, 1800000);
    moved |= SchemeValuesClamp(&scheme->m_GribHealth, 50, 200);
    moved |= SchemeValuesClamp(&scheme->m_HealthInCrates, 25, 100);
    moved |= SchemeValuesClamp(&scheme->m_SuddenDeath, 0, 2);
    moved |= SchemeValuesClamp(&scheme->m_WaterSpeed, 0, 3);
    moved |= SchemeValuesClamp(&scheme->m_WindMaxStrength, 0, 10);
    moved |= SchemeValuesClamp(&scheme->m_MineFuse, -1, 5);
    moved |= SchemeValuesClamp(&scheme->m_Objects, 0, 3);
    moved |= SchemeValuesClamp(&scheme->m_Stockpiling, 0, 2);
    moved |= SchemeValuesClamp(&scheme->m_RandomCrateChancePerTurn, 0, 100);
    moved |= SchemeValuesClamp(&scheme->m_LandTime, 0, 10000);
    moved |= SchemeValuesClamp(&scheme->m_RopeTime, 0, 10000);
    // Each chance is limited by itself; their sum is not, so four chances of 100 stay as they are.
    for (int32_t SchemeData::*chance : {&SchemeData::m_WeaponChance, &SchemeData::m_UtilityChance,
                                        &SchemeData::m_MysteryChance, &SchemeData::m_HealthChance})
        moved |= SchemeValuesClamp(&(scheme->*chance), 0, 100);
        // Every weapon record, those without an editor value too: the match reads them all.
#define ZN_SCHEME_CLAMP_WEAPON(index, name, type, initial, reset) ClampSchemeWeapon(&SchemeData::m_##name);
#define ZN_SCHEME_CLAMP_SKIP_ARRAY(index, name, type)
    auto ClampSchemeWeapon = [scheme, &moved](auto SchemeData::*member) {
        // The ->* expression yields a reference type, so the reference is removed before the
        // comparison; without that no field would match and no weapon would be clamped.
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(scheme->*member)>,
                                     ZnRecordRef<WeaponSettingsData>>) {
            // A weapon without a record is left without one and does not count as moved.
            if (WeaponSettingsData* settings = (scheme->*member).Get()) {
                // -1 stands for unlimited and must survive the clamp. An ammunition of 10 would
                // become 8 here, which is why CheckStoredSchemes turns the rope's 10 into -1
                // before calling. The range also matches the ten steps of the export's ammunition
                // table.
                moved |= SchemeValuesClamp(&settings->m_Ammo, -1, 8);
                moved |= SchemeValuesClamp(&settings->m_Crate, 0, 100);
                moved |= SchemeValuesClamp(&settings->m_Delay, 0, 10);
            }
        }
    };
    ZN_SCHEME_DATA_FIELDS(ZN_SCHEME_CLAMP_WEAPON, ZN_SCHEME_CLAMP_SKIP_ARRAY)
#undef ZN_SCHEME_CLAMP_WEAPON
#undef ZN_SCHEME_CLAMP_SKIP_ARRAY
    return moved;
}

} // namespace SchemeValues
