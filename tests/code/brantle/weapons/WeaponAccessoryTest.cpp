// The weapon accessory entity over a resource manager without a display holding the built Grib
// model: which handlers the weapon ids put into the held, hat and pack slots, what each handler
// is given when the weapon changes, the thrown weapon's lob and throw, the taunts' acting ids, and
// the starburst's lighter and rocket fire, the jetpack's fire and take-off smoke, the parachute's
// trails and a held weapon's own effect.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/grib/graphics/ZNGribGraphicEntity.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/WeaponAccessoryEntity.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using A = WeaponAccessoryEntity;

// Drives a WeaponAccessoryEntity through messages and hand-stepped frames, then reads back its
// slots, poses, meshes and effect handles. Select writes the weapon index into the Grib's data and
// sends the activation message; Frames advances the shared clock and calls Update; Deliveries
// turns the entity's log of handler calls into text. The entity works beside a graphic entity
// bound to Grib 0, whose active flag must be set before a selection takes effect. Derived fixtures
// fill m_ExtraModels before they call this SetUp, because the model resources are built here, and
// those that watch effects install recorders around the whole life of the tasks.
class WeaponAccessory : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // Appended rather than assigned, so the models a derived fixture listed before calling
        // this SetUp stay in the list.
        m_ExtraModels.push_back({"RedBullWings", "redbullwings.zef", 47, 8});
        // The models have to exist before BindToGrib further down, which is expected to leave the
        // graphic with a model.
        m_Models = std::make_unique<GribModelResources>(m_ExtraModels);
        m_Graphic = ZefPtr<ZNGribGraphicEntity>(
            static_cast<ZNGribGraphicEntity*>(ZNGribGraphicEntity::sClass.CreateInstance()));
        // A fatal assertion leaves only this function. A derived SetUp that called it still runs
        // on to its own end, and the test body is then skipped.
        ASSERT_NE(AddTask(m_Graphic.Get()), kNoTask);
        m_Graphic->BindToGrib(0, kNoTask);
        ASSERT_NE(m_Graphic->GetModel(), nullptr);
        m_Graphic->SetActiveGraphic(true);
        m_Accessory = ZefPtr<A>(static_cast<A*>(A::sClass.CreateInstance()));
        ASSERT_NE(AddTask(m_Accessory.Get()), kNoTask);
    }
    void TearDown() override
    {
        // Teardown goes against the order of SetUp: the tasks leave the manager, then the two
        // entity references are dropped, and the models go after the graphic that was bound to one
        // of them.
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Accessory.Reset();
        m_Graphic.Reset();
        m_Models.reset();
        WeaponsFixture::TearDown();
    }
    void Select(int32_t id)
    {
        // The message below is sent without a weapon id, so the index must already be in the
        // Grib's data when the accessory hears it.
        Grib()->SetWeaponIndex(WeaponNameEnum(id));
        Send("Weapon.ActivateAccessory");
    }
    std::vector<std::string> Deliveries()
    {
        // Gives one line per logged call, such as "generic held: Accessory.Init", in the order of
        // the log. The log is emptied afterwards, so a second call reports just what came after
        // the first.
        std::vector<std::string> seen;
        for (const A::Delivery& d : m_Accessory->GetDeliveries()) {
            // Starts at null because the lookup's result is dropped, and this pointer alone
            // decides whether a name was found.
            const char* name = nullptr;
            (void)m_Registry->GetMessageName(d.Message, &name); // unnamed ids show as "?"
            seen.push_back(std::string(A::HandlerName(d.Target)) + ": " + (name != nullptr ? name : "?"));
        }
        m_Accessory->ClearDeliveries();
        return seen;
    }
    void Frames(int count)
    {
        // Steps the accessory alone by 20 ms a frame, so Frames(40) stands for 0.8 s. The clock
        // runs on from the last call and does not restart between selections.
        for (int i = 0; i < count; ++i) {
            m_Time += 20;
            (void)m_Accessory->Update(m_Time); // every frame answers 0
        }
    }

    std::vector<GribModelResources::Model> m_ExtraModels;
    std::unique_ptr<GribModelResources> m_Models;
    ZefPtr<ZNGribGraphicEntity> m_Graphic;
    ZefPtr<A> m_Accessory;
};

