// The custom weapon stores of the save game: the player's own weapons ("DATA.Weapons") and the
// stock weapons unlocked in play ("DATA.LockedWeapons", whose names are text ids). A lookup by
// name searches the player's store first. Loading a weapon (or a blank template) into the
// factory's edit copy, and copying a weapon into a game slot or a stored team.
#include "code/brantle/flow/teams/CustomWeaponStore.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"

namespace CustomWeaponStore {

// Returns the live record, so what a caller changes through the pointer changes the store itself.
// A record of another class is treated like a missing one, which is what makes the static_cast at
// the end valid.
WeaponFactoryCollective* FindStore(const char* name, bool logMissing)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&WeaponFactoryCollective::sClass)) {
        if (logMissing)
            TeamValues::LogMissing(name);
        return nullptr;
    }
    return static_cast<WeaponFactoryCollective*>(record);
}

// The player's store comes first, so a player's weapon hides a stock weapon of the same name. When
// nothing is found, stock is left untouched, and callers set it beforehand. The result is the
// stored entry itself: take copies with CopyPart before changing anything.
const StoreWeaponFactory* FindWeapon(const char* name, bool* stock)
{
    if (name == nullptr)
        return nullptr;
    for (const char* storeName : {"DATA.Weapons", "DATA.LockedWeapons"}) {
        const WeaponFactoryCollective* store = FindStore(storeName, false);
        for (uint32_t i = 0; store != nullptr && i < store->m_Weapons.GetCount(); ++i) {
            const StoreWeaponFactory* entry = store->m_Weapons[i];
            const WeaponFactoryContainer* weapon = entry != nullptr ? entry->m_Weapon.Get() : nullptr;
            if (weapon != nullptr && weapon->m_Name == name) {
                if (stock != nullptr)
                    *stock = storeName[5] == 'L';
                return entry;
            }
        }
    }
    return nullptr;
}

// The name must not be null, because a std::string is built from it. A stock id without a text,
// say FETXT.Factory.Blaster, comes back as ">FETXT.Factory.Blaster<", which keeps the missing text
// visible on screen.
std::string DisplayName(const char* name, bool stock)
{
    std::string text;
    if (!stock)
        return name;
    if (TeamValues::ReadText(name, &text))
        return text;
    return ">" + std::string(name) + "<";
}

// Because a missing part is replaced by a new one, a null result means that creating or cloning
// failed. The callers test for that before they touch their target.
ZefPtr<WeaponFactoryContainer> CopyPart(const WeaponFactoryContainer* part)
{
    if (part == nullptr)
        return TeamValues::NewRecord<WeaponFactoryContainer>();
    return ZefPtr<WeaponFactoryContainer>(static_cast<WeaponFactoryContainer*>(XContainer::Clone(part)));
}

} // namespace CustomWeaponStore

// Fills a weapon slot with copies of a stored weapon. Both copies are made before the slot is
// touched, so a failure leaves its old weapon whole. An unknown name also leaves the slot as it
// was, without a log line.
void TeamControlService::LoadWeaponInto(const char* name, StoreWeaponFactory* target)
{
    if (name == nullptr) {
        TeamValues::LogLine("Error: LoadWeaponInto name is NULL\n");
        return;
    }
    if (target == nullptr) {
        TeamValues::LogLine("Error: LoadWeaponInto has invalid weaponfactory NULL\n");
        return;
    }
    bool stock = false;
    const StoreWeaponFactory* stored = CustomWeaponStore::FindWeapon(name, &stock);
    if (stored == nullptr)
        return;
    // Copies, never the stored records themselves: the slot's weapon is renamed and may be
    // changed by the match.
    ZefPtr<WeaponFactoryContainer> weapon = CustomWeaponStore::CopyPart(stored->m_Weapon.Get());
    ZefPtr<WeaponFactoryContainer> cluster = CustomWeaponStore::CopyPart(stored->m_Cluster.Get());
    if (weapon == nullptr || cluster == nullptr)
        return;
    // The slot's weapon takes the name the player sees. For a stock weapon this replaces the text
    // id by its text, and so the stock mark is cleared below: the name is no longer an id to look
    // up.
    weapon->m_Name = CustomWeaponStore::DisplayName(name, stock).c_str();
    target->m_StockWeapon = false;
    target->m_Weapon.Set(weapon.Get());
    target->m_Cluster.Set(cluster.Get());
}

