/*
 * Turns the text messages posted by menus into changes to named data values, pop-ups and menu
 * changes. Initialise registers three interests; HandleMessage then matches each incoming message
 * against them, splits its text into a verb and an argument, and calls SetupData, Request or
 * ControllerSetup, which choose the work by comparing the verb. Results go out the same two ways:
 * values written by name, or further messages sent through the small DataSetupSend helpers. Some
 * state lasts between requests: the reels kept by a store until a restore, and the credits' way
 * back, set on entry and read on leaving.
 */
#include "code/brantle/frontend/ZNFE_DataSetupService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_AwardLists.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <string>

namespace {

void DataSetupLog(const std::string& line)
{
    *ZefGetLog() << line.c_str();
}

// The two texts of a request: a two-text message's, the "first^second" form of one text, or a
// lone text as the verb with no argument (the award walk sends "ClearStats" so).
void DataSetupTexts(const TaskMessage* message, std::string* p1, std::string* p2)
{
    // When this succeeds both outputs are already filled; the lines below serve only a message
    // whose text does not split.
    if (ZNReadTwoTexts(message, p1, p2))
        return;
    *p1 = SetUpMessageText(message);
    p2->clear();
}

// Messages to the menus and services; the texts outlive the synchronous delivery.
void DataSetupSendText(const char* message, const char* text)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

void DataSetupSendPlain(const char* message)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<TaskMessage>(handle);
}

void DataSetupSendTwoTexts(const char* message, const char* first, const char* second)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<TwoTextMessage>(handle, first, second);
}

void DataSetupPopUp(const char* name)
{
    DataSetupSendText("ZNMsg.CreatePopUp", name);
}

// Tests of a value, kept as either kind of whole number: one that cannot be read counts as 0.
int32_t DataSetupInt(const char* name)
{
    return ZNDataWholeOr(name, 0);
}

// A negative value wraps instead of being clamped: -1 comes back as 4294967295, so a test against
// zero still sees it as set.
uint32_t DataSetupUint(const char* name)
{
    return uint32_t(ZNDataWholeOr(name, 0));
}

void DataSetupSetFlag(const char* name, bool on)
{
    (void)ZNSetDataInt(name, on ? 1 : 0); // the bank without the flag leaves its item as it is
}

struct AccessoryRange
{
    const char* Kind;
    uint32_t First;
    uint32_t Last;
};

// Both ends belong to the kind and the ranges adjoin without overlap: Hats ends at 245 and Glasses
// starts at 246. Moving one boundary means moving its neighbour's too, or a section would belong
// to two kinds or to none.
constexpr AccessoryRange kAccessoryRanges[] = {
    {"Hats", 166, 245},   {"Glasses", 246, 273},     {"Tash", 274, 300},        {"Gloves", 301, 331},
    {"Graves", 332, 352}, {"WeaponParts", 353, 385}, {"Projectiles", 386, 446},
};

} // namespace

ZNFE_DataSetupService::ZNFE_DataSetupService() = default;

ZNFE_DataSetupService::~ZNFE_DataSetupService() = default;

ZefResult ZNFE_DataSetupService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    // The base class initialises first, and if it fails no interest is registered, so the service
    // never reacts to menu messages half set up. Clean-up runs the other way round: this class
    // first, the base last.
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
        return Service::HandleMessage(message);
    }
    // Both interests are tested up front because the two messages share the same text decoding;
    // the setup flag then picks the method.
    const bool setup = ZNIsInterestMessage(message, m_SetupData);
    const bool request = ZNIsInterestMessage(message, m_Request);
    if (setup || request) {
        std::string p1;
        std::string p2;
        DataSetupTexts(message, &p1, &p2);
        if (setup)
            SetupData(p1.c_str(), p2.c_str());
        else
            Request(p1.c_str(), p2.c_str());
        // The message counts as handled whatever the verb did, so a sender cannot learn from the
        // result that its verb was unknown.
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ControllerSetup)) {
        std::string p1;
        std::string p2;
        DataSetupTexts(message, &p1, &p2);
        ControllerSetup(p1.c_str(), p2.c_str());
        return S_OK;
    }
    return Service::HandleMessage(message);
}

