// The editor values and the working copy: the refresh from it, the write back into it and the
// comparison of the two.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/schemes/SchemeValues.h"
#include "code/brantle/flow/teams/TeamValues.h"

namespace {

// The working copy for reading; null, logged, when it is missing.
const SchemeData* SchemeEditorWorkingCopy()
{
    // A failed lookup, an empty result and a record of another class all end in null, so callers
    // test one thing. The class check is also what makes the static_cast below valid.
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.SchemeData", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SchemeData::sClass)) {
        SchemeValues::LogLine("Failed to create data resource : GM.SchemeData\n");
        return nullptr;
    }
    return static_cast<const SchemeData*>(record);
}

// The weapon value of that name; null when it is missing or holds another record.
const WeaponSettingsData* SchemeEditorWeaponValue(const char* name)
{
    // Same three checks as for the working copy, but without a log line: the callers treat a
    // missing weapon value as a weapon to skip, not as a failure.
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&WeaponSettingsData::sClass))
        return nullptr;
    return static_cast<const WeaponSettingsData*>(record);
}

// An editor value points at one of two kinds of scheme field. IntField wins when it is set;
// otherwise FlagField is followed without a check, so an entry whose IntField is null must have
// it. A flag comes back as 1 or 0, which lets both kinds travel as numbers.
int32_t SchemeEditorFieldValue(const SchemeData& scheme, const SchemeValues::EditorValue& value)
{
    if (value.IntField != nullptr)
        return scheme.*value.IntField;
    return (scheme.*value.FlagField) ? 1 : 0;
}

} // namespace

// Overwrites the editor values with what the working copy holds, so edits not yet taken over by
// UpdateScheme are lost. LoadScheme, CreateScheme and CopySchemeBase call it after changing the
// working copy. Without a working copy nothing is touched.
void SchemeControlService::RevertScheme()
{
    const SchemeData* working = SchemeEditorWorkingCopy();
    if (working == nullptr)
        return;
    // Stays 1 for the whole refresh, while the editor values are a mix of old and new, and goes
    // back to 0 on the last line. A return added in between would leave it at 1.
    SchemeValues::SetNumber("GS.SchemeChanging", 1);
    for (uint32_t i = 0; i < SchemeValues::kEditorValueCount; ++i) {
        const SchemeValues::EditorValue& value = SchemeValues::kEditorValues[i];
        const int32_t number = SchemeEditorFieldValue(*working, value);
        SchemeValues::SetNumber(value.Number, number);
        // Not every value has a display text. Where there is one it is made from the same number,
        // so the two agree after the refresh.
        if (value.Display != nullptr)
            SchemeValues::SetText(value.Display, SchemeValues::FormatDisplay(value.Number, number));
    }
    // Derived, not stored in the scheme: sudden death 0 or 1 gives 0, anything else, such as 2,
    // gives 1. The water speed row of the settings list names this value in its enable condition.
    SchemeValues::SetNumber("Q.EnableWater", working->m_SuddenDeath != 0 && working->m_SuddenDeath != 1 ? 1 : 0);
    SchemeValues::SetText("Q.Name", working->m_Name.c_str());
    SchemeValues::SetNumber("Q.Perm", working->m_Permanent ? 1 : 0);
    for (uint32_t i = 0; i < SchemeValues::kWeaponValueCount; ++i) {
        const SchemeValues::WeaponValue& weapon = SchemeValues::kWeaponValues[i];
        const WeaponSettingsData* settings = (working->*weapon.Field).Get();
        // A scheme without settings for this weapon leaves the weapon's editor value as it was.
        if (settings == nullptr)
            continue;
        SchemeValues::RecordEdit<WeaponSettingsData> edit(weapon.Name);
        if (edit)
            (void)XContainer::CopyFields(edit.Get(), settings); // one class: always copies
    }
    SchemeValues::SetNumber("GS.SchemeChanging", 0);
}

