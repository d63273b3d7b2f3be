// The levels of the single-player modes: each one's level record (in "Tweak"), its level bank and
// its texts (the title and briefing the menus show in "EngFE", the lines its script shows in play
// in "English"). The lands are the descriptions in Data/Maps and the scripts are in Data/scripts.
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "tools/databanks/DataBank.h"

#include <string>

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
    const char* Objectives; // the prefix of its objectives' texts (".A", ".B")
    const char* Note;
    uint32_t BonusTime = 0; // seconds: finished inside it the first time, the level pays its time trophy
};

const MissionLevel kMissionLevels[] = {
    {"Tutorial.Moving", "TutorialMoving", "tutmove", kLT_Tutorial, 0, "Moving and aiming",
     "Walk your Grib to the marker a few steps ahead: W and S move it forwards and back, A and D step it to "
     "the sides, Enter jumps. Then a target appears at the far end of the field. Turn with the Left and Right "
     "arrow keys, aim the bazooka higher or lower with Up and Down, and hold Space to give the shot its power; "
     "let go to fire. Hit the target within six turns.",
     "Tut.Moving.Obj", "the first tutorial: walk to the marker, then hit the target with the bazooka"},
    {"Tutorial.Weapons", "TutorialWeapons", "tutweap", kLT_Tutorial, 1, "Weapons and utilities",
     "A wall hides the target from a straight shot. Choose the grenade from the weapon panel and throw "
     "it over the wall: a grenade bounces, and goes off when its fuse runs out. Once the target is gone, "
     "choose the jetpack from the utilities and take off. Do both within six turns.",
     "Tut.Weapons.Obj", "the second tutorial: grenade the target behind the wall, then take off with the jetpack"},
    {"Challenge.Gallery", "ChallengeGallery", "chalgall", kLT_Challenge_Endurance, 0, "Shooting gallery",
     "A target stands at the far end of the field, and another rises in its place each time one falls. "
     "Bring a target down with the bazooka in every turn: the first turn that leaves one standing ends "
     "the challenge. Bring down five to win; the record is the quickest time.",
     "Chal.Gallery.Obj", "the endurance challenge: a target down in every turn, five in a row", 150},
    {"Challenge.Dash", "ChallengeDash", "chaldash", kLT_Challenge_Quickest, 1, "Causeway dash",
     "Three flags stand along the causeway to the north. Run your Grib past all three as quickly as "
     "you can: it takes a flag by reaching it. Take all three within three turns; the record is the "
     "quickest time.",
     "Chal.Dash.Obj", "the quickest challenge: run past the three flags along the causeway", 30},
    // The story's first chapter: its four missions and the fifth, which opens once they are done.
    {"Story.Landing", "StoryLanding", "st1land", kLT_Story, 0, "The landing",
     "The boat has left your Gribs at the end of the Professor's jetty. Walk ashore to the beach marker "
     "before the tide turns: you have three turns.",
     "Story.Landing.Obj", "the story's first mission: walk ashore from the jetty", 30},
    {"Story.Supplies", "StorySupplies", "st1supp", kLT_Story, 1, "The supply crate",
     "The Professor's supply crate stands locked at the far end of the clearing, and the only key you have "
     "is the bazooka. Open it within three turns.",
     "Story.Supplies.Obj", "the story's second mission: open the locked crate with the bazooka", 30},
    {"Story.Gate", "StoryGate", "st1gate", kLT_Story, 2, "The garden wall",
     "A wall bars the way through the Professor's garden, and the gate's lock is out of sight behind it. "
     "Throw grenades over the wall and break the lock within three turns.",
     "Story.Gate.Obj", "the story's third mission: grenade the lock behind the garden wall", 30},
    {"Story.Tower", "StoryTower", "st1towr", kLT_Story, 3, "The watchtower",
     "A lamp in the old watchtower would warn the laboratory of your coming. Walk to the foot of the path, "
     "from where the lamp can be seen, and put it out with the bazooka within four turns.",
     "Story.Tower.Obj", "the story's fourth mission: reach the path, then shoot out the tower's lamp", 30},
    {"Story.Laboratory", "StoryLaboratory", "st1lab", kLT_Story, 4, "The laboratory door",
     "Generators hold the laboratory's door shut, and as one falls the next rises in its place. Bring down "
     "all three within five turns and the way to the Professor is open.",
     "Story.Laboratory.Obj", "the chapter's fifth mission: bring down the three generators at the door", 90},
};

