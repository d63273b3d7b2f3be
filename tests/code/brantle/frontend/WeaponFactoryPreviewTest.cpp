// The weapon factory's preview on the built factory models: the machine's intro, then the weapon's
// parts and their clips, the gauge that follows the cost and the Grib's mood, the old parts'
// outros before a new launch type or payload, requests that wait for the preview to be idle, and
// the thrown weapon's Grib made and closed as a child item.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_GribEntity.h"
#include "code/brantle/frontend/ZNFE_MenuTask.h"
#include "code/brantle/frontend/ZNFE_WeaponFactoryMeshEntity.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Preview = ZNFE_WeaponFactoryMeshEntity;

// The static_cast is unchecked, so the record's sClass has to create that very record type.
template <class Record> ZefPtr<Record> PreviewRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Makes the child items the preview asks for (its Grib) as the menu would.
class PreviewItems : public ZNFE_ItemFactory
{
public:
    // The caller gets a plain pointer while Items keeps the ownership. Each Grib is allocated on
    // its own, so pointers handed out earlier stay good when the vector grows. A wrong class name
    // fails the test but still yields a Grib.
    ZNFE_BaseItem* CreateItem(ZNFE_BaseItemDesc* descriptor, const char* entityClass) override
    {
        EXPECT_STREQ(entityClass, "ZNFE_GribEntity");
        Items.push_back(std::make_unique<ZNFE_GribEntity>());
        Items.back()->SetDescription(descriptor);
        return Items.back().get();
    }
    std::vector<std::unique_ptr<ZNFE_GribEntity>> Items;
};

