#pragma once
// The front end's back office for the player's teams and custom weapons. The menus never touch
// team or weapon records: their action strings post named messages ("FE.LoadTeam",
// "ZNMsg.PrepareTeam", "FE.AddLTeamToGame", ...) and this service carries them out on the data
// values: the stored teams ("DATA.TeamBarracks"), the team being edited ("FE.TempTeamStore" and
// the "User." edit values) and the set-up of the next game ("GM.GameInitData"). It owns no
// records of its own; every outcome is written into data values, and missing values are logged
// and skip the step.
//
// One instance while the front end runs; other subsystems reach it through GetInstance (null
// before the service exists and after its clean-up). Main thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <string>
#include <vector>

class GameInitData;
class StoreWeaponFactory;
class WeaponFactoryContainer;
class StoredTeamData;
class TeamDataColective;
class TaskMessage;

class TeamControlService : public Service
{
    ZEF_DECLARE_CLASS(TeamControlService, Service, "{2074a7ec-c48e-4854-971a-365c0b66b107}")
public:
    // Limits of the stored data.
    static constexpr uint32_t kMaxTeams = 20;
    static constexpr uint32_t kMaxComputerTeams = 18;
    static constexpr uint32_t kGribNames = 6;
    static constexpr uint32_t kSlots = 4;
    static constexpr uint32_t kMaxGribsPerTeam = 4;
    static constexpr uint32_t kGribPlaces = 16;
    static constexpr uint32_t kNetworkTwoTeamGribPlaces = 15;
    // An allied group that asks for the first free one.
    static constexpr uint32_t kAnyAlliedGroup = 99;
    // Draws of a random Grib name before a short name list is given a number instead.
    static constexpr uint32_t kRandomNameDraws = 64;

    TeamControlService();
    ~TeamControlService() override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The operations after HandleMessage, which the game browser calls as well.
    // 1 when the team did not join (it is in the game already, or no slot or Grib place is
    // left), else 0.
    virtual uint32_t AddTeamToGame(StoredTeamData* team, const char* tableName, uint32_t alliedGroup);
    virtual uint32_t UpdateTeamInGame(const StoredTeamData* team, uint32_t alliedGroup, uint32_t numOfGribs,
                                      int32_t handicap);

    static TeamControlService* GetInstance() { return sInstance; }

    // The barracks. The team's name comes from the text value of that name when nameFromValue
    // is set; load opens the new team for editing.
    void CreateTeam(const char* name, bool nameFromValue, bool load);
    void DeleteTeam(bool onlyIfNew);
    void StoreEditedTeam(bool update);
    void CheckTeamName(const char* argument);
    // Needs no running service: the quick starts draw names before any menu is up.
    static void GenerateRandomGribName(uint32_t slot);
    static void SetDefaultSecretWeapon(StoredTeamData* team);
    static bool IsRoomInBarracks();
    static bool IsRoomForComputerTeam();
    static uint32_t CountBarracksTeams(uint32_t* computer, uint32_t* human);

    // Team editing.
    static void SetDataNumber(const char* name, int32_t value);
    void LoadTeam(const char* name, bool takeFirstFree);
    void RevertTeam();
    void CopyEditValuesToTempStore();
    void SaveTeam();
    bool HasTeamEditChanged() const;
    bool IsEditedTeamNew() const;
    void CompareTeam(const char* dataName);
    void CheckRoomForTeam(const char* dataName);
    void UpdateTeamMenuFlags();
    void ShowTeamPage(int32_t oldPage, int32_t newPage);
    // The team-menu commands. A new team made from a game's set-up ("CreateNewForGame",
    // "CreateNewNoCPUForGame") joins that game in its next free slot when it is first saved.
    void PrepareTeam(const char* command);
    bool DoesNewTeamJoinGame() const { return m_NewTeamJoinsGame; }

    // Accessories: the team-menu commands "Hat+", "Tash-" and the like step the variant of the
    // accessory in its edit value ("name:variant").
    void CycleAttachmentVariant(const char* command);
    // The accessory pop-up's list ("ZNFEP.OutfitList") for "Hats", "Gloves", "Glasses" or "Tash".
    void BuildAttachmentList(const char* kind);
    // Plays a random line of the edited team's speech bank; the bank stays loaded for the next.
    void PlayRandomSpeech();
    const std::string& GetLoadedSpeechBank() const { return m_LoadedSpeechBank; }

    // Weapon factory editing: one press of an arrow in the factory list changes one property of
    // the weapon being built ("ZND.EditWeapon").
    void AdjustFactoryList(const char* property, const char* argument);
    void RebuildFactoryList();
    // The cost of a design (at most 1.0 for it to be accepted), also written to "ZNFE.WFCost".
    static float ComputeWeaponCost(const WeaponFactoryContainer& weapon, const WeaponFactoryContainer& cluster);
    // Whether the edit copy differs from its backup and costs at most 1.0; written into the named
    // number value (when named).
    bool CheckWeaponChanged(const char* dataName);
    // The next (direction +1) or previous gun part mesh: its family 1 to 4 (Tank, Ray, Revolver,
    // Blaster), or 0 with the name unchanged for a name that is no gun part.
    static uint32_t CycleGunPart(const std::string& mesh, int32_t direction, std::string* next);
    // A float stepped by a tenth and wrapped within low to high, pinned within the tolerance.
    static float StepWithWrap(float value, float low, float high, float tolerance, bool down);

