// A payload's picture as the game makes it: the graphical spawning service draws a payload when it
// announces itself (once, as the payload's child, never for a forged announcement), and the picture
// shows its low-detail model beyond 300 units from the world camera, carries its light, trail,
// looping sounds, extra model and drawn fuse number; the payload's effects go onto that model, it
// takes an actor slot of the acting scenes, starts its camera and hangs on a rope's hold. A steered
// flight is drawn on its flying model leaning into the keys; the starburst is not drawn at all.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "code/brantle/weapons/FlyingPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadPresentation.h"
#include "code/brantle/weapons/RopeBodyConstraint.h"
#include "code/brantle/weapons/StarburstLogicEntity.h"
#include "code/brantle/weapons/graphics/FlyingPayloadGraphicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"
#include "code/brantle/weapons/graphics/WeaponGraphicEntities.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/scene/display/XCamera.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The world graphics as the test sees them: every request written down.
class RecordingGraphicWorld : public PayloadGraphicWorld
{
public:
    // The fixed handles 3, 77, 88 and 42 given out by this class are what the tests later look for
    // when a light, a trail or an effect is ended.
    uint32_t CreatePointLight(XGraphicalInstanceCore* model) override
    {
        // Creating and attaching write the same field, so it names the model that received the
        // light last.
        m_LightOn = model;
        return 3;
    }
    void AttachPointLight(uint32_t, XGraphicalInstanceCore* model) override { m_LightOn = model; }
    void ReleasePointLight(uint32_t light) override { m_Released.push_back(light); }
    TaskId StartTrail(TaskId parent, const char* bitmap, float length) override
    {
        m_TrailParent = parent;
        // The length is cut to a whole number to keep the text easy to compare: 40.0 becomes
        // "Trail.Smoke 40".
        m_Trail = std::string(bitmap) + " " + std::to_string(static_cast<int>(length));
        return 77;
    }
    // Points arrive in pairs, one for each edge of the trail: even indices hold the first locator
    // and odd ones the second.
    void AddTrailPoints(TaskId, const XVector3& first, const XVector3& second) override
    {
        m_TrailPoints.push_back(first);
        m_TrailPoints.push_back(second);
    }
    void FinishTrail(TaskId trail) override { m_Finished.push_back(trail); }
    TaskId CreateText(TaskId parent, float scale) override
    {
        m_TextParent = parent;
        m_TextScale = scale;
        return 88;
    }
    // Keeps the first colour and ignores the second. The text stays until the next call or until
    // HideText clears it, so an empty m_Text stands for a hidden number.
    void ShowText(TaskId, const char* text, const XVector3& position, const PayloadTextColour& colour,
                  const PayloadTextColour&) override
    {
        m_Text = text;
        m_TextPosition = position;
        m_TextColour = colour;
    }
    void HideText(TaskId) override { m_Text.clear(); }
    int32_t CreateEffectAtLocator(XGraphicalInstanceCore* model, const char* locator, const char* effect, TaskId owner,
                                  uint32_t flags) override
    {
        // The whole request is folded into one line, with flags and owner in decimal, so that a
        // single comparison checks every argument.
        m_EffectOn = model;
        m_Effect = std::string(effect) + " at " + locator + " flags " + std::to_string(flags) + " owner " +
                   std::to_string(owner);
        return 42;
    }
    // One effect name counts as colliding, which lets a test drive both ways of placing a one-shot
    // effect.
    bool EffectHasCollider(const char* effect) override { return std::string(effect) == "ZNP_Collider"; }

    XGraphicalInstanceCore* m_LightOn = nullptr;
    std::vector<uint32_t> m_Released;
    TaskId m_TrailParent = kNoTask;
    std::string m_Trail;
    std::vector<XVector3> m_TrailPoints;
    std::vector<TaskId> m_Finished;
    TaskId m_TextParent = kNoTask;
    float m_TextScale = 0.0f;
    std::string m_Text;
    XVector3 m_TextPosition{0.0f, 0.0f, 0.0f};
    PayloadTextColour m_TextColour{0, 0, 0, 0};
    XGraphicalInstanceCore* m_EffectOn = nullptr;
    std::string m_Effect;
};

