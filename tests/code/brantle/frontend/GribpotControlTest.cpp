// The slot machine: its reels and buttons, nudges that wrap, spins timed by the graphics
// generator that stop one reel after another and pay out on three equal modes (kept by the save
// game), reel values written from outside that turn the reels the shorter way, and saved values
// that are no modes refused.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/frontend/ZNFE_GribpotControlEntity.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Pot = ZNFE_GribpotControlEntity;

// The save writer is installed as a plain function pointer and can carry no state, so its call
// count lives at file scope. SetUp sets it back to 0 because it outlives each test.
uint32_t s_GribpotSaves = 0;
ZefResult GribpotTestSaveWriter()
{
    ++s_GribpotSaves;
    return S_OK;
}

// Each test builds its own machine and drives it by hand: m_Now is the only clock the machine
// sees, and nothing moves unless Run, Settle or a loop calls Update.
class GribpotControlTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.CreatePopUp"});
        // Mode 1 is the first entry on each of the three reels, so a machine built on these values
        // starts with all positions at index 0.
        for (const char* name : {"FE.Gribpot.Reel1", "FE.Gribpot.Reel2", "FE.Gribpot.Reel3"})
            AddValue(name, int32_t(1));
        for (const char* name : {"ZNFE.Gribpot.Name1", "ZNFE.Gribpot.Name2", "ZNFE.Gribpot.Name3", "ZNFE.Gribpot.Title",
                                 "ZNFE.Gribpot.Info"})
            AddValue(name, XString(""));
        AddValue("Q.Changed", int32_t(0));
        AddValue("Q.Hot", int32_t(0));
        // The balance is registered as signed or unsigned, so the payout meets both kinds of
        // stored number.
        if (m_SignedBalance)
            AddValue("ZNFE.Shop.Balance", int32_t(-5));
        else
            AddValue("ZNFE.Shop.Balance", uint32_t(10));
        s_GribpotSaves = 0;
        ZNSetSaveGameWriter(&GribpotTestSaveWriter);
    }
    void TearDown() override
    {
        ZNSetSaveGameWriter(nullptr);
        // The saved reels belong to the application data, not to the fixture. One test writes
        // 100000 and 26 there, which would otherwise decide where the next test's reels start.
        GetAppData()->GribpotReels[0] = GetAppData()->GribpotReels[1] = GetAppData()->GribpotReels[2] = 1;
        FlowTest::TearDown();
    }

    // A machine past its entry clip, its buttons working.
    void Start(Pot& pot)
    {
        // The mesh names an entry clip, which is why Initialise leaves the machine in kIntro. The
        // 1000 ms run then has to play it out, since the tests press buttons on a resting machine.
        ZefPtr<ZNFE_MeshObjectDesc> mesh(
            static_cast<ZNFE_MeshObjectDesc*>(ZNFE_MeshObjectDesc::sClass.CreateInstance()));
        mesh->m_Anim_In_Mesh = XString("Intro");
        ZefPtr<ZNFE_GribPotControlDesc> descriptor(
            static_cast<ZNFE_GribPotControlDesc*>(ZNFE_GribPotControlDesc::sClass.CreateInstance()));
        descriptor->m_Mesh.Set(mesh.Get());
        pot.SetDescription(descriptor.Get());
        pot.Initialise(m_Now);
        EXPECT_EQ(pot.GetState(), Pot::kIntro);
        Run(pot, 1000);
        ASSERT_EQ(pot.GetState(), 0u);
    }
    void Run(Pot& pot, uint32_t ms)
    {
        // Time moves before each update, in steps of 10 ms: Run(pot, 800) makes 80 updates and
        // leaves m_Now 800 higher.
        for (uint32_t t = 0; t < ms; t += 10) {
            m_Now += 10;
            pot.Update(m_Now);
        }
    }
    // Runs until every flag is down (at most a minute).
    void Settle(Pot& pot)
    {
        for (uint32_t t = 0; t < 60000 && pot.GetState() != 0; t += 10) {
            m_Now += 10;
            pot.Update(m_Now);
        }
        // A fatal assertion leaves only this helper, so the calling test goes on with its own
        // checks after the failure is recorded.
        ASSERT_EQ(pot.GetState(), 0u);
    }
    void Press(Pot& pot, const char* button)
    {
        // The first message puts the focus on the button; the second carries no button name and
        // acts on whatever has the focus, so the two must come in this order.
        pot.OnGribpotMessage((std::string("Over_") + button).c_str());
        pot.OnGribpotMessage("Selected_");
    }
    // The fallback -999 is a number no test expects, so a value that is absent or not whole fails
    // the comparison.
    static int32_t Int(const char* name) { return ZNDataWholeOr(name, -999); }

    // The first seed whose spin lands three equal modes; false when none below the bound does.
    bool SpinToAWin()
    {
        for (uint32_t seed = 1; seed < 4000; ++seed) {
            Pot pot;
            Start(pot);
            // Seeding comes after Start and directly before the handle, so nothing drawn while the
            // machine was being set up can shift the spin's result.
            ZefGraphicsRandomSeed(seed);
            Press(pot, "Handle");
            Settle(pot);
            // A win returns without a reset, leaving the one pop-up, the new balance and the save
            // count for the caller to check. Each losing spin must have raised no pop-up.
            if (pot.GetChosenMode(0) == pot.GetChosenMode(1) && pot.GetChosenMode(1) == pot.GetChosenMode(2))
                return true;
            EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 0u);
            Press(pot, "Reset");
            Settle(pot);
        }
        return false;
    }

    MessageNoter* m_Noter = nullptr;
    uint32_t m_Now = 5000;
    bool m_SignedBalance = false;
};

