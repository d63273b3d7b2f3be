// The target cursors: their colour for the target state, the cameras they show in, the kind the
// spawning service hands on, the lock-on and leaving on the weapon's word.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/hud/TargetCursorKinds.h"
#include "code/brantle/hud/WeaponCursorGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <string>
#include <vector>

namespace {

// Runs cursor entities inside a real task manager over a match data bank: each fixture test plants
// data values, sends or broadcasts messages, runs an update or a pass, then reads the cursor's
// state back. The camera kind comes from a small director that a test installs globally and clears
// again before its local object dies. A clock shared through the fixture moves 20 forward with
// each pass or update. This first test needs none of that, as it calls the colour and camera rules
// directly on a static method and on plain local cursors.
TEST(TargetCursorKinds, ColoursAndCamerasFollowTheKind)
{
    struct Colour
    {
        bool target, water;
        uint8_t r, b;
    };
    // Water matters only once there is a target: without one both rows expect red 215 and blue 0,
    // while with one water turns red from 255 to 98. Green is checked in
    // ThePicturesTakeTheTargetsColour.
    for (const Colour& c : {Colour{false, false, 215, 0}, Colour{false, true, 215, 0}, Colour{true, false, 255, 255},
                            Colour{true, true, 98, 255}}) {
        EXPECT_EQ(CursorGraphicEntity::TargetColour(c.target, c.water).r, c.r);
        EXPECT_EQ(CursorGraphicEntity::TargetColour(c.target, c.water).b, c.b);
    }
    BomberCursorGraphicEntity bomber;
    SniperCursorGraphicEntity sniper;
    TargetingCursorGraphicEntity targeting;
    struct Camera
    {
        int32_t kind;
        bool bomber, sniper, targeting;
    };
    // Kind 3 separates the sniper cursor from the other two, and -1 matches none of them. The
    // targeting cursor here has had no ninja request, so it still accepts kind 3.
    for (const Camera& c : {Camera{1, true, true, true}, Camera{2, false, false, false}, Camera{3, true, false, true},
                            Camera{-1, false, false, false}}) {
        EXPECT_EQ(bomber.ShouldShow(c.kind), c.bomber) << c.kind;
        EXPECT_EQ(sniper.ShouldShow(c.kind), c.sniper) << c.kind;
        EXPECT_EQ(targeting.ShouldShow(c.kind), c.targeting) << c.kind;
    }
}

// Two managers are in play: the bare m_Manager holds the data resources, while m_Tasks->m_Manager
// runs the tasks. Cursors are added to the second and read their values from the first.
class TargetCursorFixture : public GameDataFixture
{
protected:
    // The base goes first because the resources below are added to its manager. A failed ASSERT
    // here makes gtest skip the test body, though TearDown still runs.
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        m_Messages = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Messages.Get()), kNoTask);
        // The service has to be a task before the catalogue is registered with it. Comparing with
        // kZNMessageCount catches a catalogue that registers only in part, before a test
        // broadcasts a message by name.
        ASSERT_EQ(ZNRegisterMessageCatalogue(m_Messages.Get()), kZNMessageCount);
        // Of the kinds the match banks give them.
        EXPECT_EQ(m_Manager->AddResource(XString("Airstrike.HasTarget"), uint32_t(0), kMatchSection, 0), S_OK);
        // This one is signed while HasTarget is unsigned; the tests write both with ZNSetDataInt
        // and expect S_OK, so the setter has to accept either type.
        EXPECT_EQ(m_Manager->AddResource(XString("Airstrike.WaterTarget"), int32_t(0), kMatchSection, 0), S_OK);
        // Three different numbers, so that a lock-on reading the wrong component shows up: the
        // tests expect x to be 5 and z to be 7.
        const float target[3] = {5.0f, 6.0f, 7.0f};
        EXPECT_EQ(m_Manager->AddResource(XString("Payload.Target"), target, kMatchSection, 0), S_OK);
    }
    // Undoes SetUp in reverse: the service reference goes before the task manager it was added to,
    // and the data bank goes last, so that tasks never outlive the data they read.
    void TearDown() override
    {
        m_Messages.Reset();
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }
    // Creates the entity through its class object, adds it under the given parent and hands back
    // its task id. The local reference ends on return, so the raw pointer is good only while the
    // task manager keeps the task; after a removal, look the task up by id instead.
    template <class Kind> Kind* Make(TaskId* id, TaskId parent = kRootTaskId)
    {
        ZefPtr<Kind> made(static_cast<Kind*>(Kind::sClass.CreateInstance()));
        *id = m_Tasks->m_Manager->AddTask(made.Get(), parent);
        EXPECT_NE(*id, kNoTask);
        return made.Get();
    }
    // Broadcasts a message that carries no value and then runs one pass, so checks after the call
    // see what the cursors made of it. Use an IntMessage broadcast where the receiver needs a
    // value.
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(m_Time += 20);
    }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
    ZefPtr<MessageRegistrationService> m_Messages;
    // Only ever grows, by 20 a step, so the tasks of one test see time move forward through both
    // Pass and direct Update calls.
    uint32_t m_Time = 0;
};

