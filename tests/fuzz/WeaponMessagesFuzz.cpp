// libFuzzer target: arbitrary bytes as the messages and data a hostile peer or level script could
// put in front of the weapons: a choice of any 32-bit weapon id, "Weapon.PreSelected",
// "Weapon.Create", "Weapon.Delete", "Utility.Delete", the turn's start, fire presses, aim keys and
// mouse counts of any size, fuse presses, the utilities' keys and messages (utility fire, jumps,
// the Grib-select key, parachute opening and kills, the turn's end, a stray end of a post-launch
// delay), any active Grib index, team, physics state, velocity and heading, and time passing.
// Each input plays on a fresh match with the weapon manager, the aiming entity and the property
// records of a gun, a melee weapon and a payload weapon; whatever it sends, nothing crashes, leaks
// or reads out of range, and no collision query is left open.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/weapons/AdjustableWeaponSettings.h"
#include "code/brantle/weapons/AimedWeaponLogicEntity.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTaskWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSection = 14;

template <class Record> void AddRecord(XDataResourceManager* data, const char* name)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    (void)data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kSection, 0);
}

// The form must hold one integer conversion, filled with indices from 0: "Grib.Data%.2d" gives
// Grib.Data00, Grib.Data01 and so on. A name of 64 characters or more would be cut short.
template <class Record> void AddRecords(XDataResourceManager* data, const char* form, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), form, i);
        AddRecord<Record>(data, name);
    }
}

