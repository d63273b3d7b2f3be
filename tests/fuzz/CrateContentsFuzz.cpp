// libFuzzer target: arbitrary bytes as the crate creation values a hostile level script can write
// (the type and contents texts, the spawn point name, counts, scales, delays, lifetimes, speeds and
// hit points of any value) before it asks for a crate; the crate starts, lives a few ticks through
// explosions and turn ends, and is removed. Unknown texts are refused with a report, numbers out of
// any sense are kept within bounds, and the sanitizers catch the rest.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/rules/CrateContents.h"
#include "code/brantle/rules/GameLogicService.h"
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

namespace {

constexpr uint32_t kSection = 14;
// These three tables are used twice: SetUpOnce creates each name with the type of its table, and
// each input then writes a value to it. Their order is also the order in which input bytes are
// used up, so moving a name changes what a saved input means.
const char* const kTexts[] = {"Crate.Type", "Crate.Contents", "Crate.Spawn", "Crate.CustomGraphic"};
const char* const kInts[] = {"Crate.NumContents",     "Crate.Index",
                             "Crate.LifetimeTurns",   "Crate.Hitpoints",
                             "Crate.DelayMillisec",   "Crate.Parachute",
                             "Crate.Gravity",         "Crate.UXB",
                             "Crate.TeamCollectable", "Crate.TeamDestructible",
                             "Crate.RandomSpawnPos",  "Crate.GroundSnap",
                             "Crate.WaitTillLanded",  "Crate.AddToGribInventory",
                             "Crate.Showered",        "ActiveGribIndex",
                             "FCS.GameOver"};
const char* const kFloats[] = {"Crate.LifetimeSec",      "Crate.FallSpeed", "Crate.Scale", "Crate.HitpointsMultiplier",
                               "Crate.LandDamageRadius", "Water.Level",     "Gravity"};

// The services every input runs against. They are made once and kept until the process ends.
struct Match
{
    ZefPtr<TaskManager> Tasks;
    ZefPtr<MessageRegistrationService> Registry;
    ZefPtr<GameLogicService> Rules;
};

// Adds count empty records named from the index, starting at 0: "Grib.Data%.2d" gives
// "Grib.Data00", "Grib.Data01" and so on.
template <class Record> void AddRecords(XDataResourceManager* data, const char* form, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[48];
        std::snprintf(name, sizeof(name), form, i);
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        (void)data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kSection, 0);
    }
}

// Builds the match in a fixed order: the task manager, the message registry and its catalogue, the
// data resources, the cached handles and last the rules service. Any failure that would leave no
// working match aborts, so that it is not taken for a harmless input.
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
    // Anything short of the full catalogue would leave messages that Broadcast cannot find later.
    if (ZNRegisterMessageCatalogue(match->Registry.Get()) != kZNMessageCount)
        std::abort();
    // The reset stands before the additions, so the data starts empty and keeps everything added
    // below.
    XDataResourceManager* data = ZefGetDataResourceManager();
    if (ZefFailed(data->Reset()))
        std::abort();
    AddRecords<GribDataContainer>(data, "Grib.Data%.2d", kGribSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Grib%.2d", kGribSlotCount);
    AddRecords<TeamDataContainer>(data, "Team.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Alliance%.2d", kAlliedGroupCount);
    for (const char* name : kTexts)
        (void)data->AddResource(XString(name), "", kSection, 0);
    for (const char* name : kInts)
        (void)data->AddResource(XString(name), int32_t(0), kSection, 0);
    for (const char* name : kFloats)
        (void)data->AddResource(XString(name), 0.0f, kSection, 0);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    (void)data->AddResource(XString("Crate.ExplicitSpawnPos"), origin, kSection, 0);
    // Called only once the resources above exist, and before the rules service is made.
    ZNCacheGameDataHandles();
    match->Rules = ZefPtr<GameLogicService>(static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance()));
    match->Tasks->AddTask(match->Rules.Get());
    return match;
}