TEST_F(TargetCursorFixture, TheCursorTakesItsKindLocksOnAndLeavesWhenTheWeaponSays)
{
    TaskId targetingId = kNoTask, lockId = kNoTask;
    TargetingCursorGraphicEntity* targeting = Make<TargetingCursorGraphicEntity>(&targetingId);
    HomingLockOnGraphicEntity* lock = Make<HomingLockOnGraphicEntity>(&lockId);
    MessageNameHandle ninja("Weapon.CreateNinjaCursor");
    IntMessage request(uint16_t(ninja.GetId(true)), 0);
    // Sent to one task id rather than broadcast, so only the targeting cursor is told to become
    // the ninja kind.
    EXPECT_EQ(ZefSendTaskMessage(&request, targetingId, false), S_OK);
    EXPECT_TRUE(targeting->IsNinja());
    EXPECT_FALSE(targeting->IsTeleport());
    // The same call is true for a plain targeting cursor, so this shows that the request changed
    // the camera rule and not just the flag.
    EXPECT_FALSE(targeting->ShouldShow(3)); // the ninja rope aims from the head only

    EXPECT_EQ(ZNSetDataInt("Airstrike.HasTarget", 1), S_OK);
    EXPECT_EQ(ZNSetDataInt("Airstrike.WaterTarget", 1), S_OK);
    (void)targeting->Update(m_Time += 20);
    // The colour follows the data even though the cursor is hidden: target and water both set give
    // red 98.
    EXPECT_EQ(targeting->GetColour().r, 98);
    EXPECT_FALSE(targeting->IsShown()); // no camera: nothing to aim from

    Send("HUD.Target.Selected");
    EXPECT_TRUE(lock->IsLocked());
    EXPECT_FLOAT_EQ(lock->GetTarget().z, 7.0f);
    // Sent without a value, the message names no weapon and both cursors go. The next test sends
    // the same name with a task id, which narrows it to one weapon.
    Send("Weapon.DeleteCursor");
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(targetingId), nullptr);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(lockId), nullptr);
}