// SetUp prepares the models, the data values and the descriptors but no preview. A test first
// shapes the weapon with SetGun or SetPlain, then calls Make, then moves time with Run. Later
// edits through Weapon() do nothing by themselves: the preview takes them up when it builds or
// when OnBuildFactoryMesh is called.
class WeaponFactoryPreviewTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        std::vector<GribModelResources::Model> models = {
            {"ZN.Mesh.WFactory", "wfactory.zef", 2, 8},
            {"ZNFE.Factory.Airstrike", "wfactory_airstrike.zef", 2, 8},
            {"ZNFE.Factory.TankGunBody", "wfactory_tankgunbody.zef", 2, 8},
            {"ZNFE.Factory.TankGunBarrel", "wfactory_tankgunbarrel.zef", 2, 8},
            {"ZNFE.Factory.RayGunBarrel", "wfactory_raygunbarrel.zef", 2, 8},
            {"ZNFE.Factory.TankGunButt", "wfactory_tankgunbutt.zef", 2, 8},
            {"ZNFE.Factory.TankGunSight", "wfactory_tankgunsight.zef", 2, 8},
            {"ZNFE.Factory.Proj.Tank", "wfactory_proj_tank.zef", 2, 8},
            {"ZNFE.Factory.PlasmaLoc", "wfactory_plasmaloc.zef", 2, 8},
            {"Factory.Proj.Classic", "factory_proj_classic.zef", 47, 8},
            {"Factory.Proj.Teeth", "factory_proj_teeth.zef", 47, 8},
        };
        m_Models = std::make_unique<GribModelResources>(models);
        // Half of the allowance of 1.0, so a test that does not touch the cost begins with a
        // steady gauge and a happy Grib.
        AddValue("ZNFE.WFCost", 0.5f);
        AddValue("ZND.GribMood", "");
        AddValue("ZND.GribAnim", "");
        m_Edit = PreviewRecord<StoreWeaponFactory>();
        // SetGun goes through Weapon(), which dereferences this record, so it must be set before
        // the call below.
        m_Edit->m_Weapon.Set(PreviewRecord<WeaponFactoryContainer>().Get());
        m_Edit->m_Cluster.Set(PreviewRecord<WeaponFactoryContainer>().Get());
        SetGun("Factory.TankGunBarrel", kWP_Rocket);
        AddValue<XContainer*>("ZND.EditWeapon", m_Edit.Get());
        m_Grib = PreviewRecord<ZNFE_GribDesc>();
        m_Grib->m_ItemName = XString(Preview::kGribItem);
        m_Grib->m_Mood = XString("ZND.GribMood");
        m_Grib->m_Interest = XString("NONE");
        AddValue<XContainer*>("ZNFE.WFGrib", m_Grib.Get());
        m_Desc = PreviewRecord<ZNFE_WeaponFactoryMeshDesc>();
        m_Desc->m_ItemName = XString("FactoryMachine");
        m_Desc->m_Scale = XVector3{3.0f, 3.0f, 3.0f};
    }
    void TearDown() override
    {
        // The pop-up layer is global and outlives the fixture. Putting it back here keeps a test
        // that raised it, even one that failed halfway, from holding up the requests of the next
        // test.
        FrontEndService::SetCurrentPopUpLayer(0);
        // The preview goes first, while the child items it has plain pointers to and the models it
        // shows still exist.
        m_Preview.reset();
        m_Items.Items.clear();
        m_Models.reset();
        FlowTest::TearDown();
    }
    WeaponFactoryContainer& Weapon() { return *m_Edit->m_Weapon.Get(); }
    // A launched weapon of tank parts with the barrel and payload given.
    void SetGun(const char* barrel, WeaponPayLoadEnum payload)
    {
        Weapon().SetProjectileLaunchType(kWL_Launched);
        Weapon().SetPayloadResourceId(payload);
        // Edit sets the length of the array and returns its writable entries, so both lists hold
        // exactly four.
        XString* parts = Weapon().m_GraphicalResourceID.Edit(4);
        XString* locators = Weapon().m_GraphicalLocatorID.Edit(4);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(parts, nullptr);
        ASSERT_NE(locators, nullptr);
        // The two lists are matched by index: parts[i] hangs on places[i]. The barrel is entry 1,
        // the only part the tests vary.
        const char* const names[] = {"Factory.TankGunBody", barrel, "Factory.TankGunButt", "Factory.TankGunSight"};
        const char* const places[] = {"TANK_body_locator", "TANK_barrel_root_locator", "TANK_butt_root_locator",
                                      "TANK_sight_root_locator"};
        for (int i = 0; i < 4; ++i) {
            parts[i] = names[i];
            locators[i] = places[i];
        }
    }
    // For weapons without listed parts. SetUp has already filled in a gun, so both lists are
    // emptied, or its four parts would still be named beside the new launch type.
    void SetPlain(WeaponFactoryLaunchEnum type, WeaponPayLoadEnum payload)
    {
        Weapon().SetProjectileLaunchType(type);
        Weapon().SetPayloadResourceId(payload);
        (void)Weapon().m_GraphicalResourceID.Edit(0);
        (void)Weapon().m_GraphicalLocatorID.Edit(0);
    }
    // The description and the item factory are set before Initialise, which starts the preview at
    // the current m_Time. The reference is good until m_Preview is reset or Make is called again.
    Preview& Make()
    {
        m_Preview = std::make_unique<Preview>();
        m_Preview->SetDescription(m_Desc.Get());
        m_Preview->SetItemFactory(&m_Items);
        m_Preview->Initialise(m_Time);
        return *m_Preview;
    }
    // 20 ms frames: the meshes' clips advance, then the preview steps.
    void Run(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i) {
            // The clips and the preview's clock must both move by 20 ms, or clip ends and due
            // times would drift apart. This needs m_Models, so Run cannot be used once the models
            // are gone.
            EXPECT_EQ(m_Models->Get()->Update(0.02f), S_OK);
            m_Time += 20;
            m_Preview->Update(m_Time);
        }
    }
    // Frames until the preview is in the state (at most ten seconds); false when it never was.
    bool RunUntilState(int32_t state)
    {
        // The state is looked at before each frame, so a preview already in the wanted state costs
        // no time. The limit is 500 frames of 20 ms.
        for (int i = 0; i < 500 && m_Preview->GetState() != state; ++i)
            Run(1);
        return m_Preview->GetState() == state;
    }
    std::string Mood()
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString("ZND.GribMood", &text), S_OK);
        return text != nullptr ? text : "";
    }

    std::unique_ptr<GribModelResources> m_Models;
    ZefPtr<StoreWeaponFactory> m_Edit;
    ZefPtr<ZNFE_GribDesc> m_Grib;
    ZefPtr<ZNFE_WeaponFactoryMeshDesc> m_Desc;
    PreviewItems m_Items;
    std::unique_ptr<Preview> m_Preview;
    // Not zero, so a due time is seen to be counted from the moment of Initialise and not from the
    // clock's start.
    uint32_t m_Time = 1000;
};

