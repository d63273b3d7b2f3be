// Team editing: a stored team is copied into the temporary store "FE.TempTeamStore" and shown in
// the "User." edit values that the three team pages bind to; accepting writes the edit values
// back into the stored team of the store's name. The enable flags of the team menus ("TM.") and
// the page switching follow the edit, and "ZNMsg.PrepareTeam" carries the menus' commands.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GraveStyles.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "code/brantle/flow/teams/TeamValues.h"

#include <cstring>

namespace {

// Pages are numbered 0 to 2 in the code and 1 to 3 on screen. The "/3" in PageText spells the same
// count out, so the two change together, along with the page tables sized by this constant.
constexpr int32_t kTeamPages = 3;

// Slots count from 1 while the stored names count from 0, so loops over m_Gribs pass i + 1:
// m_Gribs[0] belongs to "User.HumanGrib1" and m_Gribs[5] to "User.HumanGrib6".
std::string EditGribValueName(uint32_t slot)
{
    return "User.HumanGrib" + std::to_string(slot);
}

StoredTeamData* FindTempStore()
{
    return static_cast<StoredTeamData*>(TeamValues::FindRecord("FE.TempTeamStore", &StoredTeamData::sClass));
}

// A copy of the record whose special-weapon records are copies too, so that editing one never
// changes the other.
bool CopyTeamDeep(StoredTeamData* target, const StoredTeamData* source)
{
    // The fields go first because the loop below then replaces the two weapon references in the
    // target with the target's own clones.
    if (ZefFailed(XContainer::CopyFields(target, source)))
        return false;
    for (ZnRecordRef<WeaponFactoryContainer> StoredTeamData::*member :
         {&StoredTeamData::m_SecretWeapon, &StoredTeamData::m_SecretWeaponCluster}) {
        const WeaponFactoryContainer* weapon = (source->*member).Get();
        // A source without this weapon yields a null copy that is still set, so the target does
        // not keep the weapon of the team it held before.
        ZefPtr<XContainer> copy(weapon != nullptr ? XContainer::Clone(weapon) : nullptr);
        (target->*member).Set(static_cast<WeaponFactoryContainer*>(copy.Get()));
    }
    return true;
}

void WriteEditText(const char* name, const XString& value)
{
    TeamValues::SetText(name, value.c_str());
}

// Takes the page as the player counts it, from 1: PageText(2) is the text of "FETXT.Page2"
// followed by "/3".
std::string PageText(int32_t page)
{
    const std::string name = "FETXT.Page" + std::to_string(page);
    return TeamValues::Text(name.c_str()) + "/3";
}

// The texts of the four special weapons a team chooses from, by choice.
constexpr const char* kSpecialWeaponTexts[] = {"Text.kWeaponBananaBomb", "Text.kWeaponRidoViriVavoziv",
                                               "Text.kWeaponOldWoman", "Text.kWeaponSuperSheep"};

std::string SpecialWeaponDisplayName(int32_t choice)
{
    // A stored choice out of range plays as the first (the barracks check puts it back to 0).
    const char* name = kSpecialWeaponTexts[choice >= 0 && choice < 4 ? choice : 0];
    std::string text;
    // A text that cannot be read shows its own key, so the menu gets a visible name instead of an
    // empty one.
    return TeamValues::ReadText(name, &text) ? text : std::string(name);
}

// The display name of the speech bank: its own entry's text, else that of "voclassi".
std::string SpeechDisplayName(const XString& speech)
{
    XContainer* record = nullptr;
    // The class is tested before the cast below, since the data value could hold a record of
    // another kind.
    if (ZefFailed(ZNGetDataContainer("FE.SoundBankStore", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SoundBankColective::sClass))
        return std::string();
    const auto* store = static_cast<const SoundBankColective*>(record);
    std::string fallback;
    for (uint32_t i = 0; i < store->m_SoundBanks.GetCount(); ++i) {
        const SoundBankData* bank = store->m_SoundBanks[i];
        if (bank == nullptr)
            continue;
        // An exact match ends the search at once, even when "voclassi" was met earlier in the
        // list.
        if (bank->m_RealName == speech.c_str())
            return TeamValues::Text(bank->m_NameID.c_str());
        // Only remembered, not returned, because the wanted bank may still follow. With neither
        // bank in the list the result is an empty string.
        if (bank->m_RealName == "voclassi" && fallback.empty())
            fallback = TeamValues::Text(bank->m_NameID.c_str());
    }
    return fallback;
}

} // namespace

// Picks a barracks team, copies it into the temporary store and fills the edit values from there.
// The stored team itself stays untouched until SaveTeam, which is what lets an edit be reverted or
// dropped.
void TeamControlService::LoadTeam(const char* name, bool takeFirstFree)
{
    m_ChangedTeam = false;
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (barracks == nullptr || name == nullptr)
        return;
    const StoredTeamData* found = nullptr;
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount() && found == nullptr; ++i) {
        const StoredTeamData* team = barracks->m_Teams[i];
        // With takeFirstFree the first team in list order that meets either test wins, so a free
        // team can come before the named one. For A (in game), B (free) and C, asking for C with
        // the flag set loads B; without it, C.
        if (team != nullptr && (team->m_TeamName == name || (takeFirstFree && !team->m_InGame)))
            found = team;
    }
    if (found == nullptr)
        return;
    StoredTeamData* store = FindTempStore();
    if (store == nullptr)
        return;
    if (!CopyTeamDeep(store, found)) {
        TeamValues::LogLine("ERROR: Could not load team: " + std::string(found->m_TeamName.c_str()) + "\n");
        return;
    }
    // Only the page number and the turn flags are reset here, to the state ShowTeamPage would give
    // page 0. The page items themselves are shown by ShowTeamPage.
    SetDataNumber("ZNFE.CurrentTeamPage", 0);
    SetDataNumber("ZNFE.EnableTeamPageNext", 1);
    SetDataNumber("ZNFE.EnableTeamPagePrev", 0);
    // Must come before UpdateTeamMenuFlags: the flags compare the edit values with the store, and
    // values left from the previous team would make the new one look edited.
    RevertTeam();
    UpdateTeamMenuFlags();
    TeamValues::BroadcastText("FE.PopulateTable", "ZNFlags");
    if (IsLocalGame())
        TeamValues::BroadcastText("FE.PopulateTable", "Barracks");
}

