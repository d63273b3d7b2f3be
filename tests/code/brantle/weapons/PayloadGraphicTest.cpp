// The payload's picture without a display: it follows its logic entity's drawn position, shows
// the fuse countdown it is told about (5000 -> 5, 3001 -> 4, 3000 -> 3 urgent, 0 hidden), stops
// rolling when the payload sinks, tumbles by the spin, and answers for its (missing) model.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ParachutePayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/graphics/ParachutePayloadGraphicEntity.h"
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

// Pairs a real logic entity with its picture, both running as tasks, so the picture reads
// positions just as it would in play.
class PayloadGraphicTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponGrenade");
        m_Record->SetIsFuseDisplayed(true);
        // A blend of 1 takes on a new direction at once, so one update is enough to check the
        // heading.
        m_Record->SetDirectionBlend(1.0f);
        m_Record->SetSpinSpeed(2.0f);
        m_Record->SetLifeTime(-1);
        Pass(1000);
        m_Logic = static_cast<PayloadLogicEntity*>(PayloadLogicEntity::sClass.CreateInstance());
        ASSERT_TRUE(m_Logic->SetWeaponProperties("kWeaponGrenade"));
        m_Logic->SetPosition({10.0f, 20.0f, 30.0f});
        m_Logic->SetVelocity({1.0f, 0.0f, 0.0f});
        m_Logic->SetInitialOffset({0.0f, 5.0f, 0.0f});
        // The logic entity is added first, because the picture needs its task id both to follow it
        // and to be added with it.
        const TaskId logic = AddTask(m_Logic.Get());
        m_Graphic = static_cast<PayloadGraphicEntity*>(PayloadGraphicEntity::sClass.CreateInstance());
        ASSERT_TRUE(m_Graphic->SetWeaponProperties("kWeaponGrenade"));
        m_Graphic->SetLogicTask(logic);
        ASSERT_NE(ZefGetTaskManager()->AddTask(m_Graphic.Get(), logic), kNoTask);
    }
    void TearDown() override
    {
        // The picture goes before the logic entity it follows, and both go before the base
        // teardown.
        m_Graphic.Reset();
        m_Logic.Reset();
        WeaponsFixture::TearDown();
    }
    // Sends to the picture's task alone, so the logic entity does not react as well. A failed
    // ASSERT here leaves this helper but not the calling test.
    void SendToGraphic(const char* name, int32_t value)
    {
        int16_t id = -1;
        ASSERT_EQ(MessageRegistrationService::Get()->FindMessage(name, &id), S_OK);
        IntMessage message(uint16_t(id), value);
        ASSERT_EQ(ZefSendTaskMessage(&message, m_Graphic->GetTaskId(), false), S_OK);
    }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<PayloadLogicEntity> m_Logic;
    ZefPtr<PayloadGraphicEntity> m_Graphic;
};

TEST_F(PayloadGraphicTest, TheFuseCountdownShowsTheLastFiveSecondsUrgentForTheLastThree)
{
    // The value is the absolute time of the explosion, not the time left.
    SendToGraphic("Payload.LogicallyArmed", 10000);
    EXPECT_EQ(m_Graphic->GetExpiryTime(), 10000);
    struct Case
    {
        uint32_t Now;
        bool Visible;
        int32_t Seconds;
        bool Urgent;
    };
    // Seconds are rounded up, so at 9999, with 1 ms left, it still shows 1. At 4000 there are 6000
    // ms left, too many to show.
    for (const Case c : {Case{4000, false, 0, false}, Case{5000, true, 5, false}, Case{6999, true, 4, false},
                         Case{7000, true, 3, true}, Case{9999, true, 1, true}, Case{10000, false, 0, false}}) {
        (void)m_Graphic->Update(c.Now);
        EXPECT_EQ(m_Graphic->GetFuseText().Visible, c.Visible) << c.Now;
        // While the text is hidden its number and urgency mean nothing, so the values in those
        // cases are not compared.
        if (c.Visible) {
            EXPECT_EQ(m_Graphic->GetFuseText().Seconds, c.Seconds) << c.Now;
            EXPECT_EQ(m_Graphic->GetFuseText().Urgent, c.Urgent) << c.Now;
        }
    }
    // The new value replaces the expiry and is not added to it: 8000 - 5000 leaves 3 s.
    SendToGraphic("Payload.AdjustExpiry", 8000);
    (void)m_Graphic->Update(5000);
    EXPECT_EQ(m_Graphic->GetFuseText().Seconds, 3);
    SendToGraphic("Payload.Disarm", 0);
    (void)m_Graphic->Update(5000);
    // 3 s would still be left at this time, so it is the disarming that hides the text.
    EXPECT_FALSE(m_Graphic->GetFuseText().Visible);
}