TEST_F(WeaponAccessory, TheBazookaAfterTheJetpackReplacesThePackAndHelmetAndInitialisesTheHeldWeapon)
{
    Select(kUtilityJetpack);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerNone);
    // The helmet's handler puts it on at once and hands the slot to the common hat handler.
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHat), A::kHandlerCommonHat);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerJetpackPack);
    (void)Deliveries();
    // The log was emptied just above, so the list checked next covers this change of weapon and
    // nothing from the jetpack's own activation.
    Select(kWeaponBazooka);
    // The comparison fixes the order as well as the content: the old hat and pack handlers hear of
    // the change first, and only then is the new held handler initialised. No old held handler
    // appears, since the jetpack had left that slot empty.
    EXPECT_EQ(Deliveries(),
              (std::vector<std::string>{"common hat: Weapon.ActivateAccessory",
                                        "jetpack pack: Weapon.ActivateAccessory", "generic held: Accessory.Init"}));
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerGenericHeld);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHat), A::kHandlerNone);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerNone);
}

TEST_F(WeaponAccessory, TheGirderLeavesEverySlotAsItWas)
{
    Select(kUtilityRedbull);
    (void)Deliveries();
    Select(kUtilityGirder);
    // No Accessory.Init is in the list: the two handlers already in place hear of the girder, and
    // no new one is put in.
    EXPECT_EQ(Deliveries(), (std::vector<std::string>{"generic held: Weapon.ActivateAccessory",
                                                      "wings pack: Weapon.ActivateAccessory"}));
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerGenericHeld);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerWingsPack);
    ASSERT_NE(m_Accessory->GetWings(), nullptr);
    // Selecting the drink creates the wings without showing them. They become visible with
    // PackAccessory.Wield.
    EXPECT_FALSE(m_Accessory->GetWings()->IsVisible());
    Send("PackAccessory.Wield");
    EXPECT_TRUE(m_Accessory->GetWings()->IsVisible());
    // The clean-up destroys the wings and also empties the pack slot, so a later message finds no
    // pack handler there.
    Send("Grib.CleanUpOnDeactivate");
    EXPECT_EQ(m_Accessory->GetWings(), nullptr);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerNone);
}

TEST_F(WeaponAccessory, AShortWindUpLobsAndALongOneThrows)
{
    const struct
    {
        int Frames;
        const char* Fire;
    } cases[] = {{25, "LobThrown"}, {35, "FireThrown"}};
    for (const auto& c : cases) {
        Select(kWeaponGrenade);
        ASSERT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerThrownHeld);
        // In the second round the grenade is selected again from the stowed pose the first round
        // ended in, so this also shows that a new selection brings it back to the hand.
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseHeld);
        Frames(1);
        Send("Weapon.PoweringUpStart");
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseWindingUp);
        Frames(c.Frames);
        Send("Weapon.PlayFireAnim");
        EXPECT_EQ(m_Accessory->GetFireAnimName(), XString(c.Fire)) << c.Frames;
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseThrowing);
        // The throw has to reach the Grib's graphic as well as the accessory's own pose state.
        EXPECT_EQ(m_Graphic->GetWeaponPose(), 1);
        // The throw plays its clip to the end, then the weapon is stowed.
        Frames(40);
        // The 40 frames above are 0.8 s, which must be enough for either clip to end.
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseStowed);
    }
}

