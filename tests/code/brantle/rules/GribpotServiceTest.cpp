// The Gribpot: the reset at a game's start, the reels turned into switches and effects (the later
// reel winning, a mode applied twice, one Grib per team), the reels' range, the mode names, and
// the secret super weapon scaled only during its team's turns and always put back.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/rules/GribpotModes.h"
#include "code/brantle/rules/GribpotService.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Prepares the GribPot record, the tunables the modes rewrite and two weapon records, but does not
// start the service. Each test calls Start() itself, so it can first spoil the record or set the
// reels and then tell what the start does from what "Gribpot.SetupModes" does.
class GribpotTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the Add helpers below store into the data
        // manager and match section it prepares.
        RulesFixture::SetUp();
        m_GribPot = AddStoredRecord<GribPotContainer>("GribPot");
        AddFloat("Grib.VelocityScale", 1.0f);
        AddFloat("Low.Gravity.Multiplier", 1.0f);
        // Differs from the multiplier's 1.0 so that copying this value into
        // "Low.Gravity.Multiplier" shows up as 0.4.
        AddFloat("Low.Gravity.OnValue", 0.4f);
        AddInt("Land.Indestructable", 0);
        // Each _Default and _Slippy pair gives the two ends of a blend, and the result is written
        // back into the _Default value. The two StopSlideVel ends are equal, so that value has to
        // stay at 1.0 however often the blend runs.
        AddFloat("ZNGrib.SlideAngle_Default", 10.0f);
        AddFloat("ZNGrib.SlideAngle_Slippy", 20.0f);
        AddFloat("ZNGrib.StartSlideVel_Default", 1.0f);
        AddFloat("ZNGrib.StartSlideVel_Slippy", 2.0f);
        AddFloat("ZNGrib.StopSlideVel_Default", 1.0f);
        AddFloat("ZNGrib.StopSlideVel_Slippy", 1.0f);
        AddFloat("ZNGrib.SlideFriction_Default", 0.5f);
        AddFloat("ZNGrib.SlideFriction_Slippy", 0.0f);
        m_Prod = AddStoredRecord<MeleeWeaponPropertiesContainer>("kWeaponProd");
        m_Bazooka = AddStoredRecord<PayloadWeaponPropertiesContainer>("kWeaponBazooka");
        // Known base values for the super weapon tests: with a scale of 2 they become 100 and 60,
        // and they must return to exactly 50 and 30.
        m_Bazooka->m_GribDamageMagnitude = 50.0f;
        m_Bazooka->m_LandDamageRadius = 30.0f;
        SetReels(1, 1, 1);
    }
    void TearDown() override
    {
        // The fixture's reference goes before the base tear-down removes the tasks, so the service
        // is not kept alive from here past the data it works on.
        m_Service = nullptr;
        // The reels live in the application data, not in a record added by this fixture, so they
        // are put back to 1 (Nothing) by hand. Otherwise a later test could inherit this one's
        // modes.
        SetReels(1, 1, 1);
        RulesFixture::TearDown();
    }
    // Adding the task is what runs the service's start-up reset, so anything a test wants the
    // reset to see must be set before this call. A failed ASSERT here leaves only this helper, not
    // the calling test.
    void Start()
    {
        m_Service = static_cast<GribpotService*>(GribpotService::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Service.Get()), kNoTask);
    }
    // Writes the raw numbers without a range check, which lets tests store values that name no
    // mode.
    static void SetReels(uint32_t a, uint32_t b, uint32_t c)
    {
        GetAppData()->GribpotReels[0] = a;
        GetAppData()->GribpotReels[1] = b;
        GetAppData()->GribpotReels[2] = c;
    }
    // Grib slots in order with their teams.
    static void SetTeams(const std::vector<int>& teams)
    {
        // Slots past the end of the list keep the team they had. The list must not be longer than
        // kGribSlotCount, since its index is used directly as the slot.
        for (size_t slot = 0; slot < teams.size(); ++slot)
            ZNGetGribData(int32_t(slot))->m_TeamIndex = uint8_t(teams[slot]);
    }
    // Collects slots in rising order, so the result can be compared directly with a written list
    // such as {0, 3, 6, 8}.
    std::vector<int> GribsWithFlag(uint32_t bit) const
    {
        std::vector<int> slots;
        for (int slot = 0; slot < kGribSlotCount; ++slot)
            if ((ZNGetGribData(slot)->m_Flags & bit) != 0)
                slots.push_back(slot);
        return slots;
    }

    // The three record pointers are plain borrowed ones, filled in SetUp and not released here;
    // m_Service is the one member that holds a reference. It stays null until Start(), which the
    // looping tests use to start the service just once.
    GribPotContainer* m_GribPot = nullptr;
    MeleeWeaponPropertiesContainer* m_Prod = nullptr;
    PayloadWeaponPropertiesContainer* m_Bazooka = nullptr;
    ZefPtr<GribpotService> m_Service;
};

