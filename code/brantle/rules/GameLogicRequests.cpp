// The rule service's requests that answer or change data values: inventories and weapon
// delays, weapon names, random numbers, string substitution, the weapon-tweak bank, and the
// small requests about Gribs (the choice of the Grib select, the end of a mystery teleport, no
// fall damage).
#include "code/brantle/rules/GameLogicService.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/rules/ZNDecrementInventory.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Sent by OnDecrementWeaponDelays when at least one delay of the current team has just run out.
MessageNameHandle sNewWeaponAvail("Comment.NewWeaponAvail", MessageNameHandle::kStatic);
MessageNameHandle sWeaponPreSelected("Weapon.PreSelected", MessageNameHandle::kStatic);
// Sent twice by OnMysteryTeleportEnd, first to hold the Grib and then to release it.
MessageNameHandle sGameLogicRequestsOverridePhysics("Grib.OverridePhysics", MessageNameHandle::kStatic);

// Inventory ids run 0 to 64; weapon names 0 to 67 (68 answers "no such name").
constexpr uint32_t kLastInventoryId = kInventorySize - 1;
constexpr uint32_t kWeaponNameCount = kWeaponTerminal + 1;
// The bank formats ZNLoadDataBank takes.
constexpr uint32_t kBankBinary = 0x20;
constexpr uint32_t kBankXml = 0x40;
// The telepad's reason for holding a Grib.
constexpr int32_t kTelepadOverride = 64;