// The lines the levels' scripts show in play: "<prefix>.Obj.A" and ".B" are also the objectives
// the briefing lists (the record's Objectives names the prefix).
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
    {"Chal.Gallery.Obj.A", "Bring the target down with the bazooka this turn."},
    {"Chal.Gallery.Obj.B", "Another target stands. Bring it down this turn."},
    {"Chal.Gallery.Done", "Five targets down: the gallery is cleared."},
    {"Chal.Dash.Obj.A", "Run north and take the three flags as quickly as you can."},
    {"Chal.Dash.Obj.B", "Flag taken. On to the next."},
    {"Chal.Dash.Done", "All three flags taken."},
    {"Story.Landing.Obj.A", "Walk ashore to the beach marker."},
    {"Story.Landing.Obj.B", "Ashore at last."},
    {"Story.Landing.Done", "The Gribs have landed on the island."},
    {"Story.Supplies.Obj.A", "Open the locked crate with the bazooka."},
    {"Story.Supplies.Obj.B", "The crate is still locked."},
    {"Story.Supplies.Done", "The crate is open: supplies for the road."},
    {"Story.Gate.Obj.A", "Throw grenades over the wall to break the gate's lock."},
    {"Story.Gate.Obj.B", "The lock still holds."},
    {"Story.Gate.Done", "The gate swings open."},
    {"Story.Tower.Obj.A", "Walk to the foot of the path."},
    {"Story.Tower.Obj.B", "The tower's lamp is lit. Put it out with the bazooka."},
    {"Story.Tower.Done", "The lamp is out: nobody saw you come."},
    {"Story.Laboratory.Obj.A", "Bring down the generator at the door."},
    {"Story.Laboratory.Obj.B", "Another generator has risen. Bring it down."},
    {"Story.Laboratory.Done", "The laboratory door is open."},
    // The chapter's opening and closing scenes.
    {"Story.Landing.Intro.A", "The island at last. Somewhere past this beach the Professor keeps his laboratory."},
    {"Story.Landing.Intro.B", "Quietly now: the landing party goes ashore."},
    {"Story.Laboratory.Outro.A", "The laboratory stands open, and the Professor is gone."},
    {"Story.Laboratory.Outro.B", "His trail leads on across the island. The first chapter is over."},
};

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
        record->m_Objectives = XString(level.Objectives);
        record->m_BonusTime = level.BonusTime;
        bank.Note(level.Name, level.Note);
    }
}

// The time trophies of the levels with a bonus time, none won yet: each is the item "Lock.T." and
// the level's record, which the end of a game unlocks when the level is finished in time.
void FillMissionTrophies(Bank& bank)
{
    for (const MissionLevel& level : kMissionLevels) {
        if (level.BonusTime == 0)
            continue;
        const std::string name = "Lock.T." + std::string(level.Name);
        ZNFE_UnlockableItem* trophy = bank.AddNew<ZNFE_UnlockableItem>(name);
        trophy->m_State = kUS_Hidden;
        bank.Note(name, "the time trophy of " + std::string(level.Name) + ": won by finishing it in time");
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
    // The challenges' way in and page.
    bank.Add("FETXT.MainMenu.Challenges", "Challenges");
    bank.Add("FETXT.Challenges.Title", "Challenges");
    // The story's way in, its page, its opening and the pages of a mission won.
    bank.Add("FETXT.MainMenu.Story", "Story");
    bank.Add("FETXT.Story.Title", "The story");
    bank.Add("FETXT.Story.Opening.Title", "The Professor's island");
    bank.Add("FETXT.Story.Opening",
             "The Professor has gone quiet. His island laboratory sends no letters, and the boats that go to "
             "ask come back empty. Your Gribs are to land on the island, find the way to his laboratory and "
             "learn what has become of him.");
    bank.Add("FETXT.WinMission.Title", "Mission complete");
    bank.Add("FETXT.WinAllMissions.Title", "The story is complete");
    bank.Add("FETXT.WinTutorial.Title", "Tutorial complete");
    bank.Add("FETXT.WinAllTutorials.Title", "Every tutorial is complete");
    bank.Add("FETXT.WinChallenge.Title", "Challenge complete");
    bank.Add("FETXT.LoseMission.Title", "Mission failed");
    bank.Add("FETXT.LoseTutorial.Title", "Tutorial failed");
    bank.Add("FETXT.LoseChallenge.Title", "Challenge failed");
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

// The challenges' level banks: a river town's evening light on Greenhill's materials.
void FillChallengeLevelBank(Bank& bank)
{
    bank.Add("Databank.Theme", "WILDWEST");
    bank.Note("Databank.Theme", "the sky, water and light set: a river town's evening");
    bank.Add("Databank.TimeOfDay", "EVENING");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures, one row per voxel material");
}

// The story's level banks: the island by day, by evening and, at the laboratory, by night.
namespace {

void FillStoryLevelBank(Bank& bank, const char* timeOfDay)
{
    bank.Add("Databank.Theme", "CAMELOT");
    bank.Note("Databank.Theme", "the sky, water and light set: the Professor's green island");
    bank.Add("Databank.TimeOfDay", timeOfDay);
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures, one row per voxel material");
}

} // namespace

void FillStoryDayLevelBank(Bank& bank)
{
    FillStoryLevelBank(bank, "DAY");
}

void FillStoryEveningLevelBank(Bank& bank)
{
    FillStoryLevelBank(bank, "EVENING");
}

void FillStoryLandingLevelBank(Bank& bank)
{
    FillStoryLevelBank(bank, "DAY");
    FillStoryLandingMovie(bank);
}

void FillStoryLaboratoryLevelBank(Bank& bank)
{
    FillStoryLevelBank(bank, "NIGHT");
    FillStoryLaboratoryMovie(bank);
}
