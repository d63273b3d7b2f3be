// The ninja rope with a real Grib by a real wall: the hook flies along the aim and strikes the
// wall, the Grib hangs in the overridden physics state and swings, letting go hands it back to its
// own physics with the swing's velocity; each strike counts one of "Ninja.NumShots" (with its
// text), and letting go of the last ends the utility; -1 counts nothing and shows no text.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/weapons/NinjaRopeUtilityLogicEntity.h"
#include "code/brantle/weapons/RopeCatchable.h"
#include "code/brantle/weapons/graphics/NinjaRopeUtilityGraphicalEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Plays the rope through its states on built ground: a Grib is placed and aimed, the utility is
// added for it, a press sends the hook off, ticks carry it to a strike, and a further press lets
// go. The tests follow the state, the shots left, the physics overrides logged by the world and
// the messages heard. The order is fixed, as the utility is added for a Grib that is already in
// slot 0. Further cases check the drawn segments, first as plain geometry and then against the
// live rope, and a caught object that hangs from the Grib instead.
constexpr float kRopeShotsHalfPi = 1.5707964f;

class NinjaRopeShots : public UtilityFixture
{
protected:
    NinjaRopeShots()
        : UtilityFixture({"Utility.Delete", "CommentaryPanel.CrateText", "GameLogic.DecrementInventory.Id",
                          "NinjaRope.Kill", "NinjaRope.Retracted"})
    {
        SetValue("FETXT.NinjaLastShot", "Last rope shot!");
        // Holds a number mark and a text mark, so a test can see that the count is filled in and
        // the other is left alone.
        SetValue("RopeShotsRemaining", "%d rope shots left %s");
        SetValue("CommentaryPanel.Comment", "");
        SetValue("Weapon.MinAimAngle", 0.0f);
        SetValue("Weapon.MaxAimAngle", 0.0f);
    }
    ~NinjaRopeShots() override { m_Rope.Reset(); }

    // A Grib in the air before a tall wall (its near face at x = 30), facing it and aiming up.
    void StartRope(int32_t shots)
    {
        BuildGround(300.0f, 30.0f);
        AimingGrib({0.0f, 150.0f, 0.0f}, 0.8f, 1);
        AddRope(shots);
    }
    // The Grib in slot 0, facing +x and aiming at the angle, after the ticks.
    void AimingGrib(const XVector3& at, float aim, int ticks)
    {
        m_World.m_Grib = AddGrib(0, at);
        {
            // The inner block closes the write handle before the ticks below run on the data.
            GameDataWriteHandle edit;
            GribDataContainer* d = ZNGetGribDataForWrite(0, &edit);
            // A quarter turn about the vertical axis, which turns the Grib from +z to +x, towards
            // the wall.
            d->SetOrientation({0.0f, kRopeShotsHalfPi, 0.0f});
            d->SetWeaponAngle(aim);
        }
        // The number of ticks decides how the Grib starts: one leaves it in the air at height 150,
        // while five let a Grib placed at ground level settle into walking.
        RunTicks(ticks);
    }
    void AddRope(int32_t shots)
    {
        // The shot count and the active Grib are both in place before the utility is added as a
        // task.
        SetValue("Ninja.NumShots", shots);
        EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
        m_Rope = ZefPtr<NinjaRopeUtilityLogicEntity>(
            static_cast<NinjaRopeUtilityLogicEntity*>(NinjaRopeUtilityLogicEntity::sClass.CreateInstance()));
        ASSERT_NE(m_Manager->AddTask(m_Rope.Get()), kNoTask);
        // The added utility is the one others find through Current; removing its task sets that
        // back to null.
        ASSERT_EQ(NinjaRopeUtilityLogicEntity::Current(), m_Rope.Get());
    }
    // Fires and flies the hook until it strikes.
    void Strike()
    {
        Press();
        ASSERT_EQ(m_Rope->GetState(), kRopeHookFlying);
        // Stops after 50 ticks if nothing is met. The loop also ends when the hook retracts, so
        // the check after it is what proves a strike.
        for (int i = 0; i < 50 && m_Rope->GetState() == kRopeHookFlying; ++i)
            RunTicks(1);
        ASSERT_EQ(m_Rope->GetState(), kRopeSwinging);
    }
    ZefPtr<NinjaRopeUtilityLogicEntity> m_Rope;
};