TEST_F(WeaponFactoryPreviewTest, TheMachineRisesThenTheGunsPartsArriveAndTheGunTurns)
{
    Preview& preview = Make();
    ASSERT_NE(preview.GetMachine(), nullptr);
    EXPECT_EQ(preview.GetState(), Preview::kStateIntro);
    // Two things run at once: the machine's intro clip, and the wait for the time at which the
    // parts are to be built.
    EXPECT_EQ(preview.GetClipFlags(), uint32_t(Preview::kClipIntro | Preview::kClipDue));
    // "In_All" lasts 1.5 s: the parts are due 21/33 of it later.
    EXPECT_EQ(preview.GetDueTime(), 1000u + 954u);
    // 47 frames bring the clock to 1000 + 47 * 20 = 1940, just short of 1954. The next frame
    // reaches 1960 and builds the parts.
    Run(47);
    EXPECT_EQ(preview.GetState(), Preview::kStateIntro);
    EXPECT_EQ(preview.GetPart(0), nullptr);
    Run(1);
    ASSERT_EQ(preview.GetState(), Preview::kStateBuilding);
    for (uint32_t i = 0; i < Preview::kParts; ++i)
        EXPECT_NE(preview.GetPart(i), nullptr) << i;
    for (uint32_t i = 0; i < Preview::kProjectiles; ++i) {
        ASSERT_NE(preview.GetProjectile(i), nullptr) << i;
        EXPECT_TRUE(preview.GetProjectile(i)->IsVisible()) << i;
    }
    // The intro and gauge bits are masked out because both run independently of the parts. At 1960
    // the 1.5 s intro, which began at 1000, has not ended.
    EXPECT_EQ(preview.GetClipFlags() & ~uint32_t(Preview::kClipIntro | Preview::kClipGauge),
              uint32_t(Preview::kClipPartIn | Preview::kClipPayload1In | Preview::kClipPayload2In));
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // The next check no longer masks the intro bit, so the intro must have ended by then,
    // whichever clip finished first.
    Run(10); // the machine's intro is over too
    EXPECT_EQ(preview.GetClipFlags() & ~uint32_t(Preview::kClipGauge), uint32_t(Preview::kClipLoop));
    // The preview object itself lives on after Shutdown, so its getters can still be asked: the
    // meshes are let go and no clip bit remains.
    preview.Shutdown();
    EXPECT_EQ(preview.GetMachine(), nullptr);
    EXPECT_EQ(preview.GetPart(0), nullptr);
    EXPECT_EQ(preview.GetClipFlags(), 0u);
}

TEST_F(WeaponFactoryPreviewTest, TheGaugeFollowsTheCostAndPastTheAllowanceItWobblesAndScaresTheGrib)
{
    struct CostCase
    {
        float Cost;
        float Share; // of the gauge clip's 2 s
        bool Wobbles;
        const char* Mood;
    };
    // The share is 0.7 times the cost, held at 1. A cost of 1.2 gives 0.84, so the target is 1.68
    // s into the clip; a cost of 2.0 would give 1.4 and stops at 1, the full 2 s. The wobble
    // starts only above 1.0, not at it. The cases share one preview, so each starts from the
    // needle's last place.
    const CostCase cases[] = {
        {0.5f, 0.35f, false, "Happy"}, {1.0f, 0.7f, false, "Happy"}, // the allowance itself
        {1.2f, 0.84f, true, "Scared"}, {2.0f, 1.0f, true, "Scared"}, // the needle stops at the end
        {0.0f, 0.0f, false, "Happy"},
    };
    Preview& preview = Make();
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    for (const CostCase& c : cases) {
        // The cost is set before the request because the new target is expected right after the
        // request, before any frame has run.
        ASSERT_EQ(ZNSetDataFloat("ZNFE.WFCost", c.Cost), S_OK);
        preview.OnBuildFactoryMesh();
        EXPECT_NEAR(preview.GetGaugeTarget(), 2.0f * c.Share, 1e-5f) << c.Cost;
        // 60 frames are 1.2 s. In the last case the needle has to go all the way back from 2 s to
        // 0 in that time.
        Run(60);
        // Exact equality is meant: the needle has to land on its target and not merely come near
        // it, and only then is the gauge bit cleared.
        EXPECT_EQ(preview.GetGauge(), preview.GetGaugeTarget()) << c.Cost;
        EXPECT_EQ(preview.GetClipFlags() & Preview::kClipGauge, 0u) << c.Cost;
        EXPECT_EQ(preview.IsWobbling(), c.Wobbles) << c.Cost;
        EXPECT_EQ(Mood(), c.Mood) << c.Cost;
        EXPECT_EQ(preview.GetState(), Preview::kStateIdle) << c.Cost; // the weapon itself stayed
    }
}