// A rope that lifts whatever hangs on it by one unit a tick and keeps count.
class LiftingRope : public LogicEntity, public RopeBodyConstraint
{
    ZEF_DECLARE_CLASS(LiftingRope, LogicEntity, "{2e7b9c41-6d0a-4f85-b3c2-91e8a4d75f06}")
public:
    void ConstrainBody(XVector3* position, XVector3* velocity, uint32_t state[3]) override
    {
        // Changes the body it is given in place. The position is moved relative to where it was,
        // so each call shows as exactly one unit, while the velocity is simply replaced.
        position->y += 1.0f;
        *velocity = {0.0f, 0.5f, 0.0f};
        // Keeps the middle state value, which the rope test compares with the number it passed to
        // AttachToRope.
        m_State = state[1];
    }
    uint32_t m_State = 0;
};
ZEF_IMPLEMENT_CLASS(LiftingRope, LogicEntity)

class PayloadSpawningTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The models must be known before a payload is launched, since its picture looks them up
        // by name. The record below names Landmine and Grenade.Payload, not LandmineLow, yet a
        // low-detail model is shown in the distance test.
        m_Models = std::make_unique<GribModelResources>(
            std::vector<GribModelResources::Model>{{"Landmine", "landmine.zef", 47, 8},
                                                   {"LandmineLow", "landminelow.zef", 47, 8},
                                                   {"Grenade.Payload", "grenade_payload.zef", 47, 8}});
        // The recorder is registered by address, so it has to be taken out again before the
        // fixture is destroyed.
        SetPayloadGraphicWorld(&m_Graphics);
        // Each Launch reads this one record. A test that wants other values changes it before
        // launching; payloads already in flight are not what it is meant to alter.
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponGrenade");
        m_Record->SetPayloadGraphicsResourceID("Landmine");
        m_Record->SetIsFuseDisplayed(true);
        m_Record->SetFuseTimerScale(2.0f);
        m_Record->SetFuseTimerGraphicOffset(4.0f);
        m_Record->SetRadius(1.0f);
        m_Record->SetFxLocator("fuse");
        m_Record->SetTrailBitmap("Trail.Smoke");
        m_Record->SetTrailLength(40.0f);
        m_Record->SetTrailLocator1("fuse");
        m_Record->SetTrailLocator2("Parachute");
        m_Record->SetAttachedMesh("Grenade.Payload");
        m_Record->SetLoopSfx("Payload.Whistle");
        m_Record->SetArmSfxLoop("Payload.Tick");
        m_Record->SetWalkSfx("Payload.Walk");
        m_Record->SetLifeTime(-1);
        // The service has to be a running task before the first launch: it draws in answer to an
        // announcement, and a payload launched without it stays undrawn.
        m_Spawner = static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance());
        ASSERT_NE(AddTask(m_Spawner.Get()), kNoTask);
        Pass(1000);
    }
    void TearDown() override
    {
        // The tasks go first, while the recorder and the models are still in place, because
        // pictures release their light and finish their trail as they are removed. After that the
        // spawner's reference, the registered recorder and the models can be dropped.
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Spawner.Reset();
        SetPayloadGraphicWorld(nullptr);
        // The application data is shared beyond this test; a camera left there would decide the
        // level of detail in the next one.
        GetAppData()->WorldCamera.Reset();
        m_Models.reset();
        WeaponsFixture::TearDown();
    }
    // A payload at the place, announced as a weapon launches it.
    ZefPtr<PayloadLogicEntity> Launch(const XVector3& at = {0.0f, 50.0f, 0.0f})
    {
        ZefPtr<PayloadLogicEntity> payload(
            static_cast<PayloadLogicEntity*>(PayloadLogicEntity::sClass.CreateInstance()));
        // The record and the place are set before the task is added. The announcement carries a
        // task id, so it can't come earlier, and the picture made then needs both.
        EXPECT_TRUE(payload->SetWeaponProperties("kWeaponGrenade"));
        payload->SetPosition(at);
        EXPECT_NE(AddTask(payload.Get()), kNoTask);
        payload->Start();
        return payload;
    }
    // Walks the direct children of the logic task and keeps the payload pictures among them. The
    // pointers are borrowed from the task manager and are valid while those tasks live, so don't
    // use them after the payload has been removed.
    static std::vector<PayloadGraphicEntity*> Pictures(TaskId logic)
    {
        std::vector<PayloadGraphicEntity*> found;
        // The walk stops on 0 as well as on kNoTask, so either value may mark the end of the
        // children.
        TaskManager* tasks = ZefGetTaskManager();
        for (TaskId child = tasks->GetFirstChildTask(logic); child != 0 && child != kNoTask;
             child = tasks->GetNextSiblingTask(child))
            if (auto* picture = dynamic_cast<PayloadGraphicEntity*>(tasks->GetTask(child)))
                found.push_back(picture);
        return found;
    }
    // Sends to one task by message name, so a test can drive a picture without going through its
    // payload. A failed ASSERT here leaves just this helper; the calling test carries on.
    void SendTo(TaskId task, const char* name, int32_t value)
    {
        int16_t id = -1;
        ASSERT_EQ(MessageRegistrationService::Get()->FindMessage(name, &id), S_OK);
        // The lookup yields a signed id and the message takes an unsigned one. The cast is reached
        // only after the lookup has succeeded, so the initial -1 is never sent.
        IntMessage message(uint16_t(id), value);
        ASSERT_EQ(ZefSendTaskMessage(&message, task, false), S_OK);
    }

    std::unique_ptr<GribModelResources> m_Models;
    RecordingGraphicWorld m_Graphics;
    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<GraphicalSpawningService> m_Spawner;
};

