/*
 * Builds the small world the Grib tests run in and gives them short ways to drive and inspect it.
 * The constructor fills the data manager with the tweaks and records, caches the handles to them
 * and starts a listening task that writes the broadcasts it hears into m_Heard as text. A test
 * then lays ground, adds Gribs or their manager, sends messages and moves the clock on with
 * RunTicks, and reads the outcome from the records, from m_Heard or from m_Graves. The destructor
 * takes it all down in a fixed order and clears the global pointers, so that fixtures can follow
 * one another in one process.
 */
#include "tests/code/brantle/grib/GribTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/GravestoneMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/code/brantle/data/DataTestSupport.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kGribTestSupportSection = 14;

// Adds a fresh record under the given name. The returned pointer is a plain one: the local
// reference ends here, and the data manager's own keeps the record alive.
template <class Record> Record* AddRecord(XDataResourceManager* data, const char* name)
{
    ZefPtr<Record> record = NewRecord<Record>();
    EXPECT_EQ(data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kGribTestSupportSection, 0),
              S_OK)
        << name;
    return record.Get();
}

// The form must hold exactly one integer conversion: "Grib.Data%.2d" gives "Grib.Data00",
// "Grib.Data01" and so on. Names are cut at 63 characters.
template <class Record> void AddRecords(XDataResourceManager* data, const char* form, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), form, i);
        AddRecord<Record>(data, name);
    }
}

// The values the Gribs read, as the shipped tweak bank has them.
const std::pair<const char*, float> kFloats[] = {
    {"Gravity", -0.0005f},
    {"Low.Gravity.Multiplier", 1.0f},
    {"ZNGrib.SlideAngle_Default", 53.13f},
    {"ZNGrib.SlideAngle_Slippy", 14.07f},
    {"ZNGrib.SlideFriction_Default", 0.95f},
    {"ZNGrib.SlideFriction_Slippy", 0.999f},
    {"ZNGrib.StartSlideVel_Default", 0.1f},
    {"ZNGrib.StartSlideVel_Slippy", 0.01f},
    {"ZNGrib.StopSlideVel_Default", 0.06f},
    {"ZNGrib.StopSlideVel_Slippy", 0.01f},
    {"ZNGrib.JumpHeight", 12.0f},
    {"ZNGrib.JumpDistance", 40.0f},
    {"ZNGrib.ForwardFlipHeight", 35.0f},
    {"ZNGrib.ForwardFlipDistance", 25.0f},
    {"ZNGrib.BackflipHeight", 40.0f},
    {"ZNGrib.BackflipDistance", 15.0f},
    {"ZNGrib.VerticalJumpHeight", 25.0f},
    {"ZNGrib.AftertouchStrength", 0.03f},
    {"ZNGrib.AftertouchDelta", 0.05f},
    {"Grib.Walk.Speed", 0.004f},
    {"Grib.VelocityScale", 1.0f},
    {"Grib.AimMouseLR.Sensitivity", 1.0f},
    {"Grib.Collision.ZOffset", 0.0f},
    {"Grib.FallDamageRatio", 10.0f},
    {"Grib.Drown.HeightOffset", 10.0f},
    {"Grib.DeathGribDamageMagnitude", 20.0f},
    {"Grib.DeathImpulseMagnitude", 0.25f},
    {"Grib.DeathGribDamageRadius", 35.0f},
    {"Grib.DeathLandDamageRadius", 25.0f},
    {"Grib.DeathImpulseRadius", 50.0f},
    {"Grib.Zap.XZRange", 300.0f},
    {"Grib.Zap.YRange", 100.0f},
    {"Shield.DamageScale", 0.5f},
    {"Wind.Speed", 0.0f},
    {"Wind.Direction", 0.0f},
    {"Water.Level", -200.0f},
    {"DamageGraphic.Offset", 0.0f},
};