// The record a data value holds when it is of the class, else null.
template <class Record> Record* RequestsFindRecord(const char* name)
{
    XContainer* record = nullptr;
    // A data value can hold a container of another class, so the class test has to come before the
    // cast below. A null name, a failed lookup and a wrong class all end as null, which leaves
    // callers a single case to test.
    if (name == nullptr || ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<Record*>(record);
}

// A whole decimal number, nothing before or after it; false for anything else.
bool ParseWhole(const char* text, long* value)
{
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error left here
    // would make a good number look bad.
    errno = 0;
    *value = std::strtol(text, &end, 10);
    // "12" ends on the terminator and passes. "12a" stops at the 'a' and fails, "a" leaves end at
    // the start and fails, and a number too large for a long sets errno.
    return errno == 0 && end != text && *end == 0;
}

void LogInformation(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// The source text with each occurrence of the search text, found left to right in the source,
// replaced once (an empty search text finds nothing). The result stays within a data string's
// length: false when it would not.
bool SubstituteOnce(const std::string& source, const std::string& search, const std::string& replace,
                    std::string* result)
{
    result->clear();
    // An empty search text would match at position 0 again and again without moving forward, so it
    // must not reach the loop.
    if (search.empty()) {
        *result = source;
        return true;
    }
    // The position in the source just after the last match. Searching goes on in the source and
    // not in the result, so a replacement that contains the search text is not replaced again:
    // "a%b%" with "%" replaced by "%%" gives "a%%b%%".
    size_t from = 0;
    for (size_t at = source.find(search); at != std::string::npos; at = source.find(search, from)) {
        result->append(source, from, at - from);
        result->append(replace);
        from = at + search.size();
        // Testing inside the loop stops the work early when many matches make the text grow. The
        // last test, after the loop, covers the tail behind the final match.
        if (result->size() > size_t(XString::kMaxLength))
            return false;
    }
    result->append(source, from, std::string::npos);
    return result->size() <= size_t(XString::kMaxLength);
}

} // namespace

// Clears the default records first and then copies them over the records of each team, Grib and
// alliance, so the slots start from the cleared defaults. StartUp calls this. A default that is
// missing or of the wrong class leaves its slots as they were.
void GameLogicService::ResetInventories()
{
    // The order matters: the copy loops below use index 0 for Gribs, 1 for teams and 2 for
    // alliances.
    WeaponInventory* defaults[] = {RequestsFindRecord<WeaponInventory>("Inventory.Grib.Default"),
                                   RequestsFindRecord<WeaponInventory>("Inventory.Team.Default"),
                                   RequestsFindRecord<WeaponInventory>("Inventory.Alliance.Default")};
    WeaponDelays* defaultDelays = RequestsFindRecord<WeaponDelays>("Inventory.WeaponDelays.Default");
    for (WeaponInventory* inventory : defaults)
        if (inventory != nullptr)
            inventory->Clear();
    if (defaultDelays != nullptr)
        defaultDelays->Clear();

    // One handle serves the writes of all three inventory loops and is ended once after them. The
    // weapon delays use their own edit object instead.
    GameDataWriteHandle handle;
    // The longest name built here is 9 letters, up to 11 characters of number and 13 more letters,
    // 33 in all, so 40 leaves room for the terminator.
    char name[40];
    // A failed copy does not stop the others. The failure is kept and reported once at the end.
    ZefResult copied = S_OK;
    for (int32_t team = 0; team < kTeamSlotCount; ++team) {
        std::snprintf(name, sizeof(name), "Inventory%d.WeaponDelays", int(team));
        ZefPtr<XDataResource> delays;
        if (defaultDelays != nullptr && ZefSucceeded(ZNGetDataResource(name, &delays))) {
            DataResourceEdit edit;
            if (XContainer* record = delays->BeginEdit(&edit))
                ZefKeepFirstFailure(copied, XContainer::CopyFields(record, defaultDelays));
        }
    }
    for (int32_t grib = 0; grib < kGribSlotCount && defaults[0] != nullptr; ++grib)
        if (WeaponInventory* inventory = ZNGetGribInventoryForWrite(grib, &handle))
            ZefKeepFirstFailure(copied, XContainer::CopyFields(inventory, defaults[0]));
    for (int32_t team = 0; team < kTeamSlotCount && defaults[1] != nullptr; ++team)
        if (WeaponInventory* inventory = ZNGetTeamInventoryForWrite(team, &handle))
            ZefKeepFirstFailure(copied, XContainer::CopyFields(inventory, defaults[1]));
    for (int32_t group = 0; group < kAlliedGroupCount && defaults[2] != nullptr; ++group)
        if (WeaponInventory* inventory = ZNGetAllianceInventoryForWrite(group, &handle))
            ZefKeepFirstFailure(copied, XContainer::CopyFields(inventory, defaults[2]));
    handle.EndEdit();
    if (ZefFailed(copied))
        *ZefGetLog() << "GameLogicService: a default inventory or weapon delay could not be copied whole\n";
}

// Takes one step off each running delay of the team named by "CurrentTeamIndex". Delays of 3, 1
// and 0 become 2, 0 and 0, and the 1 that reached zero causes the broadcast.
void GameLogicService::OnDecrementWeaponDelays(TaskMessage*)
{
    int32_t team = -1;
    if (ZefFailed(ZNGetDataInt("CurrentTeamIndex", &team)) || team < 0 || team >= kTeamSlotCount) {
        ZefReportErrorF("GameLogicService: no weapon delays for team %d\n", int(team));
        return;
    }
    char name[40];
    std::snprintf(name, sizeof(name), "Inventory%d.WeaponDelays", int(team));
    ZefPtr<XDataResource> resource;
    if (ZefFailed(ZNGetDataResource(name, &resource)))
        return;
    bool available = false;
    {
        // The inner block closes this edit before the broadcast below, so listeners do not run
        // while the record is still being edited.
        DataResourceEdit edit;
        XContainer* record = resource->BeginEdit(&edit);
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&WeaponDelays::sClass))
            return;
        auto* delays = static_cast<WeaponDelays*>(record);
        for (uint32_t id = 0; id <= kLastInventoryId; ++id) {
            const uint8_t delay = delays->GetDelay(id);
            // Zero means there is no delay left to count. Subtracting from it would wrap around to
            // a huge value instead of staying at zero.
            if (delay == 0)
                continue;
            delays->SetDelay(id, delay - 1u);
            // This tests the value from before the step, so 1 means that the delay has reached
            // zero just now.
            available = available || delay == 1;
        }
    }
    // One message goes out however many weapons became available, and it does not say which.
    if (available)
        ZNBroadcastMessage<TaskMessage>(sNewWeaponAvail);
}

