// The named data values of the scheme editor, as they stand before the player opens it: the
// editor values ("Q." numbers, "QQ." display texts, one weapon-settings record per weapon), the
// scheme control service's status values, the settings list it fills, the default base of a new
// scheme and the words the editor shows until a language bank has its own.
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "tools/databanks/DataBank.h"

namespace {

// Puts a set of named entries into the bank its caller passes in, and keeps no state of its own
// beyond a constant table of words. FillSchemeMenus is the one entry point. It goes through lists
// of names, and the call that ends each list, not the prefix of the name, decides whether an entry
// becomes a number, a text or an object made by AddNew. The words are kept apart as pairs of key
// and text and go in last, through the same Add as the empty texts. Only the default scheme gets
// further work after it is created.
struct SchemeMenuText
{
    // The full bank key, prefix included; the fill loop passes it on unchanged, so it has to match
    // the name a reader looks up letter for letter.
    const char* Name;
    // The text stored under that key. Two keys may share one text: FETXT.CrateChance and
    // FETXT.ChanceOfCrate both give "Crate chance".
    const char* English;
};

// A new row here is enough to add a word, as the fill loop walks the whole table. Only pages 4 to
// 6 are listed because FillTeamMenus adds FETXT.Page1 to FETXT.Page3 itself.
const SchemeMenuText kSchemeMenuTexts[] = {
    {"FE.Scheme.Standard", "Standard"},
    {"FETXT.Yes", "Yes"},
    {"FETXT.Settings", "Settings"},
    {"FE.Tip.UserDefined", "User defined"},
    {"FETXT.Random", "Random"},
    {"FETXT.NoObjects", "None"},
    {"FETXT.Mines", "Mines"},
    {"FETXT.OilDrums", "Oil drums"},
    {"FETXT.MinesAndOilDrums", "Mines and oil drums"},
    {"FETXT.SDeath1Health", "One health"},
    {"FETXT.SDeathWater", "Water rises"},
    {"FETXT.SDeathGameOver", "Game over"},
    {"FETXT.NoStockPilling", "Off"},
    {"FETXT.StockPilling", "On"},
    {"FETXT.AntiStockPilling", "Anti"},
    {"FETXT.WaterNoRise", "No rise"},
    {"FETXT.WaterSlowRise", "Slow"},
    {"FETXT.WaterMediumRise", "Medium"},
    {"FETXT.WaterFastRise", "Fast"},
    {"FETXT.WindNone", "None"},
    {"FETXT.WindMedium", "Medium"},
    {"FETXT.WindHigh", "High"},
    {"FETXT.Ammo", "Ammunition"},
    {"FETXT.CrateChance", "Crate chance"},
    {"FETXT.TurnDelay", "Turn delay"},
    {"FETXT.Page4", "Page 4"},
    {"FETXT.Page5", "Page 5"},
    {"FETXT.Page6", "Page 6"},
    {"FETXTSH.GameSettings", "Game settings"},
    {"FETXTSH.WeaponSettings", "Weapon settings"},
    {"FETXTSH.UtilitySettings", "Utility settings"},
    {"FETXT.NumberOfRounds", "Rounds to win"},
    {"FETXT.TurnTime", "Turn time"},
    {"FETXT.RoundTime", "Round time"},
    {"FETXT.GribHealth", "Grib health"},
    {"FETXT.GribSelect", "Grib select"},
    {"FETXT.SuddenDeath", "Sudden death"},
    {"FETXT.WaterRiseSpeed", "Water rise"},
    {"FETXT.Wind", "Wind"},
    {"FETXT.Telepads", "Telepads"},
    {"FETXT.MineFactory", "Mine factory"},
    {"FETXT.MineFuse", "Mine fuse"},
    {"FETXT.ChanceOfCrate", "Crate chance"},
    {"FETXT.WeaponCrateChance", "Weapon crates"},
    {"FETXT.UtilityCrateChance", "Utility crates"},
    {"FETXT.MysteryCrateChance", "Mystery crates"},
    {"FETXT.HealthCrateChance", "Health crates"},
    {"FETXT.HealthCrateAmount", "Health in crates"},
    {"FETXT.LandObjects", "Objects"},
    {"FETXT.Stockpilling", "Stockpiling"},
    {"FETXT.ArtilleryMode", "Artillery mode"},
    {"FETXT.RetreatTime", "Retreat time"},
    {"FETXT.FallDamage", "Fall damage"},
};

} // namespace