TEST_F(WeaponFactoryPreviewTest, ANewProjectileOfALaunchedGunReplaysOnlyThePayloadClips)
{
    Preview& preview = Make();
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // Another barrel that keeps the projectile changes the parts at once, without clips.
    SetGun("Factory.RayGunBarrel", kWP_Rocket);
    // The launch type and the payload are both unchanged here, so there is nothing to play an
    // outro for and the preview never leaves idle.
    preview.OnBuildFactoryMesh();
    EXPECT_EQ(preview.GetState(), Preview::kStateIdle);
    EXPECT_EQ(preview.GetClipFlags() & ~uint32_t(Preview::kClipGauge), uint32_t(Preview::kClipLoop));
    // A new projectile: its outro, then the projectiles come in again; the launcher's clips never play.
    SetGun("Factory.RayGunBarrel", kWP_Lazer);
    preview.OnBuildFactoryMesh();
    EXPECT_EQ(preview.GetState(), Preview::kStatePayloadChanging);
    // The loop bit stays set throughout, because the gun goes on turning while only its
    // projectiles are exchanged.
    EXPECT_EQ(preview.GetClipFlags() & ~uint32_t(Preview::kClipGauge),
              uint32_t(Preview::kClipLoop | Preview::kClipPayload1Out | Preview::kClipPayload2Out));
    ASSERT_TRUE(RunUntilState(Preview::kStatePayloadArriving));
    EXPECT_EQ(preview.GetClipFlags() & ~uint32_t(Preview::kClipGauge),
              uint32_t(Preview::kClipLoop | Preview::kClipPayload1In | Preview::kClipPayload2In));
    // From here on the new payload is the one that later requests are compared with.
    EXPECT_EQ(preview.GetRememberedPayload(), uint32_t(kWP_Lazer));
    // A ray gun shoots plasma: the projectiles are markers that are not shown.
    for (uint32_t i = 0; i < Preview::kProjectiles; ++i) {
        // The marker exists and can be asked for, but is hidden. It comes from the barrel's name:
        // a ray gun barrel selects ZNFE.Factory.PlasmaLoc, as the last test shows.
        ASSERT_NE(preview.GetProjectile(i), nullptr) << i;
        EXPECT_FALSE(preview.GetProjectile(i)->IsVisible()) << i;
    }
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    EXPECT_EQ(preview.GetClipFlags() & ~uint32_t(Preview::kClipGauge), uint32_t(Preview::kClipLoop));
}