// Uses up one item of the weapon that the active Grib has selected. The two handlers below do the
// same with an item id taken from the message.
void GameLogicService::OnDecrementInventory(TaskMessage*)
{
    int32_t active = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &active);
    // The read above may fail, and its result is ignored because the starting value of -1 is
    // caught here.
    if (active < 0 || active >= kGribSlotCount) {
        ZefReportErrorF("GameLogicService: no active Grib (%d) to use up its weapon\n", int(active));
        return;
    }
    const GribDataContainer* grib = ZNGetGribData(active);
    if (grib != nullptr)
        (void)ZNDecrementInventory(grib->m_WeaponIndex, active);
}

void GameLogicService::OnDecrementInventoryId(TaskMessage* message)
{
    const auto* record = ZefMessageAs<IntMessage>(message);
    // A message that does not carry an IntMessage is dropped without a report.
    if (record == nullptr)
        return;
    const int32_t id = record->GetValue();
    int32_t active = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &active);
    // Ids from 0 to 64 pass and 65 is refused. The sign is tested before the id is converted to
    // unsigned.
    if (id < 0 || uint32_t(id) > kLastInventoryId || active < 0 || active >= kGribSlotCount) {
        ZefReportErrorF("GameLogicService: refused to use up item %d of Grib %d\n", int(id), int(active));
        return;
    }
    (void)ZNDecrementInventory(uint32_t(id), active);
}

void GameLogicService::OnDecInventoryIdIndex(TaskMessage* message)
{
    const auto* record = ZefMessageAs<TwoIntMessage>(message);
    if (record == nullptr)
        return;
    int32_t grib = 0, id = 0;
    // The message gives the Grib first and the item second, the reverse of the order in which
    // ZNDecrementInventory takes them.
    record->GetValues(grib, id);
    if (id < 0 || uint32_t(id) > kLastInventoryId || grib < 0 || grib >= kGribSlotCount) {
        ZefReportErrorF("GameLogicService: refused to use up item %d of Grib %d\n", int(id), int(grib));
        return;
    }
    (void)ZNDecrementInventory(uint32_t(id), grib);
}

// The message carries no arguments. The script puts the name of the target inventory in Arg0 and
// the name of the inventory to add in Arg1 before it sends the request.
void GameLogicService::OnAddInventory(TaskMessage*)
{
    const char* target = nullptr;
    const char* source = nullptr;
    if (ZefFailed(ZNGetDataString("GameLogic.AddInventory.Arg0", &target)))
        return;
    // The name is copied so that it does not depend on the returned pointer staying valid through
    // the reads and the edit that follow.
    std::string targetName = target;
    if (ZefFailed(ZNGetDataString("GameLogic.AddInventory.Arg1", &source)))
        return;
    const WeaponInventory* added = RequestsFindRecord<WeaponInventory>(source);
    ZefPtr<XDataResource> resource;
    // Both ends are looked up before the edit begins, so a bad source name leaves the target
    // untouched.
    if (added == nullptr || ZefFailed(ZNGetDataResource(targetName.c_str(), &resource))) {
        ZefReportErrorF("GameLogicService: cannot add inventory '%s' into '%s'\n", source, targetName.c_str());
        return;
    }
    DataResourceEdit edit;
    XContainer* record = resource->BeginEdit(&edit);
    // Records are compared and not names, so two names that lead to the same record are caught as
    // well.
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&WeaponInventory::sClass) || record == added) {
        // Adding an inventory into itself doubles it: the script meant something else.
        ZefReportErrorF("GameLogicService: cannot add inventory '%s' into '%s'\n", source, targetName.c_str());
        return;
    }
    static_cast<WeaponInventory*>(record)->Add(added);
}

