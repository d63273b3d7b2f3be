// The scheme editor's commands ("ZNMsg.Scheme" with a command and an argument): each steps one
// editor value through the values the editor allows and writes its display text; the working
// copy changes only through "FE.UpdateScheme".
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/schemes/SchemeValues.h"
#include "code/brantle/flow/teams/TeamValues.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// A toggle: 0 becomes 1, anything else 0; the display text follows.
void SchemeCommandToggle(const char* number)
{
    // Any value other than 0 counts as on, so a stray 7 goes to 0 and not to 1.
    SchemeValues::SetNumber(number, SchemeValues::Number(number) == 0 ? 1 : 0);
    SchemeValues::RefreshDisplay(number);
}

// One step through a list of values in "+" order, wrapping; a value off the list goes to the
// fallback.
int32_t SchemeCommandCycle(int32_t value, bool up, const std::initializer_list<int32_t>& steps, int32_t fallback)
{
    const auto* at = std::find(steps.begin(), steps.end(), value);
    if (at == steps.end())
        return fallback;
    const size_t index = size_t(at - steps.begin());
    const size_t count = steps.size();
    // Adding count before taking 1 away keeps the unsigned index from wrapping below zero. With
    // {0, 5, 10}, down from 0 is (0 + 3 - 1) % 3 = 2, which gives 10.
    return *(steps.begin() + (up ? (index + 1) % count : (index + count - 1) % count));
}

// With a round time the order upwards is 0, 1, 2, 0. Without one, 2 is left out and the value only
// changes between 0 and 1.
int32_t SchemeCommandDeath(int32_t value, bool up, bool roundTime)
{
    if (up) {
        if (value >= 2)
            return 0;
        const int32_t next = value + 1;
        return next == 2 ? (roundTime ? 2 : 0) : next;
    }
    if (value <= 0)
        return roundTime ? 2 : 1;
    const int32_t next = value - 1;
    // The result 2 comes up here only when stepping down from 3; from 1 and 2 this gives 0 and 1.
    return next == 2 ? (roundTime ? 2 : 0) : next;
}

// Steps the round time by 300000 up to 1800000. Past the end comes 0, unless gameOver is set: then
// 0 is skipped in both directions, so 1800000 goes up to 300000 and 300000 goes down to 1800000.
int32_t SchemeCommandRound(int32_t value, bool up, bool gameOver)
{
    if (up) {
        switch (value) {
        case 300000:
        case 600000:
        case 900000:
        case 1200000:
        case 1500000:
            return value + 300000;
        case 1800000:
            return gameOver ? 300000 : 0;
        default:
            // Serves both 0, whose next step is 300000, and any value off the list.
            return 300000;
        }
    }
    switch (value) {
    case 0:
        return 1800000;
    case 300000:
        return gameOver ? 1800000 : 0;
    case 900000:
    case 1200000:
    case 1500000:
    case 1800000:
        return value - 300000;
    default:
        // 600000 has no case of its own because its step down, 300000, is also the fallback.
        return 300000;
    }
}

// Land and rope retreat times; the rope's way down from 0 goes to one second.
int32_t SchemeCommandRetreat(int32_t value, bool up, int32_t downFromZero)
{
    // Upwards the order is 0, 3000, 5000, 10000, 0. The final 5000 is both the step from 3000 and
    // the answer for a value off the list.
    if (up)
        return value == 0 ? 3000 : value == 5000 ? 10000 : value == 10000 ? 0 : 5000;
    return value == 0 ? downFromZero : value == 3000 ? 0 : value == 5000 ? 3000 : 5000;
}

// The order upwards is 15000, 20000, 30000, 45000, 60000, 90000 and back to 15000; down is the
// reverse. The default of 30000 is also the regular step up from 20000 and down from 45000, so
// changing it alters the cycle as well as the fallback.
int32_t SchemeCommandTurn(int32_t value, bool up)
{
    if (up) {
        switch (value) {
        case 15000:
            return 20000;
        case 30000:
            return 45000;
        case 45000:
            return 60000;
        case 60000:
            return 90000;
        case 90000:
            return 15000;
        default:
            return 30000;
        }
    }
    switch (value) {
    case 15000:
        return 90000;
    case 20000:
        return 15000;
    case 30000:
        return 20000;
    case 60000:
        return 45000;
    case 90000:
        return 60000;
    default:
        return 30000;
    }
}