// Integer values, kept apart from the floats because the C++ type picks the kind of resource that
// is added. Indices and ids start at -1, which is no slot, so a test can tell that nothing has
// been chosen or hurt yet.
const std::pair<const char*, int32_t> kInts[] = {
    {"Wind.Mode", 0},
    {"Grib.Poison.Default", 5},
    {"Grib.Zap.MinTime", 3000},
    {"Grib.Zap.MaxTime", 8000},
    {"Grib.WeaponDisableMovement", 0},
    {"DoubleDamage", 0},
    {"LastActiveGribIndex", -1},
    {"MostRecentlyActiveGrib", -1},
    {"CurrentTeamIndex", -1},
    {"AllianceCount", 0},
    {"SurvivingTeamIndex", -1},
    {"SameTeamNextTurn", 0},
    {"DeadGrib.Id", -1},
    {"DamagedGrib.Id", -1},
    {"DamageTypeTaken", -1},
    {"DamageGraphic.Amount", 0},
    {"Turn.FirstBlood", 0},
    {"Turn.EnemyDamage", 0},
    {"Turn.FriendlyDamage", 0},
    {"Turn.MaxDamage", 0},
    {"Turn.PayloadFired", 0},
    {"Turn.Mistake", 127},
    {"Turn.Boring", 0},
    {"EFMV.Active", 0},
};

// The broadcasts the listener writes down.
const char* const kHeardNames[] = {
    "Grib.Died",
    "GameLogic.AddMeToDeathQueue",
    "ZNGribManager.UnspawnGrib",
    "GribManager.SurrenderTeamById",
    "Grib.Damaged",
    "GameLogic.FriendlyDamage",
    "GameLogic.EnemyDamage",
    "Grib.Drowning",
    "Grib.WaterDeath",
    "Grib.LandDeath",
    "Comment.Poison",
    "Gravestone.Create",
    "Acting.Trigger",
    "GameLogic.DecrementWeaponDelays",
    "GribSelect.GribSelected",
    "Explosion",
    "AI.GribCommandCompleted",
    "AI.MoveFailed",
    "Jetpack.Kill",
    "Input.FirePressed",
    "Input.FireUtilPressed",
    "Input.FireUtilReleased",
};

// Broadcasts without a value.
bool IsPlainMessage(const std::string& name)
{
    // Guards the listener's cast to IntMessage. A name added to the heard list whose message is
    // not an IntMessage belongs here too, or the listener would read a value that is not there;
    // "Explosion" is listed although its message carries data, because that data is not a single
    // integer.
    for (const char* plain : {"Grib.Damaged", "GameLogic.DecrementWeaponDelays", "GribSelect.GribSelected", "Explosion",
                              "Gravestone.Create", "AI.MoveFailed", "Jetpack.Kill", "Input.FirePressed",
                              "Input.FireUtilPressed", "Input.FireUtilReleased"})
        if (name == plain)
            return true;
    return false;
}

} // namespace