TEST_F(WeaponFactoryPreviewTest, ANewLaunchTypeSendsTheOldPartsOffAndTheNewOnesComeIn)
{
    Preview& preview = Make();
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // The launch type and the payload change together. The launch type decides the state:
    // everything leaves at once, and no separate payload change follows.
    SetPlain(kWL_Bomber, kWP_Classic);
    preview.OnBuildFactoryMesh();
    EXPECT_EQ(preview.GetState(), Preview::kStateLaunchChanging);
    // Unlike a change of payload alone, this ends the loop as well, since the turning weapon
    // itself is leaving.
    EXPECT_EQ(preview.GetClipFlags() & ~uint32_t(Preview::kClipGauge),
              uint32_t(Preview::kClipPartOut | Preview::kClipPayload1Out | Preview::kClipPayload2Out));
    EXPECT_EQ(preview.GetRememberedLaunchType(), uint32_t(kWL_Launched)); // until the outro is over
    // A request while the parts change waits for the preview to be idle.
    preview.OnBuildFactoryMesh();
    EXPECT_TRUE(preview.IsRebuildPending());
    ASSERT_TRUE(RunUntilState(Preview::kStateBuilding));
    // The new type is remembered only now that the old parts are gone and the new ones are built.
    EXPECT_EQ(preview.GetRememberedLaunchType(), uint32_t(kWL_Bomber));
    EXPECT_NE(preview.GetPart(0), nullptr); // the plane
    // A bomber is a single part with a single projectile, so the other places, which the gun had
    // filled, must have been emptied.
    EXPECT_EQ(preview.GetPart(1), nullptr);
    EXPECT_NE(preview.GetProjectile(0), nullptr);
    EXPECT_EQ(preview.GetProjectile(1), nullptr);
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // RunUntilState stops on the very frame that reaches idle. One frame more gives the waiting
    // request its turn.
    Run(1);
    EXPECT_FALSE(preview.IsRebuildPending());
    EXPECT_EQ(preview.GetState(), Preview::kStateIdle); // nothing had changed since
}

TEST_F(WeaponFactoryPreviewTest, ARequestDuringTheIntroIsCarriedOutOnceIdle)
{
    Preview& preview = Make();
    // The weapon changes after Make but before the parts are due, so the gun that was set at the
    // start must never appear.
    SetPlain(kWL_Dropped, kWP_Teeth);
    preview.OnBuildFactoryMesh();
    EXPECT_TRUE(preview.IsRebuildPending());
    // The intro builds what the weapon is by then; the request finds nothing more to change.
    ASSERT_TRUE(RunUntilState(Preview::kStateBuilding));
    // A dropped weapon has no launcher, so only its projectile is built.
    EXPECT_EQ(preview.GetPart(0), nullptr); // dropped at the machine's feet
    EXPECT_NE(preview.GetProjectile(0), nullptr);
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    Run(1);
    // The request is used up even though it changed nothing; left pending, it would be carried out
    // again later.
    EXPECT_FALSE(preview.IsRebuildPending());
    EXPECT_EQ(preview.GetState(), Preview::kStateIdle);
}

TEST_F(WeaponFactoryPreviewTest, ARequestFromAPopUpOverTheFactoryWaitsUntilTheFactoryIsOnTop)
{
    Preview& preview = Make();
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // The payload pop-up is over the factory while the choice is made.
    FrontEndService::SetCurrentPopUpLayer(1);
    SetGun("Factory.TankGunBarrel", kWP_Lazer);
    preview.OnBuildFactoryMesh();
    // The preview is idle all this time, so these frames show that being idle is not enough: the
    // layer in front holds the request back as well.
    Run(3);
    EXPECT_TRUE(preview.IsRebuildPending());
    EXPECT_EQ(preview.GetState(), Preview::kStateIdle);
    FrontEndService::SetCurrentPopUpLayer(0);
    // No second request is made. The one kept from before is taken up by the first update after
    // the layer is back at 0.
    Run(1);
    EXPECT_FALSE(preview.IsRebuildPending());
    EXPECT_EQ(preview.GetState(), Preview::kStatePayloadChanging);
}

