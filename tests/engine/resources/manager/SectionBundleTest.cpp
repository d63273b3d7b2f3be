// Sections and bundles: loading loose and from bundle files, binding what a bundle holds to the
// registered resources (entry by entry), broken bundles, resources that fail to load (remembered,
// not read again at every instance creation), and background loading that never holds up a
// frame.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"

#include "engine/runtime/memory/ZefSecondHeap.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// SetUp puts this back to zero, but WriteSectionFive also builds arms, so a test that counts the
// builds of one load zeroes it again just before that load.
int s_ArmsBuilt = 0;

// The count goes up before the arm is built, so it counts calls and not successes.
ZefResult CountingArm(XCustomDescriptor* descriptor)
{
    ++s_ArmsBuilt;
    return grmtest::BuildArm(descriptor);
}

// Shows whether a failure was remembered: while it stands still, creating an instance was refused
// without another call of the load function.
int s_ArmsTried = 0;

// Whether the engine heap's second heap was switched on at each arm built.
std::vector<bool> s_SecondHeapAtArm;

// The switch has to be read from inside the load function, because it is back at zero by the time
// LoadSection or SaveBundle returns.
ZefResult NotingArm(XCustomDescriptor* descriptor)
{
    s_SecondHeapAtArm.push_back(ZefUseSecondHeap.load() != 0);
    return grmtest::BuildArm(descriptor);
}

// Leaves the descriptor untouched and fails, so an entry that matches its registration in name,
// section and type still cannot be bound.
ZefResult FailingArm(XCustomDescriptor*)
{
    ++s_ArmsTried;
    return E_FAIL;
}

// The columns are name, section and default scene bin. Elsewhere sits in section 6, so a bundle of
// section 5 holds three entries, A, B and C, and a fourth would mean the section filter is broken.
const ZefNullResourceRow kBundleNulls[] = {{"A", 5, 8}, {"B", 5, 9}, {"Elsewhere", 6, 8}};
const ZefCustomResourceRow kBundleCustoms[] = {{"C", 5, 10, &CountingArm, nullptr, nullptr, 1}};

// A file that cannot be opened gives an empty vector and no error, so the caller has to check the
// size.
std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation matters when a shortened bundle is written over the whole one: without it the old
// tail would stay. The stream closes on return, so the bytes are in the file before the next load
// reads it.
void WriteFile(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The usual course of a test is WriteSectionFive, then registering the rows the bundle is to meet,
// then UseBundles, then LoadSection. Registering comes after the writing because WriteSectionFive
// ends by releasing what was registered.
class BundleTest : public GrmTest
{
protected:
    void SetUp() override
    {
        GrmTest::SetUp();
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/zef_bundles_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // File names are joined straight onto Folder, so the closing slash belongs to it.
        Folder = std::string(pattern) + "/";
        // The counters belong to the process and not to the fixture, so without this a test would
        // start with the counts of the one before it.
        s_ArmsBuilt = 0;
        s_ArmsTried = 0;
    }
    void TearDown() override
    {
        GrmTest::TearDown();
        std::filesystem::remove_all(Folder);
    }
    // An ASSERT in a helper leaves the helper and not the test, so after a failed registration the
    // calling test is marked as failed but runs on.
    void RegisterTables()
    {
        ASSERT_EQ(Grm->RegisterNullResources(kBundleNulls, 3), S_OK);
        ASSERT_EQ(Grm->RegisterCustomResources(kBundleCustoms, 1), S_OK);
    }
    // Section 5 written as a bundle, then everything forgotten and registered anew.
    void WriteSectionFive()
    {
        RegisterTables();
        // With a null file name pattern the section is loaded loose, and the bundle is still
        // written under the name that BundleFile returns.
        ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
        ASSERT_EQ(Grm->SaveBundle(5, nullptr), S_OK);
        // The resources loaded for the saving are dropped here. What is bound later can then only
        // come from the file.
        ASSERT_EQ(Grm->UnloadSection(5), S_OK);
        EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
    }
    // The section number fills the pattern: section 5 becomes Bundl005.zef. Setting a pattern is
    // what turns the later loads from loose files to bundles.
    void UseBundles() { ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), "Bundl%03d.zef", false), S_OK); }
    // Starts from false, so a query that fails reads as not loaded besides failing the
    // expectation.
    bool SectionLoaded(SectionId s)
    {
        bool loaded = false;
        EXPECT_EQ(Grm->IsSectionLoaded(s, &loaded), S_OK);
        return loaded;
    }
    // Has to agree with the pattern in UseBundles, since tests damage or read the file through
    // this path.
    std::string BundleFile() const { return Folder + "Bundl005.zef"; }

    std::string Folder;
};

