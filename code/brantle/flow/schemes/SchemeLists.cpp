// The stock and user scheme lists: loading a scheme into the working copy, saving, creating and
// deleting the player's schemes, the name checks and the room left.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/schemes/SchemeValues.h"

#include <set>

namespace {

constexpr const char* kSchemeListsStock = "DATA.LockedSchemes";
constexpr const char* kSchemeListsUser = "DATA.Schemes";
constexpr const char* kSchemeListsLastChoice = "FE.LastSchemeUserSelected";
constexpr const char* kSchemeListsStandard = "FE.Scheme.Standard";

// The names in use, handed to FreeSchemeName to find one that is not taken. A null list gives an
// empty set, and empty slots in the list are passed over.
std::set<std::string> SchemeListsNames(SchemeColective* list)
{
    std::set<std::string> names;
    for (uint32_t i = 0; list != nullptr && i < list->m_Schemes.GetCount(); ++i)
        if (const SchemeData* scheme = list->m_Schemes[i])
            names.insert(scheme->m_Name.c_str());
    return names;
}

} // namespace

// Finds a scheme by name, copies it into the working copy and refreshes the editor values from
// there. An empty or null name loads nothing and only reverts the editor to the working copy. The
// name "FE.LastSchemeUserSelected" stands for whatever scheme name that value holds.
void SchemeControlService::LoadScheme(const char* requested)
{
    // A developer's export runs once, before the load it rode in on.
    if (AppData* options = GetAppData(); options != nullptr && options->ExportSchemes) {
        // Cleared before the export runs, so a failed export is not tried again on the next load.
        options->ExportSchemes = false;
        (void)ExportSchemes(); // a failure is logged; the load goes on
    }
    std::string name = requested != nullptr ? requested : "";
    SchemeValues::SetNumber("FE.TrianglePressed", 0);
    if (name.empty()) {
        RevertScheme();
        return;
    }
    const bool lastChoice = name == kSchemeListsLastChoice;
    if (lastChoice) {
        name = SchemeValues::Text(kSchemeListsLastChoice);
        // With no choice remembered yet, the standard scheme is looked up instead.
        if (name.empty())
            name = kSchemeListsStandard;
    }
    // Stock schemes come first, so a stock scheme hides a player's scheme of the same name.
    SchemeData* found = SchemeValues::FindScheme(SchemeValues::FindList(kSchemeListsStock), name);
    if (found == nullptr)
        found = SchemeValues::FindScheme(SchemeValues::FindList(kSchemeListsUser), name);
    if (found == nullptr) {
        if (lastChoice) {
            // The remembered scheme may be gone, for instance deleted since. The call goes one
            // level deep at most: the standard name is not the last-choice name, so if it can't be
            // found either, the inner call just returns. Afterwards the remembered choice is set
            // to the name the editor really holds.
            LoadScheme(kSchemeListsStandard);
            SchemeValues::SetText(kSchemeListsLastChoice, SchemeValues::Text("Q.Name"));
        }
        return;
    }
    SchemeValues::SetText("FE.RealSchemeName", name);
    SchemeValues::SetNumber("FE.SchemeTampered", 0);
    // Ten rounds of rope meant unlimited in older schemes.
    if (WeaponSettingsData* rope = found->m_NinjaRope.Get(); rope != nullptr && rope->m_Ammo == 10)
        rope->m_Ammo = -1;
    {
        // The rope change above was made on the list's own entry, so this copy carries it along.
        // The braces close the edit before RevertScheme reads the working copy; a failed copy
        // leaves the editor values unrefreshed.
        SchemeValues::SchemeEdit working("GM.SchemeData");
        if (!working || !SchemeValues::CopySchemeDeep(working.Get(), found))
            return;
    }
    // Which rules a match was played with is the first question about a match.
    SchemeValues::LogLine("The scheme '" + name.substr(0, 64) + "' is loaded\n");
    RevertScheme();
    // Loading the remembered choice leaves that choice and the two network values as they are. Any
    // other load stores its name in all three, the display value getting the readable form.
    if (!lastChoice) {
        const std::string chosen = SchemeValues::Text("Q.Name");
        SchemeValues::SetText(kSchemeListsLastChoice, chosen);
        SchemeValues::SetText("ZNNET.Value.Scheme", chosen);
        SchemeValues::SetText("ZNNET.Display.Scheme", SchemeValues::DisplayText(chosen));
    }
}