void SchemeCommandSet(const char* number, int32_t value)
{
    // The number is stored first, since the refresh is given only its name and has to read it
    // back.
    SchemeValues::SetNumber(number, value);
    SchemeValues::RefreshDisplay(number);
}

// Cycles the water through 0 to 3, but while "Q.SDeath" is 1 the value 0 is skipped: up from 3
// gives 1, and down from 1 gives 3.
void SchemeCommandWater(bool up)
{
    const int32_t water = SchemeValues::Number("Q.Water");
    const bool waterDeath = SchemeValues::Number("Q.SDeath") == 1;
    int32_t next = 0;
    if (up) {
        next = water >= 3 ? (waterDeath ? 1 : 0) : water + 1;
    } else {
        next = water <= 0 ? 3 : water - 1;
        if (next == 0 && waterDeath)
            next = 3;
    }
    SchemeCommandSet("Q.Water", next);
}

} // namespace

// Runs one command, then compares the editor values with the working copy and logs that it is
// done. Branches that end by running another command return early, because the inner call has
// already compared and logged under its own name. Null texts are treated as empty, and an empty
// command does nothing at all.
void SchemeControlService::SchemeCommand(const char* commandText, const char* argumentText)
{
    const std::string command = commandText != nullptr ? commandText : "";
    const std::string argument = argumentText != nullptr ? argumentText : "";
    if (command.empty())
        return;
    // Only the first character counts: "+" steps up, and anything else, even an empty argument,
    // steps down.
    const bool up = !argument.empty() && argument[0] == '+';
    if (command == "CreateScheme") {
        // The free name is proposed before the pop-up is asked for, so that "Q.NameTemp" is filled
        // by then.
        CheckSchemeName("Find New");
        TeamValues::BroadcastText("ZNMsg.CreatePopUp", "ZNFEP.NewSchemeName");
    } else if (command == "CreateNew") {
        // Comes twice in the dialogue: without an argument it opens the pop-up that chooses a
        // base, and with one it copies that base and opens the builder with an empty name.
        if (!argument.empty()) {
            CopySchemeBase(argument.c_str());
            SchemeValues::SetText("Q.Name", "");
            TeamValues::BroadcastText("FE.ChangeMenu", "ZNFE.SchemeBuilderBase");
            SchemeValues::SetNumber("Q.Perm", 0);
            SchemeValues::SetNumber("Q.Changed", 1);
        } else {
            TeamValues::BroadcastText("ZNMsg.CreatePopUp", "ZNFEP.NewSchemeCopy");
        }
    } else if (command == "CheckForNew") {
        // A scheme without a name is not saved; the naming pop-up opens instead.
        if (!SchemeValues::Text("Q.Name").empty()) {
            // The editor values go into the working copy before the save. The true asks for the
            // full update, which gives an edited stock scheme the user-defined name.
            UpdateScheme(true);
            SaveScheme();
            TeamValues::Broadcast("FE.PreviousMenu");
        } else {
            SchemeCommand("CreateScheme", "");
            return; // that command compared already
        }
    } else if (command == "CheckName") {
        CheckSchemeName(argument.c_str());
    } else if (command == "Delete") {
        // Deletes nothing yet: it only puts the name in "Q.Name". The "Remove" command carries out
        // the deletion.
        SchemeValues::SetText("Q.Name", argument);
    } else if (command == "Remove") {
        DeleteScheme();
    } else if (command == "ShowPage") {
        // The page comes from a named value: kept within the pages.
        const int32_t page = std::clamp(SchemeValues::Number(argument.c_str()), 0, kLastPage);
        // Page 0 has no previous page and kLastPage no next one, so these two flags are 0 at the
        // ends.
        SchemeValues::SetNumber("ZND.Previous", page != 0 ? 1 : 0);
        SchemeValues::SetNumber("ZND.Next", page != kLastPage ? 1 : 0);
        // Pages count from 0 but their texts from 1: page 0 reads "FETXT.Page1".
        const std::string pageText = SchemeValues::DisplayText("FETXT.Page" + std::to_string(page + 1));
        // The 6 is kLastPage + 1 written out, so it has to change together with that constant.
        SchemeValues::SetText("Q.PageNumber", pageText + "/6");
        ShowSchemePage(page);
    } else if (command == "SetUpPage") {
        SchemeValues::SetNumber("Q.Page", 0);
        SchemeValues::SetNumber("Q.CurrentPage", 0);
        SchemeValues::SetText("Q.PageName", SchemeValues::DisplayText("FETXT.Ammo"));
        SchemeValues::SetNumber("Q.Changed", 0);
        // Passes the name of the value, not the page itself, so "Q.CurrentPage" must be set before
        // this call.
        SchemeCommand("ShowPage", "Q.CurrentPage");
        return;
    } else if (command == "Page") {
        const int32_t page = std::clamp(SchemeValues::Number("Q.CurrentPage"), 0, kLastPage);
        // Wraps at both ends: up from 5 goes to 0, and down from 0 goes to 5.
        SchemeValues::SetNumber("Q.CurrentPage",
                                up ? (page == kLastPage ? 0 : page + 1) : (page == 0 ? kLastPage : page - 1));
        SchemeCommand("ShowPage", "Q.CurrentPage");
        return;
    } else if (command == "Weapon") {
        static const char* const kPageNames[] = {"FETXT.Ammo", "FETXT.CrateChance", "FETXT.TurnDelay"};
        // "Q.Page" is the weapon field being shown (0 ammunition, 1 crate chance, 2 turn delay),
        // while "Q.CurrentPage" is the settings page.
        const int32_t field = SchemeValues::Number("Q.Page");
        // Runs 0, 1, 2, 0; a value out of range also restarts at 0, which keeps the index into
        // kPageNames valid.
        const int32_t next = field >= 0 && field < 2 ? field + 1 : 0;
        SchemeValues::SetNumber("Q.Page", next);
        SchemeValues::SetText("Q.PageName", SchemeValues::DisplayText(kPageNames[next]));
        SchemeCommand("ShowPage", "Q.CurrentPage");
        return;
    } else if (command == "-Weapon" || command == "+Weapon") {
        // Here the direction is the sign in the command, since the argument is taken up by the
        // name of the weapon value.
        StepWeaponSetting(argument.c_str(), command[0] == '+', SchemeValues::Number("Q.Page"));
    } else if (command == "MChance" || command == "HChance" || command == "WChance" || command == "UChance") {
        // These numbers are positions in kChanceNames of BalanceCrateChance and must follow its
        // order.
        const int32_t index = command == "MChance" ? 2 : command == "HChance" ? 3 : command == "WChance" ? 0 : 1;
        BalanceCrateChance(index, up);
    } else {
        // A command that no branch there knows changes nothing, but is still compared and logged
        // below.
        StepEditorValue(command, up);
    }
    CompareScheme("Q.Changed");
    // The drive tests press the next key once the command is logged as done.
    SchemeValues::LogLine("Scheme command " + command.substr(0, 40) + " " + argument.substr(0, 40) + " done\n");
}