TEST_F(WeaponAccessory, TauntsPostTheirWeaponsActingEventAndIdsBeyondTheTablesHaveNone)
{
    EXPECT_EQ(A::ActingIdOf(kWeaponGrenade), 35);
    EXPECT_EQ(A::ActingIdOf(kWeaponBazooka), 36);
    EXPECT_EQ(A::ActingIdOf(kWeaponAirstrike), 37);
    EXPECT_EQ(A::ActingIdOf(kUtilityNinjaRope), 48);
    // An id past the handler tables still gets an answer here, the same 48 as the ninja rope, so
    // the lookup must not index blindly.
    EXPECT_EQ(A::ActingIdOf(65), 48);
    for (int slot = 0; slot < A::kSlotCount; ++slot) {
        // The ids below zero, at 65 and far beyond must answer with no handler for each slot,
        // which makes the table lookup usable with an unchecked id.
        EXPECT_EQ(A::TableEntry(slot, -1), A::kHandlerNone);
        EXPECT_EQ(A::TableEntry(slot, 65), A::kHandlerNone);
        EXPECT_EQ(A::TableEntry(slot, 1000), A::kHandlerNone);
    }
    // The same rule through the whole message path: an id outside the tables reaches the entity
    // from the Grib's data, and the held slot, empty since SetUp, has to stay empty.
    Grib()->SetWeaponIndex(WeaponNameEnum(70));
    Send("Weapon.ActivateAccessory");
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerNone);
}

TEST_F(WeaponAccessory, WithoutAnActiveGribGraphicNothingIsActivated)
{
    // The flag is cleared before the selection. The same grenade gets the thrown handler in the
    // wind-up test, where the graphic is active.
    m_Graphic->SetActiveGraphic(false);
    Select(kWeaponGrenade);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerNone);
}

} // namespace

namespace {

// Adds what the pose and jetpack tests need: the jetpack's models, its two float inputs, and
// records with animation names for three weapons.
class WeaponAccessoryHandlers : public WeaponAccessory
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which builds the resources from this list and appends the
        // wings to it.
        m_ExtraModels = {{"Jetpack", "jetpack.zef", 47, 8},
                         {"Rocket.Flames", "rocket_flames.zef", 47, 8},
                         {"JetpackHat", "jetpackhat.zef", 47, 8}};
        WeaponAccessory::SetUp();
        // The jetpack test writes the thrust through SetFloat, so the value is registered
        // beforehand, at zero, which means no flames at the start.
        ASSERT_EQ(m_Manager->AddResource(XString("ZNGrib.JetpackThrust"), 0.0f, kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("ZNGrib.JetpackLR"), 0.0f, kMatchSection, 0), S_OK);
        // All three records get the same animation names, so where two of them behave differently
        // in a test, the cause is the weapon id and not its data.
        for (const char* name : {"kWeaponShotgun", "kWeaponBazooka", "kUtilitySkipGo"}) {
            BaseWeaponContainer* record = AddWeapon<BaseWeaponContainer>(name);
            record->SetZNAnimDraw("DrawGun");
            record->SetZNAnimAim("AimGun");
            record->SetZNAnimFire("FireGun");
            record->SetZNAnimHolding("HoldGun");
            record->SetZNAnimEndFire("EndFireGun");
            record->SetZNAnimTaunt("TauntGun");
        }
    }
};

TEST_F(WeaponAccessoryHandlers, ATauntFadesInAndOutOverAQuarterSecondAndReturnsToHolding)
{
    Select(kWeaponShotgun);
    ASSERT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerGenericHeld);
    EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseHeld);
    Send("Input.TauntPressed");
    EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseTaunting);
    // 36 is the acting id, the same one ActingIdOf gives for the bazooka, and one press must post
    // it exactly once.
    EXPECT_EQ(Count("Acting.Trigger 36 127"), 1);
    struct Case
    {
        int Frames;   // frames since the press
        float Weight; // the taunt's weight at the last of them
    };
    // Each frame poses at the taunt time before it advances by 20 ms; the clip lasts 1.5 s.
    const Case cases[] = {{1, 0.0f}, {4, 0.24f}, {7, 0.48f}, {13, 0.96f}, {14, 1.0f}, {60, 1.0f}, {70, 0.48f}};
    int done = 0;
    for (const Case& c : cases) {
        // The counts in the table are totals since the press, so just the difference is run: 3
        // frames to get from 1 to 4. The rows must stay in rising order.
        Frames(c.Frames - done);
        done = c.Frames;
        EXPECT_NEAR(m_Accessory->GetTauntWeight(), c.Weight, 1e-4f) << c.Frames;
    }
    // These make 80 frames in all. The last would pose at 1580 ms, past the end of the 1.5 s clip,
    // so the taunt must be over.
    Frames(10);
    EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseHeld);
}