// A hostile save keeps the balance as a signed, negative count.
class GribpotSignedBalanceTest : public GribpotControlTest
{
protected:
    void SetUp() override
    {
        // The flag has to be set before the base SetUp, which reads it when it registers the
        // balance.
        m_SignedBalance = true;
        GribpotControlTest::SetUp();
    }
};

TEST(GribpotTables, ReelsFacesButtonsAndTheShorterWay)
{
    // The reels differ in length but share their ends: mode 1 first and mode 35 last. The nudge
    // test relies on this when it steps down from index 0 and expects 35.
    const uint32_t lengths[] = {26, 24, 21};
    for (uint32_t reel = 0; reel < 3; ++reel) {
        uint32_t count = 0;
        const uint32_t* modes = Pot::ReelModes(reel, &count);
        EXPECT_EQ(count, lengths[reel]);
        EXPECT_EQ(modes[0], 1u);
        EXPECT_EQ(modes[count - 1], 35u);
    }
    EXPECT_EQ(Pot::ReelIndexOf(1, 37), 9u);
    // A missing mode gives index 0, the same answer as the first mode, so the result alone can't
    // tell the two apart.
    EXPECT_EQ(Pot::ReelIndexOf(0, 37), 0u); // not on reel 1
    EXPECT_STREQ(Pot::FaceResource(25), "FE.GP.DisableFirstPerson");
    EXPECT_STREQ(Pot::FaceResource(0), "FE.GP.Nothing");
    EXPECT_STREQ(Pot::FaceResource(4000), "FE.GP.Nothing");
    EXPECT_EQ(Pot::ButtonKind("NudgeUp1"), 1u);
    EXPECT_EQ(Pot::ButtonKind("NudgeDown3"), 9u);
    EXPECT_EQ(Pot::ButtonKind("Handle"), 10u);
    EXPECT_EQ(Pot::ButtonKind("Reset"), 11u);
    EXPECT_EQ(Pot::ButtonKind("Lever"), 0u);
    struct Case
    {
        uint32_t c, t, n;
        bool up;
    };
    // From 0 to 20 of 26 is 20 steps up but 6 down, so down; from 20 to 2 is 8 up through the wrap
    // against 18 down, so up. At 13 steps either way, the tie goes to the way that crosses the
    // wrap: down from 0, up from 13.
    const Case cases[] = {{0, 3, 26, true},  {0, 20, 26, false}, {20, 2, 26, true},
                          {5, 3, 26, false}, {0, 13, 26, false}, {13, 0, 26, true}}; // equal ways: down below, up above
    for (const Case& c : cases)
        EXPECT_EQ(Pot::SeekUp(c.c, c.t, c.n), c.up) << c.c << " -> " << c.t;
}