TEST_F(BundleTest, SaveBundleLoadsTheSectionFirstAndWritesItsResourcesInNameTableOrder)
{
    RegisterTables();
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
    // Asked while the pattern is null, this shows the default name with the number padded to three
    // digits.
    EXPECT_EQ(Grm->BundlePathOf(7), Folder + "Bundl007.zef");
    ASSERT_EQ(Grm->SaveBundle(5, nullptr), S_OK);
    EXPECT_TRUE(SectionLoaded(5));
    // The file is read past the manager, directly through the bundle reader, so the order seen is
    // the order on disk.
    ZefPtr<ZefObjectBase> root;
    ASSERT_EQ(ZefBundleReader::LoadNow(BundleFile().c_str(), root.Put()), S_OK);
    ZefPtr<XGraphSet> set;
    ASSERT_EQ(root->QueryInterface(XGraphSet::kIid, set.PutVoid()), S_OK);
    std::vector<std::string> names, expected;
    for (uint32_t i = 0; i < set->GetCount(); ++i) {
        XString name;
        ZefGuid type{};
        ZefPtr<ZefObjectBase> entry;
        EXPECT_EQ(set->GetAt(i, &type, entry.Put(), &name), S_OK);
        EXPECT_EQ(ZefCompareGuid(type, XGraphicalResourceManager::kBundleEntryType), 0);
        names.push_back(name.c_str());
    }
    // The expected order comes from the manager's own walk over its resources, filtered to section
    // 5, and is not written out by hand.
    uint32_t cursor = 0;
    XResourceDescriptor* d = nullptr;
    while (Grm->GetNextResource(&cursor, &d))
        if (d->GetSectionId() == 5)
            expected.push_back(d->GetName());
    EXPECT_EQ(names, expected);
    // Two empty lists would also compare equal, so the number of entries is checked as well.
    EXPECT_EQ(names.size(), 3u);
}

// The bundle written here binds in a process of its own: the test runs itself again with the
// bundle's folder in ZEF_TEST_BUNDLE_FOLDER, and that run binds and prints what it bound.
TEST_F(BundleTest, BundleBindsInAFreshProcess)
{
    // This branch runs in the child process. It returns before the code below, so the child
    // neither writes a bundle nor starts a further child.
    if (const char* folder = std::getenv("ZEF_TEST_BUNDLE_FOLDER")) {
        RegisterTables();
        ASSERT_EQ(Grm->SetBundlePath(folder, "Bundl%03d.zef", false), S_OK);
        ASSERT_EQ(Grm->LoadSection(5), S_OK);
        std::string bound = "bound:";
        for (const char* name : {"A", "B", "C"})
            if (Grm->FindResource(name)->IsLoaded())
                bound += std::string(" ") + name;
        // The parent reads this line through the pipe and searches for its exact wording, so the
        // two have to change together.
        std::printf("%s, arms built %d\n", bound.c_str(), s_ArmsBuilt);
        return;
    }
    WriteSectionFive();
    char self[4096] = {};
    // readlink writes no terminator. Leaving out the last byte keeps one of the zeros from the
    // initialiser behind the path.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The filter narrows the child to this one test, and the quotes keep a path with spaces in one
    // piece.
    const std::string command =
        "ZEF_TEST_BUNDLE_FOLDER='" + Folder + "' '" + self + "' --gtest_filter=BundleTest.BundleBindsInAFreshProcess";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe))
            out += line;
        pclose(pipe);
    }
    // The child's counter starts at zero and its single LoadSection rebuilds C once, hence the 1.
    // If the text is missing, the child's whole output is shown.
    EXPECT_NE(out.find("bound: A B C, arms built 1"), std::string::npos) << out;
}