TEST_F(PayloadSpawningTest, APayloadIsDrawnOnceAsItsOwnChildAndForgedAnnouncementsDrawNothing)
{
    ZefPtr<PayloadLogicEntity> payload = Launch();
    // The picture is there as soon as Launch returns; no frame has to pass first.
    const std::vector<PayloadGraphicEntity*> pictures = Pictures(payload->GetTaskId());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(pictures[0]->HasModel());
    EXPECT_NE(pictures[0]->GetBand(), payload->GetBand()) << "the picture takes no logic task id";
    SendInt("LogicEntity.Created", payload->GetTaskId());
    EXPECT_EQ(Pictures(payload->GetTaskId()).size(), 1u) << "announced twice, drawn once";
    // Each of these ids names something other than a payload: no task, zero, an unused number, the
    // service itself, a picture and the listener. They are tried both as a message and by a direct
    // call, since the check has to hold on either way in.
    for (const int32_t forged : {int32_t(kNoTask), 0, 0x7fffffff, int32_t(m_Spawner->GetTaskId()),
                                 int32_t(pictures[0]->GetTaskId()), int32_t(m_Listener->GetTaskId())}) {
        SendInt("LogicEntity.Created", forged);
        EXPECT_FALSE(m_Spawner->Spawn(forged)) << forged;
    }
    // The picture was itself one of the forged ids, and it must not have received a picture of its
    // own.
    EXPECT_EQ(Pictures(pictures[0]->GetTaskId()).size(), 0u);
    // Without the service the payload flies undrawn, with the same logic.
    ASSERT_EQ(m_Spawner->RemoveTask(), S_OK);
    ZefPtr<PayloadLogicEntity> undrawn = Launch();
    EXPECT_TRUE(Pictures(undrawn->GetTaskId()).empty());
}

TEST_F(PayloadSpawningTest, TheLowDetailModelShowsBeyondThreeHundredUnitsAndTakesTheLight)
{
    ZefPtr<XCamera> camera(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
    // With the camera at the origin and the payload moved along z, the distance is simply the
    // absolute value of z.
    ASSERT_EQ(camera->SetPosition({0.0f, 0.0f, 0.0f}), S_OK);
    GetAppData()->WorldCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(camera.Get()));
    ZefPtr<PayloadLogicEntity> payload = Launch({0.0f, 0.0f, 299.0f});
    // at() throws when no picture was made, which ends the test instead of reading past an empty
    // list.
    PayloadGraphicEntity* picture = Pictures(payload->GetTaskId()).at(0);
    // Remembered before the first switch, as the full model is what visibility and light are
    // compared with below.
    XGraphicalInstanceCore* main = picture->GetModel();
    struct Case
    {
        float Z;
        bool Low;
    };
    // 299 and 301 lie on either side of the limit. The step from 1000 to -300 checks the way back,
    // and also that exactly 300 still counts as near and that the side of the camera does not
    // matter.
    for (const Case c : {Case{299.0f, false}, Case{301.0f, true}, Case{1000.0f, true}, Case{-300.0f, false}}) {
        // Just the payload is moved; the picture learns of it from the logic in its next Update.
        payload->SetPosition({0.0f, 0.0f, c.Z});
        (void)picture->Update(m_Time);
        EXPECT_EQ(picture->IsLowModelShown(), c.Low) << c.Z;
        EXPECT_EQ(main->IsVisible(), !c.Low) << c.Z;
        // Compares two truth values: the light is on the full model exactly when that model is the
        // one shown, so it has to be moved on each switch, in both directions.
        EXPECT_EQ(m_Graphics.m_LightOn == main, !c.Low) << "the light sits on the model shown";
    }
    ASSERT_EQ(payload->RemoveTask(), S_OK);
    // One handle in the list means that the light was released once, however often it changed
    // models.
    EXPECT_EQ(m_Graphics.m_Released, (std::vector<uint32_t>{3}));
}

