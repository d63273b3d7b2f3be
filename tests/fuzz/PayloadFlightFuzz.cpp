// libFuzzer target: arbitrary bytes as a payload's property record (sizes, masses, fuses, speeds,
// dampings and flags of any value, NaN and infinities included), the world's gravity, wind and
// water, the launch state, and then the messages a hostile level script or peer could put in
// front of a flying payload: explosions of any size, impulses, earthquakes, arming, forced
// expiry, fire presses, changes of the land and forged events of its own and other payloads,
// with time passing; and, the payload being drawn by the graphical spawning service, forged
// announcements of any task and the picture's own messages with any values. Whatever comes, the payload neither
// crashes, hangs, leaks nor reads out of range, and no collision query is left open.
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTaskWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Passed to each AddResource call below, so the record, the pot and the loose values of one
// input's world share a section.
constexpr uint32_t kSection = 14;

// A cursor over the fuzz input that doesn't own the bytes, so it must not outlive the libFuzzer
// call that supplied them. The order of the reads is the input format: adding, removing or moving
// one shifts every later field and changes what saved inputs mean.
struct Reader
{
    const uint8_t* Data;
    size_t Size;
    // Takes up to four bytes and leaves the missing ones zero. With 34 12 left, a little-endian
    // machine gets 0x1234 and Size drops to 0; from then on each call returns 0 and the cursor
    // stays put. Callers therefore need no length check, but a loop must watch Size to end.
    uint32_t Word()
    {
        uint32_t v = 0;
        const size_t n = Size < 4 ? Size : 4;
        std::memcpy(&v, Data, n);
        Data += n;
        Size -= n;
        return v;
    }
    // Copies the bits instead of converting the number, which is what lets NaN and infinities
    // through: 0x3F800000 becomes 1.0 and 0x7FC00000 a NaN, while a cast would give only large
    // finite values.
    float Float()
    {
        const uint32_t v = Word();
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    // Braces evaluate from left to right, so the three components take consecutive words in order.
    XVector3 Vector() { return {Float(), Float(), Float()}; }
    bool Flag() { return (Word() & 1) != 0; }
};

// Uses up 37 words (148 bytes) whatever their values: 22 for the weapon record, 11 for the float
// resources and 4 for the integer ones. A shorter input is filled out with zeros.
void SetUpWorld(XDataResourceManager* data, Reader* in)
{
    (void)data->Reset(); // an empty manager either way: each input builds its own world
    ZefPtr<PayloadWeaponPropertiesContainer> record(
        static_cast<PayloadWeaponPropertiesContainer*>(PayloadWeaponPropertiesContainer::sClass.CreateInstance()));
    PayloadWeaponPropertiesContainer* p = record.Get();
    p->SetRadius(in->Float());
    p->SetMass(in->Float());
    // The cast lets the upper half of the word's range arrive as negative lifetimes.
    p->SetLifeTime(int32_t(in->Word()));
    p->SetMinTerminalVelocity(in->Float());
    p->SetMaxTerminalVelocity(in->Float());
    p->SetParallelMinBounceDamping(in->Float());
    p->SetTangentialMinBounceDamping(in->Float());
    p->SetSinkDepth(in->Float());
    p->SetMaxPowerUp(in->Word());
    // Held to 0..99999, unlike the neighbouring times, which take the whole word.
    p->SetPreDetonationTime(in->Word() % 100000);
    p->SetArmingRadius(in->Float());
    p->SetArmingCourtesyTime(in->Word());
    p->SetOrientationOption(in->Word());
    p->SetMinSpeedForSkim(in->Float());
    p->SetMaxAngleForSkim(in->Float());
    p->SetSkimDamping(in->Vector());
    p->SetImpulseMagnitude(in->Float());
    p->SetImpulseRadius(in->Float());
    p->SetColliderFlags(in->Word());
    // One word feeds all the switches: bits 0 to 8 are the booleans below, bit 15 picks the
    // record's name and bit 16 the pot's mine setting.
    const uint32_t flags = in->Word();
    p->SetStartsArmed((flags & 1) != 0);
    p->SetDetonatesOnLandImpact((flags & 2) != 0);
    p->SetDetonatesOnExpiry((flags & 4) != 0);
    p->SetDetonatesAtRest((flags & 8) != 0);
    p->SetDetonatesOnFirePress((flags & 16) != 0);
    p->SetIsAffectedByGravity((flags & 32) != 0);
    p->SetIsAffectedByWind((flags & 64) != 0);
    p->SetSkimsOnWater((flags & 128) != 0);
    p->SetDetonatesOnGribImpact((flags & 256) != 0);
    // The shift keeps all the higher bits, so the type also depends on bits 15 and 16. With flags
    // 0x8000, 0x8000 >> 9 is 64 and 64 % 6 is 4, and the same bit names the record
    // kWeaponLandmine. The remainder keeps the value in 0..5.
    p->SetDetonateMultiEffect(DetonationTypeEnum(uint32_t(flags >> 9) % 6));
    // The record is stored under just one of the two names, while the launch picks its name from a
    // separate word, so the two may disagree.
    const char* name = (flags & 0x8000) != 0 ? "kWeaponLandmine" : "kWeaponGrenade";
    (void)data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kSection, 0);
    ZefPtr<GribPotContainer> pot(static_cast<GribPotContainer*>(GribPotContainer::sClass.CreateInstance()));
    pot->SetSpawnMineEveryTurn((flags & 0x10000) != 0);
    (void)data->AddResource(XString("GribPot"), static_cast<XContainer*>(pot.Get()), kSection, 0);
    // Each name takes the next word in list order, so reordering the list reassigns the values of
    // existing inputs.
    for (const char* value : {"Gravity", "Low.Gravity.Multiplier", "Water.Level", "Water.ExpiryDepth", "Wind.Speed",
                              "Wind.Direction", "Payload.SinkSpeed.Min", "Payload.SinkSpeed.Max", "Bounce.MinSpeed",
                              "Earthquake.ImpulseMagnitudeMax", "Earthquake.ImpulseMagnitudeMin"})
        (void)data->AddResource(XString(value), in->Float(), kSection, 0);
    for (const char* value : {"Wind.Mode", "Mine.DetonationType", "Payload.Deleted.Id", "Payload.Mesh"})
        (void)data->AddResource(XString(value), int32_t(in->Word()), kSection, 0);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    (void)data->AddResource(XString("Payload.Deleted.LastPosition"), origin, kSection, 0);
    // Must follow the additions above, since it works on the resources of this input's world.
    // ZNReleaseGameDataHandles is its counterpart at the end of each input.
    ZNCacheGameDataHandles();
}

