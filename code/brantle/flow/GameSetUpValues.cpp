/*
 * Set-up code reads and writes named data values through these helpers, which turn a failed lookup
 * into a harmless result instead of handing a status to the caller. Whole records are opened for
 * editing by SetUpRecordEdit, and GetSetUpTeamFields then gives the addresses of one team's
 * members inside such a GameInitData, so that one piece of code can serve every slot. Single texts
 * and numbers go through the SetUpText and SetUpInt family, while the display functions return
 * something visible in place of a missing text. The broadcast functions wrap a message name and an
 * optional payload, and SetUpMessageText is the reading side for text payloads.
 */
#include "code/brantle/flow/GameSetUpValues.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

// Also reached when the value exists but holds a record of another class, so the line in the log
// does not prove that the name is absent.
void LogMissingSetUpValue(const char* valueName)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Failed to create data resource : " << valueName << "\n";
}

// The edit is begun on the member m_Guard, so on success it is still open when the constructor
// returns. m_Record is assigned only after the class check, which is what makes the static_cast
// valid.
template <class Record> SetUpRecordEdit<Record>::SetUpRecordEdit(const char* valueName)
{
    ZefPtr<XDataResource> value;
    XContainer* record = nullptr;
    if (ZefSucceeded(ZNGetDataResource(valueName, &value)) && value)
        record = value->BeginEdit(&m_Guard);
    // A failed lookup, a refused edit and a record of the wrong class all end here; the null tests
    // must come before IsDerivedFrom.
    if (record == nullptr || record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&Record::sClass)) {
        (void)m_Guard.EndEdit(); // nothing was changed
        LogMissingSetUpValue(valueName);
        return;
    }
    m_Record = static_cast<Record*>(record);
}

// The constructor's body is visible only in this source file, so a further record type needs its
// own line here or its users will not link.
template class SetUpRecordEdit<GameInitData>;
template class SetUpRecordEdit<SchemeData>;
template class SetUpRecordEdit<StringQueue>;

// Pastes the slot number into the member names: for n = 2, fields.Name becomes &init->m_T2_Name. A
// new per-team field needs a member for all four slots, or the macro does not compile.
#define ZN_SET_UP_TEAM_FIELDS(n)                                                                                       \
    case n:                                                                                                            \
        fields.Name = &init->m_T##n##_Name;                                                                            \
        fields.NumOfGribs = &init->m_T##n##_NumOfGribs;                                                                \
        fields.Skill = &init->m_T##n##_Skill;                                                                          \
        fields.AlliedGroup = &init->m_T##n##_AlliedGroup;                                                              \
        fields.Grave = &init->m_T##n##_Grave;                                                                          \
        fields.IsLocal = &init->m_T##n##_IsLocal;                                                                      \
        fields.Speech = &init->m_T##n##_Speech;                                                                        \
        fields.Flag = &init->m_T##n##_Flag;                                                                            \
        fields.Handicap = &init->m_T##n##_Handicap;                                                                    \
        fields.FirstGrib = &init->m_T##n##_FirstGrib;                                                                  \
        fields.SWeapon = &init->m_T##n##_SWeapon;                                                                      \
        fields.Hat = &init->m_T##n##_HatAttachment;                                                                    \
        fields.Gloves = &init->m_T##n##_GlovesAttachment;                                                              \
        fields.Glasses = &init->m_T##n##_GlassesAttachment;                                                            \
        fields.Tash = &init->m_T##n##_TashAttachment;                                                                  \
        break;

// Slots count from 1 to 4; slot 0, slot 5 or a null init returns the fields as
// default-constructed. The pointers lead into init itself, so writing through them changes the
// record, and they must not be used after it is gone.
SetUpTeamFields GetSetUpTeamFields(GameInitData* init, uint32_t slot)
{
    SetUpTeamFields fields;
    if (init == nullptr)
        return fields;
    switch (slot) {
        ZN_SET_UP_TEAM_FIELDS(1)
        ZN_SET_UP_TEAM_FIELDS(2)
        ZN_SET_UP_TEAM_FIELDS(3)
        ZN_SET_UP_TEAM_FIELDS(4)
    default:
        break;
    }
    return fields;
}
#undef ZN_SET_UP_TEAM_FIELDS

// Returns a copy, so the caller does not depend on the bank's own text; a missing value and an
// empty one look the same.
std::string SetUpText(const char* valueName)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(valueName, &text)) && text != nullptr ? std::string(text) : std::string();
}

int32_t SetUpInt(const char* valueName)
{
    // The banks keep some of these unsigned ("ElapsedRoundTime"): a value of either kind reads alike.
    return ZNDataWholeOr(valueName, 0);
}

void SetUpSetText(const char* valueName, const char* text)
{
    (void)ZNSetDataString(valueName, text); // a bank without the value has nothing to set up
}

void SetUpSetInt(const char* valueName, int32_t value)
{
    (void)ZNSetDataInt(valueName, value); // as above
}

// Unlike SetUpText, a missing text gives back its own name, so the gap shows on screen.
std::string SetUpDisplayText(const char* textName)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(textName, &text)) && text != nullptr ? std::string(text)
                                                                             : std::string(textName);
}

// Looks up twice: the level names a details record, whose m_Frontend_Name names the text. The
// brackets show which step failed: a level "Foo" without a record gives ">Foo<", while a record
// naming an absent text "Bar" gives ">Bar<".
std::string SetUpLevelShownName(const std::string& level)
{
    if (level.empty())
        return SetUpDisplayText("FETXT.Level.Random");
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(level.c_str(), &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass))
        return ">" + level + "<";
    const XString& textName = static_cast<const ZNFE_LevelDetails*>(record)->m_Frontend_Name;
    if (textName.IsEmpty())
        return ">" + level + "<";
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString(textName.c_str(), &text)) || text == nullptr)
        return ">" + std::string(textName.c_str()) + "<";
    return text;
}

void SetUpBroadcastPlain(const char* message)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<TaskMessage>(handle);
}

// Only the address is passed on here, as an integer, so the characters must stay alive until the
// receivers have read them.
void SetUpBroadcastText(const char* message, const char* text)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

void SetUpBroadcastInt(const char* message, int32_t value)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<IntMessage>(handle, value);
}

// Never returns null, so callers can use the result as a text without testing it.
const char* SetUpMessageText(const TaskMessage* message)
{
    // A sender may pass a plain or number message under a text message's name: refused (logged
    // once), no text then.
    const char* text = ZefMessageText(message);
    return text != nullptr ? text : "";
}