TEST_F(PayloadSpawningTest, TheTrailRunsFromTwoLocatorsUnderTheSpawnerAndIsFinishedWithThePicture)
{
    ZefPtr<PayloadLogicEntity> payload = Launch({10.0f, 50.0f, 0.0f});
    EXPECT_EQ(m_Graphics.m_Trail, "Trail.Smoke 40");
    // The trail hangs under the spawner and not under the payload or its picture, so removing
    // those does not take the trail's task along with them.
    EXPECT_EQ(m_Graphics.m_TrailParent, m_Spawner->GetTaskId()) << "it outlives the payload";
    PayloadGraphicEntity* picture = Pictures(payload->GetTaskId()).at(0);
    (void)picture->Update(m_Time + 20);
    // Two pairs have been recorded by now, so indices 2 and 3 are the latest one: the fuse first
    // and the Parachute second. The fuse lies one unit lower, hence the difference of -1.
    ASSERT_EQ(m_Graphics.m_TrailPoints.size(), 4u);
    EXPECT_NEAR(m_Graphics.m_TrailPoints[2].y - m_Graphics.m_TrailPoints[3].y, -1.0f, 1e-4) << "fuse below chute";
    ASSERT_EQ(payload->RemoveTask(), S_OK);
    // The picture has to finish the trail explicitly, once, with the handle that StartTrail
    // returned.
    EXPECT_EQ(m_Graphics.m_Finished, (std::vector<TaskId>{77}));

    // No bitmap, or a locator the model lacks: no trail.
    for (const char* locator : {"Parachute", "Nowhere"}) {
        // Cleared on each pass; otherwise the text of the first trail would still be there and the
        // check below would fail.
        m_Graphics.m_Trail.clear();
        // Each pass spoils one thing: with Parachute the locator is good and the bitmap is taken
        // away, with Nowhere the bitmap is back and the locator does not exist on the model.
        m_Record->SetTrailBitmap(locator == std::string("Nowhere") ? "Trail.Smoke" : "");
        m_Record->SetTrailLocator2(locator);
        ZefPtr<PayloadLogicEntity> other = Launch();
        EXPECT_EQ(m_Graphics.m_Trail, "") << locator;
        EXPECT_EQ(Pictures(other->GetTaskId()).at(0)->GetTrail(), kNoTask) << locator;
    }
}

TEST_F(PayloadSpawningTest, TheFuseNumberIsDrawnAboveThePayloadInItsColours)
{
    ZefPtr<PayloadLogicEntity> payload = Launch({10.0f, 50.0f, 0.0f});
    PayloadGraphicEntity* picture = Pictures(payload->GetTaskId()).at(0);
    // Unlike the trail, the number is a child of the picture and so goes away with it.
    EXPECT_EQ(m_Graphics.m_TextParent, picture->GetTaskId());
    EXPECT_EQ(m_Graphics.m_TextScale, 2.0f);
    // The value is the absolute time at which the fuse runs out, not a duration. The record's own
    // life time of -1 plays no part, since the test arms the picture itself.
    SendTo(picture->GetTaskId(), "Payload.LogicallyArmed", int32_t(m_Time + 5000));
    (void)picture->Update(m_Time);
    EXPECT_EQ(m_Graphics.m_Text, "5");
    // 50 for the payload, 4 for the record's offset and 1 for its radius make 55.
    EXPECT_EQ(m_Graphics.m_TextPosition, (XVector3{10.0f, 55.0f, 0.0f})) << "offset plus radius above it";
    const PayloadTextColour initial = m_Graphics.m_TextColour;
    (void)picture->Update(m_Time + 1999);
    // 5000 - 1999 leaves 3001 ms, which rounds up to 4. One millisecond later 3000 remain and the
    // number becomes an urgent 3.
    EXPECT_EQ(m_Graphics.m_Text, "4");
    (void)picture->Update(m_Time + 2000);
    EXPECT_EQ(m_Graphics.m_Text, "3");
    const PayloadTextColour urgent = m_Graphics.m_TextColour;
    // Red, green and blue are compared without the fourth value, so a change in that one alone
    // would not pass for a new colour.
    EXPECT_NE(std::make_tuple(urgent.Red, urgent.Green, urgent.Blue),
              std::make_tuple(initial.Red, initial.Green, initial.Blue));
    (void)picture->Update(m_Time + 5000);
    EXPECT_EQ(m_Graphics.m_Text, "") << "hidden once the fuse has run out";
}