TEST_F(WeaponAccessoryHandlers, TheShotgunReturnsToHoldingAfterItsEndFireAndOtherWeaponsEndIdle)
{
    const struct
    {
        int32_t Id;
        int32_t After;
    } cases[] = {{kWeaponShotgun, A::kPoseHeld}, {kWeaponBazooka, A::kPoseStowed}};
    // Both weapons share the same clip names, so the different last pose comes from the weapon:
    // the shotgun goes back to the hand, the bazooka is stowed.
    for (const auto& c : cases) {
        Select(c.Id);
        Frames(1);
        Send("Weapon.PlayFireAnim");
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseThrowing);
        // The clip needs 15 frames of 20 ms; 18 go a little past it yet stay well inside the 25
        // frames of the end-fire clip that follows.
        Frames(18); // the fire clip (0.3 s)
        EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseEndingFire);
        Frames(30); // the end-fire clip (0.5 s)
        EXPECT_EQ(m_Accessory->GetPoseState(), c.After) << c.Id;
    }
}

TEST_F(WeaponAccessoryHandlers, AUtilityTauntsWithoutAnActingEventAndNotOnceFired)
{
    Select(kUtilitySkipGo);
    // Messages heard during the selection are dropped, so the count of zero below speaks for the
    // taunt press alone.
    ClearHeard();
    Send("Input.TauntPressed");
    EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseTaunting);
    EXPECT_EQ(CountStartingWith("Acting.Trigger"), 0) << ::testing::PrintToString(Heard());
    // 80 frames are 1.6 s, longer than the 1.5 s taunt, so the shot does not cut into a running
    // taunt.
    Frames(80);
    Send("Weapon.PlayFireAnim");
    // 1.2 s outlasts the fire and end-fire clips together (0.8 s). The press that follows is
    // therefore refused because the utility has fired, not because a clip still plays.
    Frames(60);
    Send("Input.TauntPressed");
    EXPECT_NE(m_Accessory->GetPoseState(), A::kPoseTaunting);
}

TEST_F(WeaponAccessoryHandlers, TheJetpackPutsOnItsHatAndPackAndLeavesTheHandAsItWas)
{
    // The bazooka fills the held slot first. The jetpack must leave that handler in place, just as
    // it leaves an empty slot empty in the first test.
    Select(kWeaponBazooka);
    Select(kUtilityJetpack);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerGenericHeld);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHat), A::kHandlerCommonHat);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerJetpackPack);
    EXPECT_TRUE(m_Accessory->IsHatWorn());
    ASSERT_NE(m_Accessory->GetHatMesh(), nullptr);
    EXPECT_TRUE(m_Accessory->GetHatMesh()->IsVisible());
    ASSERT_NE(m_Accessory->GetPackMesh(), nullptr);
    // Unlike the hat, which is worn at once, the pack is made at selection but stays hidden until
    // it is wielded.
    EXPECT_FALSE(m_Accessory->GetPackMesh()->IsVisible());
    Send("PackAccessory.Wield");
    EXPECT_TRUE(m_Accessory->GetPackMesh()->IsVisible());
    // Thrust lights the flames; without it they shrink back to nothing, in steps.
    SetFloat("ZNGrib.JetpackThrust", 1.0f);
    Frames(1);
    // Full size is reached in a single frame; only the way down goes in steps.
    EXPECT_EQ(m_Accessory->GetFlameScale().y, 15.0f);
    SetFloat("ZNGrib.JetpackThrust", 0.0f);
    Frames(1);
    // The scale is a vector of (5, 15, 5) with length 16.58, and each frame takes 1.5 off that
    // length along its direction. For y this is 1.5 * 15 / 16.58 = 1.36, which leaves 13.64 after
    // the first frame.
    EXPECT_NEAR(m_Accessory->GetFlameScale().y, 15.0f - 1.5f * 15.0f / std::sqrt(25.0f + 225.0f + 25.0f), 1e-3f);
    // At 1.5 a frame the length of 16.58 is used up in 12 frames, so 20 more are plenty. The exact
    // zero below shows that the last step stops at nothing and does not go negative.
    Frames(20);
    EXPECT_EQ(m_Accessory->GetFlameScale().y, 0.0f);
    Send("HatAccessory.Hide");
    EXPECT_FALSE(m_Accessory->IsHatWorn());
    Select(kWeaponBazooka);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotHat), A::kHandlerNone);
    EXPECT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerNone);
    EXPECT_EQ(m_Accessory->GetHatMesh(), nullptr);
}

