// The scheme text export: a developer's aid that writes every stock and user scheme as one line
// of letters, for comparing schemes at a glance. Nothing reads the file back.
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/schemes/SchemeValues.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kSchemeExportFile = "Schemes Ascii Data.txt";
constexpr const char* kSchemeExportLineEnd = "\r\n";
// A name's length is one letter: longer names are cut.
constexpr size_t kSchemeExportLongestName = 127;

// The first letter of a weapon by its ammunition, -1 (unlimited) to 8; the steps are 9 but for
// the one from 'N' to ']', which passes over the letters after 'V'. Eight rounds, which the
// editor allows, carry on from the last step.
constexpr uint8_t kSchemeExportAmmo[] = {33, 42, 51, 60, 69, 78, 93, 102, 111, 120};

char SchemeExportLetter(int32_t value)
{
    return char(uint8_t(65u + uint32_t(value)));
}

const WeaponSettingsData* SchemeExportWeapon(const ZnRecordRef<WeaponSettingsData>& ref)
{
    return ref.Get();
}

} // namespace

std::string SchemeControlService::EncodeScheme()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.SchemeData", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SchemeData::sClass)) {
        SchemeValues::LogLine("Failed to create data resource : GM.SchemeData\n");
        return std::string();
    }
    const SchemeData& s = *static_cast<const SchemeData*>(record);
    const std::string realName = SchemeValues::Text("FE.RealSchemeName");
    int32_t kind = 3;
    if (s.m_Permanent)
        kind = SchemeValues::Number("FE.SchemeTampered") == 1 ? 1 : realName == "FE.Tip.UserDefined" ? 2 : 0;
    std::string line(1, SchemeExportLetter(kind));
    if (kind != 2) {
        // One line per scheme: a name from a save game may not break it.
        std::string name = realName.substr(0, kSchemeExportLongestName);
        for (char& c : name)
            if (uint8_t(c) < 32)
                c = '?';
        line += SchemeExportLetter(int32_t(name.size()));
        line += name;
    }
    const int32_t rules[] = {
        s.m_GribHealth / 50,
        s.m_RoundTime / 60000,
        s.m_TurnTime / 1000,
        s.m_TeleportIn,
        s.m_GribSelect,
        s.m_Wins,
        s.m_ArtileryMode,
        s.m_Objects,
        s.m_RandomCrateChancePerTurn / 5,
        s.m_MysteryChance / 10,
        s.m_WeaponChance / 10,
        s.m_UtilityChance / 10,
        s.m_HealthChance / 10,
        s.m_HealthInCrates / 25,
        s.m_Stockpiling,
        s.m_SuddenDeath,
        s.m_WaterSpeed,
        s.m_DisplayTime,
        s.m_LandTime / 1000,
        s.m_RopeTime / 1000,
        s.m_FallDamage,
        s.m_HotSeat / 1000,
        s.m_Special,
        s.m_MineFuse,
        0, // the letter "A" stands where no rule is written
        s.m_MineFactoryOn ? 1 : 0,
        s.m_TelepadsOn ? 1 : 0,
        s.m_WindMaxStrength,
    };
    for (int32_t rule : rules)
        line += SchemeExportLetter(rule);
    const ZnRecordRef<WeaponSettingsData>* weapons[] = {
        &s.m_Airstrike,      &s.m_BananaBomb,     &s.m_BaseballBat,         &s.m_Bazooka,
        &s.m_ClusterGrenade, &s.m_DaredidoRodaze, &s.m_CrateShower,         &s.m_CrateSpy,
        &s.m_DoubleDamage,   &s.m_Dynamite,       &s.m_FirePunch,           &s.m_GasCanister,
        &s.m_Girder,         &s.m_Grenade,        &s.m_RidoViriVavoziv,     &s.m_HomingMissile,
        &s.m_Jetpack,        &s.m_Landmine,       &s.m_NinjaRope,           &s.m_OldWoman,
        &s.m_Parachute,      &s.m_Prod,           &s.m_SelectGrib,          &s.m_Sheep,
        &s.m_Shotgun,        &s.m_SkipGo,         &s.m_SuperSheep,          &s.m_Redbull,
        &s.m_Flood,          &s.m_Armour,         &s.m_WeaponFactoryWeapon, &s.m_AlienAbduction,
        &s.m_Fatkins,        &s.m_Scouser,        &s.m_NoMoreNails,         &s.m_PoisonArrow,
        &s.m_SentryGun,      &s.m_SniperRifle,    &s.m_SuperAirstrike,      &s.m_BubbleTrouble,
        &s.m_Starburst,
    };
    for (const ZnRecordRef<WeaponSettingsData>* ref : weapons) {
        const WeaponSettingsData* w = SchemeExportWeapon(*ref);
        // A scheme without the weapon's record has its first-request settings.
        const int32_t ammo = w != nullptr ? w->m_Ammo : 0;
        const int32_t crate = w != nullptr ? w->m_Crate : 2;
        const int32_t delay = w != nullptr ? w->m_Delay : 0;
        const int32_t last = int32_t(sizeof kSchemeExportAmmo) - 2;
        const uint8_t base = kSchemeExportAmmo[size_t(std::clamp(ammo, -1, last) + 1)];
        line += char(uint8_t(uint32_t(base) + uint32_t(delay)));
        line += SchemeExportLetter(crate);
    }
    return line;
}

bool SchemeControlService::ExportSchemes()
{
    std::string text;
    auto add = [&text](const std::string& line) { text += line + kSchemeExportLineEnd; };
    for (const char* line :
         {"Brantle Ascii Schemes", "---------------------", " ", " ", "Stock schemes", "-------------", " "})
        add(line);
    for (const char* listName : {"DATA.LockedSchemes", "DATA.Schemes"}) {
        if (std::string(listName) == "DATA.Schemes")
            for (const char* line : {" ", " ", "User schemes", "------------", " "})
                add(line);
        // The names first: a load may rebuild the lists it reads.
        std::vector<std::string> names;
        if (SchemeColective* list = SchemeValues::FindList(listName))
            for (uint32_t i = 0; i < list->m_Schemes.GetCount(); ++i)
                if (const SchemeData* scheme = list->m_Schemes[i])
                    names.emplace_back(scheme->m_Name.c_str());
        for (const std::string& name : names) {
            LoadScheme(name.c_str());
            add(EncodeScheme());
        }
    }
    XStorage* storage = ZefGetDefaultStorage();
    XStream* raw = nullptr;
    if (storage == nullptr || ZefFailed(storage->CreateStream(kSchemeExportFile, kZefOpenWrite, &raw)) ||
        raw == nullptr) {
        SchemeValues::LogLine(std::string("ERROR: Could not write ") + kSchemeExportFile + "\n");
        return false;
    }
    ZefPtr<XStream> stream;
    stream.Attach(raw);
    uint32_t written = 0;
    if (ZefFailed(stream->Write(text.data(), uint32_t(text.size()), &written)) || written != text.size()) {
        SchemeValues::LogLine(std::string("ERROR: Could not write ") + kSchemeExportFile + " whole\n");
        return false;
    }
    return true;
}
