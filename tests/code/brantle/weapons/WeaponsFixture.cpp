/*
 * Builds a small running match for the weapon tests and turns what the weapons do into text and
 * numbers that a test can compare. SetUp fills the data values, starts the message registry, relay
 * and listener, and installs a fake weapon world; TearDown undoes this in an order that keeps each
 * service alive while others still use it. Messages a test sends go through the registry by name,
 * and the broadcasts that answer them come back as strings in the listener's list. Time moves only
 * when a test calls Pass or RunUntil, so each test decides when tasks are updated.
 */
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/FollowSceneCamMessage.h"
#include "code/brantle/data/shared/GribSayMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/MessagePayload.h"

#include <algorithm>
#include <cstring>
#include <iterator>

ZEF_IMPLEMENT_CLASS(WeaponHeardListener, Service)
ZEF_IMPLEMENT_CLASS(BlowRecorder, Service)

namespace {

// The broadcasts the listener writes down.
const char* const kWeaponsHeardNames[] = {"Weapon.Delete",
                                          "Camera.ShakeStart",
                                          "Timer.StartRetreatTimer",
                                          "Weapon.Fired",
                                          "Weapon.ResetAimingCursor",
                                          "Weapon.ActivateAccessory",
                                          "Weapon.Selected",
                                          "Weapon.PreSelected",
                                          "Input.EnableGroup",
                                          "Input.DisableGroup",
                                          "GameLogic.DecrementInventory",
                                          "Weapon.LaunchPayload",
                                          "Timer.EndTurn",
                                          "Weapon.DisableWeaponChange",
                                          "Grib.Say",
                                          "Weapon.EnableWeaponChange",
                                          "Weapon.FuseBounceChanged",
                                          "Explosion",
                                          "Land.ClearVoxel",
                                          "Land.NewShape",
                                          "Grib.Poison",
                                          "GameLogic.GunWaiting",
                                          "GameLogic.ApplyDamage",
                                          "Weapon.PlayFireAnim",
                                          "Weapon.EndFireAnim",
                                          "Firepunch.End",
                                          "Weapon.CreateAimingCursor",
                                          "Weapon.CreateSniperCursor",
                                          "Weapon.PostLaunchDelay",
                                          "Weapon.PowerBarLogicStart",
                                          "Weapon.PowerBarLogicEnd",
                                          "Weapon.PoweringUpStart",
                                          "Payload.Deleted",
                                          "Payload.Rest",
                                          "Payload.Launched",
                                          "Payload.Impact",
                                          "Weapon.PlayWindupAnim",
                                          "Weapon.DeleteCursor",
                                          "Acting.Trigger",
                                          "GameLogic.RespawnMine",
                                          "GameLogic.DecrementInventory.Id",
                                          "PackAccessory.Wield",
                                          "PackAccessory.Hide",
                                          "PackAccessory.Trigger",
                                          "HatAccessory.Hide",
                                          "HeldAccessory.Hide",
                                          "Parachute.Dying",
                                          "Grib.Antidote",
                                          "Grib.ResetAnim",
                                          "SkipGo.Launched",
                                          "Comment.Taunt",
                                          "Team.Surrender",
                                          "GribManager.SelectNextGrib",
                                          "LogicEntity.Created",
                                          "Parachute.Kill",
                                          "EFMV.Start",
                                          "EFMV.End",
                                          "Particle.DelGraphicalEmitter",
                                          "CommentaryPanel.ScriptText",
                                          "Payload.Fall",
                                          "GameLogic.DecInventory.IdIndex",
                                          "Starburst.FuseLit",
                                          "Starburst.Launched",
                                          "Grib.Vapourize",
                                          "Camera.FollowSceneCam"};

// The records heard with their int value written down.
const char* const kHeardWithValue[] = {"Grib.Poison",   "Payload.Impact", "GameLogic.DecrementInventory.Id",
                                       "Grib.Antidote", "Grib.ResetAnim", "Particle.DelGraphicalEmitter"};

// The data values the weapons read and write, with their starting values.
const std::pair<const char*, int32_t> kIntValues[] = {{"Grib.WeaponDisableMovement", 0},
                                                      {"RetreatTime", 0},
                                                      {"DefaultRetreatTime", 5000},
                                                      {"AI.BulletCount", 0},
                                                      {"Turn.PayloadFired", 0},
                                                      {"Weapon.Default.PostLaunchDelay", 0},
                                                      {"ObjectCount.Active", 0},
                                                      {"VictoryEndsTurn", 0},
                                                      {"AllianceCount", 2},
                                                      {"Grib.Poison.Default", 0},
                                                      {"Weapon.Melee.TargetInRange", 0},
                                                      {"Weapon.Melee.AccuracyBarActive", 0},
                                                      {"Weapon.Melee.AccuracyBarMode", 0},
                                                      {"FCS.GameOver", 0},
                                                      {"DoubleDamage", 0},
                                                      {"Explosion.HitIndestructible", 0},
                                                      {"Tweaks.MaxPowerUpTime", 1000},
                                                      {"Payload.Deleted.Id", -1},
                                                      {"Payload.Mesh", 0},
                                                      {"Camera.Track.MinEventTime", 1500},
                                                      {"Camera.Entity.TaskId", -1},
                                                      {"Mine.DetonationType", 0},
                                                      {"CurrentTeamIndex", 0},
                                                      {"Weapon.Redbull.MinTime", 300},
                                                      {"Weapon.Redbull.TimeLength", 400}};
// Kept apart from the whole numbers so that AddResource receives a float and stores the value with
// that type. The two aim limits are minus and plus half of pi.
const std::pair<const char*, float> kFloatValues[] = {{"Weapon.MinAimAngle", -1.5707964f},
                                                      {"ShotPower", -1.0f},
                                                      {"Weapon.MaxAimAngle", 1.5707964f},
                                                      {"Tweaks.AimAngleDelta", 0.00001f},
                                                      {"Grib.AimMouseUD.Sensitivity", 0.01f},
                                                      {"Grib.EyeLevelOffset", 10.0f},
                                                      {"Water.Level", -1000.0f},
                                                      {"Weapon.Melee.Accuracy", 0.0f},
                                                      {"Gravity", -0.0005f},
                                                      {"Low.Gravity.Multiplier", 1.0f},
                                                      {"Weapon.Firepunch.Velocity", 0.5f},
                                                      {"Weapon.Firepunch.MinVelocity", 0.0f},
                                                      {"Weapon.Firepunch.GravityMultiplier", 1.0f},
                                                      {"Weapon.Melee.Accuracy.SlowDownTime", 0.0f},
                                                      {"Wind.Speed", 0.0f},
                                                      {"Wind.Direction", 0.0f},
                                                      {"ZNGrib.ParachuteLR", 0.0f},
                                                      {"ZNGrib.ParachuteUD", 0.0f},
                                                      {"Weapon.Redbull.FlapVelocity", 0.2f},
                                                      {"Weapon.Melee.AccuracyBarSpeed", 0.0f},
                                                      {"Weapon.Melee.Accuracy.MinAngle", 0.1f},
                                                      {"Weapon.Melee.Accuracy.SlowDown", 0.5f}};

} // namespace