TEST_F(TargetCursorFixture, AWeaponsWordTakesOnlyItsOwnCursors)
{
    // Two weapons' cursors: one under each, and a lock-on square outside both that the request
    // making it tells whose it is.
    TaskId first = m_Tasks->m_Manager->AddTask(MakeTask<LogicAlpha>("first").Get());
    // The two weapons are separate tasks under the root, so each has its own id for cursors to
    // belong to.
    TaskId second = m_Tasks->m_Manager->AddTask(MakeTask<LogicBeta>("second").Get());
    ASSERT_NE(first, kNoTask);
    ASSERT_NE(second, kNoTask);
    TaskId firstCursor = kNoTask, secondCursor = kNoTask, lockId = kNoTask;
    (void)Make<TargetingCursorGraphicEntity>(&firstCursor, first);
    TargetingCursorGraphicEntity* other = Make<TargetingCursorGraphicEntity>(&secondCursor, second);
    HomingLockOnGraphicEntity* lock = Make<HomingLockOnGraphicEntity>(&lockId);
    MessageNameHandle homing("Weapon.CreateHomingCursor");
    // The value of a create request is the weapon's task id. The lock-on hangs under the root, so
    // this is the only way it learns its owner.
    IntMessage request(uint16_t(homing.GetId(true)), int32_t(first));
    EXPECT_EQ(ZefSendTaskMessage(&request, lockId, false), S_OK);
    EXPECT_TRUE(lock->BelongsTo(first));
    EXPECT_FALSE(lock->BelongsTo(second));
    // This cursor got no request: its owner comes from the parent it was added under.
    EXPECT_TRUE(other->BelongsTo(second));
    EXPECT_FALSE(other->BelongsTo(first));

    MessageNameHandle remove("Weapon.DeleteCursor");
    // Broadcasts the removal with a weapon's id as its value, unlike Send, and runs a pass so that
    // the removed tasks are gone when they are looked up.
    const auto deleteCursor = [&](TaskId weapon) {
        EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(remove, int32_t(weapon)));
        m_Tasks->Pass(m_Time += 20);
    };
    deleteCursor(kNoTask); // a payload that no weapon launched
    EXPECT_NE(m_Tasks->m_Manager->GetTask(firstCursor), nullptr);
    deleteCursor(first);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(firstCursor), nullptr);
    // The lock-on goes with the first weapon although it is not its child, because the request
    // tied it to that id.
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(lockId), nullptr);
    EXPECT_NE(m_Tasks->m_Manager->GetTask(secondCursor), nullptr);
    // Removal takes the cursor and leaves the weapon above it in place.
    EXPECT_NE(m_Tasks->m_Manager->GetTask(second), nullptr);
    deleteCursor(second);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(secondCursor), nullptr);
    EXPECT_NE(m_Tasks->m_Manager->GetTask(second), nullptr);
}

// A camera director that reports whatever kind the test last wrote to its public field, so a case
// can switch cameras without a real one. It offers no camera state.
class TargetCursorCameraKind : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return kind; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    // Starts as -1, which the mesh cursors treat as no camera of theirs but the plain crosshair
    // still shows in.
    int32_t kind = -1;
};

TEST_F(TargetCursorFixture, ThePlainCrosshairShowsInEveryCameraButTheShoulderOneAtItsHeldScale)
{
    TargetCursorCameraKind camera;
    ZNSetCameraDirector(&camera);
    // Each pair is the scale written and the scale the cursor reports: 20 is kept, -3 comes back
    // as 12 and 1e9 as 240.
    for (auto [scale, held] : {std::pair{20.0f, 20.0f}, std::pair{-3.0f, 12.0f}, std::pair{1e9f, 240.0f}}) {
        (void)m_Manager->AddResource(XString("TargetingCursor.Scale"), scale, kMatchSection, 0);
        // The result of the add is ignored because the name already exists from the second round
        // on; this write is what sets the value each time. It must precede Make, as the scale is
        // checked before any Update.
        ASSERT_EQ(ZNSetDataFloat("TargetingCursor.Scale", scale), S_OK);
        TaskId id = kNoTask;
        WeaponCursorGraphicEntity* cursor = Make<WeaponCursorGraphicEntity>(&id);
        EXPECT_FLOAT_EQ(cursor->GetCursorScale(), held) << scale;
        // Unlike the cursors with a mesh, this one also shows for -1; only kind 2 hides it.
        for (auto [kind, shown] : {std::pair{1, true}, std::pair{2, false}, std::pair{3, true}, std::pair{-1, true}}) {
            camera.kind = kind;
            (void)cursor->Update(m_Time += 20);
            EXPECT_EQ(cursor->IsCursorVisible(), shown) << kind;
        }
        (void)cursor->RemoveTask();
        // Runs a pass after the removal so that the next round starts without the old cursor.
        m_Tasks->Pass(m_Time += 20);
    }
    // The director is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope.
    ZNSetCameraDirector(nullptr);
}