// Shares its two argument values with OnAddInventory, but here Arg1 is an item id written as text.
// "12" adds one of item 12, while "12x" and "65" are refused.
void GameLogicService::OnIncrementInventory(TaskMessage*)
{
    const char* target = nullptr;
    const char* argument = nullptr;
    if (ZefFailed(ZNGetDataString("GameLogic.AddInventory.Arg0", &target)))
        return;
    std::string targetName = target;
    if (ZefFailed(ZNGetDataString("GameLogic.AddInventory.Arg1", &argument)))
        return;
    long id = -1;
    ZefPtr<XDataResource> resource;
    // The range tests read the id only after ParseWhole has accepted the text, and the target is
    // looked up last.
    if (!ParseWhole(argument, &id) || id < 0 || id > long(kLastInventoryId) ||
        ZefFailed(ZNGetDataResource(targetName.c_str(), &resource))) {
        ZefReportErrorF("GameLogicService: cannot add item '%s' to inventory '%s'\n", argument, targetName.c_str());
        return;
    }
    DataResourceEdit edit;
    XContainer* record = resource->BeginEdit(&edit);
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&WeaponInventory::sClass))
        return;
    auto* inventory = static_cast<WeaponInventory*>(record);
    // An amount at or above the largest count is left as it is, so a full stack stays full and
    // does not wrap.
    const uint8_t amount = inventory->GetAmount(uint32_t(id));
    // One more stops at the largest count: adding to it must not make the item unlimited.
    if (amount < WeaponInventory::kMostCounted)
        inventory->SetAmount(uint32_t(id), amount + 1u);
}

// Empties the alliance inventories only; those of Gribs and teams are not touched here.
void GameLogicService::OnClearInventories(TaskMessage*)
{
    GameDataWriteHandle handle;
    for (int32_t group = 0; group < kAlliedGroupCount; ++group) {
        if (WeaponInventory* inventory = ZNGetAllianceInventoryForWrite(group, &handle)) {
            inventory->Clear();
            // Skip-go and surrender are given back after the Clear, so that these two remain
            // usable in an otherwise empty inventory. Setting them before it would lose them.
            inventory->SetAmount(kUtilitySkipGo, WeaponInventory::kUnlimited);
            inventory->SetAmount(kUtilitySurrender, WeaponInventory::kUnlimited);
        }
    }
    handle.EndEdit();
}

void GameLogicService::OnRequestWeaponName(TaskMessage*)
{
    int32_t index = -1;
    (void)ZNGetDataInt("GameLogic.WeaponIndex", &index);
    // The sign is tested before the conversion, so -1 does not turn into a large unsigned index. A
    // bad index and a weapon without a name both answer with an empty text, which replaces
    // whatever name an earlier request left.
    const char* name = index >= 0 && uint32_t(index) < kWeaponNameCount ? ZnWeaponName(uint32_t(index)) : nullptr;
    (void)ZNSetDataString("GameLogic.WeaponName", name != nullptr ? name : "");
}

// The reverse of OnRequestWeaponName. The two use the same pair of data values, so the answer of
// one overwrites the question of the other.
void GameLogicService::OnRequestWeaponIndex(TaskMessage*)
{
    const char* wanted = nullptr;
    // This value stays when nothing matches. 68 is one past the last name, so passing it back to
    // OnRequestWeaponName gives an empty name.
    uint32_t index = kWeaponNameCount;
    if (ZefSucceeded(ZNGetDataString("GameLogic.WeaponName", &wanted))) {
        for (uint32_t i = 0; i < kWeaponNameCount; ++i) {
            const char* name = ZnWeaponName(i);
            // Names without a text are skipped, because a std::string cannot be built from null.
            // The match is exact, including upper and lower case, and the first hit wins.
            if (name != nullptr && std::string(name) == wanted) {
                index = i;
                break;
            }
        }
    }
    (void)ZNSetDataInt("GameLogic.WeaponIndex", int32_t(index));
}

void GameLogicService::OnRandomNumber(TaskMessage*)
{
    // Both draws are made on each request, whichever value the script goes on to read. The integer
    // is cut to its low 16 bits, so it runs from 0 to 65535: 0x12345678 is stored as 0x5678, or
    // 22136.
    const uint32_t number = ZefLogicRandom();
    const float fraction = ZefLogicRandomFloat();
    (void)ZNSetDataInt("RandomNumber.Uint", int32_t(number & 0xFFFFu));
    (void)ZNSetDataFloat("RandomNumber.Float", fraction);
}

