// The custom weapon store's commands ("ZNMsg.CustomWeapon"): naming a weapon and proposing a free
// name, storing the factory's weapon, deleting one, the counts and room flag of the menus, and
// the pop-up lists that offer the weapons.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/teams/CustomWeaponStore.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "code/brantle/flow/teams/TeamValues.h"

namespace {

// A missing store counts as an empty one, so no name is taken in it. Entries without a weapon part
// have no name to compare and are passed over.
bool IsStoredWeaponName(const WeaponFactoryCollective* store, const std::string& name)
{
    for (uint32_t i = 0; store != nullptr && i < store->m_Weapons.GetCount(); ++i) {
        const StoreWeaponFactory* entry = store->m_Weapons[i];
        if (entry != nullptr && entry->m_Weapon.Get() != nullptr && entry->m_Weapon.Get()->m_Name == name.c_str())
            return true;
    }
    return false;
}

// Call this after the store has been changed. A failed write is logged and nothing more: the
// change stays in memory and the caller carries on as if it had been saved.
void WriteWeaponSave()
{
    if (ZefFailed(ZNWriteSaveGame()))
        TeamValues::LogLine("ERROR: the save game could not be written\n");
}

// Edit(count + 1) lengthens the list by one and gives write access to it, so the new text lands at
// the old count. When Edit gives null the message is left out. The callers rely on messages
// keeping the order in which they were appended.
void AppendWeaponMessage(MFieldArray<XString>& list, const std::string& text)
{
    const uint32_t count = list.GetCount();
    if (XString* texts = list.Edit(count + 1))
        texts[count] = text.c_str();
}

// Builds the part that the weapon pop-ups' rows have in common: a gap, the label and a second gap.
// With textId set, the label is a string table column and the text is an id to look up; otherwise
// the text is shown as it stands. The caller still has to set the sort key and messages and append
// the row to a list.
ZefPtr<ZNFE_ListBoxRows> WeaponRow(const std::string& text, bool textId, ZNFE_GradientColours colour,
                                   EdgeJustificationEnum justification)
{
    ZefPtr<ZNFE_ListBoxRows> row(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
    row->m_Border_Normal = kMT_NoBorder;
    row->m_Border_Highlight = kMT_TextCharcoalBorder;
    row->m_RowHeight = 25.0f;
    row->m_BorderFitContents = true;
    row->m_Anim_Highlight = kANIM_Wide_Highlight;
    ZefPtr<ZNFE_GapColumns> before(static_cast<ZNFE_GapColumns*>(ZNFE_GapColumns::sClass.CreateInstance()));
    ZefPtr<ZNFE_GapColumns> after(static_cast<ZNFE_GapColumns*>(ZNFE_GapColumns::sClass.CreateInstance()));
    // Both arms are cast to the base column type, because the conditional needs one common type.
    // The settings below then apply to either kind of label.
    ZefPtr<ZNFE_StringColumns> label(
        textId ? static_cast<ZNFE_StringColumns*>(ZNFE_StringTableColumns::sClass.CreateInstance())
               : static_cast<ZNFE_StringColumns*>(ZNFE_StringColumns::sClass.CreateInstance()));
    label->m_Text = text.c_str();
    label->m_Justification = justification;
    label->m_FontSize = 20.0f;
    label->m_ColourFRONT_Normal = colour;
    label->m_ColourFRONT_Highlight = kGC_Solid_White;
    // The pop-up shows its rows on its light paper: a light outline reads there, and the text's own
    // width keeps the highlight round the name, inside the paper.
    label->m_ColourBACK_Normal = kBC_White;
    label->m_ColourBACK_Highlight = kBC_Dark;
    label->m_KeepWhiteSpace = false;
    (void)row->m_Columns.Append(before.Get()); // a row short of a column still shows its text
    (void)row->m_Columns.Append(label.Get());
    (void)row->m_Columns.Append(after.Get());
    return row;
}

// Hands out the shared record itself, not a copy. Both list builders fill this same record, so
// building one list discards the rows of the other. Null means the record is missing or of another
// class, and the builders then add nothing.
ZNFE_ListBoxContents* EmptiedWeaponList()
{
    XContainer* record = nullptr;
    // The class is tested before the static_cast below, which checks nothing itself.
    if (ZefFailed(ZNGetDataContainer("ZNFEP.WeaponList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass)) {
        TeamValues::LogLine("Failed to load data resource : ZNFEP.WeaponList\n");
        return nullptr;
    }
    auto* list = static_cast<ZNFE_ListBoxContents*>(record);
    if (list->m_Rows.GetCount() > 0)
        (void)list->m_Rows.Remove(0, list->m_Rows.GetCount()); // removing every row cannot fail
    return list;
}

} // namespace

// Works in two modes. "Find New" writes a free name to Q.WeaponNewName and returns false. Any
// other argument tests the name already in Q.WeaponNewName and returns true when it is refused;
// the argument is then the number resource that receives the answer, 1 for refused and 0 for
// accepted. The name to test is therefore not passed in, and a caller has to put it in
// Q.WeaponNewName first.
bool TeamControlService::CheckWeaponName(const char* argument)
{
    const std::string target = argument != nullptr ? argument : "";
    const WeaponFactoryCollective* user = CustomWeaponStore::FindStore("DATA.Weapons", true);
    // With two stored weapons, "Base 1" and "Base 3", taken is 2 and the candidates run from 1 to
    // 3: "Base 1" is found in the store, "Base 2" is not, so "Base 2" is proposed and the loop
    // ends.
    if (target == "Find New") {
        const std::string base = TeamValues::Text("FETXT.CustomWeaponBase");
        const uint32_t taken = user != nullptr ? user->m_Weapons.GetCount() : 0;
        // Only the stored names can be taken, so one of the first count + 1 candidates is free.
        for (uint32_t k = 1; k <= taken + 1; ++k) {
            const std::string candidate = base + " " + std::to_string(k);
            if (!IsStoredWeaponName(user, candidate)) {
                TeamValues::SetText("Q.WeaponNewName", candidate.c_str());
                break;
            }
        }
        return false;
    }
    const std::string candidate = TeamValues::Text("Q.WeaponNewName");
    bool refused = TeamNameRules::IsRefusedWeaponNameShape(candidate);
    // The test of refused in the loop condition ends the search at the first match. Without it,
    // the assignment in the body would let a later entry overwrite a refusal.
    for (uint32_t i = 0; !refused && user != nullptr && i < user->m_Weapons.GetCount(); ++i) {
        // A stock weapon kept in the player's store under a text id cannot be imitated.
        const StoreWeaponFactory* entry = user->m_Weapons[i];
        std::string shown;
        // ReadText has to succeed before shown means anything. For a name that is no text id this
        // comparison is skipped, and the FindWeapon call below deals with it by the name itself.
        refused = entry != nullptr && entry->m_Weapon.Get() != nullptr &&
                  TeamValues::ReadText(entry->m_Weapon.Get()->m_Name.c_str(), &shown) && shown == candidate;
    }
    // This lookup covers both stores, so the id of an unlocked stock weapon is refused as well as
    // the player's own names.
    if (!refused)
        refused = CustomWeaponStore::FindWeapon(candidate.c_str(), nullptr) != nullptr;
    if (!refused) {
        std::string userDefined;
        refused = TeamValues::ReadText("FE.Tip.UserDefined", &userDefined) && userDefined == candidate;
    }
    // An empty target means the caller wants the return value alone, as CreateWeaponFromEdit does.
    if (!target.empty())
        SetDataNumber(target.c_str(), refused ? 1 : 0);
    return refused;
}

// Stores the factory's edit copy as a new weapon under the name in Q.NameWeapon. True means the
// entry is in the store, even if writing the save failed afterwards. On each false path the store
// is as it was before the call, which ReplaceWeaponFromEdit relies on when it puts the old weapon
// back.
bool TeamControlService::CreateWeaponFromEdit()
{
    const std::string name = TeamValues::Text("Q.NameWeapon");
    // CheckWeaponName reads its candidate from Q.WeaponNewName, so the name is copied there before
    // the check.
    TeamValues::SetText("Q.WeaponNewName", name.c_str());
    if (CheckWeaponName("")) {
        TeamValues::LogLine("Error: Weapon already exists - '" + name + "'\n");
        return false;
    }
    WeaponFactoryCollective* user = CustomWeaponStore::FindStore("DATA.Weapons", true);
    const auto* edit =
        static_cast<const StoreWeaponFactory*>(TeamValues::FindRecord("ZND.EditWeapon", &StoreWeaponFactory::sClass));
    if (user == nullptr || edit == nullptr)
        return false;
    ZefPtr<StoreWeaponFactory> stored(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
    // The store gets copies, so later work in the factory does not change the stored weapon.
    // CopyPart makes a default part for a missing one, so a null below means that creating or
    // cloning failed.
    ZefPtr<WeaponFactoryContainer> weapon = CustomWeaponStore::CopyPart(edit->m_Weapon.Get());
    ZefPtr<WeaponFactoryContainer> cluster = CustomWeaponStore::CopyPart(edit->m_Cluster.Get());
    if (stored == nullptr || weapon == nullptr || cluster == nullptr)
        return false;
    // The name is set on the copy; the edit record keeps the name it had.
    weapon->m_Name = name.c_str();
    stored->m_StockWeapon = false;
    stored->m_Weapon.Set(weapon.Get());
    stored->m_Cluster.Set(cluster.Get());
    if (ZefFailed(user->m_Weapons.Append(stored.Get()))) {
        TeamValues::LogLine("Error: Weapon could not be stored - '" + name + "'\n");
        return false;
    }
    // This has to follow the Append, because GetWeaponRealName looks the weapon up in the stores
    // and would not find it earlier.
    TeamValues::SetText("User.CustomWeapon", name.c_str());
    GetWeaponRealName(name.c_str(), "User.CustomWeaponName");
    WriteWeaponSave();
    return true;
}

// Deletes the weapon named in Q.NameWeapon. The "Delete" command puts the name there and the
// "Remove" command calls this, so the two have to come in that order. The first entry with the
// name settles the matter, and the save is written when the removal succeeded.
void TeamControlService::DeleteWeapon()
{
    const std::string name = TeamValues::Text("Q.NameWeapon");
    WeaponFactoryCollective* user = CustomWeaponStore::FindStore("DATA.Weapons", true);
    if (name.empty() || user == nullptr)
        return;
    for (uint32_t i = 0; i < user->m_Weapons.GetCount(); ++i) {
        const StoreWeaponFactory* entry = user->m_Weapons[i];
        if (entry == nullptr || entry->m_Weapon.Get() == nullptr || !(entry->m_Weapon.Get()->m_Name == name.c_str()))
            continue;
        // An entry marked as stock stays even though it lies in the player's store. The search
        // ends here too, so a later entry of the same name is not tried.
        if (entry->m_StockWeapon) {
            TeamValues::LogLine("ERROR: Weapon '" + name + "' should not be deleted \n");
            return;
        }
        if (ZefSucceeded(user->m_Weapons.Remove(i)))
            WriteWeaponSave();
        return;
    }
}

// Takes the old weapon out before storing the edited one, because CheckWeaponName would otherwise
// find the old entry and refuse its name. If no old entry exists, this simply creates a weapon. A
// successful replacement goes to the end of the store; the old place is used when the old weapon
// has to come back.
void TeamControlService::ReplaceWeaponFromEdit()
{
    const std::string name = TeamValues::Text("Q.NameWeapon");
    WeaponFactoryCollective* user = CustomWeaponStore::FindStore("DATA.Weapons", true);
    ZefPtr<StoreWeaponFactory> removed;
    uint32_t position = 0;
    for (uint32_t i = 0; user != nullptr && !name.empty() && i < user->m_Weapons.GetCount(); ++i) {
        StoreWeaponFactory* entry = user->m_Weapons[i];
        if (entry == nullptr || entry->m_Weapon.Get() == nullptr || !(entry->m_Weapon.Get()->m_Name == name.c_str()))
            continue;
        // The stock entry stays in the store, so the create step below finds its name taken and
        // refuses it.
        if (entry->m_StockWeapon) {
            TeamValues::LogLine("ERROR: Weapon '" + name + "' should not be deleted \n");
            break;
        }
        // This reference keeps the entry alive once the store has let go of it, so that it can be
        // put back.
        removed = ZefPtr<StoreWeaponFactory>(entry);
        position = i;
        // If the removal failed, the entry is still in the store. Clearing the reference stops the
        // code below from adding it a second time.
        if (ZefFailed(user->m_Weapons.Remove(i)))
            removed.Reset();
        break;
    }
    // A successful create has already written the save. After a refusal the old order is restored
    // in memory and no save is written here.
    if (CreateWeaponFromEdit() || removed == nullptr || user == nullptr)
        return;
    // The replacement was refused: the old weapon goes back to its place.
    const uint32_t count = user->m_Weapons.GetCount();
    // Appending first makes the list one longer, which gives the shift below its room.
    if (ZefFailed(user->m_Weapons.Append(removed.Get())))
        return;
    // The shift runs from the end, so an entry is copied before its slot is overwritten. If B was
    // taken from position 1 of A, B, C, then count is 2 and the Append gives A, C, B. Slot 2 takes
    // C, the loop stops at 1, and B goes into slot 1: A, B, C.
    for (uint32_t j = count; j > position; --j)
        (void)user->m_Weapons.Set(j, user->m_Weapons[j - 1]); // within the list: cannot fail
    (void)user->m_Weapons.Set(position, removed.Get());
}

// Counts the entries as they are, including those marked as stock or lacking a weapon part. A
// missing store gives 0 and is not logged.
uint32_t TeamControlService::CountUserWeapons()
{
    const WeaponFactoryCollective* user = CustomWeaponStore::FindStore("DATA.Weapons", false);
    return user != nullptr ? user->m_Weapons.GetCount() : 0;
}

// Writes 1 while the count is below kMaxUserWeapons and 0 once it reaches the limit. A missing
// store counts as empty and so gives 1. A null or empty resource name is ignored.
void TeamControlService::SetRoomForWeaponFlag(const char* dataName)
{
    if (dataName != nullptr && dataName[0] != '\0')
        SetDataNumber(dataName, CountUserWeapons() < kMaxUserWeapons ? 1 : 0);
}

// A weapon is in use when a stored team names it in m_CustomWeapon. The answer for a missing
// barracks makes CountDeletableWeapons return 0 and leaves the delete list empty.
bool TeamControlService::IsWeaponUsedByTeam(const char* name)
{
    const TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr)
        return true; // without the barracks no weapon can be shown to be free
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i)
        if (barracks->m_Teams[i] != nullptr && barracks->m_Teams[i]->m_CustomWeapon == name)
            return true;
    return false;
}

// Applies the same tests as the delete mode of BuildWeaponEditList. Change both together, or the
// count will no longer agree with the rows on offer.
uint32_t TeamControlService::CountDeletableWeapons()
{
    const WeaponFactoryCollective* user = CustomWeaponStore::FindStore("DATA.Weapons", false);
    uint32_t count = 0;
    for (uint32_t i = 0; user != nullptr && i < user->m_Weapons.GetCount(); ++i) {
        const StoreWeaponFactory* entry = user->m_Weapons[i];
        if (entry != nullptr && entry->m_Weapon.Get() != nullptr &&
            !IsWeaponUsedByTeam(entry->m_Weapon.Get()->m_Name.c_str()))
            ++count;
    }
    return count;
}

// Offers the player's weapons, the unlocked stock weapons and, while there is room, a row that
// creates a weapon. The sort keys start with 2, 3 and 9 for these groups, so in text order the
// player's weapons come first and the create row last.
void TeamControlService::BuildWeaponSelectList()
{
    ZNFE_ListBoxContents* list = EmptiedWeaponList();
    if (list == nullptr)
        return;
    for (const char* storeName : {"DATA.Weapons", "DATA.LockedWeapons"}) {
        // Index 5 is the first letter after "DATA.": W for the player's store and L for the stock
        // store.
        const bool stock = storeName[5] == 'L';
        const WeaponFactoryCollective* store = CustomWeaponStore::FindStore(storeName, true);
        for (uint32_t i = 0; store != nullptr && i < store->m_Weapons.GetCount(); ++i) {
            const StoreWeaponFactory* entry = store->m_Weapons[i];
            if (entry == nullptr || entry->m_Weapon.Get() == nullptr)
                continue;
            const std::string name = entry->m_Weapon.Get()->m_Name.c_str();
            // The two texts have different uses. The stored name is the key for the index and the
            // Load messages, while shown is what the player reads. They differ for a stock weapon,
            // whose stored name is a text id.
            const std::string shown = CustomWeaponStore::DisplayName(name.c_str(), stock);
            ZefPtr<ZNFE_ListBoxRows> row =
                WeaponRow(shown, false, stock ? kGC_PopUp_Brown : kGC_PopUp_Green, kEdgeJustifyCentreLeft);
            row->m_Index = name.c_str();
            row->m_Sort = ((stock ? "3" : "2") + shown).c_str();
            // The name becomes part of an action string, so it must not hold the characters that
            // separate such strings. CheckWeaponStore replaces them in stored names.
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.CustomWeapon^Load^" + name);
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.SetDataResource^User.CustomWeapon^" + name);
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.SetDataResource^User.CustomWeaponName^" + shown);
            AppendWeaponMessage(row->m_Messages_Selected, "FE.DoneSomething");
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.KillPopUpNamed$ZNFEP.SelectWeapon");
            // A highlighted row loads its weapon too, so moving through the list overwrites
            // ZND.EditWeapon and Q.NameWeapon before anything is selected.
            AppendWeaponMessage(row->m_Messages_Highlighted, "ZNMsg.CustomWeapon^Load^" + name);
            AppendWeaponMessage(row->m_Messages_Highlighted, "ZNMsg.CustomWeapon^FactoryList^");
            AppendWeaponMessage(row->m_Messages_Highlighted, "ZNMsg.BuildFactoryMesh");
            (void)list->m_Rows.Append(row.Get()); // a row the list cannot take is left out
        }
    }
    // The same test as in SetRoomForWeaponFlag: at the limit the create row is missing.
    if (CountUserWeapons() < kMaxUserWeapons) {
        ZefPtr<ZNFE_ListBoxRows> row = WeaponRow("FETXT.CreateWeapon", true, kGC_PopUp_Blue, kEdgeJustifyCentreCentre);
        row->m_Sort = "9Create";
        AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.KillPopUpNamed$ZNFEP.SelectWeapon");
        AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.CustomWeapon^CreateWeapon^");
        (void)list->m_Rows.Append(row.Get());
    }
}

// Lists the player's store alone, for editing or for deleting. The shared list is emptied before
// the store is looked up, so a missing store leaves an empty list and not the rows of an earlier
// one. In delete mode, weapons that a team uses are left out.
void TeamControlService::BuildWeaponEditList(bool deleteMode)
{
    ZNFE_ListBoxContents* list = EmptiedWeaponList();
    const WeaponFactoryCollective* user = CustomWeaponStore::FindStore("DATA.Weapons", true);
    for (uint32_t i = 0; list != nullptr && user != nullptr && i < user->m_Weapons.GetCount(); ++i) {
        const StoreWeaponFactory* entry = user->m_Weapons[i];
        if (entry == nullptr || entry->m_Weapon.Get() == nullptr)
            continue;
        const std::string name = entry->m_Weapon.Get()->m_Name.c_str();
        if (deleteMode && IsWeaponUsedByTeam(name.c_str()))
            continue;
        ZefPtr<ZNFE_ListBoxRows> row = WeaponRow(name, false, kGC_PopUp_Green, kEdgeJustifyCentreLeft);
        row->m_Index = name.c_str();
        row->m_Sort = ("3" + name).c_str();
        if (deleteMode) {
            // This message merely notes the name in Q.NameWeapon. The weapon stays in the store
            // until the "Remove" command arrives.
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.CustomWeapon^Delete^" + name);
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.CreatePopUp$ZNFEP.ConfirmDeleteWeapon");
        } else {
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.CustomWeapon^Load^" + name);
            AppendWeaponMessage(row->m_Messages_Selected, "ZNMsg.KillPopUpNamed$ZNFEP.EditWeapon");
            AppendWeaponMessage(row->m_Messages_Selected, "FE.ChangeMenu$ZNFE.WeaponFactory1");
        }
        (void)list->m_Rows.Append(row.Get()); // a row the list cannot take is left out
    }
}

// Runs one menu command; an unknown one is ignored without a log line. A null argument is turned
// into an empty text, so a command that must tell the two apart has to look at argument itself.
void TeamControlService::HandleCustomWeaponCommand(const char* command, const char* argument)
{
    if (command == nullptr || command[0] == '\0')
        return;
    const std::string c = command;
    const std::string arg = argument != nullptr ? argument : "";
    if (c == "EditList") {
        BuildWeaponEditList(false);
    } else if (c == "DeleteList") {
        BuildWeaponEditList(true);
    } else if (c == "SelectList") {
        BuildWeaponSelectList();
    } else if (c == "FactoryList") {
        RebuildFactoryList();
    } else if (c == "Load") {
        // An empty argument is valid here and loads the blank template, so null is the one case
        // that is ignored.
        if (argument != nullptr)
            LoadWeapon(arg.c_str());
    } else if (c == "Compare") {
        (void)CheckWeaponChanged(arg.c_str());
    } else if (c == "CheckName") {
        if (!arg.empty())
            (void)CheckWeaponName(arg.c_str());
    } else if (c == "CreateWeapon") {
        // The names are cleared before the load, because LoadWeapon gives a template the name in
        // Q.NameWeapon; the new weapon would otherwise carry the last one's name. The empty name
        // also sends a later "SelectName" to the naming pop-up.
        TeamValues::SetText("Q.WeaponNewName", "");
        TeamValues::SetText("Q.NameWeapon", "");
        LoadWeapon("");
        TeamValues::BroadcastText("FE.ChangeMenu", "ZNFE.WeaponFactory1");
    } else if (c == "CreateNew") {
        (void)CreateWeaponFromEdit(); // a refused name is logged
    } else if (c == "Update") {
        ReplaceWeaponFromEdit();
    } else if (c == "SelectName") {
        // An empty name marks a weapon that has not been named yet: a free name is proposed first,
        // so that the pop-up opens with it. A named weapon replaces its stored version directly.
        if (TeamValues::Text("Q.NameWeapon").empty()) {
            (void)CheckWeaponName("Find New");
            TeamValues::BroadcastText("ZNMsg.CreatePopUp", "ZNFEP.NewWeaponName");
        } else {
            ReplaceWeaponFromEdit();
            TeamValues::Broadcast("FE.PreviousMenu");
        }
    } else if (c == "Delete") {
        if (!arg.empty())
            TeamValues::SetText("Q.NameWeapon", arg.c_str());
    } else if (c == "Remove") {
        DeleteWeapon();
    }
}