TEST(WeaponAccessoryFactory, OnlyTokensFollowedByACommaCountAndAtMostFiveParts)
{
    // Tokens are counted by their commas and then paired. "Gun,Hand,Scope" has two such tokens and
    // gives one pair; "Gun,Hand,Scope,Top" has three, and the third finds no partner. The last
    // list holds eight full pairs, of which six come back.
    const struct
    {
        const char* List;
        size_t Pairs;
    } cases[] = {
        {"Gun,Hand,Scope,Top,", 2},
        {"Gun,Hand,Scope,Top", 1},
        {"Gun,Hand,Scope", 1},
        {"", 0},
        {"Gun", 0},
        {"a,1,b,2,c,3,d,4,e,5,f,6,g,7,h,8,", 6},
    };
    for (const auto& c : cases) {
        const auto pairs = A::ParseFactoryParts(c.List);
        EXPECT_EQ(pairs.size(), c.Pairs) << c.List;
        if (!pairs.empty()) {
            // Only the long list starts with a small a, so its first character is enough to choose
            // the expected name.
            EXPECT_EQ(pairs[0].first, XString(c.List[0] == 'a' ? "a" : "Gun"));
        }
    }
    const auto two = A::ParseFactoryParts("Gun,Hand,Scope,Top,");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].first, XString("Scope"));
    EXPECT_EQ(two[1].second, XString("Top"));
}

} // namespace

namespace {

// The effects the accessory starts and ends, as the test sees them.
class AccessoryEffects : public PayloadGraphicWorld
{
public:
    // The handles start at 61 and rise by one, so they are never 0, which the accessory's getters
    // give when no effect runs, and two effects never share a handle.
    int32_t CreateEffectAtLocator(XGraphicalInstanceCore* model, const char* locator, const char* effect, TaskId,
                                  uint32_t) override
    {
        m_Models.push_back(model);
        m_Started.push_back(std::string(effect) + " at " + locator);
        return int32_t(m_Started.size()) + 60;
    }
    void DeleteEffect(int32_t effect) override { m_Ended.push_back(effect); }

    std::vector<XGraphicalInstanceCore*> m_Models;
    std::vector<std::string> m_Started;
    std::vector<int32_t> m_Ended;
};

// Runs the accessory with a recorder in place of the payload graphic world, plus the starburst's
// model and animation names.
class WeaponAccessoryStarburst : public WeaponAccessory
{
protected:
    void SetUp() override
    {
        SetPayloadGraphicWorld(&m_Effects);
        m_ExtraModels = {{"Starburst", "starburst.zef", 47, 8}};
        WeaponAccessory::SetUp();
        BaseWeaponContainer* record = AddWeapon<BaseWeaponContainer>("kWeaponStarburst");
        record->SetZNAnimDraw("DrawStarburst");
        record->SetZNAnimAim("AimStarburst");
        record->SetZNAnimFire("FireStarburst");
        record->SetZNAnimHolding("HoldStarburst");
        record->SetZNAnimTaunt("TauntStarburst");
    }
    void TearDown() override
    {
        // The tasks go while the recorder is still installed, so an effect ended during teardown
        // finds a live object. The global pointer is cleared before the recorder itself dies with
        // the fixture.
        WeaponAccessory::TearDown();
        SetPayloadGraphicWorld(nullptr);
    }