// The order matters: message names are registered before they are looked up, and values and
// records are added before the handles to them are cached and the movement tweaks are read.
GribFixture::GribFixture()
{
    ZNRegisterMessageCatalogue(m_Registry.Get());
    for (const auto& [name, value] : kFloats)
        EXPECT_EQ(m_Data->AddResource(XString(name), value, kGribTestSupportSection, 0), S_OK) << name;
    for (const auto& [name, value] : kInts)
        EXPECT_EQ(m_Data->AddResource(XString(name), value, kGribTestSupportSection, 0), S_OK) << name;
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(m_Data->AddResource(XString("DamageGraphic.Position"), zero, kGribTestSupportSection, 0), S_OK);
    AddRecords<GribDataContainer>(m_Data, "Grib.Data%.2d", kGribSlotCount);
    AddRecords<WeaponInventory>(m_Data, "Inventory.Grib%.2d", kGribSlotCount);
    AddRecords<AIParametersContainer>(m_Data, "AIParams.Grib%.2d", kGribSlotCount);
    AddRecords<TeamDataContainer>(m_Data, "Team.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(m_Data, "Inventory.Team%.2d", kTeamSlotCount);
    AddRecords<TeamPersistDataContainer>(m_Data, "TeamPersist.Data%.2d", kTeamSlotCount);
    AddRecords<WeaponInventory>(m_Data, "Inventory.Alliance%.2d", kAlliedGroupCount);
    AddRecord<GameInitData>(m_Data, "GM.GameInitData");
    AddRecord<GribPotContainer>(m_Data, "GribPot");
    // The explicit int32_t picks the integer kind of resource, as for the values in the table.
    EXPECT_EQ(m_Data->AddResource(XString("ActiveGribIndex"), int32_t(-1), kGribTestSupportSection, 0), S_OK);
    ZNCacheGameDataHandles();
    ReadGribMovementTweaks();
    // A fixed seed makes each fixture begin with the same logic numbers, which the replay test
    // needs for its repeated runs.
    ZefLogicRandomSeed(1234);

    m_Hearer = MakeTask<LogicAlpha>("hearer");
    m_Hearer->m_Log = false;
    m_Manager->AddTask(m_Hearer.Get());
    for (const char* name : kHeardNames) {
        uint16_t id = Id(name);
        // Each interest gets an element of its own first, for the registration to write into.
        m_HearerInterests.emplace_back();
        EXPECT_EQ(m_Registry->RegisterInterest(m_Hearer.Get(), &id, &m_HearerInterests.back()), S_OK) << name;
    }
    // Writes a message down as its name, followed by a space and its value if it has one: a
    // "Grib.Died" carrying 2 becomes "Grib.Died 2". Gravestones are also copied whole, since the
    // message may be gone once the handler returns. The lambda holds the fixture's address, so the
    // task must not hear anything after the fixture has ended.
    m_Hearer->m_OnMessage = [this](RecordingTask<LogicEntity>*, TaskMessage* message) {
        const char* name = nullptr;
        if (ZefSucceeded(m_Registry->GetMessageName(message->GetId(), &name)) && name != nullptr) {
            std::string heard = name;
            if (heard == "Acting.Trigger")
                heard += " " + std::to_string(static_cast<ActingTriggerMessage*>(message)->m_Event);
            else if (heard == "Gravestone.Create")
                m_Graves.push_back(*static_cast<GravestoneMessage*>(message));
            else if (!IsPlainMessage(heard))
                heard += " " + std::to_string(static_cast<IntMessage*>(message)->GetValue());
            m_Heard.push_back(heard);
        }
        return S_OK;
    };
}

// Ends the edit that EditGrib may have left open, then drops the listener's interests before the
// tasks go, so that nothing is written down during the teardown. The fixture's own references
// follow, and last the global pointers, which would otherwise outlive what they point to.
GribFixture::~GribFixture()
{
    m_Edit.EndEdit();
    m_HearerInterests.clear();
    m_Manager->RemoveAllTasks();
    m_Gribs.clear();
    m_GribManager.Reset();
    m_Hearer.Reset();
    ZNSetGribManagerView(nullptr);
    ZNSetCameraDirector(nullptr);
}

// Lays flat ground with its top at y = 0 and, if blockHeight is above zero, a block standing on
// it. blockX is the block's near edge: four cells of 10 make it 40 wide, hence the 20 added to
// find its centre. BuildGround(8, 40) puts the centre at x = 60, y = 4, so the block reaches from
// x = 40 to 80 and up to y = 8.
void GribFixture::BuildGround(float blockHeight, float blockX)
{
    ZefPtr<LandFrameStore> ground = MakeStore("ground", 30, 1, 30, 1);
    ground->m_Scale = {10, 10, 10};
    ground->m_Position = {0, -5, 0};
    std::vector<LandFrameStore*> frames = {ground.Get()};
    // Declared outside the condition because the frame list holds plain pointers, and the block
    // has to live until the land is built.
    ZefPtr<LandFrameStore> block;
    if (blockHeight > 0.0f) {
        block = MakeStore("block", 4, 1, 8, 1);
        block->m_Scale = {10, blockHeight, 10};
        block->m_Position = {blockX + 20.0f, blockHeight / 2.0f, 0};
        frames.push_back(block.Get());
    }
    ZefPtr<LandFrameStore> root = MakeRoot("Level", frames);
    ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
}

// Lays one tilted slab. normalY is the upward part of the surface's unit normal, the cosine of the
// tilt, and must lie between -1 and 1: 1 is level, and 0.6 tilts by about 53.13 degrees, the
// default slide angle in the table above.
void GribFixture::BuildSlope(float normalY)
{
    ZefPtr<LandFrameStore> ground = MakeStore("slope", 30, 1, 30, 1);
    ground->m_Scale = {10, 10, 10};
    ground->m_Position = {0, -5, 0};
    ground->m_Orientation = {std::acos(normalY), 0, 0};
    ZefPtr<LandFrameStore> root = MakeRoot("Level", {ground.Get()});
    ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
}

// Fills the slot's record first, since Spawn is given nothing but the slot, then adds the task,
// spawns it and, if asked, activates it. The team is stored in one byte, so -1 would become 255.
ZNGribLogicEntity* GribFixture::AddGrib(int32_t slot, const XVector3& position, int32_t team, bool active)
{
    {
        // Lives in a block of its own so that the write is over before the Grib is made and
        // spawned.
        GameDataWriteHandle edit;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &edit);
        d->SetActive(true);
        d->SetPosition(position);
        d->SetTeamIndex(uint8_t(team));
        d->SetEnergy(100);
    }
    ZefPtr<ZNGribLogicEntity> grib(static_cast<ZNGribLogicEntity*>(ZNGribLogicEntity::sClass.CreateInstance()));
    EXPECT_NE(m_Manager->AddTask(grib.Get()), kNoTask);
    grib->Spawn(slot);
    // Not the same as the record's active flag, which is set above for every Grib added here; this
    // one is called on the logic entity.
    if (active)
        grib->SetActive(true);
    m_Gribs.push_back(grib);
    return grib.Get();
}