// Takes the editor values over into the working copy. A stock scheme is renamed first, because
// Q.Name is read into the working copy further down and must already hold the new name. With full
// set it takes the user-defined title; otherwise its own name is marked with stars.
void SchemeControlService::UpdateScheme(bool full)
{
    const bool stock = SchemeValues::Number("Q.Perm") != 0;
    if (stock) {
        const std::string userDefined = SchemeValues::Text("FE.Tip.UserDefined");
        if (full) {
            SchemeValues::SetText("Q.Name", userDefined);
            SchemeValues::SetText("FE.RealSchemeName", "FE.Tip.UserDefined");
            SchemeValues::SetNumber("FE.SchemeTampered", 0);
        } else {
            const std::string name = SchemeValues::Text("Q.Name");
            // A name shown as "Standard" becomes "* Standard *". On the next call the leading star
            // is found and the name is left alone, so stars don't pile up; the user-defined title
            // is left alone too.
            if ((name.empty() || name[0] != '*') && name != userDefined) {
                SchemeValues::SetText("Q.Name", "* " + SchemeValues::DisplayText(name) + " *");
                SchemeValues::SetNumber("FE.SchemeTampered", 1);
            }
        }
    }
    {
        // The braces end this edit before the broadcast below, so whoever reacts to it finds the
        // working copy finished.
        SchemeValues::SchemeEdit working("GM.SchemeData");
        if (!working)
            return;
        for (uint32_t i = 0; i < SchemeValues::kEditorValueCount; ++i) {
            const SchemeValues::EditorValue& value = SchemeValues::kEditorValues[i];
            const int32_t number = SchemeValues::Number(value.Number);
            if (value.IntField != nullptr)
                working.Get()->*value.IntField = number;
            else
                working.Get()->*value.FlagField = number != 0;
        }
        working->m_Name = SchemeValues::Text("Q.Name").c_str();
        // The renaming above leaves Q.Perm alone, so a changed stock scheme is still permanent
        // here and SaveScheme turns it away. CreateScheme is what makes it the player's own.
        working->m_Permanent = SchemeValues::Number("Q.Perm") != 0;
        for (uint32_t i = 0; i < SchemeValues::kWeaponValueCount; ++i) {
            const SchemeValues::WeaponValue& weapon = SchemeValues::kWeaponValues[i];
            WeaponSettingsData* settings = (working.Get()->*weapon.Field).Get();
            const WeaponSettingsData* edited = SchemeEditorWeaponValue(weapon.Name);
            // When either side is missing, the working copy keeps the settings it had for that
            // weapon.
            if (settings != nullptr && edited != nullptr)
                (void)XContainer::CopyFields(settings, edited); // one class: always copies
        }
        // Has to follow the weapon loop, which would otherwise put the edited amounts back. Only
        // the working copy is zeroed; the weapon's editor value keeps its numbers until the next
        // RevertScheme.
        if (SchemeValues::Number("Q.ArtMode") != 0) {
            if (WeaponSettingsData* drink = working->m_Redbull.Get()) {
                drink->m_Ammo = 0;
                drink->m_Crate = 0;
                drink->m_Delay = 0;
            }
        }
        // The editor values are anyone's to write: the match gets only what the editor can set.
        (void)SchemeValues::ClampScheme(working.Get());
    }
    if (stock)
        TeamValues::BroadcastText("FE.PopulateTable", "Schemes");
}

// Writes true to the named value when the editor and the working copy differ, and changes neither
// of them. If the name is not a result value or the working copy is missing, nothing is written
// and the named value keeps what it held.
void SchemeControlService::CompareScheme(const char* resultName)
{
    if (!SchemeValues::IsResultValue(resultName))
        return;
    const SchemeData* working = SchemeEditorWorkingCopy();
    if (working == nullptr)
        return;
    bool differs = false;
    // The test of differs in the loop head ends the search at the first difference; without it, a
    // later equal value would overwrite the finding.
    for (uint32_t i = 0; !differs && i < SchemeValues::kEditorValueCount; ++i) {
        const SchemeValues::EditorValue& value = SchemeValues::kEditorValues[i];
        const int32_t number = SchemeValues::Number(value.Number);
        if (value.IntField != nullptr)
            differs = working->*value.IntField != number;
        else
            differs = (working->*value.FlagField) != (number == 1);
    }
    const std::string name = SchemeValues::Text("Q.Name");
    // An empty name counts as a difference even if the working copy's name is empty as well.
    differs = differs || name.empty() || !(working->m_Name == name.c_str());
    for (uint32_t i = 0; !differs && i < SchemeValues::kWeaponValueCount; ++i) {
        const SchemeValues::WeaponValue& weapon = SchemeValues::kWeaponValues[i];
        const WeaponSettingsData* settings = (working->*weapon.Field).Get();
        const WeaponSettingsData* edited = SchemeEditorWeaponValue(weapon.Name);
        // A weapon missing on either side can't be compared and counts as equal, in line with
        // RevertScheme and UpdateScheme, which skip it too.
        if (settings == nullptr || edited == nullptr)
            continue;
        // Ammo, crate and delay alone decide, although the copies above go through CopyFields.
        // Another weapon field that the editor can change would have to be added here.
        differs = settings->m_Ammo != edited->m_Ammo || settings->m_Crate != edited->m_Crate ||
                  settings->m_Delay != edited->m_Delay;
    }
    SchemeValues::WriteResult(resultName, differs);
}
