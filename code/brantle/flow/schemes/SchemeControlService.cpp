/*
 * Turns the front end's named messages into calls of the scheme operations. On the initialise
 * message the service registers an interest for each row of the handler table and takes hold of
 * the working copy. A later registered message is compared with those interests, and the row at
 * the matching index supplies the handler, which reads the message's text and calls the public
 * operation. The clean-up message and the destructor both end in CleanUp, which drops the
 * interests and the working copy.
 */
#include "code/brantle/flow/schemes/SchemeControlService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/schemes/SchemeStoreCheck.h"
#include "code/brantle/flow/schemes/SchemeValues.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <iterator>

ZEF_IMPLEMENT_CLASS(SchemeControlService, Service)

// A row of the message table: the name and its handler, in the order of registration.
struct SchemeControlService::Handler
{
    const char* Name;
    void (SchemeControlService::*Handle)(TaskMessage*);
};

const SchemeControlService::Handler SchemeControlService::kHandlers[] = {
    {"FE.LoadScheme", &SchemeControlService::OnLoadScheme},
    {"FE.SaveScheme", &SchemeControlService::OnSaveScheme},
    {"FE.UpdateScheme", &SchemeControlService::OnUpdateScheme},
    {"FE.CompareScheme", &SchemeControlService::OnCompareScheme},
    {"FE.CreateScheme", &SchemeControlService::OnCreateScheme},
    {"FE.RevertScheme", &SchemeControlService::OnRevertScheme},
    {"FE.CheckSchemeName", &SchemeControlService::OnCheckSchemeName},
    {"FE.DeleteScheme", &SchemeControlService::OnDeleteScheme},
    {"FE.RoomForScheme", &SchemeControlService::OnRoomForScheme},
    {"FE.SaveToFile", &SchemeControlService::OnSaveToFile},
    {"ZNMsg.Scheme", &SchemeControlService::OnSchemeCommand},
};

SchemeControlService::SchemeControlService()
{
    // GetInstance answers from construction on, before the initialise message has filled the
    // working copy.
    sInstance = this;
}

SchemeControlService::~SchemeControlService()
{
    CleanUp();
}

// Can run twice, once for the clean-up message and again from the destructor; the second run finds
// nothing left to release.
void SchemeControlService::CleanUp()
{
    // Only the current instance clears the pointer, so an older one that ends late does not hide
    // its successor.
    if (sInstance == this)
        sInstance = nullptr;
    m_Interests.clear();
    m_WorkingCopy.Reset();
}

ZefResult SchemeControlService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        // The base class goes first; if it fails, nothing has been registered yet.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        m_Interests.clear();
        // Sized in full before the loop, because registration is given the address of each element
        // and growing the vector would move them.
        m_Interests.resize(std::size(kHandlers));
        for (size_t i = 0; i < std::size(kHandlers); ++i)
            (void)ZNRegisterInterest(this, kHandlers[i].Name, &m_Interests[i]); // an unknown name is logged
        // A missing working copy is logged but does not fail the initialisation, so the service
        // still runs and m_WorkingCopy may be empty.
        if (ZefFailed(ZNGetDataResource("GM.SchemeData", &m_WorkingCopy)) || !m_WorkingCopy)
            SchemeValues::LogLine("Failed to create data resource : GM.SchemeData\n");
        // The save game is outside input: its schemes are put in order before any menu reads them.
        if (CheckStoredSchemes())
            SchemeWriteSaveGame();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
    } else if ((message->GetId() & kMsgRegisteredBit) != 0) {
        // Index i means the same row in both arrays, so the two must keep one order. Before
        // initialise and after clean-up m_Interests is empty and nothing matches.
        for (size_t i = 0; i < m_Interests.size() && i < std::size(kHandlers); ++i) {
            if (ZNIsInterestMessage(message, m_Interests[i])) {
                const Handler& handler = kHandlers[i];
                (this->*handler.Handle)(message);
                break;
            }
        }
    }
    // The base class also sees the clean-up message and the messages a handler has already dealt
    // with.
    return Service::HandleMessage(message);
}

// Each text is copied first: the operations send messages of their own.
void SchemeControlService::OnLoadScheme(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    LoadScheme(name.c_str());
}

void SchemeControlService::OnSaveScheme(TaskMessage*)
{
    SaveScheme();
}

void SchemeControlService::OnUpdateScheme(TaskMessage* message)
{
    // Only the exact text "Full" asks for the full update; any other text, or none, gives the
    // partial one.
    UpdateScheme(std::string(TeamValues::MessageText(message)) == "Full");
}

void SchemeControlService::OnCompareScheme(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    CompareScheme(name.c_str());
}

void SchemeControlService::OnCreateScheme(TaskMessage*)
{
    CreateScheme();
}

void SchemeControlService::OnRevertScheme(TaskMessage*)
{
    RevertScheme();
}

void SchemeControlService::OnCheckSchemeName(TaskMessage* message)
{
    const std::string argument = TeamValues::MessageText(message);
    CheckSchemeName(argument.c_str());
}

void SchemeControlService::OnDeleteScheme(TaskMessage*)
{
    DeleteScheme();
}

void SchemeControlService::OnRoomForScheme(TaskMessage* message)
{
    const std::string name = TeamValues::MessageText(message);
    RoomForScheme(name.c_str());
}

void SchemeControlService::OnSaveToFile(TaskMessage*)
{
    SchemeWriteSaveGame();
}

void SchemeControlService::OnSchemeCommand(TaskMessage* message)
{
    std::string command;
    std::string argument;
    // Splits the message into both texts: "ZNMsg.Scheme^Wins^+" gives the command "Wins" and the
    // argument "+".
    TeamValues::MessageTwoTexts(message, &command, &argument);
    SchemeCommand(command.c_str(), argument.c_str());
}

void SchemeWriteSaveGame()
{
    // Without a save writer (no application data service) the change lives until the program
    // ends; a failed write leaves the previous save game whole.
    if (ZefFailed(ZNWriteSaveGame()))
        SchemeValues::LogLine("ERROR: the save game could not be written\n");
}