TEST_F(PayloadSpawningTest, LoopingSoundsFollowTheFlightTheArmingAndTheWalk)
{
    ZefPtr<PayloadLogicEntity> payload = Launch();
    PayloadGraphicEntity* picture = Pictures(payload->GetTaskId()).at(0);
    // Zero stands for no sound playing in each of these getters; the flight loop is already
    // running after the launch.
    EXPECT_NE(picture->GetLoopSound(), 0u);
    // Arming starts a second loop beside the flight loop, and disarming has to end just that one.
    SendTo(picture->GetTaskId(), "Payload.LogicallyArmed", int32_t(m_Time + 9000));
    EXPECT_NE(picture->GetArmLoopSound(), 0u);
    SendTo(picture->GetTaskId(), "Payload.Disarm", 0);
    EXPECT_EQ(picture->GetArmLoopSound(), 0u);
    SendTo(picture->GetTaskId(), "Payload.Land", 0);
    SendTo(picture->GetTaskId(), "Payload.Fall", 0);
    // Checked after both messages, so this holds for landing and falling together and does not say
    // which of the two silenced the loop.
    EXPECT_EQ(picture->GetLoopSound(), 0u);
    // The world's list keeps the order of starting. Disarm, Land and Fall together add a single
    // entry, the walk, and no sound is started twice.
    EXPECT_EQ(m_World.m_Sounds, (std::vector<std::string>{"Payload.Whistle", "Payload.Tick", "Payload.Walk"}));
}

TEST_F(PayloadSpawningTest, TheExtraModelIsAttachedAndDetachedOnRequest)
{
    ZefPtr<PayloadLogicEntity> payload = Launch();
    PayloadGraphicEntity* picture = Pictures(payload->GetTaskId()).at(0);
    // The record names an extra model, so it is on from the start. Detaching must leave the
    // picture able to put it on again, as the last step requires.
    EXPECT_TRUE(picture->HasAttachedModel());
    SendTo(picture->GetTaskId(), "Payload.DetachMesh", 0);
    EXPECT_FALSE(picture->HasAttachedModel());
    SendTo(picture->GetTaskId(), "Payload.AttachMesh", 0);
    EXPECT_TRUE(picture->HasAttachedModel());
}

TEST_F(PayloadSpawningTest, EffectsGoOntoThePicturesModelAndOnlyOntoAPayloadPicture)
{
    ZefPtr<PayloadLogicEntity> payload = Launch({10.0f, 50.0f, 0.0f});
    PayloadGraphicEntity* picture = Pictures(payload->GetTaskId()).at(0);
    (void)picture->Update(m_Time);
    // With true the effect is attached to the picture's model through the graphic world. The
    // locator comes from the record, 0x20 appears as 32 in the recorded line, and the owner is the
    // payload's task, not the picture's.
    payload->StartEffect(true, "ZNP_Smoke", 0x20);
    EXPECT_EQ(m_Graphics.m_EffectOn, picture->GetModel());
    EXPECT_EQ(m_Graphics.m_Effect, "ZNP_Smoke at fuse flags 32 owner " + std::to_string(payload->GetTaskId()));
    // A one-shot effect starts at the locator, unless it collides (then where the logic is).
    payload->StartEffect(false, "ZNP_Puff", 0);
    payload->StartEffect(false, "ZNP_Collider", 0);
    // The attached effect is not in this list; the two entries are the one-shot effects in the
    // order they were started.
    ASSERT_EQ(m_World.m_EffectPlaces.size(), 2u);
    // The fuse locator sits 3 units above the payload: 50 + 3 = 53. The colliding effect below it
    // is placed at the payload's own 50.
    EXPECT_NEAR(m_World.m_EffectPlaces[0].y, 53.0f, 1e-4);
    EXPECT_EQ(m_World.m_EffectPlaces[1], (XVector3{10.0f, 50.0f, 0.0f}));
    // Forgets what was heard so far, so that the count below covers the removal alone.
    ClearHeard();
    ASSERT_EQ(payload->RemoveTask(), S_OK);
    // 42 is the handle that the recorder gave out for the attached effect. The payload has to end
    // that emitter when it is removed, and exactly once.
    EXPECT_EQ(Count("Particle.DelGraphicalEmitter 42"), 1);
    // Hostile model names: anything but a live payload picture takes no effect.
    for (const TaskId model : {kNoTask, TaskId(0), m_Spawner->GetTaskId(), m_Listener->GetTaskId(), TaskId(0x7fffffff)})
        EXPECT_EQ(AttachPayloadEffect(model, "fuse", "ZNP_Smoke", kNoTask, 0), 0) << model;
}