// The status is dropped and id starts at -1, so a name for which FindMessage writes nothing yields
// -1, which the callers' cast to uint16_t turns into 65535.
int16_t IdOf(MessageRegistrationService* registry, const char* name)
{
    int16_t id = -1;
    (void)registry->FindMessage(name, &id);
    return id;
}

// Indexed directly by the step's op, so its seven entries must match the op < 7 test in the loop.
const char* const kEvents[] = {"Payload.Expire",
                               "Payload.CollideWithLand",
                               "Payload.CollideWithWater",
                               "Payload.CollideWithDisarmPlane",
                               "Payload.CollideWithExpiryPlane",
                               "Payload.TerminalVelocity",
                               "Payload.Detonate"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

// Builds the world, launches one payload, plays messages at it and takes everything down again.
// The set-up and launch read 48 words, so an input of 192 bytes or fewer sends no messages and
// only checks launch and teardown.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XDataResourceManager* resources = ZefGetDataResourceManager();
    if (resources == nullptr)
        std::abort();
    Reader in{data, size};
    SetUpWorld(resources, &in);
    CollisionManagerService::Reset();
    // Made on the first input and reused by all later ones, which is why the clock is set back to
    // 0 next and RemoveInputTasks has to run at the end.
    static const TaskWorld world = MakeTaskWorld();
    TaskManager* manager = world.Manager.Get();
    MessageRegistrationService* const registry = world.Registry.Get();
    (void)manager->ResetTime(0);
    // Added and given one update before the payload exists, so the service is already in place
    // when the payload joins the manager.
    ZefPtr<BaseTask> spawner(static_cast<BaseTask*>(GraphicalSpawningService::sClass.CreateInstance()));
    manager->AddTask(spawner.Get());
    // Time only moves forward from here: 256 steps of at most 4095 reach 1049320, far from
    // wrapping a uint32_t.
    uint32_t now = 1000;
    (void)manager->Update(&now);

    const uint32_t flags = in.Word();
    ZefPtr<ParabolicPayloadLogicEntity> payload(
        static_cast<ParabolicPayloadLogicEntity*>(ParabolicPayloadLogicEntity::sClass.CreateInstance()));
    // If the landmine name is refused, the grenade is tried. The second result is ignored, so the
    // run goes on with whatever the payload then has.
    if (!payload->SetWeaponProperties((flags & 1) != 0 ? "kWeaponLandmine" : "kWeaponGrenade"))
        (void)payload->SetWeaponProperties("kWeaponGrenade");
    payload->SetPosition(in.Vector());
    payload->SetVelocity(in.Vector());
    payload->SetInitialOffset(in.Vector());
    payload->SetLifeTime(int32_t(in.Word()));
    payload->SetPlacedOnLand((flags & 2) != 0);
    payload->SetDud((flags & 4) != 0);
    // The launch state is set before this call, as the manager may run the task once it is added.
    // The id is kept by value because the payload may leave the manager during the loop.
    const TaskId id = manager->AddTask(payload.Get());

    // Each step reads at least its op word, so the loop ends when the bytes do, and the cap bounds
    // the work for long inputs. A step cut short is completed with zeros.
    for (int steps = 0; steps < 256 && in.Size > 0; ++steps) {
        // Ops 0 to 6 are payload events, 7 to 12 the other messages, and 13 lets time pass. A word
        // of 20 gives 6, which is Payload.Detonate.
        const uint32_t op = in.Word() % 14;
        if (op < 7) {
            const int16_t event = IdOf(registry, kEvents[op]);
            // The id word is read only when the event is not the payload's own, so this bit also
            // shifts the fields after it.
            const bool own = (in.Word() & 1) != 0;
            PayloadEventMessage message(uint16_t(event), own ? id : TaskId(in.Word()), in.Word(), in.Vector(),
                                        in.Vector(), in.Vector());
            (void)MessageRegistrationService::SendMessage(&message);
        } else if (op == 7) {
            const int16_t explosion = IdOf(registry, "Explosion");
            ExplosionMessage message(in.Vector(), in.Vector(), in.Vector(), in.Float(), in.Float(), in.Float(),
                                     in.Float(), in.Float(), 1000, 0, 0);
            // The constructor is not given an id, so it must be filled in before sending.
            message.m_Id = uint16_t(explosion);
            (void)MessageRegistrationService::SendMessage(&message);
        } else if (op == 8) {
            // Addressed to the payload's own id, where the explosion above goes out through the
            // registration service.
            DamageImpulseMessage blow(uint16_t(IdOf(registry, "Damage.Impulse")), int32_t(in.Word()), in.Vector(),
                                      in.Float(), in.Vector(), 0, false, 0, 0);
            (void)ZefSendTaskMessage(&blow, id, false);
        } else if (op == 9) {
            static const char* const kPlain[] = {"Land.NewShape", "Earthquake.Impulse", "Input.FirePressed",
                                                 "Payload.Disarm"};
            TaskMessage message(uint16_t(IdOf(registry, kPlain[in.Word() % 4])));
            (void)MessageRegistrationService::SendMessage(&message);
        } else if (op == 10) {
            const bool own = (in.Word() & 1) != 0;
            IntMessage arm(uint16_t(IdOf(registry, "Payload.Arm")), own ? int32_t(id) : int32_t(in.Word()));
            (void)MessageRegistrationService::SendMessage(&arm);
            // The two spellings differ only in case, so name matching meets both.
            const char* text = (in.Word() & 1) != 0 ? "kWeaponGrenade" : "kweapongrenade";
            // The message carries an address, so it points at a string literal, which lives as
            // long as the program. A number taken from the input would be a wild pointer.
            PointerMessage expire(uint16_t(IdOf(registry, "Payload.ForceExpiry")), reinterpret_cast<uintptr_t>(text));
            // Sent when the low two bits are zero, one value in four; otherwise the step only
            // arms.
            if ((in.Word() & 3) == 0)
                (void)MessageRegistrationService::SendMessage(&expire);
        } else if (op == 11) {
            // An announcement of the payload, of another task, or of nothing at all.
            const bool own = (in.Word() & 1) != 0;
            IntMessage created(uint16_t(IdOf(registry, "LogicEntity.Created")), own ? int32_t(id) : int32_t(in.Word()));
            (void)MessageRegistrationService::SendMessage(&created);
        } else if (op == 12) {
            // The picture's messages with any value, broadcast or handed to the payload's children.
            static const char* const kPicture[] = {"Payload.Sink",
                                                   "Payload.LogicallyArmed",
                                                   "Payload.Disarm",
                                                   "Payload.Bounce",
                                                   "Payload.BigJump",
                                                   "Payload.SmallJump",
                                                   "Payload.AdjustExpiry",
                                                   "Payload.Land",
                                                   "Payload.Fall",
                                                   "Payload.GetMesh",
                                                   "Camera.WriteGraphicTaskId",
                                                   "Payload.PlayIntermediateAnim",
                                                   "Payload.ChangeToSecondMesh",
                                                   "Payload.Impact",
                                                   "Payload.AttachMesh",
                                                   "Payload.DetachMesh"};
            // The remainder must equal the length of kPicture.
            IntMessage message(uint16_t(IdOf(registry, kPicture[in.Word() % 16])), int32_t(in.Word()));
            // An odd word broadcasts. An even one goes to the payload's children, but only while
            // the manager still knows the id, since an earlier message may have ended the payload.
            if ((in.Word() & 1) != 0)
                (void)MessageRegistrationService::SendMessage(&message);
            else if (manager->GetTask(id) != nullptr)
                (void)manager->SendMessageToChildren(&message, id);
        } else {
            // Advances by 0 to 4095, so an update with no time passed is tried too.
            now += in.Word() & 0xFFF;
            (void)manager->Update(&now);
        }
    }
    // Checked before the teardown, because the Reset below could hide a query left open.
    if (CollisionManagerService::GetQuery().Open)
        std::abort(); // a query left open
    // Users go before what they use: the payload reference and the tasks first, then the collision
    // service, then the cached handles, and the resources last.
    payload.Reset();
    RemoveInputTasks(world);
    CollisionManagerService::Reset();
    ZNReleaseGameDataHandles();
    (void)resources->Reset(); // the next input starts from an empty manager
    return 0;
}