// Fills the edit values and the display names derived from them out of the temporary store, which
// it leaves alone. Loading a team and undoing an edit are therefore the same step. It does not
// clear m_ChangedTeam.
void TeamControlService::RevertTeam()
{
    const StoredTeamData* store = FindTempStore();
    if (store == nullptr)
        return;
    WriteEditText("User.HumanTeamName", store->m_TeamName);
    if (store->m_Skill == 0)
        WriteEditText("MCa.Team", store->m_TeamName);
    // Stops at the shorter of the stored list and the six edit values.
    for (uint32_t i = 0; i < store->m_Gribs.GetCount() && i < kGribNames; ++i)
        WriteEditText(EditGribValueName(i + 1).c_str(), store->m_Gribs[i]);
    SetDataNumber("User.Grave", store->m_Grave);
    SetDataNumber("User.SWeapon", store->m_SWeapon);
    WriteEditText("User.Flag", store->m_Flag);
    WriteEditText("User.CustomWeapon", store->m_CustomWeapon);
    LoadWeapon(store->m_CustomWeapon.c_str());
    GetWeaponRealName(store->m_CustomWeapon.c_str(), "User.CustomWeaponName");
    if (!store->m_Flag.IsEmpty()) {
        XContainer* record = nullptr;
        std::string flagName;
        // The class test has to precede the cast in the next condition. When any step fails, the
        // flag's record name is shown between markers, so a flag "X" appears as ">X<".
        if (ZefSucceeded(ZNGetDataContainer(store->m_Flag.c_str(), &record)) && record != nullptr &&
            record->GetClass()->IsDerivedFrom(&FlagDataContainer::sClass) &&
            TeamValues::ReadText(static_cast<const FlagDataContainer*>(record)->m_TextResource.c_str(), &flagName))
            TeamValues::SetText("User.FlagName", flagName.c_str());
        else
            TeamValues::SetText("User.FlagName", (">" + std::string(store->m_Flag.c_str()) + "<").c_str());
    }
    WriteEditText("User.Speech", store->m_Speech);
    WriteEditText("User.Hat", store->m_Hat);
    WriteEditText("User.Gloves", store->m_Gloves);
    WriteEditText("User.Glasses", store->m_Glasses);
    WriteEditText("User.Tash", store->m_Tash);
    SetDataNumber("User.Skill", store->m_Skill);
    const uint32_t grave = uint32_t(store->m_Grave);
    const char* graveName = GraveStyleName(grave);
    const char* graveText = GraveStyleTextName(grave);
    std::string graveDisplay;
    // A grave style without a text name leaves the display name empty; one whose text cannot be
    // read shows the text's name.
    if (graveText != nullptr && !TeamValues::ReadText(graveText, &graveDisplay))
        graveDisplay = graveText;
    TeamValues::SetText("ZND.CurrentGrave", graveName != nullptr ? graveName : "");
    TeamValues::SetText("ZND.CurrentGraveName", graveDisplay.c_str());
    TeamValues::SetText("ZND.CurrentSpeechName", SpeechDisplayName(store->m_Speech).c_str());
    TeamValues::SetText("ZND.CurrentSWeaponName", SpecialWeaponDisplayName(store->m_SWeapon).c_str());
}