    AccessoryEffects m_Effects;
};

TEST_F(WeaponAccessoryStarburst, TheLighterBurnsInTheHandUntilTheFuseTakesItsFlameToThePacksRocket)
{
    Select(kWeaponStarburst);
    ASSERT_EQ(m_Accessory->GetHandler(A::kSlotHeld), A::kHandlerStarburstHeld);
    ASSERT_EQ(m_Accessory->GetHandler(A::kSlotPack), A::kHandlerStarburstPack);
    ASSERT_NE(m_Accessory->GetPackMesh(), nullptr);
    EXPECT_EQ(m_Accessory->GetLighterEffect(), 0) << "not while the lighter is drawn";
    Frames(40); // the draw (0.5 s) is over: the lighter burns, once
    // The whole list is compared after 0.8 s of frames, so a flame started anew in each frame
    // would fail here.
    ASSERT_EQ(m_Effects.m_Started, std::vector<std::string>{"ZNP_Wep_StarburstLighter at WeaponLocator"});
    EXPECT_EQ(m_Effects.m_Models[0], m_Graphic->GetModel()) << "in the Grib's hand";
    const int32_t lighter = m_Accessory->GetLighterEffect();
    EXPECT_NE(lighter, 0);

    Send("Weapon.PlayFireAnim");
    Send("PackAccessory.Wield");
    EXPECT_TRUE(m_Accessory->GetPackMesh()->IsVisible());
    Send("Starburst.FuseLit");
    // Just the lighter's handle may be in the list: the flame has to be ended before the rocket's
    // fire takes over, and nothing else stops with it.
    EXPECT_EQ(m_Effects.m_Ended, std::vector<int32_t>{lighter}) << "the lighter's flame went into the fuse";
    EXPECT_EQ(m_Accessory->GetLighterEffect(), 0);
    ASSERT_EQ(m_Effects.m_Started.size(), 2u);
    EXPECT_EQ(m_Effects.m_Started[1], "ZNP_Wep_StarburstRocket at locator1");
    // The rocket's fire hangs on the pack's mesh, while the lighter's flame hung on the Grib's
    // model.
    EXPECT_EQ(m_Effects.m_Models[1], m_Accessory->GetPackMesh());
    const int32_t rocket = m_Accessory->GetRocketEffect();
    EXPECT_NE(rocket, 0);
    // A second notice starts no second fire, and the lighter never comes back.
    Send("Starburst.FuseLit");
    Send("Starburst.Launched");
    Frames(60);
    // The second fuse notice, the launch and 1.2 s of frames have added no effect to the first
    // two.
    EXPECT_EQ(m_Effects.m_Started.size(), 2u);
    EXPECT_EQ(m_Accessory->GetPoseState(), A::kPoseFlying);

    // The end of the flight hides the pack and puts its fire out.
    Send("PackAccessory.Hide");
    EXPECT_FALSE(m_Accessory->GetPackMesh()->IsVisible());
    // Each handle is ended once, the lighter first. The launch itself ended nothing.
    EXPECT_EQ(m_Effects.m_Ended, (std::vector<int32_t>{lighter, rocket}));
    EXPECT_EQ(m_Accessory->GetRocketEffect(), 0);
}

TEST_F(WeaponAccessoryStarburst, PuttingTheStarburstAwayPutsTheLighterOutAndAHiddenLighterComesBackWhenDrawn)
{
    Select(kWeaponStarburst);
    Frames(40);
    const int32_t first = m_Accessory->GetLighterEffect();
    ASSERT_NE(first, 0);
    // Hidden (the Grib walks off): the flame goes until the lighter is drawn again.
    Send("HeldAccessory.Hide");
    EXPECT_EQ(m_Accessory->GetLighterEffect(), 0);
    // The press brings the hidden starburst out again, and 0.8 s of frames give its flame time to
    // start.
    Send("Input.TauntPressed");
    Frames(40);
    const int32_t second = m_Accessory->GetLighterEffect();
    EXPECT_NE(second, 0);
    // The flame is a new effect with its own handle, so the old handle must not be kept and
    // reused.
    EXPECT_NE(second, first);
    // Another weapon: the lighter is out, and no fuse was ever lit.
    Select(kWeaponBazooka);
    EXPECT_EQ(m_Effects.m_Ended, (std::vector<int32_t>{first, second}));
    Frames(40);
    // Frames after the change must not light the lighter again, which would happen if the
    // starburst's handler were still in the slot.
    EXPECT_EQ(m_Effects.m_Started.size(), 2u);
    EXPECT_EQ(m_Accessory->GetRocketEffect(), 0);
}

} // namespace

