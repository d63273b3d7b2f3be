// The levels of the single-player modes: each one's level record (in "Tweak"), its level bank and
// its texts (the title and briefing the menus show in "EngFE", the lines its script shows in play
// in "English"). The lands are the descriptions in Data/Maps and the scripts are in Data/scripts.
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "tools/databanks/DataBank.h"

namespace {

struct MissionLevel
{
    const char* Name;   // the level record
    const char* File;   // the land, its level bank and the prefix of its texts
    const char* Script; // the level script
    ZNFE_LevelTypeEnum Type;
    uint32_t Number; // the tutorial slot, the challenge slot, or 10 x chapter + position
    const char* Title;
    const char* Briefing;
    const char* Note;
};

const MissionLevel kMissionLevels[] = {
    {"Tutorial.Moving", "TutorialMoving", "tutmove", kLT_Tutorial, 0, "Moving and aiming",
     "Walk your Grib to the marker a few steps ahead: the arrow keys move it, Return jumps. Then a target "
     "appears at the far end of the field. Aim the bazooka with the arrow keys and hold fire to give the "
     "shot its power; let go to fire. Hit the target within six turns.",
     "the first tutorial: walk to the marker, then hit the target with the bazooka"},
    {"Tutorial.Weapons", "TutorialWeapons", "tutweap", kLT_Tutorial, 1, "Weapons and utilities",
     "A wall hides the target from a straight shot. Choose the grenade from the weapon panel and throw "
     "it over the wall: a grenade bounces, and goes off when its fuse runs out. Once the target is gone, "
     "choose the jetpack from the utilities and take off. Do both within six turns.",
     "the second tutorial: grenade the target behind the wall, then take off with the jetpack"},
};

// The lines the tutorials' scripts show in play: "Tut.<key>.Obj.A" and ".B" are also the
// objectives the briefing lists (the record's Objectives names the prefix).
const struct
{
    const char* Name;
    const char* Text;
} kMissionLines[] = {
    {"Tut.Moving.Obj.A", "Walk to the marker ahead of you."},
    {"Tut.Moving.Obj.B", "A target has appeared at the far end. Aim the bazooka and hit it."},
    {"Tut.Moving.Done", "Well done: you can move and aim."},
    {"Tut.Weapons.Obj.A", "Throw grenades over the wall to destroy the target."},
    {"Tut.Weapons.Obj.B", "Target destroyed. Now choose the jetpack and take off."},
    {"Tut.Weapons.Done", "Well done: you know your weapons and utilities."},
};

const char* ObjectivesOf(const MissionLevel& level)
{
    return level.Type == kLT_Tutorial && level.Number == 0 ? "Tut.Moving.Obj" : "Tut.Weapons.Obj";
}

} // namespace

void FillMissionLevels(Bank& bank)
{
    for (const MissionLevel& level : kMissionLevels) {
        ZNFE_LevelDetails* record = bank.AddNew<ZNFE_LevelDetails>(level.Name);
        record->m_Level_Type = level.Type;
        record->m_Level_Number = level.Number;
        record->m_Level_FileName = XString(level.File);
        record->m_Level_ScriptName = XString(level.Script);
        record->m_Frontend_Name = XString(("FETXT.Level." + std::string(level.File)).c_str());
        record->m_Frontend_Briefing = XString(("FETXT.Brief." + std::string(level.File)).c_str());
        record->m_Objectives = XString(ObjectivesOf(level));
        bank.Note(level.Name, level.Note);
    }
}

void FillMissionFrontEndTexts(Bank& bank)
{
    // The main menu's way in and the tutorial page's title and buttons.
    bank.Add("FETXT.MainMenu.Tutorials", "Tutorials");
    bank.Add("FETXT.Tutorials.Title", "Tutorials");
    bank.Add("FETXT.Tutorials.Play", "Play");
    bank.Add("FETXT.Tutorials.Previous", "Previous");
    bank.Add("FETXT.Tutorials.Next", "Next");
    for (const MissionLevel& level : kMissionLevels) {
        bank.Add("FETXT.Level." + std::string(level.File), level.Title);
        bank.Add("FETXT.Brief." + std::string(level.File), level.Briefing);
    }
}

void FillMissionTexts(Bank& bank)
{
    for (const auto& line : kMissionLines)
        bank.Add(line.Name, line.Text);
}

// The tutorials' level banks: daylight on Greenhill's materials, under the castle sky.
void FillTutorialLevelBank(Bank& bank)
{
    bank.Add("Databank.Theme", "CAMELOT");
    bank.Note("Databank.Theme", "the sky, water and light set: green fields under a castle sky");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures, one row per voxel material");
}