// Writes the edit values into the temporary store, except the team name. The store keeps the name
// the team was loaded under, because SaveTeam finds the stored team by it.
void TeamControlService::CopyEditValuesToTempStore()
{
    StoredTeamData* store = FindTempStore();
    if (store == nullptr)
        return;
    const uint32_t count = store->m_Gribs.GetCount();
    // Edited at its present length, so saving never grows or shrinks the list. A null result skips
    // the names, and the other fields are still written.
    XString* names = store->m_Gribs.Edit(count);
    for (uint32_t i = 0; names != nullptr && i < count; ++i) {
        // Only six edit values exist; a longer stored list keeps its later names.
        if (i < kGribNames)
            names[i] = TeamNameRules::StoredGribName(TeamValues::Text(EditGribValueName(i + 1).c_str())).c_str();
    }
    store->m_Flag = TeamValues::Text("User.Flag").c_str();
    // SaveTeam copies this into the barracks, after which IsEditedTeamNew no longer counts the
    // team as new by its flag.
    store->m_NewTeam = 0;
    store->m_Speech = TeamValues::Text("User.Speech").c_str();
    store->m_CustomWeapon = TeamValues::Text("User.CustomWeapon").c_str();
    store->m_SWeapon = TeamValues::Number("User.SWeapon");
    store->m_Skill = TeamValues::Number("User.Skill");
    store->m_Grave = TeamValues::Number("User.Grave");
    store->m_Hat = TeamValues::Text("User.Hat").c_str();
    store->m_Gloves = TeamValues::Text("User.Gloves").c_str();
    store->m_Tash = TeamValues::Text("User.Tash").c_str();
    store->m_Glasses = TeamValues::Text("User.Glasses").c_str();
}

// Moves the edit in two hops, from edit values to temporary store and from there to the barracks
// team, and then writes the save game. A missing record or a refused name ends it before the
// barracks team is touched.
void TeamControlService::SaveTeam()
{
    m_ChangedTeam = false;
    CopyEditValuesToTempStore();
    const StoredTeamData* store = FindTempStore();
    TeamDataColective* barracks = TeamValues::FindBarracks();
    if (store == nullptr || barracks == nullptr)
        return;
    // Looked up by the store's name, not the edited one. A team never saved before has an empty
    // name in both places and is found by that.
    StoredTeamData* team = TeamValues::FindTeam(barracks, store->m_TeamName.c_str());
    if (team == nullptr) {
        TeamValues::LogLine("ERROR: Could not save team: " + std::string(store->m_TeamName.c_str()) + "\n");
        return;
    }
    // Becomes the team's name only at the first save. For a team that already has one it serves
    // the log lines alone, so saving does not rename.
    const std::string name = TeamValues::Text("User.HumanTeamName");
    // Names are the key by which teams are found, so one that another team already has is refused
    // here.
    if (team->m_TeamName.IsEmpty()) {
        // A new team is named at its first save: the name follows the same rules as any other.
        if (TeamNameRules::IsRefusedTeamNameShape(name) || TeamValues::FindTeam(barracks, name.c_str()) != nullptr) {
            TeamValues::LogLine("ERROR: Could not save team: " + name + "\n");
            return;
        }
    }
    // The in-game flag mirrors the game's slots, which may have changed since the team was loaded.
    const bool inGame = team->m_InGame;
    if (!CopyTeamDeep(team, store)) {
        TeamValues::LogLine("ERROR: Could not save team: " + name + "\n");
        return;
    }
    team->m_InGame = inGame;
    // Named after the copy, because the store of a new team still holds the empty name and would
    // overwrite one set earlier.
    if (team->m_TeamName.IsEmpty())
        team->m_TeamName = name.c_str();
    // A failed write is only logged; the barracks in memory keep the saved edit.
    if (ZefFailed(ZNWriteSaveGame()))
        TeamValues::LogLine("ERROR: the save game could not be written\n");
}