TEST_F(PayloadGraphicTest, ItFollowsTheDrawnPositionAndTurnsByItsOrientationOption)
{
    (void)m_Graphic->Update(m_Time);
    // The path is at 20 and the initial offset adds 5.
    EXPECT_EQ(m_Graphic->GetPosition(), (XVector3{10.0f, 25.0f, 30.0f})) << "path plus display offset";
    EXPECT_NEAR(m_Graphic->GetRotation().y, 1.5707964f, 1e-5) << "heading along +x";
    EXPECT_FALSE(m_Graphic->HasModel());
    (void)ZNSetDataInt("Payload.Mesh", 7);
    SendToGraphic("Payload.GetMesh", 0);
    // The 7 written beforehand shows that the picture really answered: had it ignored the request,
    // 7 would still stand.
    EXPECT_EQ(Int("Payload.Mesh"), 0) << "no model to attach effects to";
}

TEST_F(PayloadGraphicTest, ARollingPayloadStopsRollingWhenItSinks)
{
    // The picture made in SetUp keeps the option it started with, so it has to be replaced for the
    // record's change to count.
    ASSERT_EQ(m_Graphic->GetOrientationOption(), 0);
    m_Record->SetOrientationOption(1);
    // A new picture reads the option at its start.
    ASSERT_EQ(m_Graphic->RemoveTask(), S_OK);
    m_Graphic = static_cast<PayloadGraphicEntity*>(PayloadGraphicEntity::sClass.CreateInstance());
    ASSERT_TRUE(m_Graphic->SetWeaponProperties("kWeaponGrenade"));
    m_Graphic->SetLogicTask(m_Logic->GetTaskId());
    ASSERT_NE(ZefGetTaskManager()->AddTask(m_Graphic.Get(), m_Logic->GetTaskId()), kNoTask);
    EXPECT_EQ(m_Graphic->GetOrientationOption(), 1);
    // Sinking turns option 1 into option 2, which points the payload along its path.
    SendToGraphic("Payload.Sink", 0);
    EXPECT_EQ(m_Graphic->GetOrientationOption(), 2);
}

