// Telepads on real land with a real Grib: a lone pad sends the Grib back onto itself and rests
// until the turn ends; an explosion that reaches a pad makes it explode 100 ms later (one that
// falls short does nothing); a pad under the water explodes; a pad with a partner sends the Grib
// there, and the Grib gets its physics back.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "code/brantle/weapons/graphics/TelepadGraphicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The fixture keeps its own reference to each pad it makes, so a test can still question a pad
// after the task manager has let it go.
class TelepadTest : public UtilityFixture
{
protected:
    // The Grib manager answers which Grib a collision sphere belongs to.
    TelepadTest() : UtilityFixture({"Telepad.Deleted"})
    {
        // The ground lies near height 0, so a level of -100 keeps the pads dry until a test raises
        // the water.
        SetValue("Water.Level", -100.0f);
        AddManager();
    }
    ~TelepadTest() override { m_Pads.clear(); }

    // Pads given the same key are partners, and a key used once makes a lone pad. The height
    // passed in is only a starting point: the pad has dropped to the ground by the time this
    // returns, before a tick has run.
    TelepadLogicEntity* AddPad(const XVector3& at, int32_t key)
    {
        ZefPtr<TelepadLogicEntity> pad(static_cast<TelepadLogicEntity*>(TelepadLogicEntity::sClass.CreateInstance()));
        pad->Setup(at, key, true);
        EXPECT_NE(m_Manager->AddTask(pad.Get()), kNoTask);
        m_Pads.push_back(pad);
        return pad.Get();
    }
    std::vector<ZefPtr<TelepadLogicEntity>> m_Pads;
};

TEST_F(TelepadTest, ALonePadSendsTheGribBackOntoItself)
{
    const GribModelResources models; // the Grib's clips time the vanishing and the appearing
    BuildGround();
    TelepadLogicEntity* pad = AddPad({0.0f, 50.0f, 0.0f}, 1);
    EXPECT_NEAR(pad->GetPosition().y, 0.0f, 0.5f) << "dropped to the ground";
    AddGrib(0, {0.0f, 0.0f, 0.0f});
    RunTicks(2);
    ASSERT_EQ(pad->GetState(), TelepadLogicEntity::kVanishing);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Override);
    int vanishingTicks = 0;
    // The limit of 200 ticks turns a pad stuck in this state into a failed check instead of an
    // endless loop.
    while (pad->GetState() == TelepadLogicEntity::kVanishing && vanishingTicks < 200) {
        RunTicks(1);
        ++vanishingTicks;
    }
    // "TelepadVanish" is stored 1 s long; the Grib leaves half a second before it ends.
    EXPECT_GE(vanishingTicks, 24);
    // 1000 ms less 500 ms leaves 500 ms, which is 25 ticks of 20 ms; one tick of slack is allowed
    // on either side.
    EXPECT_LE(vanishingTicks, 26);
    float highest = 0.0f;
    // The height is sampled after each tick because the Grib may have come down again by the time
    // the pad rests.
    for (int i = 0; i < 200 && pad->GetState() != TelepadLogicEntity::kResting; ++i) {
        RunTicks(1);
        highest = std::max(highest, Grib(0)->GetPosition().y);
    }
    ASSERT_EQ(pad->GetState(), TelepadLogicEntity::kResting);
    EXPECT_GT(highest, 10.0f) << "it appeared above the pad";
    EXPECT_NEAR(Grib(0)->GetPosition().x, 0.0f, 0.5f);
    EXPECT_NEAR(Grib(0)->GetPosition().z, 0.0f, 0.5f);
    EXPECT_NE(Grib(0)->GetPhysicsState(), kGPS_Override) << "its physics back";
    // The Grib is still at the pad during these 50 ticks (one second), so it is the resting state
    // that has to hold the pad back.
    RunTicks(50);
    EXPECT_EQ(pad->GetState(), TelepadLogicEntity::kResting) << "a resting pad moves nobody";
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(pad->GetState(), TelepadLogicEntity::kReady);
}

TEST_F(TelepadTest, APartnerPadReceivesTheGrib)
{
    const GribModelResources models;
    BuildGround();
    TelepadLogicEntity* from = AddPad({0.0f, 50.0f, 0.0f}, 7);
    TelepadLogicEntity* to = AddPad({100.0f, 50.0f, 100.0f}, 7);
    // This pad is as far from the first one as the true partner is, about 141 units, so distance
    // cannot explain the choice; the key must.
    AddPad({-100.0f, 50.0f, 100.0f}, 8); // another group
    AddGrib(0, {0.0f, 0.0f, 0.0f});
    RunTicks(2);
    ASSERT_EQ(from->GetState(), TelepadLogicEntity::kVanishing);
    EXPECT_EQ(to->GetState(), TelepadLogicEntity::kChosen);
    for (int i = 0; i < 200 && from->GetState() != TelepadLogicEntity::kResting; ++i)
        RunTicks(1);
    EXPECT_NEAR(Grib(0)->GetPosition().x, 100.0f, 0.5f);
    EXPECT_NEAR(Grib(0)->GetPosition().z, 100.0f, 0.5f);
    // The receiving pad rests as well, otherwise it could send the new arrival straight back.
    EXPECT_EQ(to->GetState(), TelepadLogicEntity::kResting);
}