TEST_F(PayloadSpawningTest, APayloadActsInTheScenesWhileItLivesAndHangsOnARopesHold)
{
    ZefPtr<ZNSceneManagerService> scenes(
        static_cast<ZNSceneManagerService*>(ZNSceneManagerService::sClass.CreateInstance()));
    // The scene service must be running before the launch, as the payload takes its slot then; the
    // last check shows a launch without it.
    ASSERT_NE(AddTask(scenes.Get()), kNoTask);
    ZefPtr<PayloadLogicEntity> payload = Launch({1.0f, 2.0f, 3.0f});
    // Read while the payload lives, because the number is needed after its removal to see that the
    // slot was given back.
    const uint8_t slot = payload->GetActorSlot();
    ASSERT_LT(slot, kActorSlotCount);
    EXPECT_EQ(scenes->GetActor(slot)->Position, (XVector3{1.0f, 2.0f, 3.0f}));

    ZefPtr<LiftingRope> rope(static_cast<LiftingRope*>(LiftingRope::sClass.CreateInstance()));
    ASSERT_NE(AddTask(rope.Get()), kNoTask);
    // The 5 is passed through to the rope unchanged, where it arrives as the middle state value.
    payload->AttachToRope(rope->GetTaskId(), 5);
    payload->UpdateOnRope(m_Time);
    EXPECT_EQ(rope->m_State, 5u);
    // One update means one call of the rope: y goes from 2 to 3, and the payload has to take over
    // the position that the rope wrote.
    EXPECT_EQ(payload->GetPosition(m_Time), (XVector3{1.0f, 3.0f, 3.0f}));
    // The payload holds the rope by task id, so the next update finds no such task. It must notice
    // this and replace the rope's last velocity of 0.5 upward with a drop.
    ASSERT_EQ(rope->RemoveTask(), S_OK);
    payload->UpdateOnRope(m_Time);
    EXPECT_EQ(payload->GetVelocity(m_Time), (XVector3{0.0f, -1.0f, 0.0f})) << "a rope gone lets it drop";

    ASSERT_EQ(payload->RemoveTask(), S_OK);
    EXPECT_FALSE(scenes->IsUsed(slot)) << "the slot goes back";
    ASSERT_EQ(scenes->RemoveTask(), S_OK);
    EXPECT_EQ(Launch()->GetActorSlot(), kPayloadNoActor) << "no scenes, no slot";
}

TEST_F(PayloadSpawningTest, APayloadStartsTheCameraItsRecordNamesAndNoneForOtherRecords)
{
    (void)AddRecord<TrackCameraContainer>("Cam.Track");
    (void)AddRecord<FlyCameraPropertiesContainer>("Cam.Fly");
    struct Case
    {
        // A camera name and the requests that it should cause, in order; an empty list means that
        // no camera may be touched.
        const char* Camera;
        std::vector<std::string> Expected; // "<id>" stands for the payload's task id
    };
    // The kind of record decides: a track camera is asked for by name with the payload to follow,
    // a fly camera first stops the current one and then sets FlyCam. Names that lead to neither
    // kind of record cause no request.
    for (const Case& c : {Case{"Cam.Track", {"track Cam.Track <id>"}}, Case{"Cam.Fly", {"stop", "set FlyCam"}},
                          Case{"GribPot", {}}, Case{"No.Such.Camera", {}}, Case{"", {}}}) {
        m_World.m_Cameras.clear();
        m_Record->m_CameraId.Edit(1)[0] = XString(c.Camera);
        // Each case launches a payload of its own, because the name is in the record before the
        // launch. Each therefore has another task id, which the expected lines cannot know in
        // advance.
        ZefPtr<PayloadLogicEntity> shot = Launch();
        shot->StartCamera();
        std::vector<std::string> expected = c.Expected;
        // Puts the real task id in place of the marker; lines without the marker stay as they are.
        for (std::string& line : expected)
            if (const size_t at = line.find("<id>"); at != std::string::npos)
                line.replace(at, 4, std::to_string(shot->GetTaskId()));
        EXPECT_EQ(m_World.m_Cameras, expected) << c.Camera;
    }
    // Read after the loop, so this is the value that the cases left behind. It is checked to be a
    // positive id, not to be that of a certain payload.
    EXPECT_EQ(Int("Camera.Entity.TaskId") > 0, true) << "the fly camera learns whom to follow";
}