void ZNFE_DataSetupService::Initialise()
{
    (void)ZNRegisterInterest(this, "ZNMsg.SetupData", &m_SetupData);
    (void)ZNRegisterInterest(this, "ZNMsg.ControllerSetup", &m_ControllerSetup);
    (void)ZNRegisterInterest(this, "ZNMsg.Request", &m_Request);
}

void ZNFE_DataSetupService::CleanUp()
{
    ReleaseInstance();
}

// A null text is treated as an empty one, and an empty verb returns without logging. The argument
// is passed on unchecked, so the sound and video methods must cope with an empty one.
void ZNFE_DataSetupService::SetupData(const char* p1, const char* p2)
{
    const std::string verb = p1 != nullptr ? p1 : "";
    const std::string argument = p2 != nullptr ? p2 : "";
    if (verb.empty())
        return;
    if (verb == "CustomiseMenu") {
        UpdateCustomiseFlags();
    } else if (verb == "SoundOptions") {
        SoundOptions(argument.c_str());
    } else if (verb == "VideoOptions") {
        VideoOptions(argument.c_str());
    } else if (verb == "ClearStats") {
        ClearAwardLists();
    } else {
        // Only the first kZefReportEchoMax characters of each text are echoed, which bounds the
        // log line however long the message was.
        DataSetupLog("Error: 'ZNMsg.SetupData' message had invalid params.\n");
        DataSetupLog("Error: P1 = '" + verb.substr(0, kZefReportEchoMax) + "'\n");
        DataSetupLog("Error: P2 = '" + argument.substr(0, kZefReportEchoMax) + "'\n");
    }
}

void ZNFE_DataSetupService::Request(const char* p1, const char* p2)
{
    const std::string verb = p1 != nullptr ? p1 : "";
    const std::string argument = p2 != nullptr ? p2 : "";
    if (verb.empty())
        return;
    if (verb == "RandomUint") {
        // Drawn whatever the value: the sequence does not depend on the banks.
        const uint32_t value = ZefGraphicsRandom();
        if (argument.empty())
            return;
        DataResourceKind kind = kDRK_Undefined;
        const std::string shown = argument.substr(0, kZefReportEchoMax);
        // The lookup must succeed before the kind means anything, so a missing resource and one of
        // the wrong kind are reported apart. The cast in the final write only reinterprets the
        // bits: a draw of 3000000000 is passed as -1294967296.
        if (ZefFailed(ZNGetDataType(argument.c_str(), &kind)) || kind == kDRK_Undefined)
            DataSetupLog("ERROR: Data resource '" + shown + "' does not exist\n");
        else if (kind != kDRK_Uint32)
            DataSetupLog("ERROR: Data resource was not a uint32 '" + shown + "'\n");
        else
            (void)ZNSetDataInt(argument.c_str(), int32_t(value));
        return;
    }
    // The accessory verbs are offered the request before the empty-argument check, so they can
    // arrive without an argument. The verbs below that check all need one.
    if (AccessoryRequest(verb, argument))
        return;
    if (argument.empty())
        return;
    if (verb == "Menu") {
        if (argument == "Landscape")
            LandscapePopUp();
    } else if (verb == "Leave") {
        LeaveMenu(argument);
    } else if (verb == "Remove") {
        uint32_t first = 0;
        uint32_t last = 0;
        // The flow service reads the two sections as one text, "first,last".
        if (AccessorySections(argument, &first, &last)) {
            // For "Hats" this builds "166,245". The string is a named local so that its characters
            // stay valid while the message is delivered.
            const std::string sections = std::to_string(first) + "," + std::to_string(last);
            DataSetupSendText("ZNMsg.ClearBanks", sections.c_str());
        }
    } else if (verb == "Credits") {
        // Recorded before the menu changes, because LeaveMenu reads it to choose where the credits
        // return. Any argument other than "ZNFE.Options" leads back to the story menu.
        m_CreditsToOptions = argument == "ZNFE.Options";
        DataSetupSendText("FE.ChangeMenu", "ZNFE.Credits");
    } else if (verb == "Store") {
        if (argument == "Gribpot")
            StoreReels();
    } else if (verb == "Restore") {
        if (argument == "Gribpot")
            RestoreReels();
    }
}