    int32_t GetFactoryPage() const { return m_FactoryPage; }
    int32_t GetFactoryPageCount() const { return m_FactoryPageCount; }

    // The custom weapon store.
    void LoadWeapon(const char* name);
    // The weapon of that name into a game slot's record, or into a stored team's special-weapon
    // records (its custom weapon named as the slot form names it).
    static void LoadWeaponInto(const char* name, StoreWeaponFactory* target);
    static void LoadWeaponInto(const char* name, StoredTeamData* team);
    static void GetWeaponRealName(const char* name, const char* target);
    // "Find New" proposes a free name in "Q.WeaponNewName" (false); otherwise true when the name
    // in "Q.WeaponNewName" is refused, written into the named number value (when named).
    bool CheckWeaponName(const char* argument);
    // True when the factory's weapon was stored under "Q.NameWeapon".
    bool CreateWeaponFromEdit();
    void DeleteWeapon();
    // The stored weapon named "Q.NameWeapon" replaced by the factory's weapon; a replacement that
    // cannot be stored leaves the old weapon where it was.
    void ReplaceWeaponFromEdit();
    void BuildWeaponSelectList();
    void BuildWeaponEditList(bool deleteMode);
    void HandleCustomWeaponCommand(const char* command, const char* argument);
    static uint32_t CountUserWeapons();
    static void SetRoomForWeaponFlag(const char* dataName);
    static uint32_t CountDeletableWeapons();
    static bool IsWeaponUsedByTeam(const char* name);
    static constexpr uint32_t kMaxUserWeapons = 20;

    // Teams in a game.
    uint32_t GribsForNewTeam() const;
    uint32_t FreeAlliedGroup() const;
    void AddBarracksTeamToGame(const char* name);
    void RemoveTeamFromGame(const char* name);
    void RemoveSelectedTeam(const char* name);
    void RemoveAllTeamsFromGame();
    void SetTeamLocal(const char* name);
    void CheckGameStart(const char* gameType);
    bool IsTeamInGame(const char* name) const;
    bool IsTeamLocal(const char* name) const;
    std::string TeamNameOfPlayer(const char* player) const;
    bool HasMoreThanOneSide() const;

    // The speech-bank test of a joining team: true when the speech-bank list holds the bank.
    static bool IsKnownSpeechBank(const char* bank);

    // Whether the game type allows allied teams; the flow installs the game set-up's answer
    // (without one every team is its own side).
    using AlliesQuery = bool (*)();
    static void SetAlliesQuery(AlliesQuery query) { sAlliesQuery = query; }
    static AlliesQuery GetAlliesQuery() { return sAlliesQuery; }

    bool GetChangedTeam() const { return m_ChangedTeam; }
    void SetChangedTeam(bool changed) { m_ChangedTeam = changed; }

private:
    struct Handler;
    static const Handler kHandlers[];

    void OnLoadTeam(TaskMessage* message);
    void OnSaveTeam(TaskMessage* message);
    void OnCompareTeam(TaskMessage* message);
    void OnCreateTeam(TaskMessage* message);
    void OnCheckTeamName(TaskMessage* message);
    void OnDeleteTeam(TaskMessage* message);
    void OnRoomForTeam(TaskMessage* message);
    void OnRevertTeam(TaskMessage* message);
    void OnDoneSomething(TaskMessage* message);
    void OnSelectTeam(TaskMessage* message);
    void OnAddLocalTeamToGame(TaskMessage* message);
    void OnRemoveLocalTeamFromGame(TaskMessage* message);
    void OnRemoveAllTeamsFromGame(TaskMessage* message);
    void OnSetTeamLocal(TaskMessage* message);
    void OnRemoveTeam(TaskMessage* message);
    void OnGenerateRandomName(TaskMessage* message);
    void OnAddTeam(TaskMessage* message);
    void OnUpdateTeam(TaskMessage* message);
    void OnPlayRandomSpeech(TaskMessage* message);
    void OnCheckGameStart(TaskMessage* message);
    void OnAdjustFactoryList(TaskMessage* message);
    void OnCustomWeapon(TaskMessage* message);
    void OnCreateFactoryList(TaskMessage* message);
    void OnCreateAttachmentsList(TaskMessage* message);
    void OnPrepareTeam(TaskMessage* message);
    void OnAttachHat(TaskMessage* message);
    void OnAttachGlasses(TaskMessage* message);
    void OnAttachGloves(TaskMessage* message);
    void OnAttachTash(TaskMessage* message);

    void PrepareTeamListCommand(const char* command);
    void CleanUp();

    static inline TeamControlService* sInstance = nullptr;
    static inline AlliesQuery sAlliesQuery = nullptr;

    std::vector<MessageInterestHolder> m_Interests;
    std::string m_LoadedSpeechBank;
    uint32_t m_SpeechSound = 0;
    bool m_ChangedTeam = false;
    bool m_NewTeamJoinsGame = false; // the team being made was asked for by the set-up's "Add a team"
    int32_t m_FactoryPage = 0;
    int32_t m_FactoryPageCount = 1;
    int32_t m_FactoryLaunchType = 4;
};