// Turns a broadcast into one string: its name, followed for some messages by a part of what it
// carries. The casts trust the name, so a message listed with a value must be sent as the type
// that holds it. A plain Send of "Grib.Poison", for example, would have its value read from an
// object that has none; use SendInt for it.
ZefResult WeaponHeardListener::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    const char* name = nullptr;
    // Ids without the registered bit have no name to look up and go straight to the base class.
    // The registry is tested before it is asked, since a message may be handled while no registry
    // exists.
    if ((id & kMsgRegisteredBit) != 0 && MessageRegistrationService::Get() != nullptr &&
        ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(id, &name)) && name != nullptr) {
        std::string heard = name;
        // The value of these two messages is the address of the group's name. It is copied into
        // the string here, giving entries such as "Input.EnableGroup UtilityFire", because the
        // text need not outlast the message.
        if (std::strcmp(name, "Input.EnableGroup") == 0 || std::strcmp(name, "Input.DisableGroup") == 0)
            heard +=
                std::string(" ") + reinterpret_cast<const char*>(static_cast<PointerMessage*>(message)->GetValue());
        else if (std::strcmp(name, "Acting.Trigger") == 0)
            heard += " " + std::to_string(static_cast<ActingTriggerMessage*>(message)->m_Event) + " " +
                     std::to_string(static_cast<ActingTriggerMessage*>(message)->m_Actor);
        else if (std::strcmp(name, "Grib.Say") == 0) {
            // The speech name and slot are read through static functions, so the pointer just
            // tells whether the message is a speech message at all. One of another type is still
            // written down, with a note in place of the details.
            const GribSayMessage* say = ZefMessageAs<GribSayMessage>(message);
            heard += say != nullptr ? std::string(" ") + GribSayMessage::GetSpeechName() + " " +
                                          std::to_string(GribSayMessage::GetGribSlot())
                                    : std::string(" (no speech record)");
        } else if (std::strcmp(name, "Camera.FollowSceneCam") == 0) {
            // Records whether both the camera node and the scene root came along, not which ones
            // they are. A message of another type fails the cast and counts as having no camera.
            const auto* follow = dynamic_cast<const FollowSceneCamMessage*>(message);
            heard += follow != nullptr && follow->m_CameraNode != nullptr && follow->m_SceneRoot != nullptr
                         ? " with its camera"
                         : " without a camera";
        } else if (std::any_of(std::begin(kHeardWithValue), std::end(kHeardWithValue),
                               [name](const char* valued) { return std::strcmp(name, valued) == 0; }))
            heard += " " + std::to_string(static_cast<IntMessage*>(message)->GetValue());
        else if (const ExplosionMessage* explosion =
                     std::strcmp(name, "Explosion") == 0 ? AsExplosionMessage(message) : nullptr)
            m_Explosions.emplace_back(explosion->m_GribDamageMagnitude, explosion->m_LandDamageRadius);
        // Entries are kept in the order of arrival, which lets a test compare the whole list. An
        // explosion appears here by its bare name, while its damage and radius go to m_Explosions.
        m_Heard.push_back(heard);
    }
    // The listener just looks on: each message, named or not, still gets the base class's handling
    // and result.
    return Service::HandleMessage(message);
}