TEST_F(GribpotControlTest, NudgesWrapPublishTheModesAndBlockTheHandle)
{
    Pot pot;
    Start(pot);
    EXPECT_EQ(Int("Q.Hot"), 1);
    EXPECT_EQ(pot.GetFace(0, 2), 1u);
    // Row 2 shows the current position and row 0 the face two places earlier. From index 0 that
    // wraps to index 24 of the 26.
    EXPECT_EQ(pot.GetFace(0, 0), 32u); // two before the first face
    Press(pot, "NudgeDown1");
    // One down from index 0 wraps to 25, the last of 26. Position and published mode change with
    // the press, while the face in row 2 is checked only after the reel has settled.
    EXPECT_EQ(pot.GetPosition(0), 25u);
    EXPECT_EQ(Int("FE.Gribpot.Reel1"), 35);
    EXPECT_EQ(Int("Q.Changed"), 1);
    EXPECT_NE(pot.GetState() & Pot::ReelDownFlag(0), 0u);
    Press(pot, "Handle"); // a nudge is still moving: nothing
    EXPECT_EQ(Int("Q.Hot"), 1);
    Settle(pot);
    EXPECT_EQ(pot.GetFace(0, 2), 35u);

    // Reel 3 has 21 modes, so 20 nudges reach its last index, 20, and one more wraps to 0.
    for (int i = 0; i < 20; ++i) {
        Press(pot, "NudgeUp3");
        Settle(pot);
    }
    EXPECT_EQ(pot.GetPosition(2), 20u);
    Press(pot, "NudgeUp3");
    EXPECT_EQ(pot.GetPosition(2), 0u);
    Settle(pot);

    Press(pot, "Reset");
    Settle(pot);
    for (uint32_t reel = 0; reel < 3; ++reel) {
        EXPECT_EQ(pot.GetPosition(reel), 0u);
        EXPECT_EQ(pot.GetChosenMode(reel), 1u);
    }
    EXPECT_EQ(Int("Q.Changed"), 0);
}

TEST_F(GribpotControlTest, AnUnknownButtonOnlyClicks)
{
    Pot pot;
    Start(pot);
    Press(pot, "Lever");
    EXPECT_EQ(pot.GetFocusedKind(), 0u);
    EXPECT_EQ(pot.GetState(), Pot::kButtonClip);
    Settle(pot);
    EXPECT_EQ(Int("FE.Gribpot.Reel1"), 1);
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 0u);
    // The information button raises its pop-up with the press itself, with no update in between.
    Press(pot, "InfoButton2");
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u);
}

TEST_F(GribpotControlTest, SpinsAreTimedByTheSeedAndStopReelByReel)
{
    uint32_t ends[2][3] = {};
    for (int run = 0; run < 2; ++run) {
        Pot pot;
        Start(pot);
        ZefGraphicsRandomSeed(1234);
        const uint32_t pulled = m_Now;
        Press(pot, "Handle");
        EXPECT_EQ(Int("Q.Hot"), 0);
        // The first stop lies 1000 to 5999 ms after the pull, each later one 500 to 1499 ms after
        // the one before. The differences are unsigned, so a stop out of order would wrap to a
        // huge number and fail the upper bound.
        const uint32_t t1 = pot.GetStopTime(0), t2 = pot.GetStopTime(1), t3 = pot.GetStopTime(2);
        EXPECT_GE(t1 - pulled, 1000u);
        EXPECT_LE(t1 - pulled, 5999u);
        EXPECT_GE(t2 - t1, 500u);
        EXPECT_LE(t2 - t1, 1499u);
        EXPECT_GE(t3 - t2, 500u);
        EXPECT_LE(t3 - t2, 1499u);
        // 500 ms is under the shortest possible first stop, so the machine must still be spinning
        // whatever the seed gives.
        Run(pot, 500);
        EXPECT_NE(pot.GetState() & Pot::kSpinning, 0u);
        bool stoppedInOrder = true;
        // The last stop comes at most 5999 + 1499 + 1499 = 8997 ms after the pull, so the 20000 ms
        // bound only ends a spin that hangs.
        while (pot.GetState() != 0 && m_Now - pulled < 20000) {
            m_Now += 10;
            pot.Update(m_Now);
            // A reel still turning after its stop time is within one spin step of it.
            for (uint32_t reel = 0; reel < 3; ++reel)
                if ((pot.GetState() & Pot::ReelDownFlag(reel)) != 0 && int32_t(m_Now - pot.GetStopTime(reel)) > 60)
                    stoppedInOrder = false;
        }
        EXPECT_TRUE(stoppedInOrder);
        EXPECT_EQ(pot.GetState(), 0u);
        EXPECT_EQ(Int("Q.Hot"), 1);
        for (uint32_t reel = 0; reel < 3; ++reel) {
            ends[run][reel] = pot.GetChosenMode(reel);
            uint32_t count = 0;
            EXPECT_EQ(Pot::ReelModes(reel, &count)[pot.GetPosition(reel)], ends[run][reel]);
        }
        EXPECT_EQ(Int("FE.Gribpot.Reel2"), int32_t(ends[run][1]));
        Press(pot, "Reset");
        Settle(pot);
        // The second run starts from the same clock as well as the same seed and reel positions,
        // leaving nothing else to make the stops differ.
        m_Now = 5000;
    }
    for (uint32_t reel = 0; reel < 3; ++reel)
        EXPECT_EQ(ends[0][reel], ends[1][reel]); // the same seed, the same stops
}

