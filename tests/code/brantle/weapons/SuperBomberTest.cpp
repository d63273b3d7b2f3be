// The steered bomb run: it flies in for four seconds, then drops one parachute bomb a fire press
// but never two within the delay between bombs, banks while a yaw key is held (up to its bank
// limit) and drifts straight again when none is, and leaves after its run; a run without a drop
// leaves without releasing any chutes. The parachute bomb hangs at a constant slow fall until its
// chute is released. The helicopter is drawn when the run announces itself, with its rotor sound,
// light, trails and the aiming marker of the bomb run, which marks every drop, shows the bombs left
// and goes as the helicopter leaves; empty nodes mark its rotors and cockpit when the game has
// them, and its rotor sound fades out over three seconds when it is gone.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ParachutePayloadLogicEntity.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/SuperBomberCursorGraphicEntity.h"
#include "code/brantle/weapons/graphics/SuperBomberGraphicEntity.h"
#include "code/brantle/weapons/graphics/WeaponSceneCamera.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/instances/XGraphicalInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XSceneCamera.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the steered bomber on a simulated clock, first as pure logic and then with its helicopter,
// marker, light and trails attached. SetUp stores the settings, lets a derived fixture prepare
// through BeforeBomber, and adds the bomber at 1000 ms, which puts the bomb run at about 5000 ms.
// Tests send key messages and advance time, then read the bomber's state, the live bombs and the
// messages heard. The picture fixtures replace the graphics world and the camera follower with
// recorders before the bomber exists, because it is announced and drawn as soon as it is added.
class SuperBomberTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        PayloadWeaponPropertiesContainer* record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponSuperAirstrike");
        // Three bombs let a test tell the first, a middle and the last drop apart.
        record->SetNumStrikeBombs(3);
        record->SetIsControlledBomber(true);
        record->SetStartsArmed(true);
        record->SetLifeTime(-1);
        const std::pair<const char*, float> floats[] = {
            {"SuperBomber.BaseAcceleration", 0.1f}, {"SuperBomber.ForwardSpeed", 2.0f},
            {"SuperBomber.MaxBankSpeed", 4.0f},     {"SuperBomber.BankingAcceleration", 1.1f},
            {"SuperBomber.PayloadYOffset", 10.0f},  {"Land.MaxHeight", 300.0f},
            {"Bomber.ExtraHeight", 100.0f}};
        for (const auto& [name, value] : floats)
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        // Times in milliseconds. With the bomb run starting near 5000 ms, a total of 10000 puts
        // its end near 15000 ms when nothing is dropped.
        const std::pair<const char*, int32_t> times[] = {{"SuperBomber.InitialDelay", 500},
                                                         {"SuperBomber.TotalBombRunTime", 10000},
                                                         {"SuperBomber.DelayBetweenBombs", 1000},
                                                         {"SuperBomber.EndDelay", 1000}};
        for (const auto& [name, value] : times)
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        // Unsigned, as the banks keep it.
        ASSERT_EQ(m_Manager->AddResource(XString("Bomber.Mesh"), uint32_t(0), kMatchSection, 0), S_OK);
        Pass(1000); // the bomber starts its run at this time
        // Called after the settings are in place and before the bomber is made, so whatever a
        // derived fixture adds here is already running when the bomber announces itself.
        BeforeBomber();
        m_Bomber = ZefPtr<SuperBomberLogicEntity>(
            static_cast<SuperBomberLogicEntity*>(SuperBomberLogicEntity::sClass.CreateInstance()));
        m_Bomber->SetWeaponName("kWeaponSuperAirstrike");
        m_Id = AddTask(m_Bomber.Get());
        // The clock does not advance; this gives the newly added bomber a pass at its own start
        // time.
        Pass(1000);
    }
    void TearDown() override
    {
        // Lets go of the bomber while the base fixture is still up; left to the member's
        // destructor, this would happen only after the base TearDown.
        m_Bomber.Reset();
        WeaponsFixture::TearDown();
    }
    // Counts live objects of the whole class, not those of one run, so tests compare it with a
    // value taken beforehand.
    static int Bombs() { return ParachutePayloadLogicEntity::sClass.GetLiveCount(); }
    // What a test adds before the run is made.
    virtual void BeforeBomber() {}

    ZefPtr<SuperBomberLogicEntity> m_Bomber;
    TaskId m_Id = kNoTask;
};

