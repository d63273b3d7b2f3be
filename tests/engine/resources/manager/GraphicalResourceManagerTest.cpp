// The graphical resource manager: the service, registration, instance creation into scene bins,
// the update lists, the scene bins the renderer reads, and shutting down.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"

#include "engine/kernel/app/XAppRenderManager.h"
#include "engine/resources/descriptors/ZefInstancePools.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <string>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// Each row gives a name, its section and its scene bin. The sections differ (46 and 3), so a test
// can load or unload one without touching the other.
const ZefNullResourceRow kNulls[] = {{"NULL", 46, 8}, {"Marker", 3, 12}};
// Section 46 and scene bin 32. A creation that names no bin of its own lands in 32.
const ZefCustomResourceRow kCustoms[] = {
    {"ZNFE.Border.BlueList", 46, 32, &grmtest::BuildArm, nullptr, "Blue", 0},
};

// Counts its updates and the step it was given; unregisters a victim from within its update.
class CountingInstance : public XNullInstance
{
public:
    ZefResult Update(float seconds) override
    {
        ++Updates;
        LastStep = seconds;
        // This runs while the manager is still walking its update list, which is the case the
        // deferred unregistration has to survive. Manager must be set whenever Victim is, since it
        // is used unchecked.
        if (Victim != nullptr) {
            EXPECT_EQ(Manager->UnregisterForUpdate(Victim), S_OK);
        }
        return S_OK;
    }
    // The core's own Init only records the settings and answers E_NOTIMPL, as every instance's base.
    void InitRealTime(bool realTime) { (void)XGraphicalInstanceCore::Init(nullptr, 0, realTime); }
    int Updates = 0;
    // Starts below zero, so a value of zero or more shows that an update has passed a step in.
    float LastStep = -1.0f;
    // A plain pointer that owns nothing. While it is set, every update unregisters the victim
    // again, so a test clears it before the next pass.
    XGraphicalInstanceCore* Victim = nullptr;
    XGraphicalResourceManager* Manager = nullptr;
};

TEST_F(GrmTest, IsOneServiceThatAnswersTheSceneBinInterface)
{
    // Both sides are compared as ZefObjectBase pointers. With several bases, the address of one
    // object can differ from base to base.
    EXPECT_EQ(ZefGetCore()->GetService(kGraphicalResourceManagerGuid), static_cast<ZefObjectBase*>(Grm));
    ZefPtr<XSceneBinSource> bins;
    ASSERT_EQ(Grm->QueryInterface(XSceneBinSource::kIid, bins.PutVoid()), S_OK);
    const uint8_t five = 5;
    auto* bin = static_cast<XBinSelector*>(bins->GetSceneBin(&five));
    ASSERT_NE(bin, nullptr);
    // Each scene bin has a pair of render bins, opaque at twice its index and transparent one
    // above: 5 gives 10 and 11.
    EXPECT_EQ(bin->m_OpaqueBin, 10);
    EXPECT_EQ(bin->m_TransparentBin, 11);
    EXPECT_STREQ(static_cast<XNode*>(bin->GetChild(0))->m_Name.c_str(), "Scene Bin 5");
    // Valid indices run from 0 to 69, so 70 is the first one past the end and gets null instead of
    // a node.
    const uint8_t past = 70;
    EXPECT_EQ(bins->GetSceneBin(&past), nullptr);
    EXPECT_EQ(bins->GetFirstActiveBin(), 0);
    EXPECT_EQ(bins->GetLastActiveBin(), 69);
}

TEST_F(GrmTest, InitialiseSetsRenderBinsAndSortModes)
{
    ZefPtr<XCullSortAction> cull(static_cast<XCullSortAction*>(XCullSortAction::sClass.CreateInstance()));
    ASSERT_TRUE(cull);
    ASSERT_EQ(Grm->Initialise(cull.Get()), S_OK);
    // Seventy scene bins with two render bins each make 140. The one extra, index 140, is the
    // hidden bin checked below.
    EXPECT_EQ(cull->GetBinCount(), 141u);
    EXPECT_EQ(cull->GetBinSortMode(68), 0u);
    // 68 and 69 are the opaque and transparent bins of scene bin 34, and the transparent one gets
    // mode 1. Bin 71 is transparent too, for scene bin 35, but keeps mode 0.
    EXPECT_EQ(cull->GetBinSortMode(69), 1u);
    EXPECT_EQ(cull->GetBinSortMode(71), 0u); // past the first 70: the default mode
    EXPECT_EQ(cull->GetBinSortMode(140), uint32_t(kCullSortHidden));
    ASSERT_NE(Grm->GetFog(), nullptr);
    EXPECT_TRUE(Grm->GetFog()->m_Enable);
    // No instance was created here, yet the size is refused once Initialise has run. Pools
    // therefore have to be sized before it.
    EXPECT_EQ(Grm->SetMaxInstances(kResourceKindNull, 5), E_FAIL);
    EXPECT_EQ(Grm->Reserved5(), E_NOTIMPL);
}