// The reset happens on Start() alone, with no setup message sent. The four kept scales hold values
// the reset would visibly disturb, while wind and power begin at 9 and must come back as 0.5 and
// 2.
TEST_F(GribpotTest, StartingResetsTheSwitchesButKeepsFourScales)
{
    m_GribPot->m_DoubleDamage = true;
    m_GribPot->m_SuperScale = 3.0f;
    m_GribPot->m_StickyModeScale = 0.25f;
    m_GribPot->m_SlippyModeScale = 4.0f;
    m_GribPot->m_FallingScale = 5.0f;
    m_GribPot->m_WindScale = 9.0f;
    m_GribPot->m_PowerScale = 9.0f;
    // The switches no mode sets are off for every match, whatever the data held.
    bool GribPotContainer::*const unset[] = {
        &GribPotContainer::m_MemeroyMode, &GribPotContainer::m_JetpackEndsTurn, &GribPotContainer::m_JusticeMode,
        &GribPotContainer::m_HighPowerPetrolBombs, &GribPotContainer::m_RandomDestrucibleTerrain};
    for (bool GribPotContainer::*field : unset)
        m_GribPot->*field = true;
    // Stands for a super weapon left over from an earlier match, which has to be cleared even
    // though no reel asks for one.
    ZNGetTeamData(2)->m_GribpotSuperWeapon = kWeaponBazooka;
    Start();
    for (bool GribPotContainer::*field : unset)
        EXPECT_FALSE(m_GribPot->*field);
    EXPECT_FALSE(m_GribPot->m_DoubleDamage);
    EXPECT_EQ(m_GribPot->m_SuperScale, 3.0f);
    EXPECT_EQ(m_GribPot->m_StickyModeScale, 0.25f);
    EXPECT_EQ(m_GribPot->m_SlippyModeScale, 4.0f);
    EXPECT_EQ(m_GribPot->m_FallingScale, 5.0f);
    EXPECT_EQ(m_GribPot->m_WindScale, 0.5f);
    EXPECT_EQ(m_GribPot->m_PowerScale, 2.0f);
    EXPECT_EQ(ZNGetTeamData(2)->m_GribpotSuperWeapon, kWeaponUndefined);
}

TEST_F(GribpotTest, ThreeEmptyReelsLeaveEverythingOff)
{
    Start();
    // Changed after Start(), so the 1.0 expected below must have been written by the setup message
    // and not by the start-up reset.
    SetFloat("Grib.VelocityScale", 0.5f);
    Send("Gribpot.SetupModes");
    // Begins at 2 because 0 and 1 both stand for an empty reel. The switch is dereferenced
    // unchecked, so each mode from 2 to kGribpotLastMode needs a switch of its own in the
    // container.
    for (uint32_t mode = 2; mode <= kGribpotLastMode; ++mode)
        EXPECT_FALSE(*GetGribpotModeSwitch(m_GribPot, mode)) << GetGribpotModeKey(mode);
    EXPECT_EQ(Float("Grib.VelocityScale"), 1.0f);
}

