// The alien abduction over real land with real Gribs: with nobody in range the saucer fails and is
// gone after 9833 ms touching nobody; a Grib behind land, in a bubble or nailed is not taken; the
// nearest Grib rises first and the next follows once it is far enough up; a Grib that died before
// its turn stays down; each dropped Grib takes half its energy as damage, loses its poison and
// falls without damage. The launcher fires only with a target chosen outside the shoulder camera.
// The lift speed stays defined for a zero average height and zero speeds.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/weapons/AlienAbductionLauncherLogicEntity.h"
#include "code/brantle/weapons/AlienAbductionLogicEntity.h"
#include "code/brantle/weapons/graphics/AlienAbductionGraphicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Hands the abduction's messages to the real Gribs and writes down what reaches them.
class AbductionTestWorld : public WeaponWorld
{
public:
    // Damage and integer messages are noted first and then still delivered, so a test can check
    // both what was sent and what the real Grib made of it. m_Gribs must be set before the first
    // message, as the loop dereferences it. A slot without a Grib gives E_FAIL, but its message
    // has been noted by then.
    ZefResult SendMessageToGrib(int32_t slot, TaskMessage* message) override
    {
        if (const auto* blow = dynamic_cast<const DamageImpulseMessage*>(message))
            m_Damage[slot] = blow->m_Damage;
        else if (const auto* value = dynamic_cast<const IntMessage*>(message))
            m_Overrides.emplace_back(slot, value->GetValue());
        for (const ZefPtr<ZNGribLogicEntity>& grib : *m_Gribs)
            if (grib->GetGribIndex() == slot)
                return grib->HandleMessage(message);
        return E_FAIL;
    }
    // Hiding, the end of acting and the camera are only written down; nothing is passed on to the
    // Gribs.
    void SetGribHideFlags(int32_t slot, int32_t flags) override { m_Hidden.emplace_back(slot, flags); }
    void EndGribActing(int32_t slot) override { m_ActingEnded.push_back(slot); }
    void StartSimpleCamera(const char* name, TaskId) override { m_Cameras.push_back(name); }

    // The test's Gribs, by their slots.
    const std::vector<ZefPtr<ZNGribLogicEntity>>* m_Gribs = nullptr;
    // Keyed by slot, so a second blow to the same Grib replaces the first and the order of the
    // blows is lost. The lists below keep the order of arrival, which the tests compare.
    std::map<int32_t, int32_t> m_Damage;
    std::vector<std::pair<int32_t, int32_t>> m_Overrides, m_Hidden;
    std::vector<int32_t> m_ActingEnded;
    std::vector<std::string> m_Cameras;
};

// A director whose camera kind the test sets by hand. Kind 2 is the one in which the launcher must
// refuse to fire.
class AbductionCameraKind : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return m_Kind; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    int32_t m_Kind = 0;
};