TEST_F(GrmTest, PoolsAreSizedFromTheSettings)
{
    EXPECT_EQ(Grm->GetMaxInstances(kResourceKindCustom), 100u);
    EXPECT_EQ(Grm->GetMaxInstances(kResourceKindNull), 400u);
    EXPECT_EQ(Grm->GetMaxInstances(kResourceKindParticleSet), 0u);
    // Kind 9 has no pool. Reading its size answers 0, just as for the empty particle set pool, so
    // 0 does not tell the two apart; setting a size does fail.
    EXPECT_EQ(Grm->GetMaxInstances(9), 0u);
    EXPECT_EQ(Grm->SetMaxInstances(9, 1), E_FAIL);
}

TEST_F(GrmTest, CustomPoolOfThreeHandsOutTheHighestIndexFirst)
{
    ASSERT_EQ(Grm->SetMaxInstances(kResourceKindCustom, 3), S_OK);
    ASSERT_EQ(Grm->RegisterCustomResources(kCustoms, 1), S_OK);
    InstancePtr a = Create("ZNFE.Border.BlueList");
    InstancePtr b = Create("ZNFE.Border.BlueList");
    InstancePtr c = Create("ZNFE.Border.BlueList");
    // Indices count down from size minus one: 2, 1, 0 for a pool of three.
    EXPECT_EQ(a->GetPoolIndex(), 2);
    EXPECT_EQ(b->GetPoolIndex(), 1);
    EXPECT_EQ(c->GetPoolIndex(), 0);
    ErrorReportCapture errors;
    InstancePtr d;
    EXPECT_EQ(Grm->CreateInstance("ZNFE.Border.BlueList", d.Put(), kDefaultSceneBin, false), E_FAIL);
    EXPECT_EQ(errors.Text(), "Out of custom instances - all 3 instances have been used!\r\n");
    // Index 1 becomes the one free place, so the next creation must get it back while a and c keep
    // 2 and 0.
    b.Reset();
    InstancePtr again = Create("ZNFE.Border.BlueList");
    EXPECT_EQ(again->GetPoolIndex(), 1);
    EXPECT_EQ(Grm->GetFreeInstances(kResourceKindCustom), 0u);
    EXPECT_EQ(Grm->SetMaxInstances(kResourceKindCustom, 3), E_FAIL); // instances handed out
}

// A pool takes its storage when sized but builds an instance only when it is first handed out;
// built instances stay built while free, and a new size takes them down.
TEST_F(GrmTest, APoolBuildsAnInstanceOnlyWhenItIsFirstHandedOut)
{
    ASSERT_EQ(Grm->SetMaxInstances(kResourceKindCustom, 5), S_OK);
    ASSERT_EQ(Grm->RegisterCustomResources(kCustoms, 1), S_OK);
    ZefInstancePool* pool = ZefGetInstancePool(kResourceKindCustom);
    ASSERT_NE(pool, nullptr);
    // The live count covers instances outside this pool too, so the checks below compare against
    // this starting value.
    const uint32_t live = XGraphicalInstance::GetLiveCount();
    // The pool holds five, so index 5 is one past its end. At must answer null there as well as
    // for places not yet built.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(pool->At(i), nullptr) << i;

    InstancePtr a = Create("ZNFE.Border.BlueList");
    InstancePtr b = Create("ZNFE.Border.BlueList");
    EXPECT_EQ(XGraphicalInstance::GetLiveCount(), live + 2);
    EXPECT_EQ(pool->At(4), a.Get());
    EXPECT_EQ(pool->At(3), b.Get());
    EXPECT_EQ(pool->At(2), nullptr);
    a.Reset();
    b.Reset();
    EXPECT_EQ(XGraphicalInstance::GetLiveCount(), live + 2) << "free, still built";
    ASSERT_NE(pool->At(4), nullptr);
    EXPECT_EQ(pool->At(4)->GetRefCount(), 0u);
    EXPECT_EQ(pool->At(4)->GetPoolIndex(), 4);

    // The last released comes back first; going below the built ones builds the next one down.
    InstancePtr c = Create("ZNFE.Border.BlueList");
    InstancePtr d = Create("ZNFE.Border.BlueList");
    InstancePtr e = Create("ZNFE.Border.BlueList");
    // a (index 4) went back before b (index 3), so 3 comes out first and then 4. Both reuse built
    // instances; e has to build index 2, which raises the live count from two to three above the
    // start.
    EXPECT_EQ(c->GetPoolIndex(), 3);
    EXPECT_EQ(d->GetPoolIndex(), 4);
    EXPECT_EQ(e->GetPoolIndex(), 2);
    EXPECT_EQ(XGraphicalInstance::GetLiveCount(), live + 3);
    // All three must go back before the resize, because a pool with instances handed out refuses a
    // new size.
    c.Reset();
    d.Reset();
    e.Reset();
    ASSERT_EQ(Grm->SetMaxInstances(kResourceKindCustom, 2), S_OK);
    EXPECT_EQ(XGraphicalInstance::GetLiveCount(), live);
    EXPECT_EQ(pool->At(1), nullptr);
}