TEST_F(PayloadSpawningTest, AFlightLeansIntoTheKeysOnItsFlyingModelAndFallsOnThePayloadModel)
{
    // A record of its own type: the flight needs a second model, its own sounds and the speeds of
    // the two leaning axes, which the grenade's record does not have.
    auto* record = AddWeapon<FlyingPayloadWeaponPropertiesContainer>("kWeaponSuperSheep");
    record->SetPayloadGraphicsResourceID("Landmine");
    record->SetFlyingGraphicsResourceID("Grenade.Payload");
    record->SetFlyingLaunchSfx("Sheep.Launch");
    record->SetFlyingLoopSfx("Sheep.Fly");
    // The axes get different speeds, in pose units per millisecond, so a mix-up of yaw and roll
    // would show in the numbers below.
    record->SetYawAnimSpeed(0.01f);
    record->SetRollAnimSpeed(0.002f);
    record->SetTrailBitmap("Trail.Smoke");
    record->SetTrailLength(40.0f);
    record->SetTrailLocator1("fuse");
    record->SetTrailLocator2("Parachute");
    record->SetFlyingSpeed(0.5f);
    record->SetStartsArmed(true);
    record->SetLifeTime(20000);
    ZefPtr<FlyingPayloadLogicEntity> flight(
        static_cast<FlyingPayloadLogicEntity*>(FlyingPayloadLogicEntity::sClass.CreateInstance()));
    ASSERT_TRUE(flight->SetWeaponProperties("kWeaponSuperSheep"));
    // Place and direction have to be set before the task is added, because the flight takes off as
    // part of that and there is no later Start as in Launch.
    flight->SetPosition({0.0f, 100.0f, 0.0f});
    flight->SetDirection({0.0f, 0.0f, 1.0f});
    ASSERT_NE(AddTask(flight.Get()), kNoTask); // the take-off announces it
    const std::vector<PayloadGraphicEntity*> pictures = Pictures(flight->GetTaskId());
    ASSERT_EQ(pictures.size(), 1u);
    // The service must choose the flying kind of picture for this payload; the plain kind would
    // pass the count above.
    auto* picture = dynamic_cast<FlyingPayloadGraphicEntity*>(pictures[0]);
    ASSERT_NE(picture, nullptr);
    // Kept to be compared with the model shown after the fall.
    XGraphicalInstanceCore* flying = picture->GetModel();
    ASSERT_NE(flying, nullptr);
    EXPECT_NE(picture->GetFlightLoopSound(), 0u);
    EXPECT_NE(std::find(m_World.m_Sounds.begin(), m_World.m_Sounds.end(), "Sheep.Launch"), m_World.m_Sounds.end());

    // Yaw left held: toward -1 at 0.01 a millisecond; released, back to the centre, exactly.
    Send("Fly.Yaw.Left.Pressed");
    struct Frame
    {
        uint32_t After;
        float Yaw;
    };
    const uint32_t start = m_Time;
    // 50 ms at 0.01 give -0.5. The next 150 ms would lead to -2, so the pose is held at -1.
    for (const Frame f : {Frame{50, -0.5f}, Frame{200, -1.0f}}) {
        (void)picture->Update(start + f.After);
        EXPECT_FLOAT_EQ(picture->GetYawPose(), f.Yaw) << f.After;
    }
    Send("Fly.Yaw.Left.Released");
    // On release the same speed leads back: 50 ms bring -1 to -0.5 and 50 more to 0. The frame at
    // 400 shows that it rests there and does not swing over to the other side.
    for (const Frame f : {Frame{250, -0.5f}, Frame{300, 0.0f}, Frame{400, 0.0f}}) {
        (void)picture->Update(start + f.After);
        EXPECT_EQ(picture->GetYawPose(), f.Yaw) << f.After;
    }
    // No roll key has been pressed, so the yaw key must have left this axis alone.
    EXPECT_EQ(picture->GetRollPose(), 0.0f);

    // The flight ends: the payload's model, no more leaning, the trail and the flight loop end.
    Send("Input.FirePressed");
    EXPECT_TRUE(picture->IsFalling());
    EXPECT_NE(picture->GetModel(), flying);
    EXPECT_EQ(picture->GetFlightLoopSound(), 0u);
    // The trail ends with the powered flight, while the payload and its picture are still alive.
    EXPECT_EQ(m_Graphics.m_Finished, (std::vector<TaskId>{77}));
    // The key still arrives, but a falling picture ignores it: 100 ms at 0.002 would otherwise
    // have moved the roll by 0.2.
    Send("Fly.Roll.Right.Pressed");
    (void)picture->Update(start + 500);
    EXPECT_EQ(picture->GetRollPose(), 0.0f);
}