// One pad at the origin and what threatens it. A LandRadius of 0 means no explosion is sent,
// Distance is the blast's offset along x, and the two flags are the expected answers after five
// and six ticks.
struct BlastCase
{
    const char* Name;
    float LandRadius;
    float Distance;
    float Water;
    bool ExplodesAt100;
    bool ExplodesAt120;
};

class TelepadBlast : public TelepadTest, public ::testing::WithParamInterface<BlastCase>
{
};

TEST_P(TelepadBlast, ExplodesWhenReachedOrUnderWater)
{
    const BlastCase& c = GetParam();
    BuildGround();
    TelepadLogicEntity* pad = AddPad({0.0f, 50.0f, 0.0f}, 1);
    // The id is taken while the pad is still a task, as it is needed later to look the pad up and
    // to match its deletion message.
    const TaskId id = pad->GetTaskId();
    RunTicks(1);
    SetValue("Water.Level", c.Water);
    if (c.LandRadius > 0.0f) {
        // The blast centre is 5 units up, so at Distance 20 it is about 20.6 units from the pad: a
        // radius of 30 reaches it and one of 10 does not.
        ExplosionMessage blast({c.Distance, 5.0f, 0.0f}, {c.Distance, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 10.0f, 0.1f,
                               c.LandRadius, c.LandRadius, c.LandRadius, 1000, 0, 0);
        (void)MessageRegistrationService::SendMessage(&blast);
    }
    // Five ticks of 20 ms make 100 ms. A pad hit by the blast must still be whole here and go on
    // the sixth tick, while a flooded one has already exploded.
    RunTicks(5);
    EXPECT_EQ(pad->HasExploded(), c.ExplodesAt100) << "100 ms";
    RunTicks(1);
    EXPECT_EQ(pad->HasExploded(), c.ExplodesAt120) << "120 ms";
    // Exploding also removes the pad from the task manager; the raw pointer stays usable because
    // the fixture holds a reference.
    EXPECT_EQ(ZefGetTaskManager()->GetTask(id) == pad, !c.ExplodesAt120);
    EXPECT_EQ(Heard("Telepad.Deleted " + std::to_string(id)), c.ExplodesAt120 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TelepadBlast,
                         ::testing::Values(BlastCase{"Reached", 30.0f, 20.0f, -100.0f, false, true},
                                           BlastCase{"FallsShort", 10.0f, 20.0f, -100.0f, false, false},
                                           BlastCase{"UnderWater", 0.0f, 0.0f, 10.0f, true, true},
                                           BlastCase{"JustDry", 0.0f, 0.0f, -0.5f, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TelepadTest, APadGlowsUntilUsedAndAgainWhenTheTurnEnds)
{
    BuildGround();
    TelepadLogicEntity* pad = AddPad({0.0f, 50.0f, 0.0f}, 1);
    auto picture = AddGraphic<TelepadGraphicEntity>(pad->GetTaskId());
    EXPECT_EQ(picture->GetPosition(), pad->GetPosition());
    EXPECT_TRUE(picture->IsGlowing());
    EXPECT_EQ(m_Graphics.m_Effects, std::vector<std::string>{"ZNP_TelePad at emitter"});
    AddGrib(0, {0.0f, 0.0f, 0.0f});
    for (int i = 0; i < 200 && pad->GetState() != TelepadLogicEntity::kResting; ++i)
        RunTicks(1);
    ASSERT_EQ(pad->GetState(), TelepadLogicEntity::kResting);
    (void)picture->Update(0);
    EXPECT_FALSE(picture->IsGlowing());
    // The graphics double numbers effects from 1 in order of creation, so 1 is the glow made when
    // the picture was added.
    EXPECT_EQ(m_Graphics.m_DeletedEffects, std::vector<int32_t>{1});
    // The Grib is moved well away first, so that the pad has nobody to take when it becomes ready
    // again.
    EditGrib(0)->SetPosition({200.0f, 0.0f, 200.0f});
    m_Edit.EndEdit();
    RunTicks(2);
    Send("GameLogic.Turn.Ended");
    (void)picture->Update(0);
    EXPECT_TRUE(picture->IsGlowing());
    EXPECT_EQ(m_Graphics.m_Effects.size(), 2u);
    // GlowsIn is static and takes the bare state number, so all six values can be checked without
    // driving a pad through them.
    for (int32_t state : {0, 1, 4})
        EXPECT_TRUE(TelepadGraphicEntity::GlowsIn(state)) << state;
    for (int32_t state : {2, 3, 5})
        EXPECT_FALSE(TelepadGraphicEntity::GlowsIn(state)) << state;
}

} // namespace