class AlienAbductionTest : public UtilityFixture
{
protected:
    // The listed names are the messages the fixture listens for, which Heard then counts. The area
    // of effect compares with a squared distance: 22500 is 150 squared, so a Grib at (-120, 0,
    // 100), with 24400, is outside and one at (90, 0, 0), with 8100, is inside.
    AlienAbductionTest()
        : UtilityFixture({"EFMV.Start", "EFMV.End", "HUD.Target.Selected", "GameLogic.DecrementInventory",
                          "Weapon.Fired", "HeldAccessory.Hide", "Weapon.CreateTargetingCursor"})
    {
        // The world and the camera director are handed out as pointers to members of this fixture,
        // so they must not be used after it is gone.
        m_Abduction.m_Gribs = &m_Gribs;
        SetWeaponWorld(&m_Abduction);
        ZNSetCameraDirector(&m_CameraKind);
        const std::pair<const char*, float> floats[] = {{"Water.Level", -100.0f},
                                                        {"Land.MaxHeight", 50.0f},
                                                        {"Abduction.AreaOfEffect", 22500.0f},
                                                        {"Abduction.ExtraHeight", 150.0f},
                                                        {"Abduction.AverageHeight", 100.0f},
                                                        {"Abduction.NormalSpeed", 2.0f},
                                                        {"Abduction.MaxSpeed", 6.0f},
                                                        {"Abduction.DistanceBetweenGribs", 30.0f}};
        for (const auto& [name, value] : floats)
            SetValue(name, value);
        SetValue("EFMV.Active", 0);
        // Setting fails when the value does not exist yet, and only then is it added. The target
        // points below are handled the same way.
        if (ZefFailed(ZNSetDataInt("Airstrike.HasTarget", 0))) {
            EXPECT_EQ(m_Data->AddResource(XString("Airstrike.HasTarget"), uint32_t(0), 14, 0), S_OK);
        }
        SetValue("Airstrike.IsGribValidTarget", 0);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        for (const char* name : {"Airstrike.TargetPoint", "Payload.Target"}) {
            if (ZefFailed(ZNSetDataVector(name, XVector3{0.0f, 0.0f, 0.0f}))) {
                EXPECT_EQ(m_Data->AddResource(XString(name), origin, 14, 0), S_OK) << name;
            }
        }
        AddManager();
        BuildGround(100.0f, 30.0f); // a block from x = 30 to 70, z from -40 to 40, 100 high
    }
    // The abductions are let go while the world and camera they may use still exist. The director
    // is cleared because it is a member about to be destroyed, and the global pointer to it would
    // dangle.
    ~AlienAbductionTest() override
    {
        m_Abductions.clear();
        ZNSetCameraDirector(nullptr);
    }

    // Adding the task already runs the abduction's start, so state, timer, candidates and lift
    // speed can be read straight from the returned pointer. Everything the start reads must be set
    // before this call. The reference kept in m_Abductions lets a test read the object after the
    // manager has dropped the task.
    AlienAbductionLogicEntity* Start()
    {
        ZefPtr<AlienAbductionLogicEntity> abduction(
            static_cast<AlienAbductionLogicEntity*>(AlienAbductionLogicEntity::sClass.CreateInstance()));
        EXPECT_NE(m_Manager->AddTask(abduction.Get()), kNoTask);
        m_Abductions.push_back(abduction);
        return abduction.Get();
    }
    // Adds to the flags the Grib already has. EndEdit must follow each EditGrib to close the edit.
    void Flag(int32_t slot, uint32_t flags)
    {
        GribDataContainer* grib = EditGrib(slot);
        grib->SetFlags(grib->GetFlags() | flags);
        m_Edit.EndEdit();
    }
    // Reduces the entries to their slots but keeps their order, since the order of lifting is what
    // the tests compare.
    static std::vector<int32_t> Slots(const std::vector<AlienAbductee>& list)
    {
        std::vector<int32_t> slots;
        for (const AlienAbductee& entry : list)
            slots.push_back(entry.Grib);
        return slots;
    }

    AbductionTestWorld m_Abduction;
    AbductionCameraKind m_CameraKind;
    std::vector<ZefPtr<AlienAbductionLogicEntity>> m_Abductions;
};

TEST_F(AlienAbductionTest, NobodyInRangeFailsAndIsGoneAfter9833MsTouchingNobody)
{
    AddGrib(0, {-120.0f, 0.0f, 100.0f});       // outside the area of effect
    AddGrib(1, {90.0f, 0.0f, 0.0f}, 1, false); // in the area, behind the block
    RunTicks(2);
    const XVector3 before = Grib(1)->GetPosition();
    const uint32_t start = m_Time;
    AlienAbductionLogicEntity* abduction = Start();
    const TaskId id = abduction->GetTaskId();
    // With no candidate the failure is decided at the start, not after the arrival, and the timer
    // is a point in match time, not a duration.
    EXPECT_EQ(abduction->GetState(), AlienAbductionLogicEntity::kFailed);
    EXPECT_EQ(abduction->GetTimer(), start + 9833u);
    EXPECT_EQ(Int("EFMV.Active"), 1);
    EXPECT_EQ(Heard("EFMV.Start"), 1);
    EXPECT_EQ(abduction->GetSaucerPosition().y, 250.0f) << "150 over the block's top";
    // Ticks are 20 ms long, so 9833 falls between two of them. The loop stops at 9820, where the
    // task must still exist, and the next tick, at 9840, removes it.
    while (m_Time + 20 <= start + 9833u)
        RunTicks(1);
    EXPECT_NE(m_Manager->GetTask(id), nullptr) << "gone at the first update after the timer";
    RunTicks(1);
    EXPECT_EQ(m_Manager->GetTask(id), nullptr);
    EXPECT_EQ(Int("EFMV.Active"), 0);
    EXPECT_EQ(Heard("EFMV.End"), 1);
    EXPECT_TRUE(m_Abduction.m_Overrides.empty());
    EXPECT_TRUE(m_Abduction.m_Damage.empty());
    EXPECT_NEAR(Grib(1)->GetPosition().x, before.x, 0.01f);
    // None of these bits may be set on a Grib that was only looked at. A Grib that has been lifted
    // and dropped keeps 0x0400.
    EXPECT_EQ(Grib(1)->GetFlags() & 0x4440u, 0u);
}