// Tries the named bank as XML first and, when that fails, loads the same name as binary. The
// result of the second try is not reported here.
void GameLogicService::OnLoadPowerWeaponTweaks(TaskMessage* message)
{
    const char* name = ZefMessageTextEmptyIfNull(message);
    if (name == nullptr)
        return; // another kind of record: refused
    // An empty name is the right kind of message without a bank in it, so it is reported, unlike
    // the wrong kind above.
    if (*name == 0) {
        ZefReportError("GameLogicService: no weapon tweak bank named\n");
        return;
    }
    // The bank loader keeps names inside the data folders.
    if (ZefFailed(ZNLoadDataBank(name, kDB_WeapTwk, kBankXml)))
        (void)ZNLoadDataBank(name, kDB_WeapTwk, kBankBinary);
}

// Source and destination are names of data values, while search and replace are the texts
// themselves. If the source value holds "Team X wins", the search text is "X" and the replacement
// is "Red", the destination receives "Team Red wins".
void GameLogicService::OnSubstitute(TaskMessage*)
{
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString("String.SourceDataName", &text)))
        return;
    // The same pointer is reused for each read, so every text is copied before the next one.
    const std::string sourceName = text;
    if (ZefFailed(ZNGetDataString("String.DestDataName", &text)))
        return;
    const std::string destName = text;
    if (ZefFailed(ZNGetDataString("String.SearchString", &text)))
        return;
    const std::string search = text;
    if (ZefFailed(ZNGetDataString("String.ReplaceString", &text)))
        return;
    const std::string replace = text;

    DataResourceKind kind = kDRK_Undefined;
    // The kind is tested before the read, so a number is refused as a source. After this condition
    // the pointer holds the content of the source and no longer the replacement text.
    if (ZefFailed(ZNGetDataType(sourceName.c_str(), &kind)) || kind != kDRK_String ||
        ZefFailed(ZNGetDataString(sourceName.c_str(), &text))) {
        LogInformation("Error in substitute string - source resource does not exist : " + sourceName + "\n");
        return;
    }
    std::string result;
    // A result that is too long leaves the destination unchanged instead of cutting the text
    // short.
    if (!SubstituteOnce(text, search, replace, &result)) {
        ZefReportErrorF("GameLogicService: substituting into '%s' makes too long a text\n", destName.c_str());
        return;
    }
    // The result is built apart from the source, so source and destination may name the same
    // value.
    if (ZefFailed(ZNSetDataString(destName.c_str(), result.c_str())))
        LogInformation("Error in substitute string - destination resource does not exist : " + destName + "\n");
}

// Here "String.ReplaceString" holds the name of a data value. That value is turned into text and
// written over the name, and then the plain substitution runs. A script must therefore set the
// name again before the next indirect request.
void GameLogicService::OnSubstituteIndirect(TaskMessage* message)
{
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString("String.ReplaceString", &text)))
        return;
    const std::string replaceName = text;
    DataResourceKind kind = kDRK_Undefined;
    if (ZefFailed(ZNGetDataType(replaceName.c_str(), &kind))) {
        LogInformation("Error in substitute string indirect - replacement resource not found : " + replaceName + "\n");
        return;
    }
    // The longest text comes from the float case: a sign, 39 digits, the point and 6 decimals make
    // 47 characters.
    char formatted[64];
    std::string replacement;
    switch (kind) {
    case kDRK_Int32: {
        int32_t value = 0;
        (void)ZNGetDataInt(replaceName.c_str(), &value);
        std::snprintf(formatted, sizeof(formatted), "%d", int(value));
        replacement = formatted;
        break;
    }
    // The bool getter fills a uint32_t, so unsigned values are read through it and printed as
    // numbers, not as true or false.
    case kDRK_Uint32: {
        uint32_t value = 0;
        (void)ZNGetDataBool(replaceName.c_str(), &value);
        std::snprintf(formatted, sizeof(formatted), "%u", unsigned(value));
        replacement = formatted;
        break;
    }
    case kDRK_Float32: {
        float value = 0.0f;
        (void)ZNGetDataFloat(replaceName.c_str(), &value);
        // This format writes six decimals, so 1.5 becomes "1.500000" in the text.
        std::snprintf(formatted, sizeof(formatted), "%f", double(value));
        replacement = formatted;
        break;
    }
    case kDRK_String:
        (void)ZNGetDataString(replaceName.c_str(), &text);
        replacement = text;
        break;
    // A kind that cannot be written as text ends the request. The destination gets a visible error
    // text, and "String.ReplaceString" still holds the name.
    default: {
        ZefPtr<XDataResource> resource;
        (void)ZNGetDataResource(replaceName.c_str(), &resource);
        const char* kindName = resource ? resource->GetKindName() : "?";
        LogInformation("Error in substitute string indirect - replacement resource type is not supported : " +
                       replaceName + " is a " + (kindName != nullptr ? kindName : "?") + "\n");
        if (ZefSucceeded(ZNGetDataString("String.DestDataName", &text)))
            (void)ZNSetDataString(std::string(text).c_str(), "ERROR - see log for details");
        return;
    }
    }
    (void)ZNSetDataString("String.ReplaceString", replacement.c_str());
    // The message is passed on only to satisfy the signature; OnSubstitute takes its input from
    // the data values.
    OnSubstitute(message);
}