// Does for a stored team what the other overload does for a slot, with one difference: the copied
// weapon keeps its stored name, and the shown name goes into m_CustomWeapon. The team's three
// fields are set together or not at all.
void TeamControlService::LoadWeaponInto(const char* name, StoredTeamData* team)
{
    if (name == nullptr) {
        TeamValues::LogLine("Error: LoadWeaponInto name is NULL\n");
        return;
    }
    if (team == nullptr) {
        TeamValues::LogLine("Error: LoadWeaponInto has invalid StoredTeamData NULL\n");
        return;
    }
    bool stock = false;
    const StoreWeaponFactory* stored = CustomWeaponStore::FindWeapon(name, &stock);
    if (stored == nullptr)
        return;
    ZefPtr<WeaponFactoryContainer> weapon = CustomWeaponStore::CopyPart(stored->m_Weapon.Get());
    ZefPtr<WeaponFactoryContainer> cluster = CustomWeaponStore::CopyPart(stored->m_Cluster.Get());
    if (weapon == nullptr || cluster == nullptr)
        return;
    team->m_SecretWeapon.Set(weapon.Get());
    team->m_SecretWeaponCluster.Set(cluster.Get());
    team->m_CustomWeapon = CustomWeaponStore::DisplayName(name, stock).c_str();
}

// Writes the shown name of a stored weapon into the string resource called target. When the weapon
// is not found, the resource keeps its old text, so a caller must store a new weapon before asking
// for its name.
void TeamControlService::GetWeaponRealName(const char* name, const char* target)
{
    if (name == nullptr || name[0] == '\0') {
        TeamValues::LogLine("Error: GetWeaponRealName should be asking for a weapon to get the name of!\n");
        return;
    }
    if (target == nullptr || target[0] == '\0') {
        TeamValues::LogLine("Error: GetWeaponRealName should be saying where you want the name put\n");
        return;
    }
    bool stock = false;
    if (CustomWeaponStore::FindWeapon(name, &stock) == nullptr) {
        TeamValues::LogLine("Error: GetWeaponRealName could not find weapon - '" + std::string(name) + "'\n");
        return;
    }
    if (ZefFailed(ZNSetDataString(target, CustomWeaponStore::DisplayName(name, stock).c_str())))
        TeamValues::LogLine("Error: '" + std::string(target) + "' is not a string resource\n");
}

// Fills the factory's edit record and its backup from one source. An empty name, "1" and "2" pick
// a blank template; any other text is looked up in the stores. The comparison at the end needs
// both records filled.
void TeamControlService::LoadWeapon(const char* name)
{
    if (name == nullptr) {
        TeamValues::LogLine("Error: LoadWeapon name is NULL\n");
        return;
    }
    StoreWeaponFactory* edit =
        static_cast<StoreWeaponFactory*>(TeamValues::FindRecord("ZND.EditWeapon", &StoreWeaponFactory::sClass));
    StoreWeaponFactory* backup =
        static_cast<StoreWeaponFactory*>(TeamValues::FindRecord("ZND.BackupWeapon", &StoreWeaponFactory::sClass));
    // Both records have to be there before Q.NameWeapon or either record is changed.
    if (edit == nullptr || backup == nullptr)
        return;
    const std::string text = name;
    const char* templateName = text.empty()  ? "ZND.DefaultWeapon"
                               : text == "1" ? "ZND.DefaultAirStrike"
                               : text == "2" ? "ZND.DefaultThrown"
                                             : nullptr;
    const StoreWeaponFactory* source = nullptr;
    std::string editName;
    std::string backupName;
    if (templateName != nullptr) {
        source =
            static_cast<const StoreWeaponFactory*>(TeamValues::FindRecord(templateName, &StoreWeaponFactory::sClass));
        if (source == nullptr)
            return;
        // A template takes over the name already in Q.NameWeapon, while a stored weapon writes its
        // own name there below. Either way the edit copy and Q.NameWeapon agree afterwards, and
        // CreateWeaponFromEdit takes the name from the latter.
        editName = TeamValues::Text("Q.NameWeapon");
        // A name no weapon has: a weapon made from a template always counts as changed.
        backupName = "sdddsddssssffffffsfsfsfsfsf";
    } else {
        source = CustomWeaponStore::FindWeapon(name, nullptr);
        if (source == nullptr) {
            TeamValues::LogLine("Error: No Such Weapon to load - '" + text + "'\n");
            return;
        }
        editName = text;
        backupName = text;
        TeamValues::SetText("Q.NameWeapon", text.c_str());
    }
    // The copies are made anew in each pass, so the edit record and the backup share no part. With
    // one shared copy, an edit would change the backup as well and the comparison would find no
    // difference.
    for (auto [record, recordName] : {std::pair{edit, &editName}, std::pair{backup, &backupName}}) {
        ZefPtr<WeaponFactoryContainer> weapon = CustomWeaponStore::CopyPart(source->m_Weapon.Get());
        ZefPtr<WeaponFactoryContainer> cluster = CustomWeaponStore::CopyPart(source->m_Cluster.Get());
        if (weapon == nullptr || cluster == nullptr)
            return;
        weapon->m_Name = recordName->c_str();
        record->m_StockWeapon = false;
        record->m_Weapon.Set(weapon.Get());
        record->m_Cluster.Set(cluster.Get());
    }
    (void)CheckWeaponChanged("Q.Changed");
}