// The clip names of what a cursor played, in order.
std::vector<std::string> ClipNames(const CursorGraphicEntity& cursor)
{
    // Keeps the names only; whether a clip loops has to be checked on the played clip itself.
    std::vector<std::string> names;
    for (const CursorGraphicEntity::PlayedClip& clip : cursor.GetPlayedClips())
        names.push_back(clip.name);
    return names;
}

TEST_F(TargetCursorFixture, EachKindShowsItsMeshInItsCamerasAndHidesWhilePaused)
{
    TargetCursorCameraKind camera;
    ZNSetCameraDirector(&camera);
    TaskId id = kNoTask;
    CursorGraphicEntity* bomber = Make<BomberCursorGraphicEntity>(&id);
    CursorGraphicEntity* targeting = Make<TargetingCursorGraphicEntity>(&id);
    TargetingCursorGraphicEntity* ninja = Make<TargetingCursorGraphicEntity>(&id);
    MessageNameHandle ninjaRequest("Weapon.CreateNinjaCursor");
    IntMessage request(uint16_t(ninjaRequest.GetId(true)), 0);
    // Every Make overwrites id, so the request must be sent before the next cursor is made, while
    // id still names the ninja one.
    EXPECT_EQ(ZefSendTaskMessage(&request, id, false), S_OK);
    CursorGraphicEntity* homing = Make<HomingCursorGraphicEntity>(&id);
    CursorGraphicEntity* sniper = Make<SniperCursorGraphicEntity>(&id);
    HomingLockOnGraphicEntity* lock = Make<HomingLockOnGraphicEntity>(&id);
    struct Mesh
    {
        const CursorGraphicEntity* cursor;
        const char* mesh;
    };
    // The ninja cursor keeps the targeting mesh: the request changes where it shows, not what it
    // draws.
    for (const Mesh& m : {Mesh{bomber, "Airstrike.Cursor.Mesh"}, Mesh{targeting, "Targeting.Cursor.Mesh"},
                          Mesh{ninja, "Targeting.Cursor.Mesh"}, Mesh{homing, "Homing.Cursor.Mesh"},
                          Mesh{sniper, "Sniper.Cursor.Mesh"}, Mesh{lock, "Homing.Cursor.SquareMesh"}})
        EXPECT_EQ(m.cursor->GetMeshName(), m.mesh);

    struct Case
    {
        int32_t kind;
        bool paused;
        bool bomber, targeting, ninja, homing, sniper;
    };
    const Case cases[] = {
        {1, false, true, true, true, true, true},       // the head camera: all
        {2, false, false, false, false, false, false},  // over the shoulder: none
        {3, false, true, true, false, true, false},     // the blimp: not the ninja rope's, not the sniper's
        {-1, false, false, false, false, false, false}, // no named camera
        {1, true, false, false, false, false, false},   // paused
    };
    for (const Case& c : cases) {
        camera.kind = c.kind;
        // The pause must be in force before the updates below, since the cursors hide in Update.
        // It is lifted at the end of the case.
        if (c.paused)
            EXPECT_EQ(m_Tasks->m_Manager->Pause(), S_OK);
        // The cast gives the braced list a single element type, without which the loop would not
        // compile.
        for (CursorGraphicEntity* cursor :
             {bomber, targeting, static_cast<CursorGraphicEntity*>(ninja), homing, sniper})
            (void)cursor->Update(m_Time += 20);
        (void)lock->Update(m_Time += 20);
        EXPECT_EQ(bomber->IsShown(), c.bomber) << c.kind;
        EXPECT_EQ(targeting->IsShown(), c.targeting) << c.kind;
        EXPECT_EQ(ninja->IsShown(), c.ninja) << c.kind;
        EXPECT_EQ(homing->IsShown(), c.homing) << c.kind;
        EXPECT_EQ(sniper->IsShown(), c.sniper) << c.kind;
        // No target has been selected, so the corners share the homing cursor's expectations,
        // paused case included. Once locked, they show in kind 2 as well.
        EXPECT_EQ(lock->AreCornersShown(), c.homing) << c.kind; // the square's corners follow the camera only
        if (c.paused)
            EXPECT_EQ(m_Tasks->m_Manager->Resume(), S_OK);
    }
    ZNSetCameraDirector(nullptr);
}

