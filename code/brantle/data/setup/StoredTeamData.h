#pragma once
// StoredTeamData: one of the player's teams as the team barracks keep it between matches
// (name, Grib names, skill, grave, flag, speech bank, accessories, weapons, story progress).
// NetworkTeamData is the same team as network play sends it, with its Grib count and allied
// group. TeamDataColective is the barracks themselves ("DATA.TeamBarracks"): the teams and the
// high scores.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"

#define ZN_STORED_TEAM_DATA_FIELDS(FIELD, ARRAY)                                                                       \
    FIELD(0, TeamName, XString, "TeamName", "TeamName")                                                                \
    ARRAY(1, Gribs, XString)                                                                                           \
    FIELD(2, TutorialsDone, uint32_t, 0, 0)                                                                            \
    FIELD(3, NewTeam, uint32_t, 0, 0)                                                                                  \
    FIELD(4, Skill, int32_t, 0, 0)                                                                                     \
    FIELD(5, Grave, int32_t, 0, 0)                                                                                     \
    FIELD(6, SWeapon, int32_t, 0, 0)                                                                                   \
    FIELD(7, Flag, XString, "Flag.Afro", "Flag.Afro")                                                                  \
    FIELD(8, Speech, XString, "voclassi", "voclassi")                                                                  \
    FIELD(9, InGame, bool, false, false)                                                                               \
    FIELD(10, AllTutorialsDone, bool, false, false)                                                                    \
    FIELD(11, AllMissionsDone, bool, false, false)                                                                     \
    FIELD(12, Player, XString, "", "")                                                                                 \
    FIELD(13, SecretWeapon, ZnRecordRef<WeaponFactoryContainer>, nullptr, nullptr)                                     \
    FIELD(14, SecretWeaponCluster, ZnRecordRef<WeaponFactoryContainer>, nullptr, nullptr)                              \
    FIELD(15, CustomWeapon, XString, "FETXT.Factory.Blaster", "FETXT.Factory.Blaster")                                 \
    FIELD(16, Hat, XString, "", "")                                                                                    \
    FIELD(17, Gloves, XString, "", "")                                                                                 \
    FIELD(18, Glasses, XString, "", "")                                                                                \
    FIELD(19, Tash, XString, "", "")                                                                                   \
    ARRAY(20, StoryMissionsCompleted, uint32_t)                                                                        \
    FIELD(21, StoryChapter, uint32_t, 0, 0)

class StoredTeamData : public XContainer
{
    ZN_DECLARE_RECORD(StoredTeamData, XContainer, "{786AB455-6313-4DC6-A1A3-A54B67D52CDE}", ZN_STORED_TEAM_DATA_FIELDS)
public:
    static constexpr uint32_t kDefaultGribCount = 6;
    static constexpr uint32_t kStoryMissionCount = 5;

    // EditGribNames flags: the count is added to the present count; the count never shrinks.
    static constexpr uint32_t kEditAddCount = 2;
    static constexpr uint32_t kEditAtLeastPresent = 4;

    // Six default Grib names and five open story missions.
    StoredTeamData();

    // Write access to the Grib names at the new count (see the flags); the array becomes the
    // record's own first when it is shared or its count changes. Reports the previous count
    // when asked; returns the first name (null only when the count is beyond what an array
    // may hold).
    XString* EditGribNames(uint32_t count, uint32_t flags, uint32_t* previousCount);

    // Sets the Grib names to the language's word for a Grib ("Lang.Grib", else "Grib")
    // followed by a blank and 1 to 6.
    void SetDefaultGribNames();
};

#define ZN_NETWORK_TEAM_DATA_FIELDS(FIELD, ARRAY)                                                                      \
    FIELD(22, GribCount, uint32_t, 0, 0)                                                                               \
    FIELD(23, Alliance, uint32_t, 0, 0)

class NetworkTeamData : public StoredTeamData
{
    ZN_DECLARE_RECORD(NetworkTeamData, StoredTeamData, "{B535576D-8436-4C16-A7A4-2EC97055A4F7}",
                      ZN_NETWORK_TEAM_DATA_FIELDS)
public:
    NetworkTeamData();
};

#define ZN_HIGH_SCORE_DATA_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, WinnerName, XString, "", "")                                                                              \
    FIELD(1, WinnerTime, uint32_t, 0, 0)

class HighScoreData : public XContainer
{
    ZN_DECLARE_RECORD(HighScoreData, XContainer, "{9058B1ED-0667-4431-BC6B-7E566C8CBCE4}", ZN_HIGH_SCORE_DATA_FIELDS)
};

// The class name is spelled "Colective".
#define ZN_TEAM_DATA_COLECTIVE_FIELDS(FIELD, ARRAY)                                                                    \
    ARRAY(0, Teams, StoredTeamData*)                                                                                   \
    ARRAY(1, HighScores, HighScoreData*)

class TeamDataColective : public XContainer
{
    ZN_DECLARE_RECORD(TeamDataColective, XContainer, "{557C1139-EAF9-49BF-998D-05D852598655}",
                      ZN_TEAM_DATA_COLECTIVE_FIELDS)
};