// Stands in for something that can be hit. Both lists grow together, so the same index in m_Damage
// and m_Magnitude belongs to the same blow. SetUp does not create a recorder; a test that wants
// one has to add it.
ZefResult BlowRecorder::HandleMessage(TaskMessage* message)
{
    if (ZefIsMessage(message->GetId(), WeaponMsg::DamageImpulse)) {
        const auto* blow = static_cast<const DamageImpulseMessage*>(message);
        m_Damage.push_back(blow->m_Damage);
        m_Magnitude.push_back(blow->m_Magnitude);
    }
    return Service::HandleMessage(message);
}

// Reports success for every message without delivering it to a Grib. Just the values of the
// physics overrides are kept, in the order sent, so a test can see which states a weapon asked
// for.
ZefResult FakeWeaponWorld::SendMessageToActiveGrib(TaskMessage* message)
{
    if (ZefIsMessage(message->GetId(), WeaponMsg::OverridePhysics))
        m_OverridePhysics.push_back(static_cast<IntMessage*>(message)->GetValue());
    return S_OK;
}

// The steps build on each other: data values first, then the registry with its catalogue, then the
// listener that looks up names in it. An ASSERT leaves this function at once, so the steps after a
// failed one do not run.
void WeaponsFixture::SetUp()
{
    // The capture begins before the base fixture starts, so errors reported during its setup are
    // caught as well.
    m_Errors = std::make_unique<ErrorReportCapture>();
    GameDataFixture::SetUp();
    AddMatch();
    // The name is streamed into each assertion because a failure inside a loop would otherwise not
    // tell which value was refused.
    for (const auto& [name, value] : kIntValues)
        ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
    for (const auto& [name, value] : kFloatValues)
        ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
    // Positions are stored as arrays of three floats, a third type beside the two tables above.
    // All of them start at the origin.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (const char* name : {"Weapon.GraphicalLaunchLocation", "Explosion.DamageEpicentre",
                             "Explosion.ImpulseEpicentre", "Payload.Deleted.LastPosition"})
        ASSERT_EQ(m_Manager->AddResource(XString(name), zero, kMatchSection, 0), S_OK) << name;
    AddRecord<GribPotContainer>("GribPot");
    AddRecord<DamageStatsContainer>("RecentDamage");
    // The collision manager's query state is static and would carry over from an earlier test.
    // Clearing it here means that a query found open in TearDown was opened by the present test.
    CollisionManagerService::Reset();

    m_Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
    m_Kernel.m_Manager->AddTask(m_Registry.Get());
    // Comparing with the full count catches a catalogue that was registered in part. Such a gap
    // would otherwise show up later as a failed lookup of a single name.
    ASSERT_EQ(ZNRegisterMessageCatalogue(m_Registry.Get()), kZNMessageCount);
    m_Relay = static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance());
    m_Kernel.m_Manager->AddTask(m_Relay.Get());
    m_Listener = static_cast<WeaponHeardListener*>(WeaponHeardListener::sClass.CreateInstance());
    m_Kernel.m_Manager->AddTask(m_Listener.Get());
    // The listener receives just what it has registered for. A broadcast whose name is missing
    // from the list is not heard, so a Count of zero for it proves nothing.
    for (const char* name : kWeaponsHeardNames) {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
        // The slot has to exist before the call below, which is given its address to fill in.
        m_Listener->m_Interests.emplace_back();
        // The lookup returns a signed id while interests and messages take an unsigned one. The
        // cast keeps the bits, also for an id that reads as negative.
        const uint16_t interest = uint16_t(id);
        ASSERT_EQ(m_Registry->RegisterInterest(m_Listener.Get(), &interest, &m_Listener->m_Interests.back()), S_OK);
    }
    // The weapons start with a Grib that is walking and has energy. A test that needs another
    // state changes the record after SetUp.
    GribDataContainer* grib = Grib();
    grib->SetPhysicsState(kGPS_Ambulatory);
    grib->SetEnergy(100);
    SetWeaponWorld(&m_World);
}