TEST_F(TargetCursorFixture, ThePicturesTakeTheTargetsColour)
{
    TaskId id = kNoTask;
    CursorGraphicEntity* bomber = Make<BomberCursorGraphicEntity>(&id);
    CursorGraphicEntity* targeting = Make<TargetingCursorGraphicEntity>(&id);
    struct Case
    {
        int32_t hasTarget, water;
        Color4ub colour;
    };
    // Any non-zero value counts as set, negative ones too: 7 and -3 give the same colour as 1 and
    // 1. Water without a target changes nothing.
    for (const Case& c :
         {Case{0, 0, {215, 32, 0, 255}}, Case{0, 1, {215, 32, 0, 255}}, Case{1, 0, {255, 255, 255, 255}},
          Case{1, 1, {98, 168, 255, 255}}, Case{7, -3, {98, 168, 255, 255}}}) {
        EXPECT_EQ(ZNSetDataInt("Airstrike.HasTarget", c.hasTarget), S_OK);
        EXPECT_EQ(ZNSetDataInt("Airstrike.WaterTarget", c.water), S_OK);
        // No director is installed here, so the colour has to be refreshed even while the cursors
        // are hidden.
        for (CursorGraphicEntity* cursor : {bomber, targeting}) {
            (void)cursor->Update(m_Time += 20);
            EXPECT_EQ(cursor->GetColour().r, c.colour.r) << c.hasTarget << " " << c.water;
            EXPECT_EQ(cursor->GetColour().g, c.colour.g) << c.hasTarget << " " << c.water;
            EXPECT_EQ(cursor->GetColour().b, c.colour.b) << c.hasTarget << " " << c.water;
        }
    }
}