// Wraps each value at the ends of its range. The branches that use SetNumber alone write no
// display text; the others go through SchemeCommandSet or a helper that refreshes it.
void SchemeControlService::StepEditorValue(const std::string& command, bool up)
{
    auto number = [](const char* name) { return SchemeValues::Number(name); };
    if (command == "Wins") {
        const int32_t wins = number("Q.Wins");
        // Stays in 1 to 9: up from 9 gives 1, and down from 1 gives 9.
        SchemeValues::SetNumber("Q.Wins", up ? (wins >= 9 ? 1 : wins + 1) : (wins < 2 ? 9 : wins - 1));
    } else if (command == "HHealth") {
        const int32_t health = number("Q.HCrate");
        // Runs 25, 50, 75, 100 and wraps at either end.
        SchemeValues::SetNumber("Q.HCrate", up ? (health > 99 ? 25 : health + 25) : (health < 26 ? 100 : health - 25));
    } else if (command == "GribHealth") {
        const int32_t health = number("Q.WHealth");
        // Runs 50, 100, 150, 200 and wraps at either end.
        SchemeValues::SetNumber("Q.WHealth",
                                up ? (health > 199 ? 50 : health + 50) : (health < 51 ? 200 : health - 50));
    } else if (command == "Objects") {
        const int32_t objects = number("Q.Obj");
        SchemeCommandSet("Q.Obj", up ? (objects > 2 ? 0 : objects + 1) : (objects < 1 ? 3 : objects - 1));
    } else if (command == "Stock") {
        const int32_t stock = number("Q.Stock");
        SchemeCommandSet("Q.Stock", up ? (stock > 1 ? 0 : stock + 1) : (stock < 1 ? 2 : stock - 1));
    } else if (command == "MFuse") {
        const int32_t fuse = number("Q.MFuse");
        // The range starts at -1, not 0: up from 5 gives -1, and down from -1 gives 5.
        SchemeCommandSet("Q.MFuse", up ? (fuse > 4 ? -1 : fuse + 1) : (fuse < 0 ? 5 : fuse - 1));
    } else if (command == "Death") {
        // The round time decides whether 2 may be chosen. "Round" below applies the same rule from
        // its side by refusing a round time of 0 while "Q.SDeath" is 2 or more.
        const int32_t death = SchemeCommandDeath(number("Q.SDeath"), up, number("Q.RTime") != 0);
        SchemeCommandSet("Q.SDeath", death);
        SchemeValues::SetNumber("Q.EnableWater", death != 0 && death != 1 ? 1 : 0);
        // Choosing 1 while the water is 0 moves the water on to 1, in keeping with
        // SchemeCommandWater, which skips 0 in that state.
        if (death == 1 && number("Q.Water") == 0)
            SchemeCommandWater(true);
    } else if (command == "Water") {
        SchemeCommandWater(up);
    } else if (command == "GribSelect") {
        SchemeCommandToggle("Q.WSel");
    } else if (command == "Fall") {
        SchemeCommandToggle("Q.Fall");
    } else if (command == "Art") {
        SchemeCommandToggle("Q.ArtMode");
    } else if (command == "MFactory") {
        SchemeCommandToggle("Q.MFactory");
    } else if (command == "TelPad") {
        SchemeCommandToggle("Q.Telepad");
    } else if (command == "TelIn") {
        SchemeCommandToggle("Q.TelIn");
    } else if (command == "Turn") {
        SchemeCommandSet("Q.TTime", SchemeCommandTurn(number("Q.TTime"), up));
    } else if (command == "LandR") {
        SchemeCommandSet("Q.LRet", SchemeCommandRetreat(number("Q.LRet"), up, 10000));
    } else if (command == "RopeR") {
        SchemeCommandSet("Q.RRet", SchemeCommandRetreat(number("Q.RRet"), up, 1000));
    } else if (command == "Round") {
        SchemeCommandSet("Q.RTime", SchemeCommandRound(number("Q.RTime"), up, number("Q.SDeath") >= 2));
    } else if (command == "Wind") {
        SchemeCommandSet("Q.Wind", SchemeCommandCycle(number("Q.Wind"), up, {0, 5, 10}, 10));
    } else if (command == "RCChance") {
        // Rounds down to a whole ten before stepping: 37 counts as 30, so up gives 40 and down
        // gives 20.
        const int32_t chance = number("Q.RCChance") / 10 * 10;
        SchemeCommandSet("Q.RCChance", up ? (chance >= 100 ? 0 : chance + 10) : (chance < 10 ? 100 : chance - 10));
    }
}