TEST_F(GribpotTest, EachReelTurnsOnItsSwitch)
{
    // Three different modes, one per reel, show that all three positions are read. Super hand is
    // on none of them and serves as the switch that must stay off.
    SetReels(kGribpotDoubleDamage, kGribpotWindAffectsGribs, kGribpotOneShotOneKill);
    Start();
    Send("Gribpot.SetupModes");
    EXPECT_TRUE(m_GribPot->m_DoubleDamage);
    EXPECT_TRUE(m_GribPot->m_WindAffectsGribs);
    EXPECT_TRUE(m_GribPot->m_OneShotOneKill);
    EXPECT_FALSE(m_GribPot->m_SuperHand);
}

// Jump-only sets the speed to 0 and quick walk sets it to 2, so whichever stands on the later reel
// decides. The last case follows one that left 2.0 and still expects 2.0, not 4.0, so a new setup
// does not build on the previous speed.
TEST_F(GribpotTest, TheLaterReelSetsTheWalkingSpeed)
{
    struct Case
    {
        uint32_t Reels[3];
        float Scale;
    };
    const Case cases[] = {
        {{kGribpotPermanentQuickWalk, kGribpotGribsJumpOnly, kGribpotNothing}, 0.0f},
        {{kGribpotGribsJumpOnly, kGribpotNothing, kGribpotPermanentQuickWalk}, 2.0f},
        {{kGribpotPermanentQuickWalk, kGribpotNothing, kGribpotNothing}, 2.0f},
    };
    Start();
    for (const Case& c : cases) {
        SetReels(c.Reels[0], c.Reels[1], c.Reels[2]);
        Send("Gribpot.SetupModes");
        EXPECT_EQ(Float("Grib.VelocityScale"), c.Scale) << c.Reels[0] << " " << c.Reels[1] << " " << c.Reels[2];
    }
}

TEST_F(GribpotTest, AReelOutsideTheModesIsLeftEmpty)
{
    InfoLogCapture log;
    // Zero lies below the first mode and 38 is one past the last, 37; the other two would be
    // negative if read as signed numbers. The valid mode sits between two bad reels, so a bad
    // first reel must not stop the ones after it.
    for (uint32_t bad : {0u, 38u, 0x80000000u, 0xFFFFFFFFu}) {
        SetReels(bad, kGribpotDoubleDamage, bad);
        // The service starts only in the first round, so the switch is cleared by hand. A true
        // left from the round before would otherwise let the check pass without the setup doing
        // anything.
        m_GribPot->m_DoubleDamage = false;
        if (!m_Service)
            Start();
        Send("Gribpot.SetupModes");
        EXPECT_TRUE(m_GribPot->m_DoubleDamage) << bad;
    }
}

// The front end's names count from 1 while GetReel counts from 0, so GetReel(1) reads
// "FE.Gribpot.Reel2". Reel 1 has no front-end value here and stays Nothing, and the 99 on reel 3
// must not upset the setup.
TEST_F(GribpotTest, AnEmptyReelTakesTheFrontEndsChoice)
{
    AddInt("FE.Gribpot.Reel2", kGribpotStickyMode);
    AddInt("FE.Gribpot.Reel3", 99);
    SetReels(kGribpotNothing, kGribpotNothing, kGribpotNothing);
    Start();
    EXPECT_EQ(GribpotService::GetReel(0), uint32_t(kGribpotNothing));
    EXPECT_EQ(GribpotService::GetReel(1), uint32_t(kGribpotStickyMode));
    Send("Gribpot.SetupModes");
    EXPECT_TRUE(m_GribPot->m_StickyMode);
    // The application data's own choice wins.
    SetReels(kGribpotNothing, kGribpotDoubleDamage, kGribpotNothing);
    EXPECT_EQ(GribpotService::GetReel(1), uint32_t(kGribpotDoubleDamage));
    // Positions on either side of 0 to 2 answer Nothing instead of indexing outside the three
    // stored reels.
    EXPECT_EQ(GribpotService::GetReel(-1), uint32_t(kGribpotNothing));
    EXPECT_EQ(GribpotService::GetReel(3), uint32_t(kGribpotNothing));
}