namespace {

// The effects the world's particle handler starts at a place, as the test sees them.
class PlacedEffects final : public ZNParticleEffects
{
public:
    // Handles here start at 91, apart from the 61 upwards of the other recorder, so in these short
    // tests a handle given to the wrong one can be told by its number.
    uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId) override
    {
        m_Started.push_back(effect);
        m_Places.push_back(position);
        return uint32_t(m_Started.size()) + 90;
    }
    void DeleteParticleEffect(uint32_t effect) override { m_Ended.push_back(effect); }

    std::vector<std::string> m_Started;
    std::vector<XVector3> m_Places;
    std::vector<uint32_t> m_Ended;
};

// The utilities' and the held weapons' own effects: the jetpack's fire and take-off smoke, the
// parachute's trails, the smouldering dynamite.
class WeaponAccessoryEffects : public WeaponAccessory
{
protected:
    void SetUp() override
    {
        SetPayloadGraphicWorld(&m_Effects);
        // Two recorders are needed: effects bound to a model's locator go to the first, effects
        // placed at a point in the world go to this one.
        ZNSetParticleEffects(&m_Placed);
        m_ExtraModels = {{"Jetpack", "jetpack.zef", 47, 8},
                         {"Rocket.Flames", "rocket_flames.zef", 47, 8},
                         {"JetpackHat", "jetpackhat.zef", 47, 8},
                         {"Grib.Chute", "grib_chute.zef", 47, 8},
                         {"Parachute.Hat", "parachute_hat.zef", 47, 8}};
        WeaponAccessory::SetUp();
        for (const char* name : {"ZNGrib.JetpackThrust", "ZNGrib.JetpackLR"})
            ASSERT_EQ(m_Manager->AddResource(XString(name), 0.0f, kMatchSection, 0), S_OK) << name;
        // Index 0 is the Grib the graphic was bound to in the base SetUp.
        SetInt("ActiveGribIndex", 0);
        // Three different coordinates, so a swapped or dropped axis shows in the place of the
        // take-off smoke.
        Grib()->SetPosition({10.0f, 20.0f, 30.0f});
        BaseWeaponContainer* dynamite = AddWeapon<BaseWeaponContainer>("kWeaponDynamite");
        // Only the dynamite's record names a hold effect. The bazooka's is left without one, for
        // the change from a weapon with an effect to one without.
        dynamite->SetHoldParticleFX("ZNP_FuseLarge");
        AddWeapon<BaseWeaponContainer>("kWeaponBazooka");
    }
    void TearDown() override
    {
        WeaponAccessory::TearDown();
        ZNSetParticleEffects(nullptr);
        SetPayloadGraphicWorld(nullptr);
    }

    AccessoryEffects m_Effects;
    PlacedEffects m_Placed;
};