// Stores the working copy over the player's scheme of the same name, or goes on to CreateScheme
// when there is none. The overwrite does not look at the editor values, so edits must have gone
// through UpdateScheme first or they are not saved.
void SchemeControlService::SaveScheme()
{
    ZefPtr<SchemeData> working;
    {
        // Read through a plain lookup, without opening an edit, since saving changes the stored
        // scheme and not the working copy.
        XContainer* record = nullptr;
        if (ZefFailed(ZNGetDataContainer("GM.SchemeData", &record)) || record == nullptr ||
            !record->GetClass()->IsDerivedFrom(&SchemeData::sClass)) {
            SchemeValues::LogLine("Failed to create data resource : GM.SchemeData\n");
            return;
        }
        working = ZefPtr<SchemeData>(static_cast<SchemeData*>(record));
    }
    // A permanent scheme is left unsaved without a message; this includes a stock scheme the
    // player has changed but not yet given a name of its own through CreateScheme.
    if (working->m_Permanent)
        return;
    SchemeData* stored = SchemeValues::FindScheme(SchemeValues::FindList(kSchemeListsUser), working->m_Name.c_str());
    if (stored == nullptr) {
        CreateScheme();
        return;
    }
    // The save game is written only after a complete copy.
    if (SchemeValues::CopySchemeDeep(stored, working.Get()))
        SchemeWriteSaveGame();
}

// Adds the working copy to the player's list under the name in Q.Name. Every check on the name and
// the room comes before the first change, so a refusal leaves the working copy as it was.
void SchemeControlService::CreateScheme()
{
    const std::string name = SchemeValues::Text("Q.Name");
    SchemeColective* list = SchemeValues::FindList(kSchemeListsUser);
    if (list == nullptr)
        return;
    // Loading, saving and deleting all find a scheme by its name, so two of the same name in one
    // list could not be told apart.
    if (SchemeValues::FindScheme(list, name) != nullptr) {
        XContainer* record = nullptr;
        std::string current;
        if (ZefSucceeded(ZNGetDataContainer("GM.SchemeData", &record)) && record != nullptr &&
            record->GetClass()->IsDerivedFrom(&SchemeData::sClass))
            current = static_cast<SchemeData*>(record)->m_Name.c_str();
        SchemeValues::LogLine("ERROR: Trying to create a scheme that already exists: " + current + "\n");
        return;
    }
    // The list's limit and a name are kept here too, not only by the menus that ask first.
    if (list->m_Schemes.GetCount() >= kMaxUserSchemes || name.empty()) {
        SchemeValues::LogLine("ERROR: No room for the scheme, or it has no name: " + name + "\n");
        return;
    }
    ZefPtr<SchemeData> copy;
    {
        // The working copy is made into the player's scheme first and cloned afterwards, so both
        // hold the same name, lock and settings. The list receives the clone, not the working
        // copy, which goes on being edited. If storing fails below, these changes remain in the
        // working copy.
        SchemeValues::SchemeEdit working("GM.SchemeData");
        if (!working)
            return;
        working->m_Name = name.c_str();
        working->m_Permanent = false;
        working->m_Lock = "";
        // Skip Go is forced to unlimited ammo (-1), no crates and no delay, whatever was set in
        // the editor.
        if (WeaponSettingsData* skip = working->GetWeaponSettings(kUtilitySkipGo)) {
            skip->m_Ammo = -1;
            skip->m_Crate = 0;
            skip->m_Delay = 0;
        }
        copy = SchemeValues::CloneScheme(working.Get());
    }
    if (!copy || ZefFailed(list->m_Schemes.Append(copy.Get()))) {
        SchemeValues::LogLine("ERROR: The scheme could not be stored: " + name + "\n");
        return;
    }
    // Reached only once the scheme is in the list. The refresh then brings the editor in line with
    // the changes made above, Skip Go included, before the save game is written.
    SchemeValues::SetNumber("Q.Perm", 0);
    SchemeValues::SetText("FE.RealSchemeName", name);
    SchemeValues::SetNumber("FE.SchemeTampered", 0);
    RevertScheme();
    SchemeWriteSaveGame();
}

// Deletes the player's scheme named in Q.Name. The stock list is not searched, so a stock scheme
// can't be removed this way, and the working copy keeps its contents.
void SchemeControlService::DeleteScheme()
{
    const std::string name = SchemeValues::Text("Q.Name");
    if (name.empty())
        return;
    SchemeColective* list = SchemeValues::FindList(kSchemeListsUser);
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < list->m_Schemes.GetCount(); ++i) {
        const SchemeData* scheme = list->m_Schemes[i];
        if (scheme == nullptr || !(scheme->m_Name == name.c_str()))
            continue;
        // A permanent scheme is refused even when it sits in the player's list.
        if (scheme->m_Permanent) {
            SchemeValues::LogLine("ERROR: scheme '" + name + "' is should not be deleted \n");
            return;
        }
        if (ZefSucceeded(list->m_Schemes.Remove(i)))
            SchemeWriteSaveGame();
        // The loop ends with the first match: a removal moves the later entries down, so going on
        // with the same index would pass over one.
        return;
    }
    SchemeValues::LogLine("ERROR: scheme '" + name + "' does not exist \n");
    SchemeWriteSaveGame();
}