// Cuts the input into typed values. Reading past the end gives zero bytes and never fails, so even
// a one-byte input supplies every value. The bytes belong to the fuzzer and are only borrowed.
struct Reader
{
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    // Four bytes, highest first: 00 00 01 02 gives 258. The shifting is done unsigned, so a high
    // first byte cannot overflow a signed value.
    int32_t Int()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return int32_t(value);
    }
    // Takes the four bytes as the float's bit pattern, so infinities and NaN turn up as well: 7F
    // C0 00 00 is a NaN. memcpy does this without breaking the aliasing rules.
    float Float()
    {
        const int32_t bits = Int();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // A length byte, then that many characters: 03 61 62 63 gives "abc". The text is shorter if
    // the input ends first, and callers passing c_str() see it end at the first zero byte.
    std::string Text()
    {
        size_t length = Byte();
        if (length == 255)
            length = 70000; // past the longest data text
        std::string text;
        for (size_t i = 0; i < length && At < Size; ++i)
            text += char(Byte());
        // Filling up with x reaches the full length from a small input. The loop above has by then
        // used up to 70000 bytes, so the values after such a text are usually zeros.
        if (length == 70000)
            text.resize(70000, 'x');
        return text;
    }
};

void Broadcast(const char* name)
{
    const int32_t id = ZNFindMessageId(name);
    // An unknown name is a fault in the set-up, not in the input. It must be caught before the
    // cast, which would turn -1 into the id 65535.
    if (id == -1)
        std::abort();
    TaskMessage message{uint16_t(id)};
    (void)MessageRegistrationService::SendMessage(&message); // a refusal is an answer, not a fault
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up on the first input and shared by all later ones. Each input therefore writes its
    // values again and clears its crates at the end.
    static Match* match = SetUpOnce();
    Reader in{data, size};
    for (const char* name : kTexts)
        (void)ZNSetDataString(name, in.Text().c_str()); // too long a text is refused: the old one stays
    for (const char* name : kInts)
        (void)ZNSetDataInt(name, in.Int());
    for (const char* name : kFloats)
        (void)ZNSetDataFloat(name, in.Float());
    (void)ZNSetDataVector("Crate.ExplicitSpawnPos", XVector3{in.Float(), in.Float(), in.Float()});

    const char* type = nullptr;
    const char* contents = nullptr;
    uint32_t id = 0;
    // The texts are read back from the data, not taken from the input, so when one was refused the
    // parser gets the value still stored. It is tried here directly, before the rules service is
    // asked for a crate.
    if (ZefSucceeded(ZNGetDataString("Crate.Type", &type)) &&
        ZefSucceeded(ZNGetDataString("Crate.Contents", &contents)))
        (void)ParseCrateContents(CrateTypeFromText(type), contents, &id);
    (void)CrateCountText(in.Int());
    (void)AddCrateAmount(in.Byte(), in.Int());

    // The message carries no values of its own; what the crate should be stands in the data
    // written above.
    Broadcast("GameLogic.CreateCrate");
    // The task manager outlives each input, so time goes on from where the last one stopped.
    // Starting from 0 would send the clock backwards.
    uint32_t now = match->Tasks->GetCurrentTime();
    for (int tick = 0; tick < 4; ++tick) {
        now += 20;
        (void)match->Tasks->Update(&now); // the crates' own steps are what is tried
        // Values in braces are read left to right, so the bytes give x, y and z in that order.
        const XVector3 at{in.Float(), in.Float(), in.Float()};
        ExplosionMessage explosion(at, at, XVector3{0.0f, 0.0f, 0.0f}, in.Float(), in.Float(), in.Float(), in.Float(),
                                   in.Float(), 1000, 0, 0);
        (void)MessageRegistrationService::SendMessage(&explosion);
        Broadcast("GameLogic.Turn.Ended");
    }
    // Every crate of this input goes, so the next input starts from none.
    while (match->Rules->GetCrateCount() != 0) {
        // The first crate is taken each time and the count is asked again, so it does not matter
        // how the others move up. A missing crate or a failed removal ends the loop, which would
        // otherwise never finish.
        BaseTask* crate = match->Rules->GetCrate(0);
        if (crate == nullptr || ZefFailed(crate->RemoveTask()))
            break;
    }
    // Comes after the crates are gone, so no collision state is carried into the next input.
    CollisionManagerService::Reset();
    return 0;
}