TEST_F(NinjaRopeShots, TheHookStrikesTheWallAndTheGribSwingsAndLetsGo)
{
    StartRope(-1);
    Strike();
    // A copy, because the ticks below go on working with the rope's points. While the Grib swings,
    // the first point is the hook.
    const RopePoint hook = m_Rope->GetSwing().GetPoints().front();
    EXPECT_NEAR(hook.Position.x, 30.0f, 1.5f) << "on the wall's face";
    EXPECT_GT(hook.Position.y, 10.0f);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Override);
    EXPECT_EQ(m_World.m_Overrides, std::vector<int32_t>{8});
    EXPECT_EQ(m_World.m_Cameras, std::vector<std::string>{"Ninja"});
    EXPECT_EQ(m_Rope->GetShotsRemaining(), -1);
    EXPECT_EQ(Heard("CommentaryPanel.CrateText"), 0) << "unlimited shots show no text";

    const XVector3 before = Grib(0)->GetPosition();
    RunTicks(10);
    const XVector3 after = Grib(0)->GetPosition();
    EXPECT_NE(before, after) << "the Grib swings";
    // The straight distance equals the rope's length only while the rope is taut and has no bend;
    // a rope laid round a corner would be longer than this.
    const float toHook = std::sqrt((after - hook.Position).LengthSquared());
    EXPECT_NEAR(toHook, m_Rope->GetSwing().TotalLength(), 1.0f) << "on the rope's length";

    Press();
    EXPECT_EQ(m_Rope->GetState(), kRopeReady);
    // The release is logged as the complement of the 8 that took the Grib over, hence -9.
    EXPECT_EQ(m_World.m_Overrides, (std::vector<int32_t>{8, -9}));
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic) << "back to its own physics, flying";
    EXPECT_GT(Grib(0)->GetVelocity().LengthSquared(), 0.0f) << "flying off with the swing";
    EXPECT_EQ(Heard("Utility.Delete"), 0) << "unlimited: the utility stays";
}

TEST_F(NinjaRopeShots, ShotsAreCountedAndTheLastLetGoEndsTheUtility)
{
    StartRope(2);
    Strike();
    EXPECT_EQ(m_Rope->GetShotsRemaining(), 1);
    // The text comes when the strike leaves one shot, not when that last shot is used: 2 less 1 is
    // 1. The second strike leaves 0 and shows the counted text instead, so this count stays at 1.
    EXPECT_EQ(Heard("CommentaryPanel.CrateText Last rope shot!"), 1);
    Press(); // let go
    // Letting go with a shot left only makes the rope ready again; nothing ends yet.
    EXPECT_EQ(Heard("NinjaRope.Kill"), 0);
    EXPECT_EQ(Heard("Utility.Delete"), 0);

    // Landed again, the Grib aims with its own weapon angle.
    RunTicks(100);
    Strike();
    EXPECT_EQ(m_Rope->GetShotsRemaining(), 0);
    EXPECT_EQ(Heard("CommentaryPanel.CrateText Last rope shot!"), 1);
    EXPECT_EQ(Heard("CommentaryPanel.CrateText 0 rope shots left %s"), 1) << "the count substituted, %s untouched";
    Press();
    EXPECT_EQ(Heard("NinjaRope.Kill"), 1) << "the last shot let go ends the utility";
    EXPECT_EQ(Heard("Utility.Delete"), 1);
    Press();
    EXPECT_EQ(m_Rope->GetState(), kRopeReady) << "no shots left: nothing fires";
}

