#pragma once
// GameInitData: the set-up of one match as the front end and the set-up services build it
// ("GM.GameInitData"): how many teams play, the alliance order, and four team slots (T1 to T4)
// with each team's name, player, Grib names and count, skill, flag, speech bank, handicap,
// allied group, accessories, custom weapon, local flag and control inversions.
//
// The by-index accessors take team slots 0 to 3 (fields T1 to T4); another slot reads as
// empty, zero or false and is not written.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"

class StoredTeamData;

// The 26 fields of team slot n (1 to 4), from attribute index first on.
#define ZN_GAME_INIT_TEAM_FIELDS(FIELD, n, first)                                                                      \
    FIELD(first + 0, T##n##_Name, XString, "TeamName" #n, "TeamName" #n)                                               \
    FIELD(first + 1, T##n##_Player, XString, "", "")                                                                   \
    FIELD(first + 2, T##n##_NumOfGribs, uint32_t, 0, 0)                                                                \
    FIELD(first + 3, T##n##_W1_Name, XString, "T" #n " Grib 1", "T" #n " Grib 1")                                      \
    FIELD(first + 4, T##n##_W2_Name, XString, "T" #n " Grib 2", "T" #n " Grib 2")                                      \
    FIELD(first + 5, T##n##_W3_Name, XString, "T" #n " Grib 3", "T" #n " Grib 3")                                      \
    FIELD(first + 6, T##n##_W4_Name, XString, "T" #n " Grib 4", "T" #n " Grib 4")                                      \
    FIELD(first + 7, T##n##_W5_Name, XString, "T" #n " Grib 5", "T" #n " Grib 5")                                      \
    FIELD(first + 8, T##n##_W6_Name, XString, "T" #n " Grib 6", "T" #n " Grib 6")                                      \
    FIELD(first + 9, T##n##_Skill, int32_t, 0, 0)                                                                      \
    FIELD(first + 10, T##n##_Grave, int32_t, 0, 0)                                                                     \
    FIELD(first + 11, T##n##_SWeapon, int32_t, 0, 0)                                                                   \
    FIELD(first + 12, T##n##_Flag, XString, "Flag.UK", "Flag.UK")                                                      \
    FIELD(first + 13, T##n##_Speech, XString, "voclassi", "voclassi")                                                  \
    FIELD(first + 14, T##n##_IsLocal, bool, true, true)                                                                \
    FIELD(first + 15, T##n##_AlliedGroup, uint32_t, 0, 0)                                                              \
    FIELD(first + 16, T##n##_FirstGrib, int32_t, -1, -1)                                                               \
    FIELD(first + 17, T##n##_Handicap, int32_t, 0, 0)                                                                  \
    FIELD(first + 18, T##n##_HatAttachment, XString, "", "")                                                           \
    FIELD(first + 19, T##n##_GlovesAttachment, XString, "", "")                                                        \
    FIELD(first + 20, T##n##_GlassesAttachment, XString, "", "")                                                       \
    FIELD(first + 21, T##n##_TashAttachment, XString, "", "")                                                          \
    FIELD(first + 22, T##n##_CustomWeapon, ZnRecordRef<StoreWeaponFactory>, nullptr, nullptr)                          \
    FIELD(first + 23, T##n##_InvertY, bool, false, false)                                                              \
    FIELD(first + 24, T##n##_InvertX, bool, false, false)                                                              \
    FIELD(first + 25, T##n##_InvertYFP, bool, false, false)

#define ZN_GAME_INIT_DATA_FIELDS(FIELD, ARRAY)                                                                         \
    FIELD(0, NumberOfTeams, uint32_t, 0, 0)                                                                            \
    FIELD(1, AllyToStart, int32_t, -1, -1)                                                                             \
    FIELD(2, AllyTeam0, int32_t, -1, -1)                                                                               \
    FIELD(3, AllyTeam1, int32_t, -1, -1)                                                                               \
    FIELD(4, AllyTeam2, int32_t, -1, -1)                                                                               \
    FIELD(5, AllyTeam3, int32_t, -1, -1)                                                                               \
    ZN_GAME_INIT_TEAM_FIELDS(FIELD, 1, 6)                                                                              \
    ZN_GAME_INIT_TEAM_FIELDS(FIELD, 2, 32)                                                                             \
    ZN_GAME_INIT_TEAM_FIELDS(FIELD, 3, 58)                                                                             \
    ZN_GAME_INIT_TEAM_FIELDS(FIELD, 4, 84)

class GameInitData : public XContainer
{
    ZN_DECLARE_RECORD(GameInitData, XContainer, "{B833D806-C366-4005-AE0A-95F80E7A4B4A}", ZN_GAME_INIT_DATA_FIELDS)
public:
    static constexpr uint32_t kTeamSlots = 4;
    static constexpr uint32_t kGribsPerTeam = 6;

    const XString& GetTeamName(uint32_t slot) const;
    const XString& GetTeamPlayer(uint32_t slot) const;
    bool GetTeamIsLocal(uint32_t slot) const;
    uint32_t GetTeamAlliedGroup(uint32_t slot) const;
    void SetTeamAlliedGroup(uint32_t slot, uint32_t group);
    int32_t GetTeamHandicap(uint32_t slot) const;
    void SetTeamHandicap(uint32_t slot, int32_t handicap);
    uint32_t GetTeamNumOfGribs(uint32_t slot) const;
    void SetTeamNumOfGribs(uint32_t slot, uint32_t count);
    void SetTeamInvertY(uint32_t slot, bool invert);
    void SetTeamInvertX(uint32_t slot, bool invert);
    void SetTeamInvertYFP(uint32_t slot, bool invert);
    // S_OK and the first slot in use (below NumberOfTeams) whose Name is the name, compared byte
    // for byte; S_FALSE when none is.
    ZefResult FindTeamByName(const char* name, uint32_t* slot) const;

    // Takes the team of the slot out of the set-up: every later team moves down one slot with
    // its own fields (the control inversions stay with their slot), slot 4 is left without
    // Gribs, NumberOfTeams drops by one and the alliance order is reset. Without allies, each
    // slot that received a team gets its slot index as allied group. E_INVALIDARG for a slot
    // not in use.
    ZefResult RemoveTeam(uint32_t slot, bool alliesAllowed);

    // Fills the slot whose Name is the stored team's name (tried from the last slot in use down)
    // with the team's skill, grave, special weapon, flag, speech bank, player and accessories,
    // and the given allied group, Grib count and handicap. S_FALSE when no slot has the name.
    ZefResult PutStoredTeam(const StoredTeamData& team, uint32_t alliedGroup, uint32_t numOfGribs, int32_t handicap);

    // At the start of a match of more than one team, each team in use with Gribs takes its next
    // first Grib: a draw of the logic random generator when none was chosen yet (-1), else the
    // one after the last, modulo its Grib count; so the first turn rotates through the team.
    void ChooseFirstGribs();

    // Fills the slot with a joining stored team: its name, flag, grave, skill, speech bank,
    // player, accessories and six Grib names, with the given special weapon (an inventory id),
    // Grib count, allied group and local flag; the handicap starts at 0.
    void FillTeamSlot(uint32_t slot, const StoredTeamData& team, int32_t specialWeapon, uint32_t numOfGribs,
                      uint32_t alliedGroup, bool isLocal);
    // Empties the slot's team fields (texts empty, numbers 0, not local); its handicap, first
    // Grib, custom weapon and control inversions stay.
    void ClearTeamSlot(uint32_t slot);
    void SetTeamIsLocal(uint32_t slot, bool isLocal);
    StoreWeaponFactory* GetTeamCustomWeapon(uint32_t slot) const;
    void SetTeamCustomWeapon(uint32_t slot, StoreWeaponFactory* weapon);

    // A Grib name field of a slot (grib 0 to 5: W1_Name to W6_Name); null for another slot or Grib.
    XString* GetTeamGribName(uint32_t slot, uint32_t grib);

private:
    void MoveTeamDown(uint32_t from, uint32_t to);
};