TEST_F(TargetCursorFixture, ClipsPlayInTheCursorsCamerasAndTheRefusalPlaysTheErrorClip)
{
    TargetCursorCameraKind camera;
    ZNSetCameraDirector(&camera);
    // Set before the cursors are made, because their opening clips are read straight after Make
    // with no update between.
    camera.kind = 3; // made in the blimp: the intro, then the loop
    TaskId id = kNoTask;
    CursorGraphicEntity* bomber = Make<BomberCursorGraphicEntity>(&id);
    CursorGraphicEntity* homing = Make<HomingCursorGraphicEntity>(&id);
    CursorGraphicEntity* sniper = Make<SniperCursorGraphicEntity>(&id);
    TargetingCursorGraphicEntity* ninja = Make<TargetingCursorGraphicEntity>(&id);
    MessageNameHandle ninjaRequest("Weapon.CreateNinjaCursor");
    IntMessage request(uint16_t(ninjaRequest.GetId(true)), 0);
    EXPECT_EQ(ZefSendTaskMessage(&request, id, false), S_OK);
    using Names = std::vector<std::string>;
    EXPECT_EQ(ClipNames(*bomber), (Names{"Dots_Loop", "Airstrike_Intro", "Cursor_Loop"}));
    EXPECT_TRUE(bomber->GetPlayedClips().back().looping);
    EXPECT_EQ(ClipNames(*homing), (Names{"Intro_Inner", "Loop_Inner"}));
    EXPECT_EQ(ClipNames(*sniper), (Names{"In_Sniper"})); // no loop

    // The refusal: the error clip, then the loop again; the homing and sniper cursors have none.
    Send("Weapon.NotClearToFire");
    // The list is a running history: the refusal adds two entries to the three already there.
    EXPECT_EQ(ClipNames(*bomber),
              (Names{"Dots_Loop", "Airstrike_Intro", "Cursor_Loop", "Cursor_Error", "Cursor_Loop"}));
    EXPECT_EQ(ClipNames(*homing), (Names{"Intro_Inner", "Loop_Inner"}));
    EXPECT_EQ(ClipNames(*sniper), (Names{"In_Sniper"}));

    // A mode change to other than 1 does nothing; to 1 restarts the clips in the cursor's cameras.
    MessageNameHandle mode("Camera.LogicalModeChanged");
    for (int32_t value : {2, 1}) {
        EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(mode, value));
        m_Tasks->Pass(m_Time += 20);
    }
    // A restart empties the history first, so the five entries become three again instead of
    // growing to eight.
    EXPECT_EQ(ClipNames(*bomber), (Names{"Dots_Loop", "Airstrike_Intro", "Cursor_Loop"}));
    // The ninja rope's restarts only in the head camera, whatever the value.
    EXPECT_EQ(ClipNames(*ninja), (Names{"Target_Intro", "Target_Loop"})); // made before it knew it was one
    camera.kind = 1;
    Send("Weapon.NotClearToFire");
    EXPECT_EQ(ClipNames(*ninja), (Names{"Target_Intro", "Target_Loop", "Target_Error", "Target_Loop"}));
    EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(mode, 5));
    m_Tasks->Pass(m_Time += 20);
    // Value 5 restarts the ninja clips where the bomber needs 1: in the head camera the four
    // entries drop back to two.
    EXPECT_EQ(ClipNames(*ninja), (Names{"Target_Intro", "Target_Loop"}));

    // Out of the cursor's cameras the refusal only sounds.
    camera.kind = 2;
    // Comparing sizes is enough, since a refusal heard in one of the bomber's cameras would add
    // two entries.
    const size_t played = bomber->GetPlayedClips().size();
    Send("Weapon.NotClearToFire");
    EXPECT_EQ(bomber->GetPlayedClips().size(), played);
    ZNSetCameraDirector(nullptr);
}

TEST_F(TargetCursorFixture, TheLockOnSquareLocksOnTheChosenTargetAndStaysOnIt)
{
    TargetCursorCameraKind camera;
    ZNSetCameraDirector(&camera);
    camera.kind = 1;
    TaskId id = kNoTask;
    HomingLockOnGraphicEntity* lock = Make<HomingLockOnGraphicEntity>(&id);
    using Names = std::vector<std::string>;
    EXPECT_EQ(ClipNames(*lock), (Names{"Intro_Outer", "Loop_Outer"}));
    EXPECT_FALSE(lock->IsLocked());
    Send("HUD.Target.Selected");
    EXPECT_TRUE(lock->IsLocked());
    EXPECT_FLOAT_EQ(lock->GetTarget().x, 5.0f);
    // Locking adds its clip after the loop and keeps the earlier history.
    EXPECT_EQ(ClipNames(*lock), (Names{"Intro_Outer", "Loop_Outer", "Lock_Outer"}));
    // Locked, a camera change no longer replays the intro, and the corners stay in any camera.
    MessageNameHandle mode("Camera.LogicalModeChanged");
    EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(mode, 1));
    m_Tasks->Pass(m_Time += 20);
    // The mode change still clears the history but plays nothing after it, hence empty rather than
    // three names.
    EXPECT_TRUE(ClipNames(*lock).empty());
    camera.kind = 2;
    (void)lock->Update(m_Time += 20);
    // Kind 2 hides the corners of an unlocked square, so this holds only because the target was
    // selected first.
    EXPECT_TRUE(lock->AreCornersShown());
    // Without a world camera the target stands in the middle.
    EXPECT_FLOAT_EQ(lock->GetPlace().x, 0.0f);
    EXPECT_FLOAT_EQ(lock->GetPlace().y, 0.0f);
    ZNSetCameraDirector(nullptr);
}

} // namespace
