#pragma once
// The data values and records the team control service works on, found by name each time (a
// bank may be reloaded between two messages), and the message payloads it reads and sends. A
// missing record is logged as "Failed to create data resource : " and its name; a missing text
// reads as empty. Main thread only.
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class GameInitData;
class StoredTeamData;
class TaskMessage;
class TeamDataColective;
class XContainer;

namespace TeamValues {

void LogLine(const std::string& line);
void LogMissing(const char* name);

// The record of the named container value when it is of class Record (or derives from it);
// null, logged, otherwise.
XContainer* FindRecord(const char* name, const void* recordClass);
TeamDataColective* FindBarracks();
GameInitData* FindGameInit();
// The first stored team of that name (exact), or null.
StoredTeamData* FindTeam(TeamDataColective* barracks, const char* name);

// Texts and numbers of data values; a missing value reads as empty or 0 (ReadText says whether
// the text was there). A number may be of the signed or the unsigned kind.
bool ReadText(const char* name, std::string* text);
std::string Text(const char* name);
int32_t Number(const char* name);
void SetText(const char* name, const char* text);

// The text a message carries (empty for a message without one; another kind is refused, logged once).
const char* MessageText(const TaskMessage* message);
// The two texts of a message with two texts, or of a level script's "first^second" (both empty
// for another message).
void MessageTwoTexts(const TaskMessage* message, std::string* first, std::string* second);
// The number a message carries (0 for a message without one; another kind is refused, logged once).
int32_t MessageNumber(const TaskMessage* message);

void Broadcast(const char* name);
void BroadcastText(const char* name, const char* text);
void BroadcastTwoTexts(const char* name, const char* first, const char* second);

// A new record of class T, held.
template <class T> ZefPtr<T> NewRecord()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

} // namespace TeamValues
