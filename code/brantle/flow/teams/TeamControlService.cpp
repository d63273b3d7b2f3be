/*
 * Receives the menus' named messages and routes them to the team operations. At initialisation the
 * service registers an interest for each row of its message table and keeps the interests in the
 * same order, so the position of a matching interest picks the handler. The handlers are thin:
 * they take a text or number out of the message, or read an edit value, and pass it to the method
 * that does the work. Initialisation also puts the stored teams in order before the menus use
 * them. Clean-up drops the interests, after which no message finds a handler.
 */
#include "code/brantle/flow/teams/TeamControlService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstring>
#include <iterator>

ZEF_IMPLEMENT_CLASS(TeamControlService, Service)

// A row of the message table: the name, its handler, and whether the handler reads a text (a
// record of another kind under that name is refused before the handler runs), in the order of
// registration.
struct TeamControlService::Handler
{
    const char* Name;
    void (TeamControlService::*Handle)(TaskMessage*);
    bool TakesText;
};

// A row's position is its key, since HandleMessage uses one index for this table and for
// m_Interests. TakesText must stay false for a handler whose message is not a single text, such as
// FE.GenRandomName with its number or ZNMsg.AdjustFactoryList with its two texts, or the message
// would be dropped before the handler sees it.
const TeamControlService::Handler TeamControlService::kHandlers[] = {
    {"FE.LoadTeam", &TeamControlService::OnLoadTeam, true},
    {"FE.SaveTeam", &TeamControlService::OnSaveTeam, false},
    {"FE.CompareTeam", &TeamControlService::OnCompareTeam, true},
    {"FE.CreateTeam", &TeamControlService::OnCreateTeam, true},
    {"FE.CheckTeamName", &TeamControlService::OnCheckTeamName, true},
    {"FE.DeleteTeam", &TeamControlService::OnDeleteTeam, true},
    {"FE.RoomForTeam", &TeamControlService::OnRoomForTeam, true},
    {"FE.RevertTeam", &TeamControlService::OnRevertTeam, false},
    {"FE.DoneSomething", &TeamControlService::OnDoneSomething, false},
    {"FE.SelectTeam", &TeamControlService::OnSelectTeam, true},
    {"FE.AddLTeamToGame", &TeamControlService::OnAddLocalTeamToGame, true},
    {"FE.RemoveLTeamFromGame", &TeamControlService::OnRemoveLocalTeamFromGame, true},
    {"FE.RemoveAllTeamsFromGame", &TeamControlService::OnRemoveAllTeamsFromGame, false},
    {"FE.SetTeamLocal", &TeamControlService::OnSetTeamLocal, true},
    {"FE.RemoveTeam", &TeamControlService::OnRemoveTeam, false},
    {"FE.GenRandomName", &TeamControlService::OnGenerateRandomName, false},
    {"FE.AddTeam", &TeamControlService::OnAddTeam, false},
    {"FE.UpdateTeam", &TeamControlService::OnUpdateTeam, false},
    {"FE.PlayRandomSpeech", &TeamControlService::OnPlayRandomSpeech, false},
    {"FE.CheckGameStart", &TeamControlService::OnCheckGameStart, true},
    {"ZNMsg.AdjustFactoryList", &TeamControlService::OnAdjustFactoryList, false},
    {"ZNMsg.CustomWeapon", &TeamControlService::OnCustomWeapon, false},
    {"ZNMsg.CreateFactoryList", &TeamControlService::OnCreateFactoryList, false},
    {"ZNMsg.CreateAttachmentsList", &TeamControlService::OnCreateAttachmentsList, true},
    {"ZNMsg.PrepareTeam", &TeamControlService::OnPrepareTeam, true},
    {"ZNMsg.AttachHat", &TeamControlService::OnAttachHat, true},
    {"ZNMsg.AttachGlasses", &TeamControlService::OnAttachGlasses, true},
    {"ZNMsg.AttachGloves", &TeamControlService::OnAttachGloves, true},
    {"ZNMsg.AttachTash", &TeamControlService::OnAttachTash, true},
};

// The newest service becomes the shared instance, replacing an earlier one that may still exist;
// CleanUp allows for that.
TeamControlService::TeamControlService()
{
    sInstance = this;
}

TeamControlService::~TeamControlService()
{
    CleanUp();
}