// The pitch is kept while a payload may come to point along its path: a rolling one that sinks
// then shows the same smoothed pitch as one that pointed along its path from the start; one that
// never points along it stays level.
TEST_F(PayloadGraphicTest, APayloadThatMayPointAlongItsPathKeepsItsPitchSmoothed)
{
    // At 0.5 each update keeps part of the old pitch, so the result depends on the whole history
    // and not just on the last velocity.
    m_Record->SetDirectionBlend(0.5f);
    // Makes a picture of the shared logic entity with the given option. The record is written
    // before AddTask, because the option is read when the picture starts.
    const auto picture = [&](int32_t option) {
        m_Record->SetOrientationOption(uint32_t(option));
        ZefPtr<PayloadGraphicEntity> graphic(
            static_cast<PayloadGraphicEntity*>(PayloadGraphicEntity::sClass.CreateInstance()));
        EXPECT_TRUE(graphic->SetWeaponProperties("kWeaponGrenade"));
        graphic->SetLogicTask(m_Logic->GetTaskId());
        EXPECT_NE(ZefGetTaskManager()->AddTask(graphic.Get(), m_Logic->GetTaskId()), kNoTask);
        return graphic;
    };
    // The three are made from left to right, each reading the shared record before the next call
    // changes it.
    ZefPtr<PayloadGraphicEntity> level = picture(0), rolling = picture(1), along = picture(2);
    // The climb changes to a dive, so a picture that began smoothing late would end with a
    // different pitch.
    const XVector3 velocities[] = {{1.0f, 0.5f, 0.0f}, {1.0f, -0.2f, 0.3f}, {0.6f, -0.9f, 0.1f}};
    uint32_t now = m_Time;
    for (const XVector3& v : velocities) {
        m_Logic->SetVelocity(v);
        now += 20;
        // All three see the same velocity at the same time, so the option is the one difference
        // between them.
        for (PayloadGraphicEntity* g : {level.Get(), rolling.Get(), along.Get()})
            (void)g->Update(now);
    }
    EXPECT_EQ(level->GetRotation().x, 0.0f);
    EXPECT_NE(along->GetRotation().x, 0.0f);
    int16_t id = -1;
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Payload.Sink", &id), S_OK);
    // Sent by hand, because SendToGraphic would reach m_Graphic and not this picture.
    IntMessage sink(uint16_t(id), 0);
    ASSERT_EQ(ZefSendTaskMessage(&sink, rolling->GetTaskId(), false), S_OK);
    ASSERT_EQ(rolling->GetOrientationOption(), 2);
    // The new option shows in the rotation from the next update on.
    now += 20;
    for (PayloadGraphicEntity* g : {rolling.Get(), along.Get()})
        (void)g->Update(now);
    // Exact equality is meant: both pictures must have gone through the same smoothing steps all
    // along.
    EXPECT_EQ(rolling->GetRotation().x, along->GetRotation().x);
    EXPECT_EQ(rolling->GetRotation().y, along->GetRotation().y);
    // TearDown knows nothing of these local pictures, so their tasks are removed here while the
    // logic entity still exists.
    for (PayloadGraphicEntity* g : {level.Get(), rolling.Get(), along.Get()})
        EXPECT_EQ(g->RemoveTask(), S_OK);
}

} // namespace

namespace {

// A bomb under a chute: upright whatever way it drifts, and the release starts the chute closing.
class ParachutePayloadGraphicTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        PayloadWeaponPropertiesContainer* record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponSuperBomber");
        record->SetLifeTime(-1);
        Pass(1000);
        // Made as the parachute kind but held through its base class, which offers all that this
        // test calls.
        m_Logic = static_cast<PayloadLogicEntity*>(ParachutePayloadLogicEntity::sClass.CreateInstance());
        ASSERT_TRUE(m_Logic->SetWeaponProperties("kWeaponSuperBomber"));
        m_Logic->SetPosition({0.0f, 300.0f, 0.0f});
        const TaskId logic = AddTask(m_Logic.Get());
        m_Graphic = static_cast<ParachutePayloadGraphicEntity*>(ParachutePayloadGraphicEntity::sClass.CreateInstance());
        ASSERT_TRUE(m_Graphic->SetWeaponProperties("kWeaponSuperBomber"));
        m_Graphic->SetLogicTask(logic);
        ASSERT_NE(ZefGetTaskManager()->AddTask(m_Graphic.Get(), logic), kNoTask);
    }
    void TearDown() override
    {
        m_Graphic.Reset();
        m_Logic.Reset();
        WeaponsFixture::TearDown();
    }

    ZefPtr<PayloadLogicEntity> m_Logic;
    ZefPtr<ParachutePayloadGraphicEntity> m_Graphic;
};

TEST_F(ParachutePayloadGraphicTest, ItHangsUprightAndTheReleaseClosesTheChute)
{
    EXPECT_FALSE(m_Graphic->HasChute()) << "no display, no chute model";
    (void)m_Graphic->Update(1000);
    EXPECT_EQ(m_Graphic->GetPosition().y, 300.0f);
    EXPECT_FALSE(m_Graphic->IsClosing());
    // The time moves on before the release, so that the close time of 1200 can be told from the
    // start at 1000.
    Pass(1200);
    // Goes out through the fixture as an ordinary message and not to the picture's task directly.
    Send("Parachute.Kill");
    EXPECT_TRUE(m_Graphic->IsClosing());
    EXPECT_EQ(m_Graphic->GetCloseTime(), 1200u);
    (void)m_Graphic->Update(1220);
    // The picture goes on following the bomb down while the chute closes.
    EXPECT_LT(m_Graphic->GetPosition().y, 300.0f);
}

} // namespace