TEST_F(PayloadSpawningTest, TheStarburstIsNotDrawnTheGribRidingItIs)
{
    auto* record = AddWeapon<StarburstPayloadWeaponPropertiesContainer>("kWeaponStarburst");
    // Both models are named and exist, so the absence of a picture cannot come from the record.
    record->SetPayloadGraphicsResourceID("Landmine");
    record->SetFlyingGraphicsResourceID("Grenade.Payload");
    ZefPtr<StarburstLogicEntity> starburst(
        static_cast<StarburstLogicEntity*>(StarburstLogicEntity::sClass.CreateInstance()));
    ASSERT_TRUE(starburst->SetWeaponProperties("kWeaponStarburst"));
    ASSERT_NE(AddTask(starburst.Get()), kNoTask);
    // Proves that the starburst did announce itself; without this the empty list below could just
    // mean that the service was never asked.
    EXPECT_GE(Count("LogicEntity.Created"), 1);
    EXPECT_TRUE(Pictures(starburst->GetTaskId()).empty());
}

// StepPose is a static function of its arguments, so this needs neither the fixture nor a flight.
TEST(FlyingPayloadGraphicPose, EachAxisMovesTowardItsKeyAndBackToTheCentreWithoutPassingIt)
{
    struct Case
    {
        float Value;
        bool Left, Right;
        float Dt, Rate, Expected;
    };
    // A step is Dt * Rate = 0.1 except in the last row, where no time passes. From -0.95 it stops
    // at -1, from 0.05 it stops at 0 instead of passing to -0.05, and both keys together act like
    // none: 0.5 goes back to 0.4.
    const Case cases[] = {
        {0.0f, true, false, 10.0f, 0.01f, -0.1f},   {-0.95f, true, false, 10.0f, 0.01f, -1.0f},
        {0.0f, false, true, 10.0f, 0.01f, 0.1f},    {0.95f, false, true, 10.0f, 0.01f, 1.0f},
        {0.5f, true, true, 10.0f, 0.01f, 0.4f},     {0.05f, false, false, 10.0f, 0.01f, 0.0f},
        {-0.05f, false, false, 10.0f, 0.01f, 0.0f}, {0.3f, false, false, 10.0f, 0.01f, 0.2f},
        {0.0f, false, false, 10.0f, 0.01f, 0.0f},   {0.3f, false, false, 0.0f, 0.01f, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FlyingPayloadGraphicEntity::StepPose(c.Value, c.Left, c.Right, c.Dt, c.Rate), c.Expected)
            << c.Value << " " << c.Left << c.Right;
}

} // namespace

TEST_F(PayloadSpawningTest, AimingAndBinocularsRequestsGiveTheWeaponItsAimingCursor)
{
    // An ordinary payload stands in for the weapon here, as the requests need no more than the
    // task id of an owner.
    ZefPtr<PayloadLogicEntity> weapon = Launch();
    const TaskId owner = weapon->GetTaskId();
    TaskManager* tasks = ZefGetTaskManager();
    // Walks the owner's children afresh on each call, since the requests change their number and a
    // kept list would be out of date. Other children, such as the payload's picture, are passed
    // over by the cast.
    auto cursors = [&] {
        std::vector<AimedWeaponGraphicEntity*> found;
        for (TaskId child = tasks->GetFirstChildTask(owner); child != 0 && child != kNoTask;
             child = tasks->GetNextSiblingTask(child))
            if (auto* cursor = dynamic_cast<AimedWeaponGraphicEntity*>(tasks->GetTask(child)))
                found.push_back(cursor);
        return found;
    };
    SendInt("Weapon.CreateAimingCursor", owner);
    ASSERT_EQ(cursors().size(), 1u);
    EXPECT_EQ(cursors()[0]->m_Suppress, 0);
    SendInt("Weapon.CreateBinocularsCursor", owner);
    ASSERT_EQ(cursors().size(), 2u);
    // The sum is 1 because the aiming cursor is at 0 and the second request brings one that is
    // suppressed. Adding the two avoids relying on the order in which the children are listed.
    EXPECT_EQ(cursors()[0]->m_Suppress + cursors()[1]->m_Suppress, 1) << "the binoculars' cursor never shows";
    // A stale or forged requester gets none.
    for (const int32_t forged : {int32_t(kNoTask), 0x7fffffff}) {
        SendInt("Weapon.CreateAimingCursor", forged);
        SendInt("Weapon.CreateBinocularsCursor", forged);
    }
    // The count covers the owner's children, so it shows that neither forged id was quietly
    // answered with a cursor on the last real weapon.
    EXPECT_EQ(cursors().size(), 2u);
}