// Answers both messages of the Grib select, the weapon and the option choice, in the same way: the
// active Grib is given the change-Grib utility as its weapon.
void GameLogicService::OnGribSelectChoice(TaskMessage*)
{
    int32_t active = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &active);
    if (active < 0 || active >= kGribSlotCount)
        return;
    const GribDataContainer* grib = ZNGetGribData(active);
    // A Grib marked as teleporting in keeps its weapon, and nothing is announced. This is checked
    // on the read side, before write access is asked for.
    if (grib == nullptr || grib->m_TeleportIn)
        return;
    GameDataWriteHandle handle;
    if (GribDataContainer* write = ZNGetGribDataForWrite(active, &handle))
        write->m_WeaponIndex = kUtilityChangeGrib;
    // The edit is ended before the broadcast, so listeners do not run while it is still open.
    handle.EndEdit();
    ZNBroadcastMessage<TaskMessage>(sWeaponPreSelected);
    // The Grib select utility learns of the choice from the same broadcast it made.
}

// The message holds the arrival position and the task of the Grib. The steps run in a fixed order:
// hold the physics, write the position, release the physics, play the animation.
void GameLogicService::OnMysteryTeleportEnd(TaskMessage* message)
{
    const auto* teleport = ZefMessageAs<VectorIntMessage>(message);
    if (teleport == nullptr)
        return;
    XVector3 position;
    teleport->GetVector(position);
    const TaskId task = teleport->GetValue();
    const int32_t slot = ZNGetGribSlotOfTask(task);
    TaskManager* tasks = ZefGetTaskManager();
    // The Grib may have gone before the teleport ended, so both its task and its slot are checked
    // before anything is sent or written.
    if (tasks == nullptr || tasks->GetTask(task) == nullptr || slot < 0 || slot >= kGribSlotCount) {
        ZefReportErrorF("GameLogicService: the teleport's Grib (task %d) is gone\n", int(task));
        return;
    }
    const int16_t id = sGameLogicRequestsOverridePhysics.GetId(true);
    // Without an id for the message, hold and release are both skipped, while the move and the
    // animation still happen.
    if (id != -1) {
        IntMessage hold(uint16_t(id), kTelepadOverride);
        (void)ZefSendTaskMessage(&hold, task, false);
    }
    GameDataWriteHandle handle;
    if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle))
        grib->m_Position = position;
    // The new position is written and its edit closed while the hold is in force; the release
    // comes after that.
    handle.EndEdit();
    if (id != -1) {
        // The release sends the complement of the hold value: 64 for the hold and ~64, which is
        // -65, for the release, with each bit set except that one.
        IntMessage release(uint16_t(id), ~kTelepadOverride);
        (void)ZefSendTaskMessage(&release, task, false);
    }
    // The arrival sparkle ("ZNP_Teleport") is left to the particle handler once it takes
    // requests from the logic.
    ZNPlayGribAnimation(task, "TelepadAppear");
}

void GameLogicService::OnSetNoFallDamage(TaskMessage*)
{
    GameDataWriteHandle handle;
    // The flag is added with an OR, so the other flags of a Grib survive. Slots without a writable
    // Grib are passed over.
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot)
        if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle))
            grib->m_Flags |= kGribNoFallDamage;
    handle.EndEdit();
}