TEST_F(GrmTest, CreateInstanceLoadsTheSectionAndUsesTheDefaultBin)
{
    ASSERT_EQ(Grm->RegisterCustomResources(kCustoms, 1), S_OK);
    ASSERT_EQ(Grm->SetSectionExplicit(46, true), S_OK);
    ErrorReportCapture errors;
    InstancePtr border = Create("ZNFE.Border.BlueList");
    // The message is a report, not a refusal: the instance is still created and section 46 is
    // loaded on demand.
    EXPECT_EQ(errors.Text(), "Error creating ZNFE.Border.BlueList - This section (46) must be explicitly loaded.\r\n");
    bool loaded = false;
    EXPECT_EQ(Grm->IsSectionLoaded(46, &loaded), S_OK);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(border->GetBin(), 32);
    XInteriorNode* bin = BinNode(32);
    ASSERT_EQ(bin->GetChildCount(), 1u);
    EXPECT_EQ(bin->GetChild(0), static_cast<XNode*>(Graphical(border)->GetRoot()));
    // Seeded with the opposite of the expected answer, so a call that leaves the output untouched
    // is caught.
    bool unused = true;
    EXPECT_EQ(Grm->IsSectionUnused(46, &unused), S_OK);
    EXPECT_FALSE(unused);
    // Releasing the last reference takes the instance's root out of the bin node and leaves
    // section 46 without users.
    border.Reset();
    EXPECT_EQ(bin->GetChildCount(), 0u);
    EXPECT_EQ(Grm->IsSectionUnused(46, &unused), S_OK);
    EXPECT_TRUE(unused);
}

TEST_F(GrmTest, UnknownNameFailsSilently)
{
    ErrorReportCapture errors;
    InstancePtr none;
    EXPECT_EQ(Grm->CreateInstance("Nothing", none.Put(), kDefaultSceneBin, false), E_FAIL);
    EXPECT_EQ(none, nullptr);
    // Unlike an exhausted pool, an unknown name logs nothing. The caller has to check the result.
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_EQ(Grm->Reserved38("Nothing"), E_FAIL);
}

TEST_F(GrmTest, DuplicateRowMakesTheRegistrationFailButInsertsEveryRow)
{
    const ZefNullResourceRow rows[] = {{"NULL", 46, 8}, {"NULL", 47, 9}, {"Other", 1, 1}};
    ErrorReportCapture errors;
    // The loop carries on past the duplicate, so "Other" is stored too and the count reaches
    // three. A lookup of "NULL" still answers the first row, with section 46 and not 47.
    EXPECT_EQ(Grm->RegisterNullResources(rows, 3), E_FAIL);
    EXPECT_EQ(Grm->GetResourceCount(), 3u);
    EXPECT_EQ(Grm->FindResource("NULL")->GetSectionId(), 46);
    // The cursor is a position in the name table that the call moves on. The walk visits both
    // "NULL" entries, though a lookup finds just the first, and ends with the cursor at the table
    // size.
    uint32_t cursor = 0, seen = 0;
    XResourceDescriptor* d = nullptr;
    while (Grm->GetNextResource(&cursor, &d))
        ++seen;
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(cursor, kNameTableSize);
}