// Index 0 maps to the values numbered 1, so the three entries read Reel1 to Reel3 and Name1 to
// Name3. Clearing "Q.Changed" afterwards makes the stored state the baseline that LeaveMenu's
// check for this menu compares against.
void ZNFE_DataSetupService::StoreReels()
{
    for (size_t i = 0; i < m_Reels.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        m_Reels[i] = DataSetupUint(("FE.Gribpot.Reel" + n).c_str());
        m_ReelNames[i] = SetUpText(("ZNFE.Gribpot.Name" + n).c_str());
    }
    (void)ZNSetDataInt("Q.Changed", 0);
}

// Writes back whatever the members hold, so a restore with no earlier store puts zeros and empty
// names into the values. "Q.Changed" is left alone here.
void ZNFE_DataSetupService::RestoreReels()
{
    for (size_t i = 0; i < m_Reels.size(); ++i)
        (void)ZNSetDataInt(("FE.Gribpot.Reel" + std::to_string(i + 1)).c_str(), int32_t(m_Reels[i]));
    for (size_t i = 0; i < m_ReelNames.size(); ++i)
        (void)ZNSetDataString(("ZNFE.Gribpot.Name" + std::to_string(i + 1)).c_str(), m_ReelNames[i].c_str());
}

void ZNFE_DataSetupService::UpdateCustomiseFlags()
{
    // Each group of flags is refreshed only when its service exists; otherwise the flags keep
    // their previous values. The edit and delete flags are 1 when there is nothing to act on.
    if (SchemeControlService* schemes = SchemeControlService::GetInstance()) {
        schemes->RoomForScheme("ZND.E.CreateScheme");
        const bool none = SchemeControlService::CountUserSchemes() == 0;
        DataSetupSetFlag("ZND.E.DeleteScheme", none);
        DataSetupSetFlag("ZND.E.EditScheme", none);
    }
    if (TeamControlService::GetInstance() != nullptr) {
        const TeamDataColective* barracks = TeamValues::FindBarracks();
        // An unreadable barracks counts as 0 teams, which would look like free room, hence the
        // separate null test for the create flag. With kTeamRoom at 20, 19 teams give 0 and 20
        // give 1.
        const uint32_t teams = barracks != nullptr ? barracks->m_Teams.GetCount() : 0;
        // Set when the barracks is full (or unreadable), unlike the other create flags.
        DataSetupSetFlag("ZND.E.CreateTeam", barracks == nullptr || teams >= kTeamRoom);
        // Set for one team as well as none, so the last remaining team is treated as not
        // deletable.
        DataSetupSetFlag("ZND.E.DeleteTeam", teams < 2);
        TeamControlService::SetRoomForWeaponFlag("ZND.E.CreateWeapon");
        DataSetupSetFlag("ZND.E.EditWeapon", TeamControlService::CountUserWeapons() == 0);
        DataSetupSetFlag("ZND.E.DeleteWeapon", TeamControlService::CountDeletableWeapons() == 0);
    }
}

void ZNFE_DataSetupService::ClearAwardLists()
{
    (void)ZNFE_ClearAwardLists(); // a missing list is logged there and the other still emptied
}

// The match is exact and case-sensitive. On false the outputs are not written, so callers must
// test the result before using them.
bool ZNFE_DataSetupService::AccessorySections(const std::string& kind, uint32_t* first, uint32_t* last)
{
    for (const AccessoryRange& range : kAccessoryRanges)
        if (kind == range.Kind) {
            *first = range.First;
            *last = range.Last;
            return true;
        }
    return false;
}