TEST_F(BundleTest, CustomResourceFromABundleIsRebuiltByItsLoadFunction)
{
    WriteSectionFive();
    RegisterTables();
    XResourceDescriptor* registered = Grm->FindResource("C");
    UseBundles();
    // Saving the bundle loaded the section loose and built one arm already; that one must not
    // count here.
    s_ArmsBuilt = 0;
    ASSERT_EQ(Grm->LoadSection(5), S_OK);
    EXPECT_TRUE(SectionLoaded(5));
    XResourceDescriptor* bound = Grm->FindResource("C");
    // Binding puts the bundle's descriptor in place of the registered one, so a pointer fetched
    // before the load no longer names the current resource.
    EXPECT_NE(bound, registered);
    EXPECT_TRUE(bound->IsLoaded());
    EXPECT_EQ(s_ArmsBuilt, 1);
    // The 10 is the scene bin from the row of C in kBundleCustoms.
    EXPECT_EQ(bound->GetDefaultSceneBin(), 10);
    InstancePtr arm = Create("C");
    EXPECT_NE(static_cast<XCustomInstance*>(arm.Get())->GetNode(), nullptr);
}

// A section's resources are loaded with the second heap switched on, from loose files and from a
// bundle alike, and the switch is back off once the section is loaded.
TEST_F(BundleTest, ASectionLoadsWithTheSecondHeapOn)
{
    static const ZefCustomResourceRow kNotingCustoms[] = {{"N", 5, 10, &NotingArm, nullptr, nullptr, 1}};
    ASSERT_EQ(Grm->RegisterCustomResources(kNotingCustoms, 1), S_OK);
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
    // SetUp does not clear this list, so the test does it.
    s_SecondHeapAtArm.clear();
    ASSERT_EQ(ZefUseSecondHeap.load(), 0);
    ASSERT_EQ(Grm->SaveBundle(5, nullptr), S_OK); // loads the section loose first
    EXPECT_EQ(ZefUseSecondHeap.load(), 0);
    ASSERT_EQ(Grm->UnloadSection(5), S_OK);
    EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
    ASSERT_EQ(Grm->RegisterCustomResources(kNotingCustoms, 1), S_OK);
    UseBundles();
    ASSERT_EQ(Grm->LoadSection(5), S_OK);
    EXPECT_EQ(ZefUseSecondHeap.load(), 0);
    // The first entry comes from the loose load inside SaveBundle, the second from the bundle.
    // Comparing the whole list also proves that the load function ran once each time.
    EXPECT_EQ(s_SecondHeapAtArm, (std::vector<bool>{true, true}));
}

// The bundle holds A, B and C as first registered. A case changes the rows it meets for A and C,
// while B is registered unchanged so that one entry still fits.
struct MismatchCase
{
    const char* Name;
    ZefNullResourceRow Null;     // registered in place of A
    ZefCustomResourceRow Custom; // registered in place of C
    // A piece of the report to be found in it, since a case may cause further messages: in
    // OtherType, C is not registered either.
    const char* Expected;
};

class BundleMismatch : public BundleTest, public ::testing::WithParamInterface<MismatchCase>
{
};

TEST_P(BundleMismatch, IsReportedWithOneMessagePerMismatchAndTheRestIsBound)
{
    WriteSectionFive();
    const MismatchCase& c = GetParam();
    ASSERT_EQ(Grm->RegisterNullResources(&c.Null, 1), S_OK);
    ASSERT_EQ(Grm->RegisterNullResources(&kBundleNulls[1], 1), S_OK);
    ASSERT_EQ(Grm->RegisterCustomResources(&c.Custom, 1), S_OK);
    XResourceDescriptor* b = Grm->FindResource("B");
    UseBundles();
    ErrorReportCapture errors;
    // The load reports failure although the section ends up loaded, so the result alone does not
    // tell whether resources were bound.
    EXPECT_EQ(Grm->LoadSection(5), E_FAIL);
    EXPECT_NE(errors.Text().find(c.Expected), std::string::npos) << errors.Text();
    // B fitted: the bundle's B took its place.
    EXPECT_NE(Grm->FindResource("B"), b);
    EXPECT_TRUE(Grm->FindResource("B")->IsLoaded());
    EXPECT_TRUE(SectionLoaded(5));
}