// Adds the manager as a task and keeps a reference until the destructor. It spawns no Gribs
// itself; the replay test sends "GribManager.Reinitialise" afterwards.
ZNGribManagerService* GribFixture::AddManager()
{
    m_GribManager =
        ZefPtr<ZNGribManagerService>(static_cast<ZNGribManagerService*>(ZNGribManagerService::sClass.CreateInstance()));
    EXPECT_NE(m_Manager->AddTask(m_GribManager.Get()), kNoTask);
    return m_GribManager.Get();
}

// Moves the clock by 20 and runs one pass for each tick, so 50 ticks advance it by 1,000. The time
// carries on from earlier calls, and a count of zero or less does nothing.
void GribFixture::RunTicks(int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        m_Time += 20;
        Pass(m_Time);
    }
}

// Looks the number up by name. An unknown name fails the test without stopping it and, if the
// lookup leaves the -1 alone, returns 65535.
uint16_t GribFixture::Id(const char* name)
{
    int16_t id = -1;
    EXPECT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    return uint16_t(id);
}

// Broadcasts through the registration service, so whoever registered an interest hears it, the
// fixture's listener included.
void GribFixture::Send(const char* name)
{
    TaskMessage message(Id(name));
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

void GribFixture::SendInt(const char* name, int32_t value)
{
    IntMessage message(Id(name), value);
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

// The message type has to be the one the receiver expects for that name, as receivers cast to it;
// the listener, for one, reads valued messages as integers.
void GribFixture::SendFloat(const char* name, float value)
{
    FloatMessage message(Id(name), value);
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

// Hands the message straight to one Grib without the service, so other Gribs and the listener do
// not receive it.
void GribFixture::SendToGrib(ZNGribLogicEntity* grib, const char* name)
{
    TaskMessage message(Id(name));
    EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&message)));
}

void GribFixture::SendIntToGrib(ZNGribLogicEntity* grib, const char* name, int32_t value)
{
    IntMessage message(Id(name), value);
    EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&message)));
}

// Uses the fixture's one handle, which stays open after the return and is ended by the destructor
// at the latest. AddGrib has a handle of its own instead.
GribDataContainer* GribFixture::EditGrib(int32_t slot)
{
    return ZNGetGribDataForWrite(slot, &m_Edit);
}

// Returns the pending pool damage of one kind, or -1 if the list does not reach that far, which
// keeps "no entry" apart from an entry of 0. A negative kind turns into a huge unsigned number and
// gives -1 as well.
int32_t GribFixture::Pool(int32_t slot, int kind)
{
    const GribDataContainer* d = Grib(slot);
    return d->m_PoolDamagePending.GetCount() > uint32_t(kind) ? d->m_PoolDamagePending[uint32_t(kind)] : -1;
}

// The odd starting value makes a failed read easy to spot in whatever comparison follows.
int32_t GribFixture::Int(const char* name)
{
    int32_t value = -12345;
    EXPECT_EQ(ZNGetDataInt(name, &value), S_OK) << name;
    return value;
}

// Matches the whole text, value included: "Grib.Died" alone does not count an entry "Grib.Died 2".
int GribFixture::Count(const std::string& heard) const
{
    int n = 0;
    for (const std::string& h : m_Heard)
        n += h == heard;
    return n;
}

// Looks through the events the Grib holds at this moment, so ask after the tick that should have
// raised the event.
bool GribFixture::HasEvent(const ZNGribLogicEntity* grib, int32_t code) const
{
    for (const GribAnimEvent& e : grib->GetAnimEvents())
        if (e.Code == code)
            return true;
    return false;
}