// With a scale of 0.5 each application moves the default halfway to the slippery value: the start
// speed goes 1, 1.5, 1.75 and the friction 0.5, 0.25, 0.125. These numbers are exact in binary
// floating point, so plain equality holds.
TEST_F(GribpotTest, SlipperyTwiceBlendsTwice)
{
    SetReels(kGribpotSlippyMode, kGribpotSlippyMode, kGribpotNothing);
    m_GribPot->m_SlippyModeScale = 0.5f;
    Start();
    Send("Gribpot.SetupModes");
    EXPECT_EQ(Float("ZNGrib.SlideAngle_Default"), 17.5f); // 10 -> 15 -> 17.5
    EXPECT_EQ(Float("ZNGrib.StartSlideVel_Default"), 1.75f);
    EXPECT_EQ(Float("ZNGrib.StopSlideVel_Default"), 1.0f);
    EXPECT_EQ(Float("ZNGrib.SlideFriction_Default"), 0.125f);
    // One broadcast for each application of the mode, not one for the whole setup.
    EXPECT_EQ(Count("Tweaks.Updated"), 2);
}

// The search goes through the teams in order and never turns back. In the last case team 0 is
// found at slot 1, so team 1 is looked for from there and found at slot 2, although slot 0 also
// belongs to team 1. In the second case teams 2 and 3 stay unmarked because the search already
// ended at team 1.
TEST_F(GribpotTest, OnePerTeamModesMarkTheFirstGribOfEachTeam)
{
    struct Case
    {
        std::vector<int> Teams;
        std::vector<int> Marked;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 0, 0, 0, 0, 0, 0}, {0, 3, 6, 8}},
        // Team 1 has no Gribs: the walk stops after team 0.
        {{0, 0, 2, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}},
        // Teams interleaved: each next team is looked for from where the last was found.
        {{1, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // One service runs through all cases, so marks from the previous case are wiped before the
        // next setup.
        for (int slot = 0; slot < kGribSlotCount; ++slot)
            ZNGetGribData(slot)->m_Flags = 0;
        SetTeams(c.Teams);
        SetReels(kGribpotVitalGrib, kGribpotNothing, kGribpotNothing);
        if (!m_Service)
            Start();
        Send("Gribpot.SetupModes");
        EXPECT_EQ(GribsWithFlag(kGribVital), c.Marked);
        // The vampire mode uses a flag of its own, which the vital Grib mode must not touch.
        EXPECT_TRUE(GribsWithFlag(kGribVampire).empty());
    }
}

TEST_F(GribpotTest, AllGribModesSetTheirFlagsAndTunables)
{
    SetReels(kGribpotGribsOnlyDrown, kGribpotRopingArtilleryGribs, kGribpotSpawnMineEveryTurn);
    Start();
    Send("Gribpot.SetupModes");
    EXPECT_EQ(GribsWithFlag(kGribInvulnerable).size(), size_t(kGribSlotCount));
    for (int slot = 0; slot < kGribSlotCount; ++slot) {
        EXPECT_TRUE(ZNGetGribData(slot)->m_ArtilleryMode);
        EXPECT_EQ(ZNGetGribData(slot)->m_AllowJetpack, 0);
    }
    EXPECT_EQ(Int("Land.Indestructable"), 1);

    // A second setup on the same running service, with three new modes, needs no restart in
    // between.
    SetReels(kGribpotDisableFlips, kGribpotDeathTouch, kGribpotDisableBlimp);
    Send("Gribpot.SetupModes");
    EXPECT_EQ(GribsWithFlag(kGribNoFlips).size(), size_t(kGribSlotCount));
    EXPECT_TRUE(m_Prod->m_InstantKill);
    EXPECT_STREQ(m_Prod->m_GribCollisionFX.c_str(), "ZNP_Wep_DimMak");
    EXPECT_FALSE(GribpotService::IsBlimpAvailable());
    // The blimp camera itself is taken away too, not only the computer players' use of it.
    EXPECT_EQ(Count("Camera.Disable Blimp"), 1);
    // Removing the task ends the blimp ban. m_Service still holds the object afterwards, so the
    // check depends on the task being removed and not on the object being destroyed.
    m_Kernel.m_Manager->RemoveTask(m_Service->GetTaskId());
    EXPECT_TRUE(GribpotService::IsBlimpAvailable());
}