// Runs on the clean-up message and again from the destructor, so each step leaves a state in which
// a second run does nothing: a pointer no longer equal to this one, an empty list and a zero
// handle.
void TeamControlService::CleanUp()
{
    // The shared pointer is cleared only while it still points here, so an old service that goes
    // away does not unhook its successor.
    if (sInstance == this)
        sInstance = nullptr;
    m_Interests.clear();
    // A sample still playing stops with the service; its bank stays loaded.
    if (m_SpeechSound != 0) {
        if (ZNGameSounds* sounds = ZNGetGameSounds())
            sounds->ReleaseSound(m_SpeechSound);
        m_SpeechSound = 0;
    }
}

// Initialisation is answered here in full. Other messages are handled first and then also passed
// to the base class, whose result is returned.
ZefResult TeamControlService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        // The base class is initialised first; if that fails, no interest is registered and the
        // stored teams are not checked.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        // Clearing before the resize gives each row a fresh interest even if initialisation comes
        // twice. The list has its full size before the loop, so the addresses passed to
        // ZNRegisterInterest do not move while it runs.
        m_Interests.clear();
        m_Interests.resize(std::size(kHandlers));
        for (size_t i = 0; i < std::size(kHandlers); ++i)
            (void)ZNRegisterInterest(this, kHandlers[i].Name, &m_Interests[i]); // an unknown name is logged
        // The save game is outside input: what it holds is put in order before any menu reads it.
        CheckStoredTeams();
        // The base class has already had this message above; going on to the end would hand it
        // over a second time.
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
    } else if ((message->GetId() & kMsgRegisteredBit) != 0) {
        // The search stops at the first matching interest. If none matches, which equals the size
        // of the list and no handler runs; after clean-up the list is empty, so that is the
        // outcome for every message.
        size_t which = 0;
        while (which < m_Interests.size() && !ZNIsInterestMessage(message, m_Interests[which]))
            ++which;
        if (which < m_Interests.size() && which < std::size(kHandlers)) {
            const Handler& handler = kHandlers[which];
            // A message refused for lacking a text skips its handler but still reaches the base
            // class.
            if (!handler.TakesText || ZefMessageTextEmptyIfNull(message) != nullptr)
                (this->*handler.Handle)(message);
        }
    }
    return Service::HandleMessage(message);
}

// Writes a number into an existing integer data value. The kind is looked up first, so an unknown
// name and a value of another kind get different log lines, and the write is not attempted on
// either. CheckTeamName uses it to store its answer, 1 for a refused name and 0 for a free one.
void TeamControlService::SetDataNumber(const char* name, int32_t value)
{
    if (name == nullptr || name[0] == '\0')
        return;
    DataResourceKind kind = kDRK_Undefined;
    if (ZefFailed(ZNGetDataType(name, &kind))) {
        TeamValues::LogLine(std::string("Failed to read data resource : ") + name + "\n");
        return;
    }
    if ((kind != kDRK_Int32 && kind != kDRK_Uint32) || ZefFailed(ZNSetDataInt(name, value)))
        TeamValues::LogLine(std::string("ERROR: Wrong type of resource (") + name + ")\n");
}

void TeamControlService::OnLoadTeam(TaskMessage* message)
{
    LoadTeam(TeamValues::MessageText(message), false);
}

void TeamControlService::OnSaveTeam(TaskMessage*)
{
    SaveTeam();
}

void TeamControlService::OnCompareTeam(TaskMessage* message)
{
    CompareTeam(TeamValues::MessageText(message));
}

void TeamControlService::OnCreateTeam(TaskMessage* message)
{
    // The text is copied: creating a team sends messages of its own.
    const std::string name = TeamValues::MessageText(message);
    // The text is not the team's name but the name of the data value that holds it, hence the
    // first true. This also marks the team as new, so that FE.DeleteTeam with "New" can still
    // remove it. The second true loads the team once it is stored.
    CreateTeam(name.c_str(), true, true);
}

void TeamControlService::OnCheckTeamName(TaskMessage* message)
{
    // The text is either "Find New", which asks for a free name to be proposed, or the name of the
    // integer data value that takes the verdict on "User.TeamName".
    const std::string argument = TeamValues::MessageText(message);
    CheckTeamName(argument.c_str());
}

void TeamControlService::OnDeleteTeam(TaskMessage* message)
{
    // "New" deletes the team only while it is still marked as new; any other text deletes it
    // regardless. The message does not name the team: DeleteTeam takes it from
    // "User.HumanTeamName".
    DeleteTeam(std::strcmp(TeamValues::MessageText(message), "New") == 0);
}

void TeamControlService::OnRoomForTeam(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    CheckRoomForTeam(name.c_str());
}

void TeamControlService::OnRevertTeam(TaskMessage*)
{
    RevertTeam();
}