// Z and Y are fillers that match no entry of the bundle. OtherType registers A as a custom
// resource where the bundle has a null one; Unrecognised registers no A at all.
const MismatchCase kMismatches[] = {
    {"OtherSection", {"A", 6, 8}, kBundleCustoms[0], "Errors loading resource (A) from bundle ("},
    {"OtherType", {"Z", 5, 8}, {"A", 5, 8, &CountingArm, nullptr, nullptr, 0}, "  Different types\n"},
    {"Unrecognised",
     {"Z", 5, 8},
     {"Y", 5, 8, &CountingArm, nullptr, nullptr, 0},
     "Bundle contains unrecognised resource: A\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BundleMismatch, ::testing::ValuesIn(kMismatches),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BundleTest, EntryOfAnotherSectionIsReportedAsDifferentSections)
{
    WriteSectionFive();
    const ZefNullResourceRow moved[] = {{"A", 6, 8}, {"B", 5, 9}};
    ASSERT_EQ(Grm->RegisterNullResources(moved, 2), S_OK);
    ASSERT_EQ(Grm->RegisterCustomResources(kBundleCustoms, 1), S_OK);
    UseBundles();
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(5), E_FAIL);
    // B and C fit, so the whole text is compared: one heading for A and one reason below it.
    EXPECT_EQ(errors.Text(), "Errors loading resource (A) from bundle (" + BundleFile() + "):\n  Different sections\n");
}

struct DamageCase
{
    const char* Name;
    size_t KeepPercent; // bytes kept, in percent
    // When set, KeepPercent is not looked at and the file keeps its length.
    bool Scramble;      // overwrite the middle instead
};

class BrokenBundle : public BundleTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(BrokenBundle, IsRefusedWithNothingBound)
{
    WriteSectionFive();
    std::vector<char> bytes = ReadFile(BundleFile());
    // Makes room for the 24 scrambled bytes: with 65 bytes they cover 21 to 44. It also ensures
    // that keeping 99 percent drops at least one byte, as 65 becomes 64.
    ASSERT_GT(bytes.size(), 64u);
    if (GetParam().Scramble)
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 24; ++i)
            bytes[i] = char(0xFF);
    else
        bytes.resize(bytes.size() * GetParam().KeepPercent / 100);
    WriteFile(BundleFile(), bytes);
    RegisterTables();
    XResourceDescriptor* a = Grm->FindResource("A");
    UseBundles();
    ErrorReportCapture errors;
    EXPECT_TRUE(ZefFailed(Grm->LoadSection(5)));
    EXPECT_GE(errors.Count(), 1);
    // The same pointer as before the load shows that the registered descriptor was not replaced,
    // unlike after a successful binding.
    EXPECT_EQ(Grm->FindResource("A"), a);
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_FALSE(SectionLoaded(5));
    InstancePtr none;
    // Creating an instance must not get around the broken file by loading A loose.
    EXPECT_TRUE(ZefFailed(Grm->CreateInstance("A", none.Put(), kDefaultSceneBin, false)));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenBundle,
                         ::testing::Values(DamageCase{"Empty", 0, false}, DamageCase{"Header", 10, false},
                                           DamageCase{"Half", 50, false}, DamageCase{"LastByte", 99, false},
                                           DamageCase{"ScrambledMiddle", 100, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A resource that cannot be bound does not take its section down: the others are bound, the
// failure is logged and remembered, and instance creation does not read the bundle again.
TEST_F(BundleTest, AResourceThatCannotBeBoundLeavesTheOthersBoundAndIsNotReadAgain)
{
    WriteSectionFive();
    // Differs from the row the bundle was written with only in the load function, so the entry is
    // accepted and the failure comes from the binding itself.
    const ZefCustomResourceRow failing = {"C", 5, 10, &FailingArm, nullptr, nullptr, 1};
    ASSERT_EQ(Grm->RegisterNullResources(kBundleNulls, 3), S_OK);
    ASSERT_EQ(Grm->RegisterCustomResources(&failing, 1), S_OK);
    UseBundles();
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(5), E_FAIL);
    EXPECT_EQ(s_ArmsTried, 1);
    EXPECT_NE(errors.Text().find("Resource (C) from bundle (" + BundleFile() + ") could not be bound"),
              std::string::npos)
        << errors.Text();
    EXPECT_TRUE(SectionLoaded(5));
    EXPECT_TRUE(Grm->FindResource("A")->IsLoaded());
    EXPECT_TRUE(Grm->FindResource("B")->IsLoaded());
    EXPECT_FALSE(Grm->FindResource("C")->IsLoaded());
    InstancePtr a = Create("A");
    for (int i = 0; i < 3; ++i) {
        InstancePtr none;
        EXPECT_TRUE(ZefFailed(Grm->CreateInstance("C", none.Put(), kDefaultSceneBin, false)));
    }
    // Still the one attempt made by LoadSection: the three creations were refused from the
    // remembered failure.
    EXPECT_EQ(s_ArmsTried, 1);
    // Unloading the section forgets the failure: the next load tries again.
    a.Reset();
    ASSERT_EQ(Grm->UnloadSection(5), S_OK);
    EXPECT_EQ(Grm->LoadSection(5), E_FAIL);
    EXPECT_EQ(s_ArmsTried, 2);
}

TEST_F(BundleTest, AResourceThatFailsToLoadLooseIsNotLoadedAgainAtEveryInstanceCreation)
{
    // No bundle path is set in this test, so the failure comes from a loose load.
    const ZefCustomResourceRow failing = {"C", 5, 10, &FailingArm, nullptr, nullptr, 1};
    ASSERT_EQ(Grm->RegisterNullResources(kBundleNulls, 3), S_OK);
    ASSERT_EQ(Grm->RegisterCustomResources(&failing, 1), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(5), E_FAIL);
    EXPECT_GE(errors.Count(), 1);
    // A and B loaded: the section counts as loaded.
    EXPECT_TRUE(SectionLoaded(5));
    InstancePtr a = Create("A");
    for (int i = 0; i < 3; ++i) {
        InstancePtr none;
        EXPECT_TRUE(ZefFailed(Grm->CreateInstance("C", none.Put(), kDefaultSceneBin, false)));
    }
    EXPECT_EQ(s_ArmsTried, 1);
}

TEST_F(BundleTest, UnloadUnusedKeepsTheSectionLoadedAndItsResourcesLoadable)
{
    RegisterTables();
    ASSERT_EQ(Grm->LoadSection(5), S_OK);
    // This instance is what keeps A in use; B has none and is dropped by the next call.
    InstancePtr a = Create("A");
    ASSERT_EQ(Grm->UnloadUnusedInSection(5), S_OK);
    EXPECT_TRUE(Grm->FindResource("A")->IsLoaded());
    EXPECT_FALSE(Grm->FindResource("B")->IsLoaded());
    EXPECT_TRUE(SectionLoaded(5));
    // The section still counts as loaded, so loading it again is refused. B comes back through
    // instance creation instead.
    EXPECT_EQ(Grm->LoadSection(5), E_FAIL);
    InstancePtr b = Create("B");
    EXPECT_TRUE(Grm->FindResource("B")->IsLoaded());
}

TEST_F(BundleTest, SectionWithLiveInstancesIsUnloadedWithAWarning)
{
    RegisterTables();
    // No LoadSection came before this: creating the instance loads what it needs.
    InstancePtr a = Create("A");
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->UnloadSection(5), S_OK);
    EXPECT_EQ(errors.Text(), "Attempting to unload section when instances still remain!\r\n");
    EXPECT_FALSE(SectionLoaded(5));
    // Accepted even though the section is already unloaded.
    EXPECT_EQ(Grm->SetSectionAutoUnload(5, true), S_OK);
}

class BackgroundTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        ASSERT_EQ(Grm->Initialise(nullptr), S_OK);
    }
    // Updates until the loader is idle; the longest frame in milliseconds.
    double RunUntilIdle()
    {
        double longest = 0.0;
        // The limit turns a loader that never becomes idle into failed expectations in the test
        // instead of an endless wait.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Grm->IsLoadingInBackground() && std::chrono::steady_clock::now() < give_up) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(Grm->Update(0.02f), S_OK);
            // Only the time inside Update counts as the frame; the sleep below lies outside the
            // measurement and leaves the reading some time between frames.
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return longest;
    }
};