TEST_F(SuperBomberTest, TwoPressesWithinTheDelayDropOneBombAndTheRunEndsAfterTheLast)
{
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kFlyingIn);
    RunUntil(4900, 20);
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kFlyingIn) << "the fly-in lasts four seconds";
    RunUntil(5100, 20);
    ASSERT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kBombRun);
    // Read from the bomber, not computed, so the test follows whatever wait the run sets before
    // its first drop.
    const uint32_t first = m_Bomber->GetNextDropTime();
    // A static query: it answers for the current run without being given a bomber.
    EXPECT_FALSE(SuperBomberLogicEntity::IsReadyToDrop());
    RunUntil(first + 20, 20);
    EXPECT_TRUE(SuperBomberLogicEntity::IsReadyToDrop());
    const int before = Bombs();
    Send("Input.FirePressed");
    // A press is followed by a pass before the bombs are counted, so the run has had a tick in
    // which to act on it.
    Pass(first + 40);
    EXPECT_EQ(Bombs(), before + 1);
    // Comes 20 ms after the first press was handled, far inside the 1000 ms delay between bombs.
    Send("Input.FirePressed");
    Pass(first + 60);
    EXPECT_EQ(Bombs(), before + 1) << "a second press within the delay drops nothing";
    EXPECT_EQ(m_Bomber->GetBombsLeft(), 2u);
    for (int drop = 0; drop < 2; ++drop) {
        // The next drop time moves on with each bomb, so it is read again in each round.
        RunUntil(m_Bomber->GetNextDropTime() + 20, 20);
        Send("Input.FirePressed");
        Pass(m_Time + 20);
    }
    EXPECT_EQ(m_Bomber->GetBombsLeft(), 0u);
    EXPECT_EQ(Bombs(), before + 3);
    // The last bomb is watched from beside its fall.
    std::vector<std::string> watched;
    // Camera requests are noted as text. Searching backwards from position 0 matches just the
    // beginning, so this picks out requests that start with the word simple.
    for (const std::string& request : m_World.m_Cameras)
        if (request.rfind("simple ", 0) == 0)
            watched.push_back(request);
    // Three bombs were dropped but one such request is expected, so the first two must not take
    // the camera.
    ASSERT_EQ(watched.size(), 1u);
    // The request ends in the task id of the bomb being watched; the text after the last space is
    // turned back into that id. The cast gives null if the id belongs to another kind of task,
    // which the next check catches.
    const auto* last = dynamic_cast<ParachutePayloadLogicEntity*>(
        ZefGetTaskManager()->GetTask(TaskId(std::stoul(watched[0].substr(watched[0].rfind(' ') + 1)))));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(watched[0].rfind("simple SuperAirstrikeCamera ", 0), 0u);
    EXPECT_GT(last->GetCameraPosition().LengthSquared(), 0.0f) << "placed before it is watched";
    // The end delay after the last bomb, then the leaving flight, then it is gone.
    RunUntil(m_Bomber->GetEndTime() + 40, 20);
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kLeaving);
    // The end time has a new meaning after the change of state: before it marked the end of the
    // bomb run, now it marks the end of the leaving flight. It has to be read again here.
    const uint32_t gone = m_Bomber->GetEndTime();
    // The chutes are released during the leaving flight, not at its start, so the message is
    // looked for a good two seconds in.
    RunUntil(m_Time + 2100, 20);
    EXPECT_EQ(Count("Parachute.Kill"), 1);
    RunUntil(gone + 40, 20);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
}