TEST_F(GrmTest, AutoUnloadSectionUnloadsOnTheFirstUpdateAfterItsLastInstance)
{
    ASSERT_EQ(Grm->Initialise(nullptr), S_OK);
    ASSERT_EQ(Grm->RegisterNullResources(kNulls, 2), S_OK);
    InstancePtr marker = Create("NULL");
    ASSERT_EQ(Grm->SetSectionAutoUnload(46, true), S_OK);
    // The section is marked for unloading but still has an instance, so this update must leave it
    // loaded.
    EXPECT_EQ(Grm->Update(0.02f), S_OK);
    EXPECT_TRUE(Grm->FindResource("NULL")->IsLoaded());
    marker.Reset();
    // The release itself unloads nothing; the work waits for an Update.
    EXPECT_TRUE(Grm->FindResource("NULL")->IsLoaded());
    // Not while a loading screen shows.
    Grm->SetLoadProgressCallback([](uint32_t, uint32_t) {});
    EXPECT_EQ(Grm->Update(0.02f), S_OK);
    EXPECT_TRUE(Grm->FindResource("NULL")->IsLoaded());
    Grm->SetLoadProgressCallback(nullptr);
    EXPECT_EQ(Grm->Update(0.02f), S_OK);
    EXPECT_FALSE(Grm->FindResource("NULL")->IsLoaded());
    bool loaded = true;
    EXPECT_EQ(Grm->IsSectionLoaded(46, &loaded), S_OK);
    EXPECT_FALSE(loaded);
}

TEST_F(GrmTest, UpdateListsRunInOrderAndDeferUnregistration)
{
    ASSERT_EQ(Grm->Initialise(nullptr), S_OK);
    // These live on the stack, so each must be off the manager's lists before the test returns.
    CountingInstance first, second, realTime;
    first.InitRealTime(false);
    second.InitRealTime(false);
    realTime.InitRealTime(true);
    first.Manager = Grm;
    first.Victim = &second; // unregistered during the pass, still updated in it
    EXPECT_EQ(Grm->RegisterForUpdate(&first), S_OK);
    EXPECT_EQ(Grm->RegisterForUpdate(&second), S_OK);
    EXPECT_EQ(Grm->RegisterForUpdate(&realTime), S_OK);
    EXPECT_EQ(Grm->Update(0.25f), S_OK);
    EXPECT_EQ(first.Updates, 1);
    EXPECT_EQ(second.Updates, 1);
    EXPECT_FLOAT_EQ(first.LastStep, 0.25f);
    // A real-time instance does not get the 0.25 handed to Update but a step of its own, well
    // below it.
    EXPECT_LT(realTime.LastStep, 0.1f);
    // Left set, the next pass would unregister second again and fail the check inside Update,
    // since second is already gone.
    first.Victim = nullptr;
    EXPECT_EQ(Grm->Update(0.25f), S_OK);
    // The deferred removal has taken effect, so second stays at its one update from the first
    // pass.
    EXPECT_EQ(second.Updates, 1);

    // Exclusive mode: only what registered since (and real-time instances) runs.
    CountingInstance cutScene;
    cutScene.InitRealTime(false);
    EXPECT_EQ(Grm->SetExclusiveUpdate(true), S_OK);
    // Asking for the mode already in force changes nothing and answers S_FALSE, which still counts
    // as success.
    EXPECT_EQ(Grm->SetExclusiveUpdate(true), S_FALSE);
    EXPECT_EQ(Grm->RegisterForUpdate(&cutScene), S_OK);
    EXPECT_EQ(Grm->Update(0.25f), S_OK);
    // Two passes ran before exclusive mode and first sat out the third, while realTime ran in all
    // three.
    EXPECT_EQ(first.Updates, 2);
    EXPECT_EQ(cutScene.Updates, 1);
    EXPECT_EQ(realTime.Updates, 3);
    EXPECT_EQ(Grm->SetExclusiveUpdate(false), S_OK);
    EXPECT_EQ(Grm->Update(0.25f), S_OK);
    // Leaving exclusive mode brings first back and keeps cutScene registered, so both gain one
    // update.
    EXPECT_EQ(first.Updates, 3);
    EXPECT_EQ(cutScene.Updates, 2);

    EXPECT_EQ(Grm->UnregisterForUpdate(&first), S_OK);
    EXPECT_EQ(Grm->UnregisterForUpdate(&cutScene), S_OK);
    EXPECT_EQ(Grm->UnregisterForUpdate(&realTime), S_OK);
    ErrorReportCapture errors;
    // The removal made during the first pass was final, so a second one fails and is logged.
    EXPECT_EQ(Grm->UnregisterForUpdate(&second), E_FAIL);
    EXPECT_EQ(errors.Occurrences("could not be found when unregistering for update"), 1);
}