// Works mostly backwards through SetUp. The interests go while the registry they were made with
// still exists, and the tasks go while the fake world is still installed, so an entity that asks
// the world something on its way out gets the fake's answer.
void WeaponsFixture::TearDown()
{
    m_Listener->m_Interests.clear();
    m_Kernel.m_Manager->RemoveAllTasks();
    SetWeaponWorld(nullptr);
    // The fixture's own references are released after the tasks have left the task manager. The
    // registry goes last, as the relay and the listener were set up on top of it.
    m_Listener = nullptr;
    m_Relay = nullptr;
    m_Registry = nullptr;
    // Has to be checked before the Reset below, which would hide a query that was left open.
    EXPECT_FALSE(CollisionManagerService::GetQuery().Open) << "a collision query was left open";
    CollisionManagerService::Reset();
    GameDataFixture::TearDown();
    // Read after the base fixture is down, so errors reported during its teardown count too. The
    // capture is released last for the same reason.
    EXPECT_EQ(m_Errors->Occurrences("queries do not nest"), 0) << m_Errors->Text();
    m_Errors.reset();
}

// The argument is a point in time, not a duration. It is remembered in m_Time, so that RunUntil
// knows where to go on from.
void WeaponsFixture::Pass(uint32_t timeMs)
{
    m_Time = timeMs;
    m_Kernel.Pass(timeMs);
}

