// libFuzzer target: arbitrary bytes as what a hostile level script can do to the rule service: set
// the data values its requests read (texts and numbers, any length and value) and send any of its
// messages with any payload, with logic ticks in between. The service refuses what it cannot use,
// changes nothing it should not, never loops without end, and the sanitizers catch the rest.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/GravestoneMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/GribpotService.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns one input into a short run of steps against the rule services. The task manager, message
// registry and data records are built on the first input and kept; each later input puts the
// records and values back, then adds a new pair of services to the same task manager. Bytes drawn
// through Reader choose, step by step, between writing a text, writing an integer, sending a
// request and running a tick. Table rows are picked by a byte modulo the table's length, so adding
// or moving rows changes what a stored input does.
constexpr uint32_t kSection = 14;

// The values the requests read, and the shapes of the messages they come with.
const char* const kTexts[] = {"GameLogic.AddInventory.Arg0",
                              "GameLogic.AddInventory.Arg1",
                              "GameLogic.WeaponName",
                              "String.SourceDataName",
                              "String.DestDataName",
                              "String.SearchString",
                              "String.ReplaceString",
                              "Text.Source",
                              "Text.Dest"};
const char* const kInts[] = {"ActiveGribIndex",         "CurrentTeamIndex",           "GameLogic.WeaponIndex",
                             "GoodShotDamageThreshold", "GameLogic.SuddenDamageMode", "FE.Gribpot.Reel1",
                             "FE.Gribpot.Reel2",        "FE.Gribpot.Reel3",           "EFMV.Active"};

// No step writes these from the input; ResetData puts them at 1.0 before each run.
const char* const kFloats[] = {"Grib.VelocityScale", "Low.Gravity.Multiplier", "RandomNumber.Float", "Gravity"};

// The shape decides which message class SendRequest builds and how much input it takes: none for
// kBare, 4 bytes for kInt, 8 for kTwoInts, 16 for kVectorInt, 17 for kGrave, and a length byte
// plus the text for kText.
enum Shape
{
    kBare,
    kInt,
    kTwoInts,
    kVectorInt,
    kText,
    kGrave
};

struct Request
{
    // Must be a name the message catalogue registers, since SendRequest aborts when the lookup
    // gives -1.
    const char* Name;
    Shape Payload;
};

// With 38 rows, a selecting byte of 40 gives row 2, Payload.Deleted.
const Request kRequests[] = {
    {"GameLogic.ActivateSuddenDeath", kBare},
    {"Crate.Deleted", kInt},
    {"Payload.Deleted", kInt},
    {"Bubble.Created", kInt},
    {"Bubble.Deleted", kInt},
    {"MineFactory.Deleted", kInt},
    {"GameLogic.AddMeToDeathQueue", kInt},
    {"Grib.Died", kInt},
    {"GameLogic.GunWaiting", kBare},
    {"GameLogic.AboutToWaterRise", kBare},
    {"GameLogic.Turn.Ended", kBare},
    {"GameLogic.Turn.Started", kBare},
    {"GameLogic.FriendlyDamage", kInt},
    {"GameLogic.EnemyDamage", kInt},
    {"GameLogic.TriggerGoodShot", kBare},
    {"GameLogic.DecrementWeaponDelays", kBare},
    {"GameLogic.DecrementInventory", kBare},
    {"GameLogic.DecrementInventory.Id", kInt},
    {"GameLogic.DecInventory.IdIndex", kTwoInts},
    {"GameLogic.AddInventory", kBare},
    {"GameLogic.IncrementInventory", kBare},
    {"GameLogic.ClearInventories", kBare},
    {"GameLogic.RequestWeaponName", kBare},
    {"GameLogic.RequestWeaponIndex", kBare},
    {"RandomNumber.Get", kBare},
    {"String.Substitute", kBare},
    {"String.SubstituteIndirect", kBare},
    {"GribSelect.WeaponSelected", kBare},
    {"MysteryTeleport.End", kVectorInt},
    {"GameLogic.SetNoFallDamage", kBare},
    {"GameLogic.CreateBriefingBox", kInt},
    {"Game.BriefingDialogOkPressed", kBare},
    {"Gravestone.Create", kGrave},
    {"Gribpot.SetupModes", kBare},
    {"GameLogic.LoadPowerWeaponTweaks", kText},
    {"Earthquake.Start", kBare},
    {"Earthquake.End", kBare},
    {"Armour.Collected", kInt},
};

void AddData();

struct Match
{
    ZefPtr<TaskManager> Tasks;
    ZefPtr<MessageRegistrationService> Registry;
};

// The cast to XContainer* selects the container form of AddResource, next to the text, integer and
// float forms that AddData uses.
template <class Record> void AddRecord(XDataResourceManager* data, const char* name)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    (void)data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kSection, 0);
}