TEST_F(GribpotTest, PermanentGravityHoldsAtEveryTurnStart)
{
    SetReels(kGribpotPermanentGravity, kGribpotNothing, kGribpotNothing);
    Start();
    Send("Gribpot.SetupModes");
    EXPECT_EQ(Float("Low.Gravity.Multiplier"), 0.4f);
    // Plays the part of something putting gravity back to normal between turns; the next turn
    // start has to write the 0.4 again.
    SetFloat("Low.Gravity.Multiplier", 1.0f);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(Float("Low.Gravity.Multiplier"), 0.4f);
}

// Goes as far as the weapon draw in SetUp, so each test begins with super weapons already handed
// out. Allied group n is given to team n, which lets the inventory of group n decide what team n
// can draw.
class SuperWeaponTest : public GribpotTest
{
protected:
    void SetUp() override
    {
        GribpotTest::SetUp();
        // The first four slots get one team each, so an "ActiveGribIndex" of 0 to 3 also names the
        // team whose turn it is.
        SetTeams({0, 1, 2, 3});
        for (int team = 0; team < kTeamSlotCount; ++team)
            ZNGetTeamData(team)->m_AlliedGroup = uint8_t(team);
        // Allied group 0 holds only bazookas, group 1 nothing at all.
        ZNGetAllianceInventory(0)->SetAmount(kWeaponBazooka, WeaponInventory::kUnlimited);
        ZNGetAllianceInventory(2)->SetAmount(kWeaponGrenade, 3);
        ZNGetAllianceInventory(2)->SetAmount(kWeaponSheep, 1);
        // Set before Start(), which keeps this scale, so the 2.0 is still there when turns begin.
        m_GribPot->m_SuperScale = 2.0f;
        SetReels(kGribpotSecretSuperWeapons, kGribpotNothing, kGribpotNothing);
        // The draw is random, so the seed is fixed before the setup message to make each run draw
        // the same.
        ZefLogicRandomSeed(1234);
        Start();
        Send("Gribpot.SetupModes");
    }
};

// Team 0 has one choice, and teams 1 and 3 have none and stay undefined. Team 2 may get either of
// its two weapons; accepting both keeps the test independent of the random sequence behind the
// seed.
TEST_F(SuperWeaponTest, EachTeamDrawsAWeaponItsGroupHolds)
{
    EXPECT_EQ(ZNGetTeamData(0)->m_GribpotSuperWeapon, kWeaponBazooka);
    EXPECT_EQ(ZNGetTeamData(1)->m_GribpotSuperWeapon, kWeaponUndefined);
    const uint32_t drawn = ZNGetTeamData(2)->m_GribpotSuperWeapon;
    EXPECT_TRUE(drawn == kWeaponGrenade || drawn == kWeaponSheep) << drawn;
    EXPECT_EQ(ZNGetTeamData(3)->m_GribpotSuperWeapon, kWeaponUndefined);
    float scale = 0.0f;
    EXPECT_TRUE(GribpotService::GetSuperWeaponScale(&scale));
    EXPECT_EQ(scale, 2.0f);
}

TEST_F(SuperWeaponTest, TheWeaponHitsHarderOnlyDuringItsTeamsTurn)
{
    // Has to be set before the turn message, because the active Grib's team decides which weapon
    // is scaled.
    SetInt("ActiveGribIndex", 0);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Bazooka->m_GribDamageMagnitude, 100.0f);
    EXPECT_EQ(m_Bazooka->m_LandDamageRadius, 60.0f);
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(m_Bazooka->m_GribDamageMagnitude, 50.0f);
    EXPECT_EQ(m_Bazooka->m_LandDamageRadius, 30.0f);

    SetInt("ActiveGribIndex", 1); // a team without a super weapon
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Bazooka->m_GribDamageMagnitude, 50.0f);
    Send("GameLogic.Turn.Ended");
}

