#pragma once
// What the front end's game set-ups and the mission service's set-up commands share: the next
// game's records opened for writing (their hooks run when the edit ends), the fields of one team
// slot of "GM.GameInitData", reading and writing named values where a missing value has a stated
// answer, and the plain, text and number broadcasts they send. Main thread only.
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <string>

class TaskMessage;

// The set-up record of one data value opened for writing while the object lives; null (with the
// line "Failed to create data resource : " and the name logged) when the value is missing or
// holds another record.
template <class Record> class SetUpRecordEdit
{
public:
    explicit SetUpRecordEdit(const char* valueName);
    ~SetUpRecordEdit() { (void)m_Guard.EndEdit(); } // the hooks' answer changes nothing here
    SetUpRecordEdit(const SetUpRecordEdit&) = delete;
    SetUpRecordEdit& operator=(const SetUpRecordEdit&) = delete;
    Record* operator->() const { return m_Record; }
    Record* Get() const { return m_Record; }
    explicit operator bool() const { return m_Record != nullptr; }

private:
    DataResourceEdit m_Guard;
    Record* m_Record = nullptr;
};
using GameInitEdit = SetUpRecordEdit<GameInitData>;
using SchemeEdit = SetUpRecordEdit<SchemeData>;

// The fields of team slot 1 to 4 that the set-ups write (all null for another slot).
struct SetUpTeamFields
{
    XString* Name = nullptr;
    uint32_t* NumOfGribs = nullptr;
    int32_t* Skill = nullptr;
    uint32_t* AlliedGroup = nullptr;
    int32_t* Grave = nullptr;
    bool* IsLocal = nullptr;
    XString* Speech = nullptr;
    XString* Flag = nullptr;
    int32_t* Handicap = nullptr;
    int32_t* FirstGrib = nullptr;
    int32_t* SWeapon = nullptr;
    XString* Hat = nullptr;
    XString* Gloves = nullptr;
    XString* Glasses = nullptr;
    XString* Tash = nullptr;
};
SetUpTeamFields GetSetUpTeamFields(GameInitData* init, uint32_t slot);

void LogMissingSetUpValue(const char* valueName);

// Named values: a missing value reads empty or 0; a write to a missing value is lost (the bank
// has no such value) and said so nowhere, as the set-ups write many optional values.
std::string SetUpText(const char* valueName);
int32_t SetUpInt(const char* valueName);
void SetUpSetText(const char* valueName, const char* text);
void SetUpSetInt(const char* valueName, int32_t value);
// The display text of that name, or the name itself when the language bank has none.
std::string SetUpDisplayText(const char* textName);
// The name a player knows a level by, as the landscape list shows it: the text its record's
// Frontend_Name names; ">name<" for a level with no such text (or no record); no level at all is
// the random landscape the set-up page shows then.
std::string SetUpLevelShownName(const std::string& level);

void SetUpBroadcastPlain(const char* message);
void SetUpBroadcastText(const char* message, const char* text);
void SetUpBroadcastInt(const char* message, int32_t value);
// The text of a text record (empty for none); any other kind is refused, logged once, and reads as
// empty. A handler that must not act on a refused record reads ZefMessageTextEmptyIfNull.
const char* SetUpMessageText(const TaskMessage* message);