void ZNFE_DataSetupService::LandscapePopUp()
{
    // Without a front end service the game type is not consulted and the landscape counts as
    // allowed.
    const bool allowed = FrontEndService::GetInstance() == nullptr || GameTypeAllows("Landscape");
    std::string copy;
    const std::string level = SetUpText("ZND.Level.Current");
    XContainer* record = nullptr;
    // The class is checked before the cast because the level name could lead to a record of
    // another type. If any step fails the copy stays empty and is still written below, so no image
    // from an earlier level lingers when the pop-up opens.
    if (!level.empty() && ZefSucceeded(ZNGetDataContainer(level.c_str(), &record)) && record != nullptr &&
        record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass))
        copy = static_cast<const ZNFE_LevelDetails*>(record)->m_Frontend_Image.c_str();
    (void)ZNSetDataString("ZND.Level.Copy", copy.c_str());
    DataSetupPopUp(allowed ? "ZNFEP.SelectLandscape" : "ZNFEP.SelectLandscape2");
}

// Each menu has its own test for unsaved work: a positive test opens a confirmation pop-up and
// leaves the menu where it is, otherwise the menu is left at once. A name not listed here does
// nothing.
void ZNFE_DataSetupService::LeaveMenu(const std::string& menu)
{
    if (menu == "ZNFE.TeamOptions") {
        if (DataSetupUint("TM.Accept") != 0)
            DataSetupPopUp("ZNFEP.QuitTeamOptions");
        else
            DataSetupSendText("ZNMsg.PrepareTeam", "CancelEdit");
    } else if (menu == "ZNFE.SchemeBuilderBase") {
        if (DataSetupInt("Q.Changed") != 0)
            DataSetupPopUp("ZNFEP.QuitSchemeBuilder");
        else
            DataSetupSendPlain("FE.PreviousMenu");
    } else if (menu == "ZNFE.Gribpot") {
        if (DataSetupInt("Q.Hot") == 0)
            return; // the reels are spinning: no leaving until the result is out
        if (DataSetupInt("Q.Changed") != 0)
            DataSetupPopUp("ZNFEP.QuitGribpot");
        else
            DataSetupSendPlain("FE.PreviousMenu");
    } else if (menu == "ZNFE.WeaponFactory1") {
        if (DataSetupInt("Q.WeaponChanged") != 0)
            DataSetupPopUp("ZNFEP.QuitWeaponFactory");
        else
            DataSetupSendPlain("FE.PreviousMenu");
    } else if (menu == "ZNFE.ControlOptionsPC") {
        if (HaveControlsChanged())
            DataSetupPopUp("ZNFEP.QuitControlOptions");
        else
            DataSetupSendPlain("FE.PreviousMenu");
    } else if (menu == "ZNFE.SoundAndVideo") {
        if (DataSetupUint("ZND.SoundOptionsChanged") != 0) {
            DataSetupPopUp("ZNFEP.QuitSoundAndVideo");
        } else {
            // The revert goes out as a message this service itself listens for, so it returns
            // through HandleMessage to SoundOptions. Delivery is synchronous, so the stored sound
            // is back before the previous menu is requested.
            DataSetupSendTwoTexts("ZNMsg.SetupData", "SoundOptions", "Revert");
            DataSetupSendPlain("FE.PreviousMenu");
        }
    } else if (menu == "ZNFE.Credits") {
        DataSetupSendText("FE.ChangeMenu", m_CreditsToOptions ? "ZNFE.Options" : "ZNFE.Story");
    } else if (menu == "ZNFE.CreateAGame" || menu == "ZNFE.CreateAGameSD") {
        XContainer* record = nullptr;
        // The team count can only be read from a record of the right class. If that fails, the
        // error is logged and neither a pop-up nor a menu change follows, so the player stays on
        // this menu.
        if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
            record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&GameInitData::sClass)) {
            DataSetupLog("ERROR: could not load resource 'GM.GameInitData'\n");
            return;
        }
        // Here a single added team already counts as work worth confirming; only an empty game is
        // left without asking.
        if (static_cast<const GameInitData*>(record)->m_NumberOfTeams != 0)
            DataSetupPopUp("ZNFEP.QuitCreateAGame");
        else
            DataSetupSendPlain("FE.PreviousMenu");
    }
}

ZEF_IMPLEMENT_CLASS(ZNFE_DataSetupService, Service)