// The second start must not scale the already scaled values: the damage stays at 100 and does not
// become 200. Removing the service in mid-turn, without a turn end, also has to put back 50 and
// 30.
TEST_F(SuperWeaponTest, ATurnStartWithoutAnEndOrAnEarlyEndNeverLeavesItScaled)
{
    SetInt("ActiveGribIndex", 0);
    Send("GameLogic.Turn.Started");
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Bazooka->m_GribDamageMagnitude, 100.0f);
    m_Kernel.m_Manager->RemoveTask(m_Service->GetTaskId());
    EXPECT_EQ(m_Bazooka->m_GribDamageMagnitude, 50.0f);
    EXPECT_EQ(m_Bazooka->m_LandDamageRadius, 30.0f);
}

TEST_F(SuperWeaponTest, AnActiveGribOutsideTheSlotsScalesNothing)
{
    // 16 is the first number past the slots. The last entry is the lowest 32-bit integer, written
    // as a subtraction because 2147483648 does not fit an int before the minus sign is applied.
    for (int32_t slot : {-1, 16, 255, -2147483647 - 1}) {
        SetInt("ActiveGribIndex", slot);
        Send("GameLogic.Turn.Started");
        EXPECT_EQ(m_Bazooka->m_GribDamageMagnitude, 50.0f) << slot;
    }
    // A stored super weapon that names no weapon is left alone.
    ZNGetTeamData(0)->m_GribpotSuperWeapon = WeaponNameEnum(200);
    // Slot 0 is valid again, so the weapon number 200 is the only thing left that can prevent the
    // scaling.
    SetInt("ActiveGribIndex", 0);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(m_Bazooka->m_GribDamageMagnitude, 50.0f);
}

// Needs no fixture, since these lookups are made without a running service or stored data. Id 0
// has no name but shares the template of an empty reel, while 38 and above have neither.
TEST(GribpotModesTest, NamesAndTemplatesStayInRange)
{
    struct Case
    {
        uint32_t Id;
        const char* Key;
        const char* Template;
    };
    const Case cases[] = {
        {0, nullptr, "FETXT.%s.Empty"},
        {1, "Nothing", "FETXT.%s.Empty"},
        {14, "DoubleHealthCrates", "FETXT.%s.Max Health"},
        {37, "OneShotOneKill", "FETXT.%s.OneShot"},
        {38, nullptr, nullptr},
        {0xFFFFFFFFu, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const char* key = GribpotService::GetModeName(c.Id);
        // A null is turned into "-" on both sides, because building a std::string from a null
        // pointer is undefined; a mismatch then prints readable text.
        EXPECT_EQ(key == nullptr ? std::string("-") : std::string(key), c.Key == nullptr ? "-" : c.Key) << c.Id;
        const char* form = GetGribpotModeTemplate(c.Id);
        EXPECT_EQ(form == nullptr ? std::string("-") : std::string(form), c.Template == nullptr ? "-" : c.Template);
    }
    // The display name of an unknown mode is an empty string and not null, unlike the key and the
    // template above.
    EXPECT_STREQ(GribpotService::GetModeDisplayName(38), "");
    EXPECT_EQ(GetGribpotModeSwitch(nullptr, 2), nullptr);
}

// The template's %s is filled with GPotName for the name and GPotHelp for the help text, so one
// template serves both. Sticky mode's string is deliberately not added, which shows that a missing
// text comes back as a visible error naming the full key.
TEST_F(GribpotTest, DisplayTextsComeFromTheNamedStrings)
{
    AddString("FETXT.GPotName.Slippy", "Slippery");
    AddString("FETXT.GPotHelp.Slippy", "Everything slides");
    EXPECT_STREQ(GribpotService::GetModeDisplayName(kGribpotSlippyMode), "Slippery");
    EXPECT_STREQ(GribpotService::GetModeHelpText(kGribpotSlippyMode), "Everything slides");
    EXPECT_STREQ(GribpotService::GetModeDisplayName(kGribpotStickyMode), "ERROR: <FETXT.GPotName.Sticky> missing");
}

} // namespace