TEST_F(NinjaRopeShots, ATurnEndWhileSwingingReleasesTheGribAndChargesOnce)
{
    StartRope(5);
    Strike();
    RunTicks(3);
    Send("GameLogic.Turn.Ended");
    // Ended, where a press would have led back to ready: with shots still left, the end of the
    // turn closes the utility for good.
    EXPECT_EQ(m_Rope->GetState(), kRopeEnded);
    EXPECT_EQ(m_World.m_Overrides, (std::vector<int32_t>{8, -9}));
    EXPECT_EQ(Heard("Utility.Delete"), 1);
    // The charge is checked after the task is gone, so one added by the removal on top of the
    // turn's end would show up as a second.
    m_Manager->RemoveTask(m_Rope->GetTaskId());
    EXPECT_EQ(Heard("GameLogic.DecrementInventory.Id 35"), 1);
    EXPECT_EQ(NinjaRopeUtilityLogicEntity::Current(), nullptr);
}

TEST_F(NinjaRopeShots, AHookOutOfRangeRetracts)
{
    StartRope(3);
    {
        GameDataWriteHandle edit;
        // The opposite quarter turn, made after the rope was added, so the press has to use the
        // Grib's heading of that moment.
        ZNGetGribDataForWrite(0, &edit)->SetOrientation({0.0f, -kRopeShotsHalfPi, 0.0f}); // away from the wall
    }
    Press();
    for (int i = 0; i < 40 && m_Rope->GetState() == kRopeHookFlying; ++i)
        RunTicks(1);
    // Ready may be reached either by a miss or by letting go; the untouched shot count and the
    // retract message show that it was a miss.
    EXPECT_EQ(m_Rope->GetState(), kRopeReady);
    EXPECT_EQ(m_Rope->GetShotsRemaining(), 3) << "a miss costs no shot";
    EXPECT_EQ(Heard("NinjaRope.Retracted"), 1);
    m_Manager->RemoveTask(m_Rope->GetTaskId());
    EXPECT_EQ(Heard("GameLogic.DecrementInventory.Id 35"), 0) << "never struck: not charged";
}

// A direction and the two angles, in radians, that a segment must be turned by to lie along it.
struct RopeAnglesCase
{
    XVector3 Direction;
    float Pitch;
    float Yaw;
};