TEST_F(AlienAbductionTest, TheSeenGribsRiseNearestFirstAndComeDownWithHalfTheirEnergy)
{
    // Slots 1, 4 and 5 lie about 90, 67 and 63 units from the target, well inside the radius of
    // 150. They are passed over for the land, the bubble and the nail, not for their distance.
    AddGrib(0, {-120.0f, 0.0f, 100.0f});          // the active Grib, out of range
    AddGrib(1, {90.0f, 0.0f, 0.0f}, 1, false);    // behind the block
    AddGrib(2, {-60.0f, 0.0f, 0.0f}, 1, false);   // second nearest
    AddGrib(3, {0.0f, 0.0f, -30.0f}, 1, false);   // nearest
    AddGrib(4, {-30.0f, 0.0f, -60.0f}, 1, false); // in a bubble
    AddGrib(5, {20.0f, 0.0f, 60.0f}, 1, false);   // nailed
    RunTicks(5);
    Flag(4, kGribInBubble);
    Flag(5, kGribNailed);
    {
        GribDataContainer* grib = EditGrib(2);
        // An odd energy shows the rounding: half of 81 is dealt as 40 damage, which leaves 41.
        grib->SetEnergy(81);
        grib->SetPoisonRate(5);
        m_Edit.EndEdit();
    }
    // The loop's length is the one stored in the game's Grib model, display or not.
    const GribModelResources models;
    // The model resources above have to exist before the start, because the loop length is read
    // then and would otherwise be 0.
    AlienAbductionLogicEntity* abduction = Start();
    ASSERT_EQ(abduction->GetState(), AlienAbductionLogicEntity::kArriving);
    // Slot 3 is 30 units from the target and slot 2 is 60, so the list is not in slot order.
    EXPECT_EQ(Slots(abduction->GetCandidates()), (std::vector<int32_t>{3, 2}));
    EXPECT_FLOAT_EQ(abduction->GetLiftSpeed(), 5.0f) << "250 / 100 x 2";
    EXPECT_EQ(abduction->GetBeamUpLoopLength(), 1500u);
    // The timer holds the time at which the beam starts. The loop steps past it, and one more tick
    // lets the change of state take place.
    const uint32_t beamAt = abduction->GetTimer();
    while (m_Time <= beamAt)
        RunTicks(1);
    RunTicks(1);
    ASSERT_EQ(abduction->GetState(), AlienAbductionLogicEntity::kBeamingUp);
    EXPECT_EQ(abduction->GetFollowedGrib(), 3);
    EXPECT_EQ(m_Abduction.m_Cameras, (std::vector<std::string>{"AlienAbductionCamera"}));
    EXPECT_EQ(Slots(abduction->GetLifted()), (std::vector<int32_t>{3}));
    // Slot 2 is held although it has not left the ground, so a candidate cannot wander off while
    // it waits.
    EXPECT_NE(Grib(2)->GetFlags() & kGribHeldByAbduction, 0u);
    // The second leaves the ground once the first is 30 units higher than it.
    float gapAtSecondStart = -1.0f;
    // The count of lifted Gribs is taken before and after each tick to catch the one in which the
    // second joins. The tick limit keeps a stuck abduction from looping for ever.
    for (int tick = 0; tick < 400 && abduction->GetState() == AlienAbductionLogicEntity::kBeamingUp; ++tick) {
        const bool waiting = abduction->GetLifted().size() == 1;
        RunTicks(1);
        if (waiting && abduction->GetLifted().size() == 2)
            gapAtSecondStart = Grib(3)->GetPosition().y - Grib(2)->GetPosition().y;
    }
    // The gap is checked once a tick, so the first Grib may overshoot the 30 units by at most one
    // lift step, which is 5 here. If the second never rose, the gap would still be -1 and fail.
    EXPECT_GT(gapAtSecondStart, 30.0f);
    EXPECT_LE(gapAtSecondStart, 30.0f + 5.0f);
    ASSERT_EQ(abduction->GetState(), AlienAbductionLogicEntity::kClosingBeam);
    EXPECT_NEAR(Grib(3)->GetPosition().y, abduction->GetSaucerPosition().y + 3.0f, 0.01f)
        << "held inside the saucer, a unit per slot up";
    EXPECT_EQ(m_Abduction.m_Hidden, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {2, 1}}));
    for (int tick = 0; tick < 2000 && abduction->GetState() != AlienAbductionLogicEntity::kLeaving; ++tick)
        RunTicks(1);
    ASSERT_EQ(abduction->GetState(), AlienAbductionLogicEntity::kLeaving);
    // 40 is half of 81 rounded down and 50 is half of 100. The map sorts by slot, while the list
    // of ended acting below shows that slot 3 was let go first.
    EXPECT_EQ(m_Abduction.m_Damage, (std::map<int32_t, int32_t>{{2, 40}, {3, 50}}));
    EXPECT_EQ(m_Abduction.m_ActingEnded, (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(Grib(2)->GetPoisonRate(), 0u);
    for (int32_t slot : {2, 3}) {
        // Of the two bits, 0x0400 stays on the Grib after the drop and 0x4000 must be cleared.
        EXPECT_EQ(Grib(slot)->GetFlags() & 0x4400u, 0x0400u) << slot << ": an abductee, let go";
        EXPECT_EQ(Pool(slot, 1), 0) << slot << ": the drop does no fall damage";
    }
    // -129 is the bitwise complement of 0x80, so the second message to a Grib undoes the bit the
    // first one set. Both Gribs get the first message before either gets the second.
    const std::vector<std::pair<int32_t, int32_t>> overrides = {{3, 0x80}, {2, 0x80}, {3, -129}, {2, -129}};
    EXPECT_EQ(m_Abduction.m_Overrides, overrides);
    for (int32_t slot : {1, 4, 5})
        EXPECT_EQ(m_Abduction.m_Damage.count(slot), 0u) << slot;
    // The halves reach the Gribs' energy when the turn's damage is applied.
    for (const ZefPtr<ZNGribLogicEntity>& grib : m_Gribs)
        SendToGrib(grib.Get(), "GameLogic.ApplyDamage");
    // The blows were only collected until now: 81 less 40 is 41, and 100 less 50 is 50.
    EXPECT_EQ(Grib(2)->GetEnergy(), 41);
    EXPECT_EQ(Grib(3)->GetEnergy(), 50);
    for (int32_t slot : {0, 1, 4, 5})
        EXPECT_EQ(Grib(slot)->GetEnergy(), 100) << slot;
    RunTicks(200);
    // The task has run out by now, so the state is read through the reference Start kept.
    EXPECT_EQ(m_Abductions.back()->GetState(), AlienAbductionLogicEntity::kFinished);
}

// The clip lengths come from the loaded Grib model and are there only while it is. The inner block
// ends the model's life, so the abduction started after it sees a length of 0 again. An unknown or
// null clip name gives 0 too, not an error.
TEST_F(AlienAbductionTest, WithoutTheGribModelTheLoopTakesNoTime)
{
    EXPECT_EQ(WeaponGribClipMs("BeamUpLoop"), 0u);
    {
        const GribModelResources models;
        EXPECT_EQ(WeaponGribClipMs("BeamUpLoop"), 1500u);
        EXPECT_EQ(WeaponGribClipMs("TelepadVanish"), 1000u);
        EXPECT_EQ(WeaponGribClipMs("NoSuchClip"), 0u);
        EXPECT_EQ(WeaponGribClipMs(nullptr), 0u);
    }
    AlienAbductionLogicEntity* abduction = Start();
    EXPECT_EQ(abduction->GetBeamUpLoopLength(), 0u);
}

TEST_F(AlienAbductionTest, ACandidateThatDiedBeforeItsTurnStaysDown)
{
    AddGrib(0, {-120.0f, 0.0f, 100.0f});
    AddGrib(2, {-60.0f, 0.0f, 0.0f}, 1, false);
    AddGrib(3, {0.0f, 0.0f, -30.0f}, 1, false);
    RunTicks(5);
    AlienAbductionLogicEntity* abduction = Start();
    ASSERT_EQ(Slots(abduction->GetCandidates()), (std::vector<int32_t>{3, 2}));
    {
        GribDataContainer* grib = EditGrib(2);
        // Slot 2 dies after it was chosen and held but before it is lifted, so the check for life
        // has to be made again when its turn comes.
        grib->SetEnergy(0);
        m_Edit.EndEdit();
    }
    for (int tick = 0; tick < 2000 && abduction->GetState() != AlienAbductionLogicEntity::kClosingBeam; ++tick)
        RunTicks(1);
    ASSERT_EQ(abduction->GetState(), AlienAbductionLogicEntity::kClosingBeam);
    EXPECT_EQ(Slots(abduction->GetLifted()), (std::vector<int32_t>{3}));
    EXPECT_EQ(Grib(2)->GetFlags() & kGribHeldByAbduction, 0u) << "its hold released";
    // Slot 3 is still in the saucer at this point, so the latest message is the release of the
    // dead Grib. Without it slot 2 would keep the override it got when it was held.
    EXPECT_EQ(m_Abduction.m_Overrides.back(), (std::pair<int32_t, int32_t>{2, -129}));
}

TEST_F(AlienAbductionTest, TheLiftSpeedStaysDefinedForZeroHeightsAndSpeeds)
{
    struct LiftCase
    {
        float Average, Normal, Maximum, Expected;
    };
    // The speed is the saucer's height over the average height, times the normal speed, kept
    // between the normal and the maximum. An average of 1000 gives 0.05 and is raised to 0.2, one
    // of 10 gives 5 and is cut to 1, and -100 gives -0.5 and is raised to 0.2.
    const LiftCase cases[] = {
        {100.0f, 0.2f, 1.0f, 0.5f},  // the saucer 250 up: 250 / 100 x 0.2
        {1000.0f, 0.2f, 1.0f, 0.2f}, // raised to the normal speed
        {10.0f, 0.2f, 1.0f, 1.0f},   // cut to the maximum
        {0.0f, 0.2f, 1.0f, 1.0f},    // no average height: the maximum
        {100.0f, 0.0f, 0.0f, 1.0f},  // no speed at all: one unit a tick
        {-100.0f, 0.2f, 1.0f, 0.2f}, // a negative height: the normal speed
    };
    for (const LiftCase& c : cases) {
        // The speed is fixed when the abduction starts, so the values go in first. Each abduction
        // is removed again before the next case begins.
        SetValue("Abduction.AverageHeight", c.Average);
        SetValue("Abduction.NormalSpeed", c.Normal);
        SetValue("Abduction.MaxSpeed", c.Maximum);
        AlienAbductionLogicEntity* abduction = Start();
        EXPECT_FLOAT_EQ(abduction->GetLiftSpeed(), c.Expected) << c.Average << " " << c.Normal;
        (void)abduction->RemoveTask();
    }
}

TEST_F(AlienAbductionTest, TheLauncherFiresOnlyWithATargetOutsideTheShoulderCamera)
{
    AddGrib(0, {-120.0f, 0.0f, 100.0f});
    RunTicks(2);
    ZefPtr<AlienAbductionLauncherLogicEntity> launcher(
        static_cast<AlienAbductionLauncherLogicEntity*>(AlienAbductionLauncherLogicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(launcher.Get()), kNoTask);
    // The fixture set this to 0, so the 1 was written by the launcher when it was added. The
    // cursor request carries the launcher's own task id.
    EXPECT_EQ(Int("Airstrike.IsGribValidTarget"), 1);
    EXPECT_EQ(m_UtilityHeard.back(), "Weapon.CreateTargetingCursor " + std::to_string(launcher->GetTaskId()));
    // The live count covers the whole class, so the test compares against this value and not
    // against zero.
    const int before = AlienAbductionLogicEntity::sClass.GetLiveCount();
    // Each refused press lacks one condition: this one has no target, and the next has a target
    // but the camera of kind 2. Neither may create an abduction or use up the weapon.
    Send("Input.FirePressed");
    EXPECT_EQ(ZNSetDataInt("Airstrike.HasTarget", 1), S_OK);
    m_CameraKind.m_Kind = 2;
    Send("Input.FirePressed");
    EXPECT_EQ(AlienAbductionLogicEntity::sClass.GetLiveCount(), before);
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), 0);
    m_CameraKind.m_Kind = 0;
    Send("Input.FirePressed");
    EXPECT_EQ(AlienAbductionLogicEntity::sClass.GetLiveCount(), before + 1);
    // These counts span all three presses, so a message sent by a refused press would show as a 2.
    EXPECT_EQ(Heard("HUD.Target.Selected"), 1);
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), 1);
    EXPECT_EQ(Heard("Weapon.Fired"), 1);
    EXPECT_EQ(Heard("EFMV.Start"), 1);
}