TEST_F(SuperBomberTest, AHeldYawKeyBanksUpToTheLimitAndReleasedItDriftsBack)
{
    RunUntil(5020, 20);
    Send("Fly.Yaw.Left.Pressed");
    float last = 0.0f;
    // One pass for each 20 ms tick, so that growth and limit are checked at each step and not just
    // at the end.
    for (uint32_t t = 5040; t <= 6000; t += 20) {
        Pass(t);
        const float speed = m_Bomber->GetBankVelocity().LengthSquared();
        // The squared length is compared with the setting of 4, so the bank speed itself stays
        // below 2.
        EXPECT_LT(speed, 4.0f);
        // Equal values are allowed, because the speed stops growing once it is near the limit.
        EXPECT_GE(speed, last);
        last = speed;
    }
    EXPECT_GT(last, 1.0f) << "the bank grows while the key is held";
    Send("Fly.Yaw.Left.Released");
    const XVector3 before = m_Bomber->GetBankVelocity();
    Pass(6020);
    // With no key held a tick keeps 97 percent of the bank velocity: 1.5 would become 1.455. Both
    // horizontal parts shrink alike, so the direction of the drift stays the same.
    EXPECT_NEAR(m_Bomber->GetBankVelocity().x, before.x * 0.97f, 1e-5f);
    EXPECT_NEAR(m_Bomber->GetBankVelocity().z, before.z * 0.97f, 1e-5f);
}

TEST_F(SuperBomberTest, ARunWithoutADropLeavesWithoutReleasingChutes)
{
    // The run began at 1000 ms; four seconds of fly-in and ten of bomb run end at 15000 ms, and
    // the extra 200 ms covers the coarser 100 ms steps.
    RunUntil(15200, 100);
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kLeaving);
    RunUntil(21700, 100);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
    EXPECT_EQ(Count("Parachute.Kill"), 0);
}

// The bomb is made by hand and not dropped by the bomber, so its fall can be checked from its
// first tick without waiting for the bomb run.
TEST_F(SuperBomberTest, AParachuteBombHangsUntilItsChuteGoesThenFalls)
{
    ZefPtr<ParachutePayloadLogicEntity> bomb(
        static_cast<ParachutePayloadLogicEntity*>(ParachutePayloadLogicEntity::sClass.CreateInstance()));
    ASSERT_TRUE(bomb->SetWeaponProperties("kWeaponSuperAirstrike"));
    bomb->SetPosition({0.0f, 900.0f, 0.0f});
    (void)AddTask(bomb.Get());
    for (uint32_t t = 1020; t <= 1400; t += 20) {
        Pass(t);
        // An exact comparison over twenty ticks: under the chute the fall speed is held constant,
        // not approached gradually, and the zero acceleration agrees with that.
        EXPECT_EQ(bomb->GetVelocity(t).y, -ParachutePayloadLogicEntity::kHangingSpeed);
        EXPECT_EQ(bomb->GetAcceleration().y, 0.0f);
    }
    Send("Parachute.Kill");
    Pass(1420);
    EXPECT_TRUE(bomb->IsReleased());
    EXPECT_EQ(bomb->GetAcceleration().y, -0.0005f);
    // One tick after the release the bomb already falls at more than one and a half times the
    // hanging speed, so the change is immediate.
    EXPECT_LT(bomb->GetVelocity(1420).y, -1.5f * ParachutePayloadLogicEntity::kHangingSpeed);
    bomb.Reset();
}

} // namespace