TEST(RopePicture, ASegmentTurnsAlongItsDirectionAndStretchesAQuarterOfItsLength)
{
    // The zero vector has no direction and must give zero angles, not an invalid number. Straight
    // up has no horizontal part, so its yaw is 0. An unturned segment points along -z, so +z needs
    // half a turn, expected as plus pi: minus pi is the same heading but would fail here. Equal
    // parts down and along -z give a pitch of minus 45 degrees.
    const RopeAnglesCase cases[] = {{{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
                                    {{0.0f, 5.0f, 0.0f}, kRopeShotsHalfPi, 0.0f},
                                    {{0.0f, 0.0f, -2.0f}, 0.0f, 0.0f},
                                    {{0.0f, 0.0f, 2.0f}, 0.0f, 3.1415927f},
                                    {{3.0f, 0.0f, 0.0f}, 0.0f, -kRopeShotsHalfPi},
                                    {{-3.0f, 0.0f, 0.0f}, 0.0f, kRopeShotsHalfPi},
                                    {{0.0f, -1.0f, -1.0f}, -0.785398f, 0.0f}};
    for (const RopeAnglesCase& c : cases) {
        const XVector3 angles = NinjaRopeUtilityGraphicalEntity::DirectionAngles(c.Direction);
        EXPECT_NEAR(angles.x, c.Pitch, 1e-4f) << c.Direction.x << " " << c.Direction.y << " " << c.Direction.z;
        EXPECT_NEAR(angles.y, c.Yaw, 1e-4f) << c.Direction.x << " " << c.Direction.y << " " << c.Direction.z;
        EXPECT_EQ(angles.z, 0.0f);
    }
    // The segment is placed by its middle, 20 of 40, and stretched along its own z axis by a
    // quarter of the length, 40 / 4 = 10; its thickness stays 1.
    const RopeSegmentPose pose = NinjaRopeUtilityGraphicalEntity::SegmentPose({0.0f, 0.0f, 0.0f}, {0.0f, 40.0f, 0.0f});
    EXPECT_EQ(pose.Position, (XVector3{0.0f, 20.0f, 0.0f}));
    EXPECT_EQ(pose.Scale, (XVector3{1.0f, 1.0f, 10.0f}));
}

TEST_F(NinjaRopeShots, ThePictureDrawsTheRopeFromTheHookToTheHandAndClearsItOnLettingGo)
{
    StartRope(-1);
    // The picture knows its rope by task id and is updated by hand, so each check sees the state
    // the rope has at that moment.
    auto picture = AddGraphic<NinjaRopeUtilityGraphicalEntity>(m_Rope->GetTaskId());
    (void)picture->Update(0);
    EXPECT_FALSE(picture->IsHookShown());
    EXPECT_TRUE(picture->GetSegments().empty());

    Press();
    ASSERT_EQ(m_Rope->GetState(), kRopeHookFlying);
    RunTicks(1);
    (void)picture->Update(0);
    EXPECT_TRUE(picture->IsHookShown());
    ASSERT_EQ(picture->GetSegments().size(), 1u) << "one segment while the hook flies";
    const XVector3 hand = Grib(0)->GetPosition(); // no weapon accessory reports a launch point here
    const XVector3 flying = m_Rope->GetSwing().GetPoints().front().Position;
    // The single segment runs from the hook to the hand, so its centre is halfway between them.
    EXPECT_EQ(picture->GetSegments()[0].Position, (flying + hand) * 0.5f);
    EXPECT_EQ(picture->GetHook().Position, flying);
    EXPECT_EQ(m_Graphics.m_Trails, std::vector<std::string>{"Weapon.Trail"});
    EXPECT_EQ(m_World.m_Sounds, std::vector<std::string>{"NinjaRopeFire"});

    for (int i = 0; i < 50 && m_Rope->GetState() == kRopeHookFlying; ++i)
        RunTicks(1);
    ASSERT_EQ(m_Rope->GetState(), kRopeSwinging);
    (void)picture->Update(0);
    // A reference to the rope's own list; it is used only until the next press, which changes the
    // rope.
    const std::vector<RopePoint>& points = m_Rope->GetSwing().GetPoints();
    // As many segments as points, not one fewer, because the last one leads from the last point to
    // the Grib.
    ASSERT_EQ(picture->GetSegments().size(), points.size());
    // Beginning the last segment at the first point is right because the rope has just struck and
    // is still one straight piece.
    const RopeSegmentPose expected =
        NinjaRopeUtilityGraphicalEntity::SegmentPose(points.front().Position, Grib(0)->GetPosition());
    EXPECT_EQ(picture->GetSegments().back().Position, expected.Position);
    // The hook has no direction of its own after the strike and takes the turn of the segment next
    // to it.
    EXPECT_EQ(picture->GetHook().Rotation, picture->GetSegments().front().Rotation);
    EXPECT_EQ(m_Graphics.m_TrailEnds.back(), points.back().Position);
    EXPECT_EQ(m_World.m_Sounds, (std::vector<std::string>{"NinjaRopeFire", "NinjaRopeImpact"}));

    Press(); // lets go
    ASSERT_EQ(m_Rope->GetState(), kRopeReady);
    (void)picture->Update(0);
    EXPECT_FALSE(picture->IsHookShown());
    EXPECT_TRUE(picture->GetSegments().empty());
    EXPECT_FALSE(picture->HasTrail());
    // One trail was started on firing, and letting go must finish it once.
    EXPECT_EQ(m_Graphics.m_FinishedTrails.size(), 1u);
}

// A world object the hook can catch, standing in for a crate or an oil drum.
class RopeCatchProbe : public LogicEntity, public RopeCatchable
{
    ZEF_DECLARE_CLASS(RopeCatchProbe, LogicEntity, "{c3a81f5e-27d4-4b09-9e6a-5f1d0b8e4c72}")
public:
    void AttachToRope(TaskId rope, uint32_t value) override
    {
        m_Rope = rope;
        // The value from the rope goes into the middle element of the state that the test later
        // hands back to ConstrainBody.
        m_State[1] = value;
    }
    const XVector3& GetRopeEndPosition() const override { return m_Position; }
    float GetRopeCatchRadius() const override { return 7.5f; }

    TaskId m_Rope = kNoTask;
    uint32_t m_State[3] = {0, 0, 0};
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
};
ZEF_IMPLEMENT_CLASS(RopeCatchProbe, LogicEntity)

TEST_F(NinjaRopeShots, AHookThatMeetsACatchableObjectHangsItOnTheRopeWhichThenSwingsIt)
{
    BuildGround();
    AimingGrib({0.0f, 0.0f, 0.0f}, 0.3f, 5);
    // Makes sure that the Grib is walking, not falling, when it fires.
    ASSERT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ambulatory);
    AddRope(-1);
    ZefPtr<RopeCatchProbe> probe(static_cast<RopeCatchProbe*>(RopeCatchProbe::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(probe.Get()), kNoTask);

    Press();
    ASSERT_EQ(m_Rope->GetState(), kRopeHookFlying);
    // Puts the object on the hook's own path, ahead of it by sixty time units of its present
    // velocity, so that the hook runs into it whatever the aim.
    probe->m_Position = m_Rope->GetSwing().GetPoints().front().Position + m_Rope->GetHookVelocity() * 60.0f;
    CollisionObjectHandle sphere;
    sphere.CreateAt(probe->m_Position, 10.0f, 16, 0);
    // The owner id is the link from the sphere the hook touches to the object that can be caught.
    sphere.SetOwner(probe->GetTaskId());
    for (int i = 0; i < 10 && m_Rope->GetState() == kRopeHookFlying; ++i)
        RunTicks(1);
    // Holding, not swinging: the object is on the rope and the Grib is not.
    ASSERT_EQ(m_Rope->GetState(), kRopeHolding);
    EXPECT_EQ(probe->m_Rope, m_Rope->GetTaskId());
    EXPECT_EQ(m_Rope->GetHeldObject(), probe->GetTaskId());
    XVector3 end;
    // The free end of the rope is now the object, so its position is what is reported here.
    m_Rope->GetRopeEndPosition(&end);
    EXPECT_EQ(end, probe->m_Position);
    // The rope has been turned round: the first point was the hook while the Grib swung, and with
    // an object held it is the Grib.
    const RopePoint hold = m_Rope->GetSwing().GetPoints().front();
    EXPECT_EQ(hold.Position, Grib(0)->GetPosition()) << "the rope now hangs from the Grib";

    // The object swings on the rope's hold, at the rope's length from the Grib.
    auto* constraint = dynamic_cast<RopeBodyConstraint*>(m_Rope.Get());
    ASSERT_NE(constraint, nullptr);
    // Copies, because ConstrainBody changes them in place and the probe's own position is needed
    // for the comparison.
    XVector3 position = probe->m_Position;
    XVector3 velocity{0.0f, 0.0f, 0.0f};
    constraint->ConstrainBody(&position, &velocity, probe->m_State);
    EXPECT_NE(position, probe->m_Position);
    // The body starts at rest, so the move comes from the constraint alone, and it must leave the
    // body at the length stored in the hold point.
    EXPECT_NEAR(std::sqrt((position - hold.Position).LengthSquared()), hold.Length, 0.5f);
    sphere.Release();
}

} // namespace