TEST_F(WeaponFactoryPreviewTest, AThrownWeaponsGribIsAChildItemThatGoesWithTheLaunchType)
{
    // Set before Make, so the weapon is a thrown one from the first build on and no gun has to
    // leave first.
    SetPlain(kWL_Thrown, kWP_Classic);
    Preview& preview = Make();
    ASSERT_TRUE(RunUntilState(Preview::kStateBuilding));
    // The Grib is asked for when the parts are built, not when the preview is initialised.
    ASSERT_EQ(m_Items.Items.size(), 1u);
    // This pointer stays good to the end of the test, because Items keeps the Grib even after the
    // preview has let it go.
    ZNFE_GribEntity* grib = m_Items.Items[0].get();
    EXPECT_EQ(grib->GetParent(), &preview);
    EXPECT_STREQ(grib->GetItemName(), Preview::kGribItem);
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // Only the payload changes: the Grib stays.
    Weapon().SetPayloadResourceId(kWP_Teeth);
    preview.OnBuildFactoryMesh();
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // The count would grow if the Grib were closed and made again for the new payload.
    EXPECT_EQ(m_Items.Items.size(), 1u);
    EXPECT_FALSE(grib->IsClosing());
    // Dropped: the Grib is closed; none is made for a dropped weapon.
    Weapon().SetProjectileLaunchType(kWL_Dropped);
    preview.OnBuildFactoryMesh();
    ASSERT_TRUE(RunUntilState(Preview::kStateIdle));
    // The Grib is told to close and is taken out of the preview's children, but it is not
    // destroyed here. The count of one below shows that no new Grib was asked for.
    EXPECT_TRUE(grib->IsClosing());
    EXPECT_EQ(preview.GetFirstChild(), nullptr);
    EXPECT_EQ(m_Items.Items.size(), 1u);
}

TEST_F(WeaponFactoryPreviewTest, WithoutTheWeaponOrADisplayThePreviewStaysAsMade)
{
    // No weapon (the value holds another record): logged; the machine comes, but nothing is ever
    // built on it.
    ZefPtr<XDataResource> edit;
    // The resource stays under its name while its container is exchanged for a Grib record, so the
    // name is found but the type is wrong.
    ASSERT_EQ(ZNGetDataResource("ZND.EditWeapon", &edit), S_OK);
    (void)edit->SetContainer(m_Grib.Get());
    // The capture has to exist before Make, since the weapon is looked up during Initialise.
    InfoLogCapture log(kZefLogError);
    Preview& preview = Make();
    EXPECT_NE(log.Text().find("Failed to load data resource : ZND.EditWeapon\n"), std::string::npos);
    ASSERT_TRUE(RunUntilState(Preview::kStateIntro));
    // 1.2 s, well past the 954 ms after which the parts would be due, so their absence is not just
    // a matter of waiting.
    Run(60);
    EXPECT_EQ(preview.GetPart(0), nullptr);
    EXPECT_EQ(preview.GetProjectile(0), nullptr);
    EXPECT_TRUE(preview.IsA("ZNFE_WeaponFactoryMeshEntity"));
    TaskMessage message{uint16_t(0)};
    EXPECT_EQ(preview.HandleInput(&message), 1);
    // No display: no machine, and no error for it.
    m_Preview.reset();
    // The models follow the preview out, as in TearDown. From here on there is no display to load
    // a mesh from.
    m_Models.reset();
    InfoLogCapture quiet(kZefLogError);
    Preview& headless = Make();
    EXPECT_EQ(headless.GetMachine(), nullptr);
    EXPECT_EQ(headless.GetState(), Preview::kStateCreated);
    headless.OnBuildFactoryMesh();
    // Update is called directly because Run would reach into the models just reset. Five seconds
    // are more than the whole intro takes, so a preview that could start would have left its first
    // state.
    headless.Update(m_Time + 5000);
    EXPECT_EQ(headless.GetState(), Preview::kStateCreated);
    // Only the error about the mesh is ruled out; other lines may be logged.
    EXPECT_EQ(quiet.Text().find("weapon factory mesh"), std::string::npos);
}