TEST_F(BackgroundTest, LargeBundleIsReadWhileFramesGoOn)
{
    std::vector<std::string> names;
    std::vector<ZefNullResourceRow> rows;
    // All names are in place before the rows take pointers to them. Filling both in one loop would
    // leave dangling pointers whenever the vector moved its strings.
    for (int i = 0; i < 1000; ++i)
        names.push_back("Marker." + std::to_string(i));
    for (const std::string& n : names)
        rows.push_back({n.c_str(), 12, 3});
    ASSERT_EQ(Grm->RegisterNullResources(rows.data(), uint32_t(rows.size())), S_OK);
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
    ASSERT_EQ(Grm->SaveBundle(12, nullptr), S_OK);
    ASSERT_EQ(Grm->UnloadSection(12), S_OK);
    EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
    ASSERT_EQ(Grm->RegisterNullResources(rows.data(), uint32_t(rows.size())), S_OK);
    UseBundles();

    ASSERT_EQ(Grm->LoadSectionAsync(12), S_OK);
    // Holds at this point because the queued section is bound during Update, and no frame has run
    // yet.
    EXPECT_FALSE(SectionLoaded(12));
    const double longest = RunUntilIdle();
    EXPECT_TRUE(SectionLoaded(12));
    for (const std::string& n : names) {
        ASSERT_TRUE(Grm->FindResource(n.c_str())->IsLoaded()) << n;
    }
    // Queueing a section that is already loaded is refused, unlike queueing one that is still
    // waiting.
    EXPECT_EQ(Grm->LoadSectionAsync(12), E_FAIL);
    // The figure of the run: binding 1,000 resources happens in one frame on the main thread.
    std::printf("longest frame while loading 1000 resources in the background: %.2f ms\n", longest);
}

