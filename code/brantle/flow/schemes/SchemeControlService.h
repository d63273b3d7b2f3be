#pragma once
// The front end's back office for match schemes. The menus never touch scheme records: their
// action strings post named messages ("FE.LoadScheme", "FE.SaveScheme", "ZNMsg.Scheme^Wins^+")
// and this service carries them out on the data values: the stock schemes
// ("DATA.LockedSchemes", never written), the player's schemes ("DATA.Schemes", at most
// kMaxUserSchemes, saved with the save game after every change), the working copy that the game
// set-up and the match read ("GM.SchemeData") and the flat editor values ("Q." numbers and "QQ."
// display texts) that the scheme editor shows. It keeps no state between messages beyond its
// hold on the working copy; every outcome is written into data values, and missing values are
// logged and skip the step.
//
// One instance while the front end runs; other subsystems reach it through GetInstance (null
// before the service exists and after its clean-up). Main thread only.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <string>
#include <vector>

class SchemeColective;
class SchemeData;
class TaskMessage;

class SchemeControlService : public Service
{
    ZEF_DECLARE_CLASS(SchemeControlService, Service, "{2c905e46-ea50-47d4-bd25-0fe280dd8c7f}")
public:
    // The player's list takes another scheme while it holds this many or fewer.
    static constexpr uint32_t kMaxUserSchemes = 16;
    // The editor's settings pages, 0 to kLastPage.
    static constexpr int32_t kLastPage = 5;

    SchemeControlService();
    ~SchemeControlService() override;
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t) override { return -1; } // message driven only

    static SchemeControlService* GetInstance() { return sInstance; }

    // The lists and the working copy.
    // A scheme by name into the working copy: "FE.LastSchemeUserSelected" loads the player's
    // last choice (the standard scheme when that is gone), an empty name only refreshes the
    // editor values.
    void LoadScheme(const char* name);
    void SaveScheme();
    void CreateScheme();
    void DeleteScheme();
    // "Find New" proposes a free name in "Q.NameTemp"; any other argument names an int value
    // that receives 1 when "Q.NameTemp" is refused, else 0.
    void CheckSchemeName(const char* argument);
    // 1 into the named int value while the player's list has room, else 0.
    void RoomForScheme(const char* resultName);
    static uint32_t CountUserSchemes();
    // The default scheme ("ZND.DefaultSchemeData") or a stored scheme of that name into the
    // working copy, as the base of a new scheme.
    void CopySchemeBase(const char* name);

    // The text export: every stock and user scheme, each loaded into the working copy in turn
    // and written as one line of letters to "Schemes Ascii Data.txt" (run by a load once
    // "/EXPORTSCHEMES" asks for it). False when the file could not be written whole.
    bool ExportSchemes();
    // The export's line for the working copy: its kind, its name, the rules and the weapons.
    static std::string EncodeScheme();

    // The editor values.
    // Every "Q." value and "QQ." text from the working copy.
    void RevertScheme();
    // The "Q." values back into the working copy; full renames an edited stock scheme to the
    // user-defined name instead of "* name *".
    void UpdateScheme(bool full);
    // 1 into the named int value when the editor values differ from the working copy, else 0.
    void CompareScheme(const char* resultName);

    // The editor's commands ("ZNMsg.Scheme" with a command and an argument).
    void SchemeCommand(const char* command, const char* argument);
    // Moves 10 of crate chance to (up) or from the chance of index 0 weapon, 1 utility,
    // 2 mystery, 3 health, keeping the four in 0 to 100.
    static void BalanceCrateChance(int32_t index, bool up);
    // Steps field 0 ammunition, 1 crate chance or 2 turn delay of the named weapon value.
    static void StepWeaponSetting(const char* name, bool up, int32_t field);
    // The rows of "ZNFE.SchemeList" for one settings page.
    void ShowSchemePage(int32_t page);

private:
    struct Handler;
    static const Handler kHandlers[];

    void OnLoadScheme(TaskMessage* message);
    void OnSaveScheme(TaskMessage* message);
    void OnUpdateScheme(TaskMessage* message);
    void OnCompareScheme(TaskMessage* message);
    void OnCreateScheme(TaskMessage* message);
    void OnRevertScheme(TaskMessage* message);
    void OnCheckSchemeName(TaskMessage* message);
    void OnDeleteScheme(TaskMessage* message);
    void OnRoomForScheme(TaskMessage* message);
    void OnSaveToFile(TaskMessage* message);
    void OnSchemeCommand(TaskMessage* message);

    void StepEditorValue(const std::string& command, bool up);
    void CleanUp();

    static inline SchemeControlService* sInstance = nullptr;

    std::vector<MessageInterestHolder> m_Interests;
    ZefPtr<XDataResource> m_WorkingCopy;
};

// The save game written after a change of the player's list; a failure is logged.
void SchemeWriteSaveGame();