// Rebuilds the match data from nothing for one input. The order matters: empty the manager, add
// the records and values, cache the handles, and only then reach grib 0 through the ZNGet calls.
void SetUpMatch(XDataResourceManager* data)
{
    if (ZefFailed(data->Reset()))
        std::abort(); // the records of the last input would stay
    AddRecords<GribDataContainer>(data, "Grib.Data%.2d", kGribSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Grib%.2d", kGribSlotCount);
    AddRecords<TeamDataContainer>(data, "Team.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Team%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(data, "Inventory.Alliance%.2d", kAlliedGroupCount);
    AddRecords<WeaponDelays>(data, "Inventory%d.WeaponDelays", kTeamSlotCount);
    AddRecord<GribPotContainer>(data, "GribPot");
    AddRecord<GunWeaponPropertiesContainer>(data, "kWeaponShotgun");
    AddRecord<MeleeWeaponPropertiesContainer>(data, "kWeaponFirePunch");
    AddRecord<PayloadWeaponPropertiesContainer>(data, "kWeaponBazooka");
    // The type of the value argument tells AddResource what to store: an integer here, a float in
    // the next list, a container in AddRecord. A new name therefore belongs in the list of its
    // type.
    for (const char* name :
         {"ActiveGribIndex", "Grib.WeaponDisableMovement", "RetreatTime", "ObjectCount.Active", "Turn.PayloadFired",
          "AI.BulletCount", "Weapon.Melee.TargetInRange", "CurrentTeamIndex", "FCS.GameOver",
          "Weapon.Default.PostLaunchDelay", "Weapon.Redbull.MinTime", "Weapon.Redbull.TimeLength"})
        (void)data->AddResource(XString(name), int32_t(0), kSection, 0);
    for (const char* name :
         {"Weapon.MinAimAngle", "Weapon.MaxAimAngle", "Tweaks.AimAngleDelta", "Grib.AimMouseUD.Sensitivity",
          "Water.Level", "Gravity", "Low.Gravity.Multiplier", "Wind.Speed", "Wind.Direction", "ZNGrib.ParachuteLR",
          "ZNGrib.ParachuteUD", "Weapon.Redbull.FlapVelocity"})
        (void)data->AddResource(XString(name), 0.001f, kSection, 0);
    ZNCacheGameDataHandles();
    // Grib 0 is the one whose record the input's steps change directly. It gets two shotguns and
    // one fire punch; the bazooka has a property record but is given no stock here.
    if (WeaponInventory* inventory = ZNGetGribInventory(0)) {
        inventory->SetShotgun(2);
        inventory->SetFirePunch(1);
    }
    if (GribDataContainer* grib = ZNGetGribData(0)) {
        grib->SetPhysicsState(kGPS_Ambulatory);
        grib->SetEnergy(100);
    }
}

// Cuts the input into steps of five bytes: one for the op, four for its value in the machine's
// byte order. A tail of fewer than five bytes is ignored, so 12 bytes make two steps and leave two
// unused.
struct Reader
{
    const uint8_t* Data;
    size_t Size;
    bool Next(uint8_t* op, int32_t* value)
    {
        if (Size < 5)
            return false;
        *op = Data[0];
        uint32_t v = 0;
        std::memcpy(&v, Data + 1, 4);
        *value = int32_t(v);
        Data += 5;
        Size -= 5;
        return true;
    }
};

// Puts the same value in both fields of the message. A name the registry does not find is dropped
// without a report, so a misspelt table entry would go unnoticed and merely test less.
void Send(MessageRegistrationService* registry, const char* name, int32_t value)
{
    int16_t id = -1;
    if (ZefFailed(registry->FindMessage(name, &id)))
        return;
    TwoIntMessage message(uint16_t(id), value, value);
    (void)MessageRegistrationService::SendMessage(&message);
}

// The utilities' messages, sent as one-value records (a kill names its parachute by the value).
void SendInt(MessageRegistrationService* registry, const char* name, int32_t value)
{
    int16_t id = -1;
    if (ZefFailed(registry->FindMessage(name, &id)))
        return;
    IntMessage message(uint16_t(id), value);
    (void)MessageRegistrationService::SendMessage(&message);
}

// Keeps the bit pattern, so a step can supply NaN or an infinity: 0x7F800000 becomes positive
// infinity.
float FloatOf(int32_t value)
{
    float number = 0.0f;
    std::memcpy(&number, &value, sizeof(number));
    return number;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XDataResourceManager* resources = ZefGetDataResourceManager();
    if (resources == nullptr)
        std::abort();
    SetUpMatch(resources);
    CollisionManagerService::Reset();
    // Made on the first input and shared by the later ones. That is why the time is reset just
    // below and the input's tasks are removed at the end: otherwise one input could affect the
    // next and a crash might not repeat from its own bytes.
    static const TaskWorld world = MakeTaskWorld();
    TaskManager* manager = world.Manager.Get();
    MessageRegistrationService* const registry = world.Registry.Get();
    (void)manager->ResetTime(0);
    ZefPtr<BaseTask> weapons(static_cast<BaseTask*>(LogicalWeaponManagerService::sClass.CreateInstance()));
    manager->AddTask(weapons.Get());
    ZefPtr<BaseTask> aim(static_cast<BaseTask*>(AimedWeaponLogicEntity::sClass.CreateInstance()));
    manager->AddTask(aim.Get());
    ZefPtr<BaseTask> fuse(static_cast<BaseTask*>(AdjustableFuseWeaponLogicEntity::sClass.CreateInstance()));
    manager->AddTask(fuse.Get());

    // An entry's position is the op number that sends it. Inserting or reordering entries changes
    // what saved inputs do, and a longer table also moves the other actions, which are numbered
    // from kMessageCount.
    static const char* const kMessages[] = {"Weapon.PreSelected", "Weapon.Create",          "Weapon.Delete",
                                            "Utility.Delete",     "GameLogic.Turn.Started", "Input.FirePressed",
                                            "Input.AimUpPressed", "Input.AimUpReleased",    "Input.AimMouse",
                                            "Input.FusePressed",  "Input.Fuse3Pressed",     "Weapon.ResetAimingCursor",
                                            "NinjaRope.Dying"};
    constexpr uint8_t kMessageCount = uint8_t(sizeof(kMessages) / sizeof(kMessages[0]));
    static const char* const kUtilityMessages[] = {
        "Input.FireUtilPressed", "Input.FireUtilReleased",  "Parachute.AutoOpen",     "Parachute.Kill",
        "GameLogic.Turn.Ended",  "GameLogic.EndTurn",       "Input.JumpPressed",      "Input.JumpBackPressed",
        "Input.SomeInputFrom",   "Input.GribSelectPressed", "Weapon.PostLaunchDelay", "Parachute.Dying"};
    constexpr uint8_t kUtilityCount = uint8_t(sizeof(kUtilityMessages) / sizeof(kUtilityMessages[0]));
    uint32_t now = 1000;
    Reader reader{data, size};
    uint8_t op = 0;
    int32_t value = 0;
    // The cap bounds the time one input can take: at most 512 * 5 = 2560 bytes are used, however
    // long the input is.
    for (int steps = 0; steps < 512 && reader.Next(&op, &value); ++steps) {
        // With 13 messages the remainder runs from 0 to 21: 0 to 12 send a table message and 13 to
        // 21 pick the nine other actions. An op byte of 40 gives 18, a utility message. The 9 must
        // match the branches below, as an unhandled number falls into the last one and advances
        // time.
        op %= kMessageCount + 9;
        if (op < kMessageCount) {
            Send(registry, kMessages[op], value);
        } else if (op == kMessageCount + 5) {
            // One value supplies both the choice and the payload: 773 picks entry 773 % 12 = 5,
            // "GameLogic.EndTurn", and sends 773 >> 8 = 3. The unsigned cast keeps the index in
            // the table for negative values.
            SendInt(registry, kUtilityMessages[uint32_t(value) % kUtilityCount], value >> 8);
        } else if (op == kMessageCount + 6) {
            if (GribDataContainer* grib = ZNGetGribData(0))
                grib->SetVelocity({0.0f, FloatOf(value), 0.0f});
        } else if (op == kMessageCount + 7) {
            if (GribDataContainer* grib = ZNGetGribData(0)) {
                grib->SetOrientation({0.0f, FloatOf(value), 0.0f});
                // Flipping low bits makes the impulse differ from the heading while sign and
                // exponent stay the same; an infinite heading comes with a NaN impulse.
                grib->SetInputImpulse({FloatOf(value ^ 0x55), 0.0f, 1.0f});
            }
        } else if (op == kMessageCount + 8) {
            (void)ZNSetDataInt(value & 1 ? "CurrentTeamIndex" : "Weapon.Default.PostLaunchDelay", value >> 1);
        } else if (op == kMessageCount) {
            // The whole 32-bit value goes in unreduced, unlike the physics state below, which is
            // held to 0 to 9.
            if (GribDataContainer* grib = ZNGetGribData(0))
                grib->SetWeaponIndex(WeaponNameEnum(uint32_t(value)));
        } else if (op == kMessageCount + 1) {
            (void)ZNSetDataInt("ActiveGribIndex", value);
        } else if (op == kMessageCount + 2) {
            if (GribDataContainer* grib = ZNGetGribData(0))
                grib->SetPhysicsState(ZNGribPhysicsStateEnum(uint32_t(value) % 10));
        } else if (op == kMessageCount + 3) {
            if (LogicalWeaponManagerService* service = LogicalWeaponManagerService::Get())
                service->EndUtility();
        } else {
            // Adds 0 to 1023, so a value such as 1024 calls Update with the clock unmoved.
            // Messages sent between two of these steps arrive with no update in between.
            now += uint32_t(value) & 0x3FF;
            (void)manager->Update(&now);
        }
    }
    // Tested before the clean-up below, so that it sees the state the input itself left.
    if (CollisionManagerService::GetQuery().Open)
        std::abort(); // a query left open
    // Clean-up after the input: each run sets the match up anew and checks that.
    RemoveInputTasks(world);
    CollisionManagerService::Reset();
    // Undoes SetUpMatch in reverse: the cached handles go first, then the resources they were
    // cached from.
    ZNReleaseGameDataHandles();
    (void)resources->Reset();
    return 0;
}