// FillTeamMenus calls this before adding its own values, so a bank filled there already has
// everything below, and a second direct call would add each name again.
void FillSchemeMenus(Bank& bank)
{
    // These start as signed 32-bit zeros; the cast states the type that Add is given. The list
    // also holds flags and page values from outside the "Q." group.
    for (const char* name : {"Q.ArtMode",
                             "Q.DTime",
                             "Q.Fall",
                             "Q.HCrate",
                             "Q.Hot",
                             "Q.LRet",
                             "Q.Obj",
                             "Q.RRet",
                             "Q.RTime",
                             "Q.SDeath",
                             "Q.Stock",
                             "Q.MFuse",
                             "Q.TelIn",
                             "Q.TTime",
                             "Q.Water",
                             "Q.MChance",
                             "Q.HChance",
                             "Q.UChance",
                             "Q.WChance",
                             "Q.WHealth",
                             "Q.Wins",
                             "Q.WSel",
                             "Q.Special",
                             "Q.HPDelay",
                             "Q.RCChance",
                             "Q.Wind",
                             "Q.MFactory",
                             "Q.Telepad",
                             "Q.EnableWater",
                             "Q.CurrentPage",
                             "Q.Page",
                             "FE.SchemeTampered",
                             "GS.SchemeChanging",
                             "ZNFE.IsSchemeListRO"})
        bank.Add(name, int32_t(0));
    // Each "QQ." text has a "Q." number of the same ending in the list above, for example QQ.Wind
    // and Q.Wind. The reverse does not hold: Q.DTime and Q.Wins have no text here. Q.PageName and
    // Q.NameTemp are texts in spite of their "Q." prefix.
    for (const char* name : {"QQ.ArtMode",  "QQ.Fall",           "QQ.LRet",
                             "QQ.Obj",      "QQ.RRet",           "QQ.RTime",
                             "QQ.SDeath",   "QQ.Stock",          "QQ.MFuse",
                             "QQ.TelIn",    "QQ.TTime",          "QQ.Water",
                             "QQ.WSel",     "QQ.RCChance",       "QQ.Wind",
                             "QQ.MFactory", "QQ.Telepad",        "Q.PageName",
                             "Q.NameTemp",  "FE.RealSchemeName", "ZNNET.Display.Scheme"})
        bank.Add(name, "");
    // These share the "Q." prefix with the numbers but hold WeaponSettingsData objects, so a new
    // weapon's name must not match a number's: Q.Sel is a record while Q.WSel is a number. The
    // returned pointers are dropped, so each record keeps the state it was created with.
    for (const char* name : {"Q.AirS",
                             "Q.Bana",
                             "Q.Bball",
                             "Q.Baz",
                             "Q.CGren",
                             "Q.Donkey",
                             "Q.TNT",
                             "Q.Punch",
                             "Q.Gas",
                             "Q.Girder",
                             "Q.Gren",
                             "Q.HGren",
                             "Q.HMiss",
                             "Q.Jet",
                             "Q.Mine",
                             "Q.Rope",
                             "Q.OldW",
                             "Q.Para",
                             "Q.Prod",
                             "Q.Sheep",
                             "Q.Shot",
                             "Q.SSheep",
                             "Q.DDmg",
                             "Q.Shower",
                             "Q.Sel",
                             "Q.CSpy",
                             "Q.WeaponFactoryWeapon",
                             "Q.AlienAbduction",
                             "Q.Fatkins",
                             "Q.Scouser",
                             "Q.NoMoreNails",
                             "Q.PoisonArrow",
                             "Q.SentryGun",
                             "Q.SniperRifle",
                             "Q.SuperAirstrike",
                             "Q.BubbleTrouble",
                             "Q.RBull",
                             "Q.Flood",
                             "Q.Armour",
                             "Q.Star"})
        bank.AddNew<WeaponSettingsData>(name);
    // Added without rows, unlike ZNFE.ControlPagesList, which gets its row of cells as soon as it
    // is created.
    bank.AddNew<ZNFE_ListBoxContents>("ZNFE.SchemeList");
    // A new scheme's plain base: the records' own defaults, every item with its settings.
    SchemeData* base = bank.AddNew<SchemeData>("ZND.DefaultSchemeData");
    // The result is ignored, so the call is made for its effect on the base scheme alone. The ids
    // run from 0 to kInventorySize - 1, so a larger inventory is covered without a change here.
    for (uint32_t id = 0; id < kInventorySize; ++id)
        base->GetWeaponSettings(id);
    // The value passed is a const char*, so these become text entries like the empty ones above,
    // not numbers.
    for (const SchemeMenuText& text : kSchemeMenuTexts)
        bank.Add(text.Name, text.English);
}