// Stepping up takes 10 from the largest of the other three chances; stepping down gives 10 to the
// smallest. From weapon 30, utility 20, mystery 40, health 10, weapon up gives 40, 20, 30, 10, and
// weapon down gives 20, 20, 40, 20.
void SchemeControlService::BalanceCrateChance(int32_t index, bool up)
{
    static const char* const kChanceNames[] = {"Q.WChance", "Q.UChance", "Q.MChance", "Q.HChance"};
    if (index < 0 || index > 3)
        return;
    std::array<int32_t, 4> chances{};
    for (size_t i = 0; i < chances.size(); ++i)
        chances[i] = std::clamp(SchemeValues::Number(kChanceNames[i]), -1000, 1000); // no overflow below
    const int32_t own = chances[size_t(index)];
    // At the end of the range nothing is written, so the other chances stay as they are too.
    if (up ? own >= 100 : own == 0)
        return;
    // The one set aside never wins the choice of the other party.
    std::array<int32_t, 4> candidates = chances;
    // -200 fails the test for more than 0 and 200 the test for less than 100, so better refuses
    // this entry in either direction.
    candidates[size_t(index)] = up ? -200 : 200;
    auto better = [up](int32_t candidate, int32_t best) {
        return up ? candidate > 0 && candidate > best : candidate < 100 && candidate < best;
    };
    // The comparison is strict, so when 0 and 2 are equal the choice stays with 2.
    size_t other = better(candidates[0], candidates[2]) ? 0 : 2;
    for (size_t f : {size_t(1), size_t(2), size_t(3)})
        if (better(candidates[f], candidates[other]))
            other = f;
    // The same 10 leaves one chance and enters the other, which keeps their sum unless the clamp
    // below cuts a value.
    chances[other] += up ? -10 : 10;
    chances[size_t(index)] = own + (up ? 10 : -10);
    for (size_t i = 0; i < chances.size(); ++i)
        SchemeValues::SetNumber(kChanceNames[i], std::clamp(chances[i], 0, 100));
}