// Headless, the picture has no models; its clips and timers still follow the abduction.
TEST_F(AlienAbductionTest, ThePictureIsMadeOnTheAnnouncementAndFollowsTheAbduction)
{
    // The spawner has to be running before the abduction starts, because the picture is made in
    // answer to the start's announcement and hung below the abduction as its child.
    ZefPtr<GraphicalSpawningService> spawner(
        static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(spawner.Get()), kNoTask);
    AddGrib(0, {-120.0f, 0.0f, 100.0f});
    // One Grib in reach is needed, as an abduction without candidates fails and does not come to
    // the closing of the beam.
    AddGrib(3, {0.0f, 0.0f, -30.0f}, 1, false);
    RunTicks(5);
    AlienAbductionLogicEntity* abduction = Start();
    const TaskId child = m_Manager->GetFirstChildTask(abduction->GetTaskId());
    auto* graphic = dynamic_cast<AlienAbductionGraphicEntity*>(m_Manager->GetTask(child));
    ASSERT_NE(graphic, nullptr);
    EXPECT_STREQ(graphic->GetSaucerClip(), "AbductStart");
    EXPECT_EQ(graphic->GetPosition().y, abduction->GetSaucerPosition().y);
    EXPECT_TRUE(graphic->IsBeamPending());
    for (int tick = 0; tick < 2000 && abduction->GetState() != AlienAbductionLogicEntity::kClosingBeam; ++tick)
        RunTicks(1);
    EXPECT_FALSE(graphic->IsBeamPending());
    EXPECT_NE(graphic->GetClipState(), AlienAbductionGraphicEntity::kClipIdle) << "the beam is closing";
    // Without models each clip has no length, so a few ticks are enough to run from the closing
    // beam to the open doors.
    RunTicks(3);
    EXPECT_EQ(graphic->GetClipState(), AlienAbductionGraphicEntity::kClipDoorsOpen)
        << "no model: the clips end at once";
    for (int tick = 0; tick < 2000 && abduction->GetState() != AlienAbductionLogicEntity::kLeaving; ++tick)
        RunTicks(1);
    EXPECT_STREQ(graphic->GetSaucerClip(), "AbductEnd");
    EXPECT_TRUE(graphic->IsWarpClosing());
    const TaskId id = abduction->GetTaskId();
    RunTicks(200);
    EXPECT_EQ(m_Manager->GetTask(id), nullptr);
    // The picture goes together with its parent. It is looked up by id here because the raw
    // pointer may no longer be valid.
    EXPECT_EQ(m_Manager->GetTask(child), nullptr);
    spawner.Reset();
}

} // namespace