// Has two uses. "Find New" puts an unused name into Q.NameTemp; any other argument names a result
// value, which receives true when the name in Q.NameTemp must be refused.
void SchemeControlService::CheckSchemeName(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
        return;
    if (std::string(argument) == "Find New") {
        SchemeColective* list = SchemeValues::FindList(kSchemeListsUser);
        if (list != nullptr)
            SchemeValues::SetText("Q.NameTemp", SchemeValues::FreeSchemeName(SchemeListsNames(list)));
        return;
    }
    if (!SchemeValues::IsResultValue(argument))
        return;
    const std::string candidate = SchemeValues::Text("Q.NameTemp");
    // A leading star is reserved because UpdateScheme marks changed stock schemes with it and
    // takes a starred name as already marked. The user-defined title is reserved for the same
    // method.
    bool refused = candidate.empty() || candidate[0] == ' ' || candidate[0] == '*' ||
                   SchemeValues::IsRefusedSchemeName(candidate) ||
                   candidate == SchemeValues::Text("FE.Tip.UserDefined");
    for (const char* listName : {kSchemeListsStock, kSchemeListsUser}) {
        SchemeColective* list = SchemeValues::FindList(listName);
        for (uint32_t i = 0; !refused && list != nullptr && i < list->m_Schemes.GetCount(); ++i) {
            const SchemeData* scheme = list->m_Schemes[i];
            if (scheme == nullptr)
                continue;
            const std::string stored = scheme->m_Name.c_str();
            // A stock scheme's stored name can itself be the name of a text, as
            // "FE.Scheme.Standard" is, so the candidate is compared with the stored name and with
            // the text behind it. Comparing the list names as pointers works because the loop runs
            // over these very constants.
            refused = candidate == stored ||
                      (listName == kSchemeListsStock && candidate == SchemeValues::Text(stored.c_str()));
        }
    }
    SchemeValues::WriteResult(argument, refused);
}

// Counts the slots of the player's list; a missing list counts as 0.
uint32_t SchemeControlService::CountUserSchemes()
{
    SchemeColective* list = SchemeValues::FindList(kSchemeListsUser);
    return list != nullptr ? list->m_Schemes.GetCount() : 0;
}

void SchemeControlService::RoomForScheme(const char* resultName)
{
    if (resultName == nullptr || resultName[0] == '\0')
        return;
    const uint32_t count = CountUserSchemes();
    // True while one more scheme fits. At exactly kMaxUserSchemes it is false, the same limit at
    // which CreateScheme refuses.
    SchemeValues::WriteResult(resultName, count < kMaxUserSchemes);
}

// Fills the working copy from a scheme that serves as a starting point. Unlike LoadScheme it
// leaves the remembered choice, FE.RealSchemeName and the tampered mark alone. The default scheme
// is a record of its own, outside both lists, and so has its own branch.
void SchemeControlService::CopySchemeBase(const char* name)
{
    const std::string base = name != nullptr ? name : "";
    if (base == "ZND.DefaultSchemeData") {
        XContainer* record = nullptr;
        if (ZefFailed(ZNGetDataContainer(base.c_str(), &record)) || record == nullptr ||
            !record->GetClass()->IsDerivedFrom(&SchemeData::sClass)) {
            SchemeValues::LogLine("ERROR: Could not find 'ZND.DefaultSchemeData'\n");
            return;
        }
        {
            SchemeValues::SchemeEdit working("GM.SchemeData");
            if (!working || !SchemeValues::CopySchemeDeep(working.Get(), static_cast<SchemeData*>(record)))
                return;
        }
        RevertScheme();
        return;
    }
    // Same order as in LoadScheme: stock first, then the player's. An unknown name leaves
    // everything as it was.
    SchemeData* found = SchemeValues::FindScheme(SchemeValues::FindList(kSchemeListsStock), base);
    if (found == nullptr)
        found = SchemeValues::FindScheme(SchemeValues::FindList(kSchemeListsUser), base);
    if (found == nullptr)
        return;
    {
        SchemeValues::SchemeEdit working("GM.SchemeData");
        if (!working || !SchemeValues::CopySchemeDeep(working.Get(), found))
            return;
        // Adjusted after the copy and in the working copy only, so the scheme in the list keeps
        // its 125. The default scheme above does not pass through here.
        if (working->m_GribHealth == 125)
            working->m_GribHealth = 150;
    }
    // Placed after the braces, so the edit is closed and the editor shows the adjusted health.
    RevertScheme();
}