// Compares each edit value with the temporary store, so an edit that is put back by hand counts as
// unchanged again. The team name is not part of the comparison.
bool TeamControlService::HasTeamEditChanged() const
{
    // A change reported through SetChangedTeam counts without any comparison, until LoadTeam or
    // SaveTeam clears it.
    if (m_ChangedTeam)
        return true;
    const StoredTeamData* store =
        static_cast<const StoredTeamData*>(TeamValues::FindRecord("FE.TempTeamStore", &StoredTeamData::sClass));
    if (store == nullptr)
        return false;
    if (TeamValues::Number("User.Grave") != store->m_Grave || TeamValues::Number("User.SWeapon") != store->m_SWeapon ||
        TeamValues::Number("User.Skill") != store->m_Skill)
        return true;
    for (uint32_t i = 0; i < kGribNames; ++i) {
        // Slots beyond a shorter stored list compare as empty: with four names stored, any text in
        // the fifth edit value is a change.
        const char* stored = i < store->m_Gribs.GetCount() ? store->m_Gribs[i].c_str() : "";
        if (TeamValues::Text(EditGribValueName(i + 1).c_str()) != stored)
            return true;
    }
    const std::pair<const char*, const XString*> texts[] = {
        {"User.Flag", &store->m_Flag}, {"User.Speech", &store->m_Speech}, {"User.CustomWeapon", &store->m_CustomWeapon},
        {"User.Hat", &store->m_Hat},   {"User.Gloves", &store->m_Gloves}, {"User.Glasses", &store->m_Glasses},
        {"User.Tash", &store->m_Tash},
    };
    for (const auto& [name, stored] : texts)
        if (TeamValues::Text(name) != stored->c_str())
            return true;
    return false;
}

// A blank name, or one starting with a space, means the team has not been named yet and counts as
// new. A proper name that no barracks team has gives false.
bool TeamControlService::IsEditedTeamNew() const
{
    const std::string name = TeamValues::Text("User.HumanTeamName");
    if (name.empty() || name[0] == ' ')
        return true;
    TeamDataColective* barracks = TeamValues::FindBarracks();
    const StoredTeamData* team = TeamValues::FindTeam(barracks, name.c_str());
    return team != nullptr && team->m_NewTeam == 1;
}

void TeamControlService::CompareTeam(const char* dataName)
{
    if (dataName == nullptr || dataName[0] == '\0') {
        SetDataNumber("User.Skill", 0);
        return;
    }
    // The answer is also 0 while "Q.Perm" is 1, even when the edit has changed.
    SetDataNumber(dataName, HasTeamEditChanged() && TeamValues::Number("Q.Perm") != 1 ? 1 : 0);
}

void TeamControlService::CheckRoomForTeam(const char* dataName)
{
    if (dataName == nullptr || dataName[0] == '\0')
        return;
    // An open edit withholds the answer as well as a full barracks, so 1 means there is room and
    // nothing is waiting to be saved.
    SetDataNumber(dataName, IsRoomInBarracks() && !HasTeamEditChanged() ? 1 : 0);
}