// Advances in whole steps and does not go past the target. From 1000 to 1100 with a step of 30 it
// passes 1030, 1060 and 1090, then stops because 1120 would be too late. The step must be greater
// than zero, or the loop would not end. A target that is already behind runs no pass.
void WeaponsFixture::RunUntil(uint32_t timeMs, uint32_t stepMs)
{
    while (m_Time + stepMs <= timeMs)
        Pass(m_Time + stepMs);
}

// Sends a message that carries nothing but its id. An unknown name fails the test and returns
// before anything is sent. Messages with a value need one of the variants below, as their
// receivers cast to the matching type.
void WeaponsFixture::Send(const char* name)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    TaskMessage message{uint16_t(id)};
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

// For messages whose receivers read one whole number, among them the ones the listener writes down
// with their value.
void WeaponsFixture::SendInt(const char* name, int32_t value)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    IntMessage message{uint16_t(id), value};
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

// The order of the two values matters, because the receiver sees them just by position.
void WeaponsFixture::SendTwoInt(const char* name, int32_t value1, int32_t value2)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    TwoIntMessage message{uint16_t(id), value1, value2};
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

// The message holds the address of the text, not a copy. The text must therefore stay valid for as
// long as a receiver may read it; a string literal always does.
void WeaponsFixture::SendPointer(const char* name, const char* text)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    PointerMessage message{uint16_t(id), reinterpret_cast<uintptr_t>(text)};
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

// The odd starting value is what a failed read returns, so it stands out in the output instead of
// passing for a real 0. EXPECT is used because the fatal ASSERT form cannot stand in a function
// that returns a value.
int32_t WeaponsFixture::Int(const char* name) const
{
    int32_t value = -12345;
    EXPECT_EQ(ZNGetDataInt(name, &value), S_OK) << name;
    return value;
}

// Works like Int. The value must have been stored as a float.
float WeaponsFixture::Float(const char* name) const
{
    float value = -12345.0f;
    EXPECT_EQ(ZNGetDataFloat(name, &value), S_OK) << name;
    return value;
}

// A refused write is recorded as a failure under the value's name, but the test goes on with the
// old value in place.
void WeaponsFixture::SetInt(const char* name, int32_t value)
{
    EXPECT_EQ(ZNSetDataInt(name, value), S_OK) << name;
}

void WeaponsFixture::SetFloat(const char* name, float value)
{
    EXPECT_EQ(ZNSetDataFloat(name, value), S_OK) << name;
}

// Compares whole entries, including any text the listener appended. "Input.EnableGroup Fire" is
// found, while "Input.EnableGroup" alone matches nothing; use CountStartingWith for that.
int WeaponsFixture::Count(const std::string& heard) const
{
    return int(std::count(Heard().begin(), Heard().end(), heard));
}

// Counts a message whatever values follow its name. Searching backwards from position 0 can match
// at the very start alone, so a prefix found later in an entry does not count. A name that begins
// another name counts both: "Weapon.Fire" would also match "Weapon.Fired".
int WeaponsFixture::CountStartingWith(const std::string& prefix) const
{
    return int(std::count_if(Heard().begin(), Heard().end(),
                             [&prefix](const std::string& heard) { return heard.rfind(prefix, 0) == 0; }));
}

// Gives the record itself and not a copy, so what a test sets through it is what the weapons read
// next.
GribDataContainer* WeaponsFixture::Grib(int32_t slot)
{
    return ZNGetGribData(slot);
}

// Adds to the fixture's own task manager, the one that Pass updates and TearDown empties. The id
// is returned so a caller can check it against kNoTask.
TaskId WeaponsFixture::AddTask(BaseTask* task)
{
    return m_Kernel.m_Manager->AddTask(task);
}

// Returns the base type, and callers cast it to the record's real type without a check, so the
// name and the cast must agree. A missing record is reported as a failure and gives null, which
// the caller must not use.
XContainer* WeaponsFixture::StoredRecord(const char* name)
{
    XContainer* record = nullptr;
    EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
    return record;
}