TEST_F(GribpotControlTest, ThreeEqualModesPayFiftyCoinsAndWriteTheSave)
{
    ASSERT_TRUE(SpinToAWin());
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u);
    uint32_t balance = 0;
    // Despite its name, the call fills a uint32_t with the whole number: 10 at the start plus 50
    // won is 60.
    ASSERT_EQ(ZNGetDataBool("ZNFE.Shop.Balance", &balance), S_OK);
    EXPECT_EQ(balance, 60u);
    EXPECT_EQ(s_GribpotSaves, 1u);
}

TEST_F(GribpotSignedBalanceTest, ANegativeSavedBalanceCountsFromNothing)
{
    ASSERT_TRUE(SpinToAWin());
    // The negative balance counts as 0 before the win is added, giving 50 and not -5 + 50 = 45.
    EXPECT_EQ(Int("ZNFE.Shop.Balance"), 50);
}

TEST_F(GribpotControlTest, WrittenModesTurnTheReelsAndModesOffTheReelShowNothing)
{
    Pot pot;
    Start(pot);
    // The nudge moves reel 1 off index 0, so that its return there, after a mode it doesn't have
    // is written, can be seen.
    Press(pot, "NudgeUp1");
    Settle(pot);
    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel3", 26), S_OK); // index 8 on reel 3
    EXPECT_TRUE((pot.GetState() & Pot::ReelSeekFlag(2)) != 0);
    Run(pot, 10);
    EXPECT_TRUE(pot.IsSeeking());
    Settle(pot);
    EXPECT_EQ(pot.GetPosition(2), 8u);
    EXPECT_EQ(pot.GetFace(2, 2), 26u);
    EXPECT_FALSE(pot.IsSeeking());

    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel1", 37), S_OK); // not on reel 1
    Settle(pot);
    EXPECT_EQ(pot.GetPosition(0), 0u);

    // A spin ends when a reel is written; no result is evaluated.
    ZefGraphicsRandomSeed(7);
    Press(pot, "Handle");
    Run(pot, 800);
    ASSERT_NE(pot.GetState() & Pot::kSpinning, 0u);
    // Writing one reel drops the spinning flag at once, before any update. Reel 2 then turns to
    // index 9, where mode 37 sits.
    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel2", 37), S_OK);
    EXPECT_EQ(pot.GetState() & Pot::kSpinning, 0u);
    Settle(pot);
    EXPECT_EQ(pot.GetPosition(1), 9u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 0u);
}

TEST_F(GribpotControlTest, SavedValuesThatAreNoModesAreRefused)
{
    // The bad values must be in place before the machine is built, since this part checks what it
    // takes up at its start. Only reel 3's 26 is a mode, so it alone is kept; the others fall back
    // to mode 1.
    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel1", -5), S_OK);
    GetAppData()->GribpotReels[1] = 100000;
    GetAppData()->GribpotReels[2] = 26;
    Pot pot;
    Start(pot);
    EXPECT_EQ(pot.GetChosenMode(0), 1u);
    EXPECT_EQ(pot.GetChosenMode(1), 1u);
    EXPECT_EQ(pot.GetChosenMode(2), 26u);
    EXPECT_EQ(pot.GetPosition(2), 8u);
    // The write itself succeeds; it is the running machine that refuses the number and goes to
    // mode 1 at index 0.
    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel2", INT32_MIN), S_OK);
    Settle(pot);
    EXPECT_EQ(pot.GetChosenMode(1), 1u);
    EXPECT_EQ(pot.GetPosition(1), 0u);
}

} // namespace