// An edited or new team turns Add, Delete and Team off, and Accept on once all six Grib names are
// filled. With one name blank all four are off. An unchanged stored team has Delete and Team on,
// and Add too if the barracks have room.
void TeamControlService::UpdateTeamMenuFlags()
{
    const bool changed = HasTeamEditChanged() || IsEditedTeamNew();
    bool namesComplete = true;
    for (uint32_t i = 1; i <= kGribNames && namesComplete; ++i) {
        // A leading space counts as a missing name, the same test IsEditedTeamNew applies to the
        // team name.
        const std::string name = TeamValues::Text(EditGribValueName(i).c_str());
        namesComplete = !name.empty() && name[0] != ' ';
    }
    SetDataNumber("TM.Skill", IsRoomForComputerTeam() ? 1 : 0);
    SetDataNumber("TM.Add", !changed && IsRoomInBarracks() ? 1 : 0);
    SetDataNumber("TM.Delete", changed ? 0 : 1);
    SetDataNumber("TM.Accept", changed && namesComplete ? 1 : 0);
    SetDataNumber("TM.Team", changed ? 0 : 1);
    SetDataNumber("TM.Flag", TeamValues::Number("User.Skill"));
}

// Swaps the page items by broadcast and sets the turn flags and page text. It does not store the
// new page, so a caller that turns the page writes "ZNFE.CurrentTeamPage" itself.
void TeamControlService::ShowTeamPage(int32_t oldPage, int32_t newPage)
{
    // Items are removed and added under different names, so both tables must keep the same page
    // order.
    static const char* const kRemovedItems[kTeamPages] = {"Team Page 1", "Team Page 2", "Team Page 3"};
    static const char* const kAddedItems[kTeamPages] = {"ZNFE.TeamPage1", "ZNFE.TeamPage2", "ZNFE.TeamPage3"};
    // The page comes from a data value: one outside the three pages shows nothing.
    if (oldPage < 0 || oldPage >= kTeamPages || newPage < 0 || newPage >= kTeamPages)
        return;
    // Equal pages mean showing the current one again, where nothing has to be taken away first.
    if (oldPage != newPage)
        TeamValues::BroadcastText("ZNMsg.RemoveItem", kRemovedItems[oldPage]);
    TeamValues::BroadcastTwoTexts("ZNMsg.AddItem", kAddedItems[newPage], "Team Options Menu");
    // A turn past the first or last page looks off. The focus may stay on it: a disabled item keeps
    // the focus and its neighbours, and the step itself does nothing there.
    SetDataNumber("ZNFE.EnableTeamPageNext", newPage < kTeamPages - 1 ? 1 : 0);
    SetDataNumber("ZNFE.EnableTeamPagePrev", newPage > 0 ? 1 : 0);
    TeamValues::SetText("Q.PageNumber", PageText(newPage + 1).c_str());
    // The drive tests press the next key once the page is logged.
    TeamValues::LogLine("The team editor shows page " + std::to_string(newPage + 1) + "\n");
}

