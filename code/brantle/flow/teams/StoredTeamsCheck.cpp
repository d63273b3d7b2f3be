/*
 * Puts saved teams and weapons in order, and does the same for a team that comes from the network.
 * CheckStoredTeams finds the records by name and passes the barracks to CheckBarracksRecord, which
 * runs CheckStoredTeam on its teams, and the two weapon stores to CheckWeaponStore. Repairs are
 * made in place and counted. A team with a bad weapon design gets the default weapon, whereas a
 * bad entry of a weapon store is removed. CheckPeerTeam adds length limits, can refuse a team
 * outright, and then goes through CheckStoredTeam too.
 */
#include "code/brantle/flow/teams/StoredTeamsCheck.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "code/brantle/weapons/WeaponFactoryDesign.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/text/XString.h"

#include <string>

namespace {

// The log line in CheckBarracksRecord spells this number out, so change both together.
constexpr uint32_t kStoredTeamLimit = 20;
// The valid choices are 0 to 3.
constexpr int32_t kSpecialWeaponChoices = 4;
// The valid styles are 0 to 15.
constexpr int32_t kStoredTeamsCheckGraveStyles = 16;

void StoredTeamsLog(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// Replaces the characters that separate the menus' action strings; true when one was found.
bool MakeNameSafe(XString* name)
{
    // Works on a copy and writes back only when something was found, so a good name is left
    // untouched. One character replaces one character, so the length stays the same.
    std::string text = name->c_str();
    if (!TeamNameRules::HasReservedCharacter(text))
        return false;
    for (char& c : text)
        if (TeamNameRules::HasReservedCharacter(std::string(1, c)))
            c = '_';
    *name = text.c_str();
    return true;
}

// Cuts a text to the peer limit at a character boundary; true when it was longer.
bool CutPeerText(XString* text)
{
    // The limit counts bytes, not characters. If it falls inside a character of several bytes,
    // that whole character goes, and the result can be a little shorter than the limit.
    const std::string whole = text->c_str();
    if (whole.size() <= kMaxPeerTextLength)
        return false;
    *text = whole.substr(0, ZefUtf8CutLength(whole.data(), whole.size(), kMaxPeerTextLength)).c_str();
    return true;
}

// A resource name too long to name anything takes the default; true when it did.
bool LimitPeerResourceName(XString* name, const char* fallback)
{
    // An overlong name is replaced and not cut, because a shortened resource name would be a
    // different name.
    if (std::string(name->c_str()).size() <= kMaxPeerTextLength)
        return false;
    *name = fallback;
    return true;
}

// CheckWeaponFactoryDesign returns null for a good design and a text naming the fault otherwise.
// Both parts have to exist before it is called, as it takes references.
bool IsValidSecretWeapon(const StoredTeamData& team)
{
    const WeaponFactoryContainer* weapon = team.m_SecretWeapon.Get();
    const WeaponFactoryContainer* cluster = team.m_SecretWeaponCluster.Get();
    return weapon != nullptr && cluster != nullptr && CheckWeaponFactoryDesign(*weapon, *cluster) == nullptr;
}

} // namespace

// Gives the team a tank gun with a grenade cluster. Both records are created before the team is
// touched, so if either cannot be made, the team keeps what it had.
void MakeDefaultSecretWeapon(StoredTeamData* team)
{
    if (team == nullptr)
        return;
    // The two tables run in parallel: part i hangs on locator i, in the order body, barrel, butt,
    // sight. A new part needs an entry in both, and the counts of 4 below have to follow.
    static const char* const kParts[] = {"Factory.TankGunBody", "Factory.TankGunBarrel", "Factory.TankGunButt",
                                         "Factory.TankGunSight"};
    static const char* const kLocators[] = {"TANK_body_locator", "TANK_barrel_root_locator", "TANK_butt_root_locator",
                                            "TANK_sight_root_locator"};
    ZefPtr<WeaponFactoryContainer> weapon(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
    ZefPtr<WeaponFactoryContainer> cluster(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
    if (weapon == nullptr || cluster == nullptr)
        return;
    XString* parts = weapon->m_GraphicalResourceID.Edit(4);
    XString* locators = weapon->m_GraphicalLocatorID.Edit(4);
    for (uint32_t i = 0; i < 4 && parts != nullptr && locators != nullptr; ++i) {
        parts[i] = kParts[i];
        locators[i] = kLocators[i];
    }
    cluster->SetType(kWT_Cluster);
    if (XString* look = cluster->m_GraphicalResourceID.Edit(1))
        look[0] = "Grenade.Weapon";
    // The previous records are released by the references.
    team->m_SecretWeapon.Set(weapon.Get());
    team->m_SecretWeaponCluster.Set(cluster.Get());
}

// Repairs one team in place and returns the number of repairs. The checks do not depend on each
// other, except that the Grib names are brought to their full number before they are searched for
// reserved characters.
uint32_t CheckStoredTeam(StoredTeamData* team)
{
    if (team == nullptr)
        return 0;
    uint32_t repairs = 0;
    // The name is kept from before the repair, so the log lines show it as it was saved.
    const std::string name = team->m_TeamName.c_str();
    auto repaired = [&](const char* what) {
        ++repairs;
        StoredTeamsLog("Stored team '" + name + "': " + what + "\n");
    };
    if (MakeNameSafe(&team->m_TeamName))
        repaired("reserved characters in the name replaced");
    // Filling starts at the old count, so existing names are kept. A team with four names gets
    // "Grib 5" and "Grib 6"; one with more than six has nothing to fill, as the loop starts past
    // its end.
    if (team->m_Gribs.GetCount() != StoredTeamData::kDefaultGribCount) {
        const uint32_t had = team->m_Gribs.GetCount();
        XString* names = team->EditGribNames(StoredTeamData::kDefaultGribCount, 0, nullptr);
        for (uint32_t i = had; names != nullptr && i < StoredTeamData::kDefaultGribCount; ++i) {
            char text[32];
            names[i] = ZNFormatString(text, sizeof(text), "Grib %u", i + 1);
        }
        repaired("six Grib names made");
    }
    for (uint32_t i = 0; i < team->m_Gribs.GetCount(); ++i) {
        // The read-only test comes first, so write access is asked for only when a name needs it.
        // Edit with the present count leaves the length alone.
        if (!TeamNameRules::HasReservedCharacter(team->m_Gribs[i].c_str()))
            continue;
        XString* names = team->m_Gribs.Edit(team->m_Gribs.GetCount());
        if (names != nullptr && MakeNameSafe(&names[i]))
            repaired("reserved characters in a Grib name replaced");
    }
    // The value is signed, so a negative number has to be caught as well as one that is too large:
    // -1 and 4 both become 0.
    if (team->m_SWeapon < 0 || team->m_SWeapon >= kSpecialWeaponChoices) {
        team->m_SWeapon = 0;
        repaired("special weapon choice reset");
    }
    if (team->m_Grave < 0 || team->m_Grave >= kStoredTeamsCheckGraveStyles) {
        team->m_Grave = 0;
        repaired("grave style reset");
    }
    // A person (0) or a computer level (1 to 5); any other value stands for no level the game has.
    if (team->m_Skill < 0 || team->m_Skill > kMaxTeamSkill) {
        // A level out of range, such as 7, turns the team into one played by a person.
        team->m_Skill = 0;
        repaired("skill reset");
    }
    // No game is set up when the save is read; a flag left set would hide the team from the
    // choice of a free team.
    team->m_InGame = false;
    if (!IsValidSecretWeapon(*team)) {
        MakeDefaultSecretWeapon(team);
        repaired("special weapon set to the default");
    }
    // Clearing m_InGame is neither counted nor logged, so a result of 0 can still go with a
    // changed flag.
    return repairs;
}

// Returns false for a missing team or an unacceptable name, before anything has been changed.
// Other bad values are repaired and the team is accepted, so true does not mean that it arrived in
// order.
bool CheckPeerTeam(StoredTeamData* team)
{
    if (team == nullptr)
        return false;
    const std::string name = team->m_TeamName.c_str();
    if (name.size() > kMaxPeerTextLength || TeamNameRules::IsRefusedTeamNameShape(name)) {
        StoredTeamsLog("A network team was refused: its name is no team name\n");
        return false;
    }
    uint32_t repairs = 0;
    // The player text is meant for reading, so it is cut. The fields after it name resources and
    // fall back to a default.
    repairs += CutPeerText(&team->m_Player) ? 1 : 0;
    repairs += LimitPeerResourceName(&team->m_Flag, "Flag.Afro") ? 1 : 0;
    repairs += LimitPeerResourceName(&team->m_Speech, "voclassi") ? 1 : 0;
    repairs += LimitPeerResourceName(&team->m_CustomWeapon, "FETXT.Factory.Blaster") ? 1 : 0;
    // The custom weapon's name may become the slot weapon's own name.
    repairs += MakeNameSafe(&team->m_CustomWeapon) ? 1 : 0;
    for (XString* accessory : {&team->m_Hat, &team->m_Gloves, &team->m_Glasses, &team->m_Tash})
        repairs += LimitPeerResourceName(accessory, "") ? 1 : 0;
    // Six Grib names without reserved characters, the skill, the weapon choice, grave and design.
    repairs += CheckStoredTeam(team);
    // This comes after CheckStoredTeam, when missing Grib names have been made and reserved
    // characters replaced. The length limit has its place here because it applies to network teams
    // and not to saved ones.
    for (uint32_t i = 0; i < team->m_Gribs.GetCount(); ++i) {
        if (std::string(team->m_Gribs[i].c_str()).size() <= kMaxPeerTextLength)
            continue;
        XString* names = team->m_Gribs.Edit(team->m_Gribs.GetCount());
        if (names != nullptr && CutPeerText(&names[i]))
            ++repairs;
    }
    if (repairs != 0)
        StoredTeamsLog("Network team '" + name + "': " + std::to_string(repairs) + " values put in order\n");
    return true;
}

// Empty entries are dropped before the limit is applied, so they take no team's place: of 22
// entries with 3 empty ones, 19 teams remain and none is cut. The teams that are left are then
// checked one by one.
uint32_t CheckBarracksRecord(TeamDataColective* barracks)
{
    if (barracks == nullptr)
        return 0;
    uint32_t repairs = 0;
    // Walking backwards keeps the index right, since a removal moves only entries already seen.
    // Testing before the decrement also ends the loop properly for an unsigned index and an empty
    // list.
    for (uint32_t i = barracks->m_Teams.GetCount(); i-- > 0;) {
        if (barracks->m_Teams[i] == nullptr && ZefSucceeded(barracks->m_Teams.Remove(i))) {
            ++repairs;
            StoredTeamsLog("An empty stored team entry was dropped\n");
        }
    }
    // The count is read again after the removals. With 23 teams, 3 are removed from index 20 on,
    // and the whole cut counts as one repair.
    const uint32_t count = barracks->m_Teams.GetCount();
    if (count > kStoredTeamLimit &&
        ZefSucceeded(barracks->m_Teams.Remove(kStoredTeamLimit, count - kStoredTeamLimit))) {
        ++repairs;
        StoredTeamsLog("The stored teams beyond the first 20 were dropped\n");
    }
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i)
        repairs += CheckStoredTeam(barracks->m_Teams[i]);
    return repairs;
}

// Goes through the store backwards, as removals shift the later entries. A weapon with both parts
// and a good design stays and at most has its name made safe; any other entry is removed.
uint32_t CheckWeaponStore(WeaponFactoryCollective* store, const char* storeName)
{
    if (store == nullptr)
        return 0;
    uint32_t repairs = 0;
    for (uint32_t i = store->m_Weapons.GetCount(); i-- > 0;) {
        StoreWeaponFactory* entry = store->m_Weapons[i];
        const WeaponFactoryContainer* weapon = entry != nullptr ? entry->m_Weapon.Get() : nullptr;
        const WeaponFactoryContainer* cluster = entry != nullptr ? entry->m_Cluster.Get() : nullptr;
        // This one text is both the verdict and the reason for the log. The parts are tested for
        // null first, so the design check receives real records.
        const char* fault =
            weapon == nullptr || cluster == nullptr ? "incomplete" : CheckWeaponFactoryDesign(*weapon, *cluster);
        if (fault == nullptr) {
            if (MakeNameSafe(&entry->m_Weapon.Get()->m_Name)) {
                ++repairs;
                StoredTeamsLog(std::string("A weapon name of ") + storeName + " had reserved characters replaced\n");
            }
            continue;
        }
        if (ZefSucceeded(store->m_Weapons.Remove(i))) {
            ++repairs;
            StoredTeamsLog(std::string("A weapon of ") + storeName + " was dropped: " + fault + "\n");
        }
    }
    return repairs;
}

// Entry point for the saved data. A record that is missing or of another class is passed over
// without a log line, and the remaining ones are still checked.
void CheckStoredTeams()
{
    XContainer* record = nullptr;
    if (ZefSucceeded(ZNGetDataContainer("DATA.TeamBarracks", &record)) && record != nullptr &&
        record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&TeamDataColective::sClass))
        (void)CheckBarracksRecord(static_cast<TeamDataColective*>(record));
    for (const char* name : {"DATA.Weapons", "DATA.LockedWeapons"}) {
        // Cleared before each lookup, so that the record of the previous one cannot be taken for
        // this store.
        record = nullptr;
        if (ZefSucceeded(ZNGetDataContainer(name, &record)) && record != nullptr && record->GetClass() != nullptr &&
            record->GetClass()->IsDerivedFrom(&WeaponFactoryCollective::sClass))
            (void)CheckWeaponStore(static_cast<WeaponFactoryCollective*>(record), name);
    }
}
