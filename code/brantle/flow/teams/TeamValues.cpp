/*
 * Wraps the named data values, the message payloads and the broadcasts so that callers need no
 * error handling of their own. A record lookup goes through FindRecord, which checks the class
 * before a typed finder casts the result. Text reads end in a cleared string when the value is
 * missing, and a null text is replaced by an empty one before it is written or sent. Nothing is
 * cached here, so each call looks its name up again.
 */
#include "code/brantle/flow/teams/TeamValues.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

namespace TeamValues {

void LogLine(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

void LogMissing(const char* name)
{
    // A null name is logged as an empty one, since adding a null pointer to a std::string is
    // undefined.
    LogLine(std::string("Failed to create data resource : ") + (name != nullptr ? name : "") + "\n");
}

XContainer* FindRecord(const char* name, const void* recordClass)
{
    XContainer* record = nullptr;
    // The tests run in this order because each later one dereferences what the earlier ones proved
    // to be there. The class test is what entitles callers to static_cast the result.
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(static_cast<const ZefClass*>(recordClass))) {
        LogMissing(name);
        return nullptr;
    }
    return record;
}

TeamDataColective* FindBarracks()
{
    return static_cast<TeamDataColective*>(FindRecord("DATA.TeamBarracks", &TeamDataColective::sClass));
}

GameInitData* FindGameInit()
{
    return static_cast<GameInitData*>(FindRecord("GM.GameInitData", &GameInitData::sClass));
}

StoredTeamData* FindTeam(TeamDataColective* barracks, const char* name)
{
    if (barracks == nullptr || name == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        StoredTeamData* team = barracks->m_Teams[i];
        // Empty entries in the list are skipped, and the first match wins when two teams share a
        // name.
        if (team != nullptr && team->m_TeamName == name)
            return team;
    }
    return nullptr;
}

bool ReadText(const char* name, std::string* text)
{
    const char* value = nullptr;
    if (ZefFailed(ZNGetDataString(name, &value)) || value == nullptr) {
        // Clearing keeps a caller's earlier text from passing for the missing value.
        text->clear();
        return false;
    }
    *text = value;
    return true;
}

std::string Text(const char* name)
{
    std::string text;
    (void)ReadText(name, &text); // a missing value reads as the empty text
    return text;
}

int32_t Number(const char* name)
{
    return ZNDataWholeOr(name, 0); // "User.Skill" is signed, "SAVE.Language" not
}

void SetText(const char* name, const char* text)
{
    if (ZefFailed(ZNSetDataString(name, text != nullptr ? text : "")))
        LogMissing(name);
}

const char* MessageText(const TaskMessage* message)
{
    // Only a text record carries a text: a number sent under a text message's name (a level
    // script's mistake) is refused (logged once) and reads as no text rather than as an address.
    const char* text = ZefMessageText(message);
    return text != nullptr ? text : "";
}

void MessageTwoTexts(const TaskMessage* message, std::string* first, std::string* second)
{
    (void)ZNReadTwoTexts(message, first, second); // neither form: both texts empty
}

int32_t MessageNumber(const TaskMessage* message)
{
    return ZefMessageInt(message, 0);
}

void Broadcast(const char* name)
{
    MessageNameHandle handle(name);
    ZNBroadcastMessage<TaskMessage>(handle);
}

void BroadcastText(const char* name, const char* text)
{
    MessageNameHandle handle(name);
    // The text travels as its address inside an integer payload; a null becomes the address of an
    // empty string, so the payload is never 0.
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text != nullptr ? text : ""));
}

void BroadcastTwoTexts(const char* name, const char* first, const char* second)
{
    MessageNameHandle handle(name);
    ZNBroadcastMessage<TwoTextMessage>(handle, first != nullptr ? first : "", second != nullptr ? second : "");
}

} // namespace TeamValues