// Runs one menu command by its text; unknown ones do nothing. Some commands lead on to others,
// either by a direct call or by posting "ZNMsg.PrepareTeam" again.
void TeamControlService::PrepareTeam(const char* command)
{
    if (command == nullptr)
        return;
    const std::string text = command;
    const int32_t page = TeamValues::Number("ZNFE.CurrentTeamPage");
    if (text == "PageNext") {
        // From page 1 this shows page 2 and stores 2; as that is the last page, the focus moves to
        // "PagePrev". On page 2 the command does nothing.
        if (page >= 0 && page < kTeamPages - 1) {
            ShowTeamPage(page, page + 1);
            SetDataNumber("ZNFE.CurrentTeamPage", page + 1);
            // The turn just taken has gone off: the focus goes to the one that still turns.
            if (page + 1 == kTeamPages - 1)
                TeamValues::BroadcastText("ZNMsg.SelectItem", "PagePrev");
        }
    } else if (text == "PagePrev") {
        if (page > 0 && page < kTeamPages) {
            ShowTeamPage(page, page - 1);
            SetDataNumber("ZNFE.CurrentTeamPage", page - 1);
            if (page - 1 == 0)
                TeamValues::BroadcastText("ZNMsg.SelectItem", "PageNext");
        }
    } else if (text == "DisplayCurrentPage") {
        static const char* const kFirstItems[kTeamPages] = {"Grib1", "Detail 2", "DETAIL Weapon"};
        if (page >= 0 && page < kTeamPages) {
            ShowTeamPage(page, page);
            TeamValues::BroadcastText("ZNMsg.SelectItem", kFirstItems[page]);
        }
    } else if (text == "CancelEdit") {
        // Dropped with the edit, so that a team saved later does not join the game on this one's
        // behalf.
        m_NewTeamJoinsGame = false;
        // The argument limits the deletion to a new team; cancelling the edit of a stored one
        // leaves it in the barracks.
        DeleteTeam(true);
        TeamValues::Broadcast("FE.PreviousMenu");
    } else if (text == "AcceptChanges") {
        const std::string name = TeamValues::Text("User.HumanTeamName");
        if (!name.empty()) {
            // Saving comes before joining, because AddBarracksTeamToGame is given only the name,
            // and a new team gets its name in this save.
            SaveTeam();
            // The set-up page asked for this team: it takes the slot the player picked, the
            // next free one, before the page shows its teams again.
            if (m_NewTeamJoinsGame) {
                m_NewTeamJoinsGame = false;
                AddBarracksTeamToGame(name.c_str());
            }
            TeamValues::Broadcast("FE.PreviousMenu");
        } else {
            // An unnamed team is not saved; the pop-up asks for a name first. m_NewTeamJoinsGame
            // stays set, so the team still joins when the changes are accepted later.
            CheckTeamName("Find New");
            SetDataNumber("USER.NameCheck", 0);
            TeamValues::BroadcastText("ZNMsg.CreatePopUp", "ZNFEP.NewTeamName");
        }
    } else if (text == "CreateNew" || text == "CreateNewNoCPU" || text == "CreateNewForGame" ||
               text == "CreateNewNoCPUForGame") {
        // Assigned for all four commands, so a plain "CreateNew" also clears a request left from
        // before.
        m_NewTeamJoinsGame = text.ends_with("ForGame");
        // Emptied because "SetUpNew" takes the team's name from this value. The new team starts
        // unnamed, and accepting it will ask for a name.
        TeamValues::SetText("User.HumanTeamName", "");
        SetDataNumber("User.Skill", 0);
        SetDataNumber("USER.NameCheck", 0);
        // "CreateNewNoCPU" and "CreateNewNoCPUForGame" skip the choice of controller and keep the
        // skill of 0 set above.
        if (text.starts_with("CreateNewNoCPU"))
            PrepareTeam("SetUpNew");
        else
            TeamValues::BroadcastText("ZNMsg.PrepareTeam", "SelectController");
    } else if (text == "SelectController") {
        // Without room for another computer team there is nothing to choose, so set-up goes
        // straight on.
        if (IsRoomForComputerTeam())
            TeamValues::BroadcastText("ZNMsg.CreatePopUp", "ZNFEP.NewTeamControl");
        else
            PrepareTeam("SetUpNew");
    } else if (text == "SetUpNew") {
        // Creates the team and loads it for editing, so the flags on the next line already
        // describe the new team.
        CreateTeam("User.HumanTeamName", true, true);
        UpdateTeamMenuFlags();
        TeamValues::Broadcast("ZNMsg.KillAllPopUp");
        SetDataNumber("ZNFE.CurrentTeamPage", 0);
        TeamValues::BroadcastText("FE.ChangeMenu", "ZNFE.TeamOptions");
        TeamValues::SetText("Q.PageNumber", PageText(1).c_str());
    } else if (text == "Hat+" || text == "Hat-" || text == "Glasses+" || text == "Glasses-" || text == "Tash+" ||
               text == "Tash-") {
        CycleAttachmentVariant(command);
    } else if ((text.size() == 7 && text.find("Select") != std::string::npos) || text == "Select" || text == "Update" ||
               text == "RemoveTeam") {
        // Reached by "Select" with one more character, such as "Select3", besides the three whole
        // words. The length test keeps longer texts that merely contain "Select" out.
        PrepareTeamListCommand(command);
    }
}