TEST_F(WeaponFactoryPreviewTest, InItsMenuThePreviewHearsRequestsAndTheMenuBuildsItsGrib)
{
    SetPlain(kWL_Thrown, kWP_Classic);
    ZefPtr<ZNFE_MenuDescription> menu = PreviewRecord<ZNFE_MenuDescription>();
    menu->m_ItemName = XString("Factory");
    // The preview is made by the menu from this descriptor, so neither Make nor the fixture's
    // PreviewItems plays a part in this test.
    ASSERT_EQ(menu->m_ChildrenItems.Append(m_Desc.Get()), S_OK);
    ZefPtr<ZNFE_MenuTask> task(static_cast<ZNFE_MenuTask*>(ZNFE_MenuTask::sClass.CreateInstance()));
    task->SetPopUpLayer(0);
    ASSERT_EQ(task->InitFromDescription(menu.Get()), S_OK);
    ASSERT_NE(m_Tasks->AddTask(task.Get()), kNoTask);
    // The cast gives null for an item of another class as well as for a missing one, so the check
    // below covers both.
    auto* preview = dynamic_cast<Preview*>(task->GetMenu().FindItem("FactoryMachine"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetState(), Preview::kStateIntro);
    // The request arrives as a message instead of a direct call. The intro is still running, so it
    // is kept like the one in the earlier test.
    EXPECT_TRUE(Broadcast("ZNMsg.BuildFactoryMesh"));
    EXPECT_TRUE(preview->IsRebuildPending());
    // The intro, the parts: the Grib the preview asked for is built by the menu, model and all.
    for (uint32_t time = 20; time <= 2000; time += 20) {
        // The same order as in Run: first the clips, then the tasks. The loop's 100 frames cover
        // two seconds, enough for the intro, the parts and the waiting request.
        EXPECT_EQ(m_Models->Get()->Update(0.02f), S_OK);
        Pass(time);
    }
    EXPECT_EQ(preview->GetState(), Preview::kStateIdle);
    EXPECT_FALSE(preview->IsRebuildPending());
    // Finding the Grib by name from the menu shows that it was entered in the menu's tree and not
    // only handed to the preview.
    auto* grib = dynamic_cast<ZNFE_GribEntity*>(task->GetMenu().FindItem(Preview::kGribItem));
    ASSERT_NE(grib, nullptr);
    EXPECT_EQ(grib->GetParent(), preview);
    EXPECT_TRUE(grib->HasModel());
    EXPECT_TRUE(ZNFE_PostActionMessage("FE.KillMenu"));
    // Posting only queues the action; this pass carries it out. The test's own reference in task
    // keeps the menu alive, so the preview can still be asked afterwards.
    Pass(2020);
    EXPECT_EQ(preview->GetMachine(), nullptr); // the menu's clean-up let the pictures go
}

TEST(WeaponFactoryPreviewNames, PartsPayloadsAndGunProjectilesAreNamedAsTheFactoryNamesThem)
{
    // A part's mesh name is the weapon's own name with "ZNFE." in front; the trailing digit is
    // kept.
    EXPECT_EQ(Preview::PartResource("Factory.BlasterGunBody1"), "ZNFE.Factory.BlasterGunBody1");
    EXPECT_EQ(Preview::PayloadResource(kWP_8ball), "Factory.Proj.8ball");
    EXPECT_EQ(Preview::PayloadResource(kWP_USfootball), "Factory.Proj.USfootball");
    EXPECT_EQ(Preview::PayloadResource(kWP_Bullet), ""); // the guns' own have no conveyor mesh
    // A number beyond the known payloads gives an empty name like those without a mesh, so the
    // caller has one case to handle.
    EXPECT_EQ(Preview::PayloadResource(0xFFFFFFFFu), "");
    struct BarrelCase
    {
        const char* Barrel;
        const char* Projectile;
    };
    // A barrel is recognised even with a digit after its name: "Factory.RayGunBarrel1" gives the
    // plasma marker just as "Factory.RayGunBarrel" does in the tests above. The tank's projectile
    // also stands in for an empty or null name.
    const BarrelCase cases[] = {{"Factory.RayGunBarrel1", "ZNFE.Factory.PlasmaLoc"},
                                {"Factory.RevolverGunBarrel", "ZNFE.Factory.Proj.Revolver"},
                                {"Factory.BlasterGunBarrel", "ZNFE.Factory.Proj.Blaster"},
                                {"Factory.TankGunBarrel", "ZNFE.Factory.Proj.Tank"},
                                {"", "ZNFE.Factory.Proj.Tank"},
                                {nullptr, "ZNFE.Factory.Proj.Tank"}};
    for (const BarrelCase& c : cases)
        EXPECT_STREQ(Preview::GunProjectileResource(c.Barrel), c.Projectile) << (c.Barrel ? c.Barrel : "null");
}

} // namespace