TEST_F(WeaponAccessoryEffects, TheJetpackBurnsWhileItThrustsAndItsTakeOffLeavesARingAndABaseOfSmoke)
{
    Select(kUtilityJetpack);
    ASSERT_NE(m_Accessory->GetPackMesh(), nullptr);
    Send("PackAccessory.Wield");
    Send("PackAccessory.Trigger");
    // Both smokes come from the trigger, in this order, before any frame has run.
    EXPECT_EQ(m_Placed.m_Started, (std::vector<std::string>{"ZNP_JetpackStartRing", "ZNP_JetPackStartBase"}));
    ASSERT_EQ(m_Placed.m_Places.size(), 2u);
    EXPECT_EQ(m_Placed.m_Places[0], (XVector3{10.0f, 27.0f, 30.0f})) << "7 above the Grib";
    const int32_t base = m_Accessory->GetJetBaseEffect();
    EXPECT_NE(base, 0);
    EXPECT_TRUE(m_Effects.m_Started.empty()) << "no fire before the thrust";

    SetFloat("ZNGrib.JetpackThrust", 1.0f);
    Frames(3);
    // Three frames of thrust give one fire for each jet, so the handles must be kept and checked
    // before a new fire is started.
    EXPECT_EQ(m_Effects.m_Started,
              (std::vector<std::string>{"ZNP_JetpackFire at JetLeft", "ZNP_JetpackFire at JetRight"}))
        << "once per jet while it burns";
    EXPECT_EQ(m_Effects.m_Models[0], m_Accessory->GetPackMesh());
    const int32_t left = m_Accessory->GetJetFire(0), right = m_Accessory->GetJetFire(1);
    EXPECT_NE(left, 0);
    EXPECT_NE(right, 0);

    // Off the thrust the fire and the take-off's smoke end.
    SetFloat("ZNGrib.JetpackThrust", 0.0f);
    Frames(1);
    EXPECT_EQ(m_Effects.m_Ended, (std::vector<int32_t>{left, right}));
    EXPECT_EQ(m_Accessory->GetJetFire(0), 0);
    // The ring's handle is absent from this list: only the base is ended with the thrust. The cast
    // is needed because the accessory returns the handle signed while the handler uses unsigned
    // ones.
    EXPECT_EQ(m_Placed.m_Ended, std::vector<uint32_t>{uint32_t(base)}) << "by the handler that made it";
    EXPECT_EQ(m_Accessory->GetJetBaseEffect(), 0);
    // Thrust again lights a new fire, which putting the pack away ends.
    SetFloat("ZNGrib.JetpackThrust", 1.0f);
    Frames(1);
    // Two fires from the first thrust and two from this one, so ending a fire must also clear its
    // handle or the jets would stay dark.
    EXPECT_EQ(m_Effects.m_Started.size(), 4u);
    Send("PackAccessory.Hide");
    EXPECT_EQ(m_Effects.m_Ended.size(), 4u);
    EXPECT_EQ(m_Accessory->GetJetFire(1), 0);
}

TEST_F(WeaponAccessoryEffects, TheOpenParachuteTrailsItsSmokeUntilItIsPutAway)
{
    Select(kUtilityParachute);
    ASSERT_NE(m_Accessory->GetPackMesh(), nullptr);
    Send("PackAccessory.Wield");
    Send("PackAccessory.Wield");
    // The pack is wielded twice above, and the second time must find the trail already running.
    EXPECT_EQ(m_Effects.m_Started, std::vector<std::string>{"ZNP_ParachuteTrails at Smoke"}) << "one trail at once";
    EXPECT_EQ(m_Effects.m_Models[0], m_Accessory->GetPackMesh());
    const int32_t trails = m_Accessory->GetTrailEffect();
    EXPECT_NE(trails, 0);
    Send("PackAccessory.Hide");
    EXPECT_EQ(m_Effects.m_Ended, std::vector<int32_t>{trails});
    EXPECT_EQ(m_Accessory->GetTrailEffect(), 0);
}

TEST_F(WeaponAccessoryEffects, AHeldWeaponShowsItsOwnEffectInTheHandUntilItIsPutAway)
{
    Select(kWeaponDynamite);
    // No frame has run yet, so this effect starts with the selection itself, unlike the
    // starburst's flame, which waits for the draw.
    ASSERT_EQ(m_Effects.m_Started, std::vector<std::string>{"ZNP_FuseLarge at WeaponLocator"});
    EXPECT_EQ(m_Effects.m_Models[0], m_Graphic->GetModel());
    const int32_t fuse = m_Accessory->GetWeaponEffect();
    EXPECT_NE(fuse, 0);
    // The bazooka has no effect of its own: the fuse goes out and nothing starts.
    Select(kWeaponBazooka);
    EXPECT_EQ(m_Effects.m_Ended, std::vector<int32_t>{fuse});
    EXPECT_EQ(m_Effects.m_Started.size(), 1u);
    EXPECT_EQ(m_Accessory->GetWeaponEffect(), 0);
}

} // namespace