TEST_F(GrmTest, ActiveSceneBinsStayInRange)
{
    // The last bin is inclusive, so 70 is out of range. The refused call leaves the old range of 0
    // to 69 in place.
    EXPECT_EQ(Grm->SetActiveSceneBins(0, 70), E_FAIL);
    EXPECT_EQ(Grm->GetFirstActiveSceneBin(), 0);
    EXPECT_EQ(Grm->GetLastActiveSceneBin(), 69);
    EXPECT_EQ(Grm->SetActiveSceneBins(3, 9), S_OK);
    EXPECT_EQ(Grm->GetLastActiveSceneBin(), 9);
    uint32_t opaque = 0, transparent = 0;
    // Replaces the pair that scene bin 4 would have by the doubling rule, 8 and 9. The total of
    // 140 render bins stays the same.
    EXPECT_EQ(Grm->SetSceneBinRenderBins(4, 20, 21), S_OK);
    EXPECT_EQ(Grm->GetSceneBinRenderBins(4, &opaque, &transparent), S_OK);
    EXPECT_EQ(opaque, 20u);
    EXPECT_EQ(transparent, 21u);
    EXPECT_EQ(Grm->GetRenderBinCount(), 140u);
}

TEST_F(GrmTest, LightsAreAddedFoundAndRemovedByName)
{
    XLight* sun = Grm->AddLight(7, "Sun", nullptr);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(Grm->FindLight(7, "Sun"), sun);
    // The bin's own node carries this name, so the search has to check the type of what it finds
    // as well as the name.
    EXPECT_EQ(Grm->FindLight(7, "Scene Bin 7"), nullptr); // a node, not a light
    EXPECT_EQ(Grm->RemoveLight(7, "Sun", false), S_OK);
    EXPECT_EQ(Grm->FindLight(7, "Sun"), nullptr);
    EXPECT_EQ(Grm->RemoveLight(7, "Sun", false), E_FAIL);
}

TEST_F(GrmTest, ShutdownNamesResourcesWithInstancesLeft)
{
    ASSERT_EQ(Grm->Initialise(nullptr), S_OK);
    ASSERT_EQ(Grm->RegisterNullResources(kNulls, 2), S_OK);
    InstancePtr kept = Create("Marker");
    ErrorReportCapture errors;
    // Leftover instances are reported but do not make the shutdown fail, and the resource table is
    // emptied all the same.
    EXPECT_EQ(Grm->Shutdown(), S_OK);
    EXPECT_EQ(errors.Occurrences("Some graphical instances were not freed"), 1);
    EXPECT_EQ(errors.Occurrences("  (1) Marker\n"), 1);
    EXPECT_EQ(Grm->GetResourceCount(), 0u);
    // The pool with an instance out keeps its storage; the instance still holds its resource.
    EXPECT_EQ(Grm->GetMaxInstances(kResourceKindNull), 400u);
    // Releasing after the shutdown must still work: the instance goes back to its pool, and all
    // 400 places are free again.
    kept.Reset();
    EXPECT_EQ(Grm->GetFreeInstances(kResourceKindNull), 400u);
}

// The application keeps what the render manager answers as "the graphical resource manager":
// it must be this manager, reachable through its interfaces, not some other part's address.
TEST_F(GrmTest, TheRenderManagerAnswersThisManager)
{
    ZefPtr<XAppRenderManager> render;
    ASSERT_EQ(
        ZefGetCore()->CreateInstanceAndQuery(kOpenGLRenderManagerClassGuid, XAppRenderManager::kIid, render.PutVoid()),
        S_OK);
    // Kept as a plain pointer and not released here, unlike bins below, whose QueryInterface
    // reference is given back by hand.
    XUnknown* answer = render->GetGraphicalResourceManager();
    ASSERT_NE(answer, nullptr);
    XSceneBinSource* bins = nullptr;
    ASSERT_EQ(answer->QueryInterface(XSceneBinSource::kIid, reinterpret_cast<void**>(&bins)), S_OK);
    // Both are compared as XSceneBinSource pointers, so equality means the same object and not
    // merely one that answers the same interface.
    EXPECT_EQ(bins, static_cast<XSceneBinSource*>(Grm));
    bins->Release();
}

} // namespace