void TeamControlService::OnDoneSomething(TaskMessage*)
{
    UpdateTeamMenuFlags();
}

void TeamControlService::OnSelectTeam(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    // The selection is only remembered here; OnRemoveTeam reads it back when FE.RemoveTeam
    // arrives, as that message's own content is not used.
    TeamValues::SetText("FE.SelectedTeam", name.c_str());
}

void TeamControlService::OnAddLocalTeamToGame(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    AddBarracksTeamToGame(name.c_str());
}

void TeamControlService::OnRemoveLocalTeamFromGame(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    RemoveTeamFromGame(name.c_str());
}

void TeamControlService::OnRemoveAllTeamsFromGame(TaskMessage*)
{
    RemoveAllTeamsFromGame();
}

void TeamControlService::OnSetTeamLocal(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    SetTeamLocal(name.c_str());
}

void TeamControlService::OnRemoveTeam(TaskMessage*)
{
    const std::string name = TeamValues::Text("FE.SelectedTeam");
    RemoveSelectedTeam(name.c_str());
}

void TeamControlService::OnGenerateRandomName(TaskMessage* message)
{
    const int32_t slot = TeamValues::MessageNumber(message);
    // The range is tested while the number is still signed, because -1 turned into a uint32_t
    // would be 4294967295. Slots count from 1 to 6.
    if (slot >= 1 && slot <= int32_t(kGribNames))
        GenerateRandomGribName(uint32_t(slot));
}

void TeamControlService::OnAddTeam(TaskMessage*)
{
    // False means add: a name already in the barracks is refused, so an existing team is not
    // overwritten.
    StoreEditedTeam(false);
}

void TeamControlService::OnUpdateTeam(TaskMessage*)
{
    // True means update: the team must already exist, and it keeps its skill, since only the Grib
    // names and the looks are copied.
    StoreEditedTeam(true);
}

void TeamControlService::OnPlayRandomSpeech(TaskMessage*)
{
    PlayRandomSpeech();
}

void TeamControlService::OnCheckGameStart(TaskMessage* message)
{
    const std::string gameType = TeamValues::MessageText(message);
    CheckGameStart(gameType.c_str());
}

void TeamControlService::OnAdjustFactoryList(TaskMessage* message)
{
    std::string property;
    std::string argument;
    TeamValues::MessageTwoTexts(message, &property, &argument);
    AdjustFactoryList(property.c_str(), argument.c_str());
}

void TeamControlService::OnCustomWeapon(TaskMessage* message)
{
    std::string command;
    std::string argument;
    TeamValues::MessageTwoTexts(message, &command, &argument);
    // A command with no argument comes as a text message.
    if (command.empty())
        command = TeamValues::MessageText(message);
    HandleCustomWeaponCommand(command.c_str(), argument.c_str());
}

void TeamControlService::OnCreateFactoryList(TaskMessage*)
{
    // A launch type that matches none makes the rebuild start at the first page.
    m_FactoryLaunchType = 4;
    // The list is rebuilt before the broadcast, so whoever answers it finds the new list.
    RebuildFactoryList();
    TeamValues::Broadcast("ZNMsg.BuildFactoryMesh");
}

void TeamControlService::OnCreateAttachmentsList(TaskMessage* message)
{
    // The kind is one of the plural names BuildAttachmentList knows, such as "Hats".
    const std::string kind = TeamValues::MessageText(message);
    BuildAttachmentList(kind.c_str());
}

void TeamControlService::OnPrepareTeam(TaskMessage* message)
{
    const std::string command = TeamValues::MessageText(message);
    PrepareTeam(command.c_str());
}

void TeamControlService::OnAttachHat(TaskMessage* message)
{
    const std::string value = TeamValues::MessageText(message);
    // The text is the record name from the chosen row. It replaces the whole value, including any
    // ":2" left from the previous hat, so a new choice starts at variant 0.
    TeamValues::SetText("User.Hat", value.c_str());
}

void TeamControlService::OnAttachGlasses(TaskMessage* message)
{
    const std::string value = TeamValues::MessageText(message);
    TeamValues::SetText("User.Glasses", value.c_str());
}

void TeamControlService::OnAttachGloves(TaskMessage* message)
{
    const std::string value = TeamValues::MessageText(message);
    TeamValues::SetText("User.Gloves", value.c_str());
}

void TeamControlService::OnAttachTash(TaskMessage* message)
{
    const std::string value = TeamValues::MessageText(message);
    TeamValues::SetText("User.Tash", value.c_str());
}