// Changes the named weapon record directly, without going through the "Q." values. The name, the
// record's class and the field are checked before the edit is opened, so a bad call only writes a
// log line.
void SchemeControlService::StepWeaponSetting(const char* name, bool up, int32_t field)
{
    const std::string valueName = name != nullptr ? name : "";
    XContainer* record = nullptr;
    // The order matters: the null test has to come before the record is asked for its class.
    if (valueName.empty() || ZefFailed(ZNGetDataContainer(valueName.c_str(), &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&WeaponSettingsData::sClass)) {
        SchemeValues::LogLine("ERROR: Data resource '" + valueName + "' is not an WeaponSettingsData\n");
        return;
    }
    if (field < 0 || field > 2) {
        SchemeValues::LogLine("ERROR: Not Ammo, delay or crate chance '" + std::to_string(field) + "'\n");
        return;
    }
    SchemeValues::RecordEdit<WeaponSettingsData> edit(valueName.c_str());
    if (!edit)
        return;
    if (field == 0) {
        const int32_t ammo = edit->m_Ammo;
        // Runs from -1 to 8: up from 8 gives -1, and down from -1 gives 8.
        edit->m_Ammo = up ? (ammo < 8 ? ammo + 1 : -1) : (ammo < 0 ? 8 : ammo - 1);
    } else if (field == 1) {
        const int32_t crate = edit->m_Crate;
        // Steps by 10 within 0 to 100: 90 goes up to 100, 100 goes up to 0, and 0 goes down to
        // 100.
        edit->m_Crate = up ? (crate < 91 ? crate + 10 : 0) : (crate > 9 ? crate - 10 : 100);
    } else {
        const int32_t delay = edit->m_Delay;
        // Runs from 0 to 10 and wraps at either end.
        edit->m_Delay = up ? (delay < 10 ? delay + 1 : 0) : (delay > 0 ? delay - 1 : 10);
    }
}