TEST_F(BackgroundTest, SectionQueuedTwiceReportsEveryResourceAsLoadedTheSecondTime)
{
    WriteSectionFive();
    RegisterTables();
    UseBundles();
    ASSERT_EQ(Grm->LoadSectionAsync(5), S_OK);
    // Accepted because the section is not loaded yet; the repetition is noticed only when the
    // second request is bound.
    ASSERT_EQ(Grm->LoadSectionAsync(5), S_OK);
    ErrorReportCapture errors;
    RunUntilIdle();
    EXPECT_TRUE(SectionLoaded(5));
    // One line each for A, B and C, all from the second request.
    EXPECT_EQ(errors.Occurrences("  Resource already loaded\n"), 3);
}

TEST_F(BackgroundTest, UnreadableBundleIsTriedAFewTimesThenDroppedWithOneLine)
{
    RegisterTables();
    UseBundles(); // no file was written
    ASSERT_EQ(Grm->LoadSectionAsync(5), S_OK);
    ErrorReportCapture errors;
    RunUntilIdle();
    EXPECT_FALSE(Grm->IsLoadingInBackground());
    EXPECT_FALSE(SectionLoaded(5));
    // The attempts are not reported singly: one line covers all three.
    EXPECT_EQ(errors.Count(), 1) << errors.Text();
    EXPECT_NE(errors.Text().find("could not be read after 3 attempts: section 5 is not loaded"), std::string::npos);
}

} // namespace