// The form takes one int, counted from 0: index 3 turns "Grib.Data%.2d" into Grib.Data03 but
// "Inventory%d.WeaponDelays" into Inventory3.WeaponDelays. A name of 48 characters or more would
// be cut short by snprintf.
template <class Record> void AddRecords(XDataResourceManager* data, const char* form, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[48];
        std::snprintf(name, sizeof(name), form, i);
        AddRecord<Record>(data, name);
    }
}

// The task manager is initialised before the registry joins it as a task, and the registry exists
// before the catalogue is filed in it. A wrong count or a failed Init aborts at once, so a broken
// set-up isn't mistaken for a result of the input.
Match* SetUpOnce()
{
    FuzzStartQuietly();
    auto* match = new Match;
    match->Tasks = ZefPtr<TaskManager>(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    if (ZefFailed(match->Tasks->Init()))
        std::abort(); // no match to try the input on
    match->Registry = ZefPtr<MessageRegistrationService>(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    match->Tasks->AddTask(match->Registry.Get());
    if (ZNRegisterMessageCatalogue(match->Registry.Get()) != kZNMessageCount)
        std::abort();
    AddData();
    return match;
}

void AddData()
{
    XDataResourceManager* data = ZefGetDataResourceManager();
    if (ZefFailed(data->Reset()))
        std::abort(); // the records of the last input would stay
    AddRecords<GribDataContainer>(data, "Grib.Data%.2d", kGribSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Grib%.2d", kGribSlotCount);
    AddRecords<TeamDataContainer>(data, "Team.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Team%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Alliance%.2d", kAlliedGroupCount);
    AddRecords<WeaponDelays>(data, "Inventory%d.WeaponDelays", kTeamSlotCount);
    AddRecord<WeaponInventory>(data, "Inventory.Grib.Default");
    AddRecord<WeaponDelays>(data, "Inventory.WeaponDelays.Default");
    AddRecord<GribPotContainer>(data, "GribPot");
    // The type of the initial value picks the kind of resource, hence the int32_t cast and the f
    // suffix in the loops below.
    for (const char* name : kTexts)
        (void)data->AddResource(XString(name), "", kSection, 0);
    for (const char* name : kInts)
        (void)data->AddResource(XString(name), int32_t(0), kSection, 0);
    for (const char* name : kFloats)
        (void)data->AddResource(XString(name), 1.0f, kSection, 0);
    (void)data->AddResource(XString("RandomNumber.Uint"), int32_t(0), kSection, 0);
    // Comes last, when the records and values above are all in place. ResetData later copies into
    // these same records and doesn't replace them.
    ZNCacheGameDataHandles();
}

// Every value back to its start, so each input plays the same match from the same state.
void ResetData()
{
    // Filled on the first call by walking all data resources and keeping those that hold a
    // container; later calls reuse the list without another walk.
    static std::vector<ZefPtr<XDataResource>> records;
    if (records.empty()) {
        uint32_t iterator = 0;
        ZefPtr<XDataResource> value;
        while (ZNGetNextDataResource(&iterator, &value))
            if (value->GetContainer() != nullptr)
                records.push_back(value);
    }
    for (const ZefPtr<XDataResource>& value : records) {
        DataResourceEdit edit;
        if (XContainer* record = value->BeginEdit(&edit)) {
            // Creating the fresh record from the old one's own class lets one loop serve the
            // different record types without naming them.
            ZefPtr<XContainer> fresh(static_cast<XContainer*>(record->GetClass()->CreateInstance()));
            // A fresh record of the same class copies whole; a refusal would show as a finding later.
            (void)XContainer::CopyFields(record, fresh.Get());
        }
    }
    for (const char* name : kTexts)
        (void)ZNSetDataString(name, "");
    for (const char* name : kInts)
        (void)ZNSetDataInt(name, 0);
    for (const char* name : kFloats)
        (void)ZNSetDataFloat(name, 1.0f);
}

// Reads from the input, giving zeros past its end.
struct Reader
{
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    bool More() const { return At < Size; }
    // Past the end this returns 0 and leaves At alone, so a step cut off by the end of the input
    // still completes.
    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    // The first byte is the highest: 00 00 01 02 gives 258, FF FF FF FF gives -1, and a lone last
    // byte 01 gives 16777216 because the missing bytes count as zeros.
    int32_t Int()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return int32_t(value);
    }
    // The four bytes are taken as the float's bit pattern, not converted, so infinities and NaNs
    // can come up: 3F 80 00 00 is 1.0 and 7F 80 00 00 is infinity.
    float Float()
    {
        const int32_t bits = Int();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    std::string Text()
    {
        // Lengths 0 to 254 are taken as they are, and the text is shorter if the input runs out: a
        // length of 3 followed by only "ab" gives "ab".
        size_t length = Byte();
        if (length == 255)
            length = 70000; // past the longest data text
        std::string text;
        for (size_t i = 0; i < length && More(); ++i)
            text += char(Byte());
        // An input holds at most 4096 bytes, so the loop above has used up the rest of it and the
        // padding makes up the full length. Such a text is therefore the last thing an input can
        // supply.
        if (length == 70000)
            text.resize(70000, 'x');
        return text;
    }
};

void SendRequest(const Request& request, Reader& in)
{
    const int32_t id = ZNFindMessageId(request.Name);
    // The names come from kRequests and not from the input, so a miss means the table and the
    // catalogue disagree.
    if (id == -1)
        std::abort();
    switch (request.Payload) {
    case kBare: {
        TaskMessage message{uint16_t(id)};
        // the handlers answer hostile input; a refusal is an answer, not a fault
        (void)MessageRegistrationService::SendMessage(&message);
        break;
    }
    case kInt: {
        IntMessage message(uint16_t(id), in.Int());
        (void)MessageRegistrationService::SendMessage(&message);
        break;
    }
    case kTwoInts: {
        // Read into a variable first because C++ leaves the order of evaluating call arguments
        // open; two reads inside the call could swap the numbers between compilers.
        const int32_t first = in.Int();
        TwoIntMessage message(uint16_t(id), first, in.Int());
        (void)MessageRegistrationService::SendMessage(&message);
        break;
    }
    case kVectorInt: {
        // Declarators in one declaration are evaluated left to right, so x, y and z take their
        // bytes in that order. The one read left inside the call below has no other to compete
        // with.
        const float x = in.Float(), y = in.Float(), z = in.Float();
        VectorIntMessage message(uint16_t(id), x, y, z, in.Int());
        (void)MessageRegistrationService::SendMessage(&message);
        break;
    }
    case kText: {
        const std::string text = in.Text();
        // The message carries only the address of the characters, so text has to outlive the send.
        // A reader of it as a C string stops at the first zero byte.
        PointerMessage message(uint16_t(id), reinterpret_cast<uintptr_t>(text.c_str()));
        (void)MessageRegistrationService::SendMessage(&message);
        break;
    }
    case kGrave: {
        const float x = in.Float(), y = in.Float(), z = in.Float();
        const uint8_t style = in.Byte();
        // The second vector is always zero; the input supplies the first vector, the style and the
        // final number.
        GravestoneMessage message(uint16_t(id), XVector3{x, y, z}, XVector3{0.0f, 0.0f, 0.0f}, style, in.Int());
        (void)MessageRegistrationService::SendMessage(&message);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs on the first call only, even if that input is then turned away for its size. The match
    // is never deleted.
    static Match* const match = SetUpOnce();
    if (size > 4096)
        return 0;
    ResetData();
    // New services for each input keep their own state from carrying over. These pointers also
    // hold them until the task ids are read for removal at the end.
    ZefPtr<GameLogicService> rules(static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance()));
    ZefPtr<GribpotService> gribpot(static_cast<GribpotService*>(GribpotService::sClass.CreateInstance()));
    match->Tasks->AddTask(rules.Get());
    match->Tasks->AddTask(gribpot.Get());
    Reader in{data, size};
    uint32_t time = 0;
    // Each step uses at least its op byte, and the cap of 256 bounds the number of ticks and
    // messages however long the input is.
    for (int step = 0; step < 256 && in.More(); ++step) {
        const uint8_t op = in.Byte();
        switch (op % 4) {
        case 0: {
            // A byte of 11 picks entry 2 of the 9 texts, GameLogic.WeaponName. The index is read
            // in its own statement, so it comes before the text's length byte.
            const char* name = kTexts[in.Byte() % (sizeof(kTexts) / sizeof(kTexts[0]))];
            (void)ZNSetDataString(name, in.Text().c_str());
            break;
        }
        case 1:
            (void)ZNSetDataInt(kInts[in.Byte() % (sizeof(kInts) / sizeof(kInts[0]))], in.Int());
            break;
        case 2:
            // If the op was the last byte, the row byte reads as 0 and
            // GameLogic.ActivateSuddenDeath is sent.
            SendRequest(kRequests[in.Byte() % (sizeof(kRequests) / sizeof(kRequests[0]))], in);
            break;
        default:
            // A tick takes no bytes beyond its op, so ops 3, 7, 3 in a row move the time on by 60.
            time += 20;
            (void)match->Tasks->Update(&time); // a task's refusal of hostile input is an answer
            break;
        }
    }
    // The task manager outlives this call, so both services must leave it here; otherwise the next
    // input would run beside them.
    match->Tasks->RemoveTask(rules->GetTaskId());
    match->Tasks->RemoveTask(gribpot->GetTaskId());
    match->Tasks->ReleaseRemovedTasks();
    return 0;
}