namespace {

// The yaw is measured from +z towards +x and ignores height, so a direction with some climb gives
// the same angle as a level one. Straight down has no heading and gives 0. No run is needed, hence
// the plain test without a fixture.
TEST(SuperBomberGraphic, TheHelicopterFacesTheWayTheRunFlies)
{
    struct Case
    {
        XVector3 Direction;
        float Yaw;
    };
    const float pi = 3.14159265358979f;
    const Case cases[] = {{{0.0f, 0.0f, 1.0f}, 0.0f},
                          {{1.0f, 0.0f, 0.0f}, pi / 2.0f},
                          {{0.0f, 0.0f, -1.0f}, pi},
                          {{-1.0f, 0.5f, 0.0f}, -pi / 2.0f},
                          {{0.0f, -1.0f, 0.0f}, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(SuperBomberGraphicEntity::YawOf(c.Direction), c.Yaw, 1e-5f)
            << c.Direction.x << " " << c.Direction.z;
}

TEST_F(SuperBomberTest, TheHelicopterFollowsTheRunAndPlaysTheClipOfEachStage)
{
    // Made by hand because this fixture has no spawning service. The local pointer keeps the
    // graphic readable after its task has gone with the run.
    ZefPtr<SuperBomberGraphicEntity> graphic(
        static_cast<SuperBomberGraphicEntity*>(SuperBomberGraphicEntity::sClass.CreateInstance()));
    graphic->SetLogicTask(m_Id);
    // Added as a child of the bomber's task, so it is removed together with the bomber; the sound
    // checks at the end depend on this.
    ASSERT_NE(ZefGetTaskManager()->AddTask(graphic.Get(), m_Id), kNoTask);
    EXPECT_STREQ(graphic->GetCurrentClip(), "bombrun_start");
    EXPECT_TRUE(graphic->HasSound());
    RunUntil(5100, 20);
    (void)graphic->Update(5100);
    EXPECT_STREQ(graphic->GetCurrentClip(), "OpenDoorsSource");
    // Height is left out of the comparison; the horizontal position is what must match the run
    // exactly.
    EXPECT_EQ(graphic->GetPosition().x, m_Bomber->GetPosition().x);
    EXPECT_EQ(graphic->GetPosition().z, m_Bomber->GetPosition().z);
    RunUntil(15200, 20);
    (void)graphic->Update(15200);
    EXPECT_STREQ(graphic->GetCurrentClip(), "bombrun_end6");
    RunUntil(21600, 100);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
    EXPECT_FALSE(graphic->HasSound()) << "the rotor sound stops with the helicopter";
    EXPECT_EQ(m_World.m_LoopSound, 0u);
    EXPECT_EQ(m_World.m_LoopFadeMs, 3000u) << "fading out over three seconds";
}

// The helicopter's lights and effects as the test sees them.
class SuperBomberTestGraphics : public PayloadGraphicWorld
{
public:
    uint32_t CreatePointLight(XGraphicalInstanceCore* model) override
    {
        m_LightOn = model;
        return 5;
    }
    void ReleasePointLight(uint32_t light) override { m_Released.push_back(light); }
    int32_t CreateEffectAtLocator(XGraphicalInstanceCore* model, const char* locator, const char* effect, TaskId,
                                  uint32_t) override
    {
        m_EffectsOn = model;
        m_Effects.push_back(std::string(effect) + " at " + locator);
        // The effect is stored before the number is made, so the first effect gets 41 and the
        // second 42. Tests look for these numbers in the messages that end the trails.
        return 40 + static_cast<int32_t>(m_Effects.size());
    }

    XGraphicalInstanceCore* m_LightOn = nullptr;
    XGraphicalInstanceCore* m_EffectsOn = nullptr;
    std::vector<uint32_t> m_Released;
    std::vector<std::string> m_Effects;
};

// Notes the graphics whose scene camera the run asks for, in place of the drawing side's answer.
struct AskedSceneCameras
{
    // The follower in force is saved before it is replaced, so it can be put back later and a test
    // can also use it directly.
    AskedSceneCameras() : Real(GetWeaponSceneCameraFollower())
    {
        s_Current = this;
        // The lambda captures nothing and reaches the recorder through the static pointer, so just
        // one recorder may exist at a time.
        SetWeaponSceneCameraFollower([](TaskId graphic) { s_Current->Asked.push_back(graphic); });
    }
    ~AskedSceneCameras()
    {
        SetWeaponSceneCameraFollower(Real);
        s_Current = nullptr;
    }
    WeaponSceneCameraFollower Real;
    std::vector<TaskId> Asked;
    static inline AskedSceneCameras* s_Current = nullptr;
};

class SuperBomberPictureTest : public SuperBomberTest
{
protected:
    void SetUp() override
    {
        // The models are registered before the base SetUp, since the helicopter is drawn while
        // that is still running and needs its mesh by then.
        m_Models = std::make_unique<GribModelResources>(
            std::vector<GribModelResources::Model>{{"SuperAirstrike", "superairstrike.zef", 47, 8},
                                                   {"SuperBomber.Cursor.Mesh", "superbomber_cursor_mesh.zef", 47, 8}});
        if (m_WithEmptyNodes) {
            // The game's empty node, as its tables register it.
            const ZefNullResourceRow nodes[] = {{"NULL", 46, 8}};
            ASSERT_EQ(m_Models->Get()->RegisterNullResources(nodes, 1), S_OK);
            ASSERT_EQ(m_Models->Get()->LoadSection(46), S_OK);
        }
        // Also ahead of the base SetUp: the light and trails are created with the helicopter, and
        // they have to reach the recorder.
        SetPayloadGraphicWorld(&m_Graphics);
        SuperBomberTest::SetUp();
    }
    void BeforeBomber() override
    {
        ASSERT_EQ(m_Manager->AddResource(XString("Bomber.EffectName"), "ZNP_BomberTrail", kMatchSection, 0), S_OK);
        // The service must be running before the bomber is added, or the bomber's announcement
        // would find nobody to draw it.
        m_Spawner = static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance());
        ASSERT_NE(AddTask(m_Spawner.Get()), kNoTask);
    }
    void TearDown() override
    {
        // Tasks go first, while the recorder and the models are still in place, because pictures
        // release their light, trails and models as they are removed. Clearing the graphics world
        // earlier would take away what they release into.
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Spawner.Reset();
        SetPayloadGraphicWorld(nullptr);
        m_Models.reset();
        SuperBomberTest::TearDown();
    }
    // The run's pictures of the class under the task.
    template <class Picture> static std::vector<Picture*> Under(TaskId parent)
    {
        std::vector<Picture*> found;
        TaskManager* tasks = ZefGetTaskManager();
        for (TaskId child = tasks->GetFirstChildTask(parent); child != 0 && child != kNoTask;
             child = tasks->GetNextSiblingTask(child))
            if (auto* picture = dynamic_cast<Picture*>(tasks->GetTask(child)))
                found.push_back(picture);
        return found;
    }

    std::unique_ptr<GribModelResources> m_Models;
    // A member, so it is in place before SetUp adds the bomber and catches the request made at
    // that moment.
    AskedSceneCameras m_AskedSceneCamera;
    bool m_WithEmptyNodes = false;
    SuperBomberTestGraphics m_Graphics;
    ZefPtr<GraphicalSpawningService> m_Spawner;
};

class SuperBomberNodesTest : public SuperBomberPictureTest
{
protected:
    // Set in the constructor because SetUp reads it, and SetUp runs after construction.
    SuperBomberNodesTest() { m_WithEmptyNodes = true; }
};

TEST_F(SuperBomberPictureTest, TheAnnouncedRunIsDrawnOnceWithItsRotorSoundLightAndTrails)
{
    // The bomber already announced itself during SetUp; this repeats the announcement to show that
    // a second helicopter is not made.
    SendInt("LogicEntity.Created", int32_t(m_Id));
    const std::vector<SuperBomberGraphicEntity*> helicopters = Under<SuperBomberGraphicEntity>(m_Id);
    ASSERT_EQ(helicopters.size(), 1u) << "announced twice, drawn once";
    SuperBomberGraphicEntity* helicopter = helicopters[0];
    ASSERT_NE(helicopter->GetModel(), nullptr);
    uint32_t mesh = 0;
    EXPECT_EQ(ZNGetDataBool("Bomber.Mesh", &mesh), S_OK);
    // The setting starts at 0 and now holds the helicopter's task id, which is how other code can
    // find the drawn bomber.
    EXPECT_EQ(mesh, uint32_t(helicopter->GetTaskId()));
    EXPECT_EQ(m_AskedSceneCamera.Asked, (std::vector<TaskId>{helicopter->GetTaskId()}))
        << "the run asks to ride the helicopter's camera";
    EXPECT_EQ(m_Graphics.m_Effects,
              (std::vector<std::string>{"ZNP_BomberTrail at trail1", "ZNP_BomberTrail at trail2"}));
    EXPECT_EQ(m_Graphics.m_EffectsOn, helicopter->GetModel());
    EXPECT_EQ(helicopter->GetLight(), 5u);
    // Without the empty node among the resources the light hangs on the helicopter itself.
    EXPECT_EQ(helicopter->GetNodeModel(2), nullptr);
    EXPECT_EQ(m_Graphics.m_LightOn, helicopter->GetModel());
    EXPECT_TRUE(helicopter->HasSound());
    EXPECT_EQ(helicopter->GetCursor(), kNoTask) << "the marker waits for the bomb run";

    // Gone with the run: trails ended, light and sound released.
    ClearHeard();
    // Removing the run's task takes the helicopter below it along, so its clean-up is heard
    // without waiting for the leaving flight.
    RemoveWeaponTask(m_Id);
    EXPECT_EQ(Count("Particle.DelGraphicalEmitter 41"), 1);
    EXPECT_EQ(Count("Particle.DelGraphicalEmitter 42"), 1);
    EXPECT_EQ(m_Graphics.m_Released, (std::vector<uint32_t>{5}));
}

TEST_F(SuperBomberPictureTest, TheHelicoptersCameraIsLookedThroughOnceALensHangsAtItsCameraNode)
{
    SendInt("LogicEntity.Created", int32_t(m_Id));
    const std::vector<SuperBomberGraphicEntity*> helicopters = Under<SuperBomberGraphicEntity>(m_Id);
    ASSERT_EQ(helicopters.size(), 1u);
    const TaskId helicopter = helicopters[0]->GetTaskId();
    // Puts the real follower back in place of the recorder, as this test is about what the
    // follower itself does with a helicopter.
    SetWeaponSceneCameraFollower(m_AskedSceneCamera.Real);
    // The stock model's camera node is a placed locator without a lens: nothing to look through.
    ClearHeard();
    WeaponFollowSceneCamera(helicopter);
    EXPECT_EQ(Count("Camera.FollowSceneCam with its camera"), 0);
    auto* model = dynamic_cast<XGraphicalInstance*>(helicopters[0]->GetModel());
    ASSERT_NE(model, nullptr);
    ZefPtr<XSearchAction> search(static_cast<XSearchAction*>(XSearchAction::sClass.CreateInstance()));
    // Finds the camera node by name in the helicopter's own scene graph, so the lens is hung
    // exactly where the follower looks for it.
    ASSERT_EQ(search->SetSearchName(kWeaponSceneCameraNode), S_OK);
    ASSERT_EQ(search->Apply(model->GetRoot()), S_OK);
    auto* node = dynamic_cast<XInteriorNode*>(search->GetFound());
    ASSERT_NE(node, nullptr);
    ZefPtr<XSceneCamera> lens(static_cast<XSceneCamera*>(XSceneCamera::sClass.CreateInstance()));
    ASSERT_EQ(node->AddChild(lens.Get()), S_OK);
    // The same call as before, now with a lens below the node; the count going from 0 to 1 shows
    // that the lens alone makes the difference.
    WeaponFollowSceneCamera(helicopter);
    EXPECT_EQ(Count("Camera.FollowSceneCam with its camera"), 1);
    // Any other task, or none, has no camera to offer.
    WeaponFollowSceneCamera(m_Id);
    WeaponFollowSceneCamera(kNoTask);
    WeaponFollowSceneCamera(123456);
    EXPECT_EQ(Count("Camera.FollowSceneCam with its camera"), 1);
}

TEST_F(SuperBomberNodesTest, WithTheEmptyNodeTheRotorsAndCockpitAreMarkedAndTheLightHangsInTheCockpit)
{
    SendInt("LogicEntity.Created", int32_t(m_Id));
    const std::vector<SuperBomberGraphicEntity*> helicopters = Under<SuperBomberGraphicEntity>(m_Id);
    ASSERT_EQ(helicopters.size(), 1u);
    SuperBomberGraphicEntity* helicopter = helicopters[0];
    ASSERT_NE(helicopter->GetModel(), nullptr);
    for (int i = 0; i < SuperBomberGraphicEntity::kNodeCount; ++i) {
        XGraphicalInstanceCore* node = helicopter->GetNodeModel(i);
        ASSERT_NE(node, nullptr) << SuperBomberGraphicEntity::NodeName(i);
        EXPECT_EQ(node->GetKind(), uint32_t(kResourceKindNull));
        // The markers hang directly on the helicopter's model, so they move with it.
        EXPECT_EQ(node->GetParent(), helicopter->GetModel()) << SuperBomberGraphicEntity::NodeName(i);
    }
    EXPECT_EQ(m_Graphics.m_LightOn, helicopter->GetNodeModel(2)) << "the light rides the cockpit";
    ASSERT_TRUE(helicopter->HasSound());
    // Gone with the run: the markers come off and the rotors fade out over three seconds.
    RemoveWeaponTask(m_Id);
    EXPECT_EQ(m_World.m_LoopSound, 0u);
    EXPECT_EQ(m_World.m_LoopFadeMs, SuperBomberGraphicEntity::kRotorFadeMs);
}

TEST_F(SuperBomberPictureTest, TheMarkerComesWithTheBombRunMarksEveryDropAndGoesAsTheHelicopterLeaves)
{
    // Drawn during SetUp already. Using at() makes a missing helicopter fail the test with an
    // exception instead of reading past an empty list.
    SuperBomberGraphicEntity* helicopter = Under<SuperBomberGraphicEntity>(m_Id).at(0);
    // Another run's request makes nothing.
    SendInt("Weapon.CreateSuperBomberCursor", int32_t(m_Id) + 1);
    EXPECT_EQ(helicopter->GetCursor(), kNoTask);
    RunUntil(5100, 20);
    ASSERT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kBombRun);
    ASSERT_NE(helicopter->GetCursor(), kNoTask);
    std::vector<SuperBomberCursorGraphicEntity*> cursors =
        Under<SuperBomberCursorGraphicEntity>(helicopter->GetTaskId());
    ASSERT_EQ(cursors.size(), 1u);
    SuperBomberCursorGraphicEntity* cursor = cursors[0];
    EXPECT_NE(cursor->GetModel(), nullptr);
    (void)cursor->Update(m_Time);
    // The 10 is the payload offset from SetUp, so the marker sits at the release height below the
    // bomber.
    EXPECT_EQ(cursor->GetPosition().y, m_Bomber->GetPosition().y - 10.0f) << "where the bombs leave";
    EXPECT_EQ(cursor->GetCounterText(), "3");
    for (int drop = 0; drop < 3; ++drop) {
        RunUntil(m_Bomber->GetNextDropTime() + 20, 20);
        Send("Input.FirePressed");
        // The pass lets the run act on the press and the marker is then updated by hand, so both
        // are current before they are read. The counter goes 2, 1, 0 while the marked drops go 1,
        // 2, 3.
        Pass(m_Time + 20);
        (void)cursor->Update(m_Time);
        EXPECT_EQ(cursor->GetFires(), drop + 1);
        EXPECT_EQ(cursor->GetCounterText(), std::to_string(2 - drop)) << "the count of bombs left";
    }
    RunUntil(m_Bomber->GetEndTime() + 40, 20);
    ASSERT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kLeaving);
    // Asked of the helicopter and not of the marker pointer taken earlier, since the marker's task
    // has been removed by now.
    EXPECT_EQ(helicopter->GetCursor(), kNoTask);
    EXPECT_TRUE(Under<SuperBomberCursorGraphicEntity>(helicopter->GetTaskId()).empty());
    EXPECT_EQ(Under<SuperBomberGraphicEntity>(m_Id).size(), 1u) << "the helicopter flies off";
}

} // namespace
