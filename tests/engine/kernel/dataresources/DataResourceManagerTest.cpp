// The data resource manager: typed values by name, setters that only report real changes,
// update hooks, edit guards, sections, the lookup table's limits and deleted slots.
#include "tests/engine/kernel/dataresources/DataResourceTestSupport.h"

#include "engine/kernel/dataresources/XResourceDetails.h"
#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/described/ZefGraphComparison.h"
#include "engine/runtime/text/ZefNameHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each hook call appends "name:context " to the trace.
std::string& HookTrace()
{
    // A function-local static is built on the first call and then lives for the whole run, so one
    // string is shared by the hooks and the tests. Text left by one test would still be there in
    // the next, which is why the fixture clears it.
    static std::string trace;
    return trace;
}

// The context is printed in decimal, so tests use small numbers as labels: context 2 on "Wind"
// appends "Wind:2 ". The name is read when the hook runs, so a renamed resource shows its new
// name. Returning 0 keeps this hook out of the negative results that RunHooks reports.
int32_t TraceHook(XDataResource* resource, uintptr_t context)
{
    HookTrace() += std::string(resource->GetName()) + ":" + std::to_string(context) + " ";
    return 0;
}

// Answers the negated context, so context 7 gives -7 and a test can tell which hook's result came
// back. It leaves the trace alone, so adding it to a resource does not disturb trace comparisons.
int32_t FailingHook(XDataResource*, uintptr_t context)
{
    return -int32_t(context);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own manager.
// The trace is not part of the fixture and has to be cleared separately in SetUp.
class DataResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { HookTrace().clear(); }

    // The returned pointer is what keeps the hook registered: a caller that drops it takes the
    // hook off the resource. The name must already have a resource, otherwise registering is
    // refused. The check is an EXPECT because GoogleTest's ASSERT macros return without a value
    // and cannot be used in a function that returns one.
    ZefPtr<DataUpdateHook> Hook(const char* name, uintptr_t context = 0, DataUpdateCallback callback = &TraceHook)
    {
        ZefPtr<DataUpdateHook> hook;
        EXPECT_EQ(m->RegisterUpdateHook(XString(name), callback, context, &hook), S_OK) << name;
        return hook;
    }
    // The result is a counted reference, and deleting or renaming is refused while one is out. The
    // tests therefore mostly use it as a temporary, which lets go at the end of the statement, and
    // name it only when they need the resource held.
    ZefPtr<XDataResource> Resource(const char* name)
    {
        ZefPtr<XDataResource> r;
        (void)m->GetResource(XString(name), &r); // a missing one comes back empty: the cases check that
        return r;
    }

    // Being a fixture member, the manager outlives the locals of a test body, so hook and resource
    // pointers declared there are released before it goes.
    ZefPtr<XDataResourceManager> m = MakeManager();
};

// Uses plain TEST because it asks for the process-wide manager and needs no private one. Creating
// an instance through the class's GUID must give that same object and not a second manager.
TEST(DataResourceManagerSingletonTest, TheCoreAnswersOneManager)
{
    XDataResourceManager* first = ZefGetDataResourceManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZefGetDataResourceManager(), first);
    EXPECT_EQ(ZefCreateInstance(*XDataResourceManager::sClass.GetGuid()), static_cast<ZefObjectBase*>(first));
    EXPECT_EQ(XDataResourceManager::sClass.GetKind(), kZefKindSingleton);
}

TEST_F(DataResourceManagerTest, CapacitiesComeFromTheSettingsTable)
{
    EXPECT_EQ(m->GetMaxInstances(), 8000u);
    EXPECT_EQ(m->GetMaxHooks(), 512u);
    EXPECT_EQ(m->GetResourceCount(), 0u);
    // The four expected results depend on the calls before them: a second Initialise is refused,
    // and Shutdown answers E_NOTIMPL before the Reset but E_FAIL after it. The lines cannot be
    // reordered.
    EXPECT_EQ(m->Initialise(), S_OK);
    EXPECT_EQ(m->Initialise(), E_FAIL);
    EXPECT_EQ(m->Shutdown(), E_NOTIMPL);
    EXPECT_EQ(m->Reset(), S_OK);
    EXPECT_EQ(m->Shutdown(), E_FAIL);
}

// One row per kind and case: the resource starts at `before`, the setter is called with
// `after`; equal values answer 1 and run no hook, changes answer 0 and run it once.
struct SetterCase
{
    const char* Name;
    std::function<void(XDataResourceManager*)> Add;
    std::function<ZefResult(XDataResource*)> Set;
    // Serves two checks: the setter's return value, and through it whether the trace must be empty
    // or hold exactly one call.
    ZefResult Expected;
};

TEST_F(DataResourceManagerTest, SettersAnswerOneForAnEqualValueAndRunNoHook)
{
    // NaN compares unequal even to itself, so a setter that compares by value sees a change each
    // time. The row below fixes that behaviour: S_OK and one hook run for storing NaN over NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float vec[3] = {1, 2, 3};
    const Color4ub red{255, 0, 0, 255};
    const SetterCase cases[] = {
        {"int equal", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), int32_t(5), 0, 0), S_OK); },
         [](XDataResource* r) {
             int32_t v = 5;
             return r->SetInt(&v);
         },
         S_FALSE},
        {"int changed", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), int32_t(5), 0, 0), S_OK); },
         [](XDataResource* r) {
             int32_t v = -5;
             return r->SetInt(&v);
         },
         S_OK},
        {"uint equal", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), uint32_t(0xFFFFFFFF), 0, 0), S_OK); },
         [](XDataResource* r) {
             // SetInt also serves unsigned records. The int32 value -1 has the bits 0xFFFFFFFF,
             // the same as the stored uint32, so this counts as equal.
             int32_t v = -1;
             return r->SetInt(&v);
         },
         S_FALSE},
        {"float equal", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), 0.5f, 0, 0), S_OK); },
         [](XDataResource* r) {
             float v = 0.5f;
             return r->SetFloat(&v);
         },
         S_FALSE},
        {"float minus zero equals zero", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), 0.0f, 0, 0), S_OK); },
         [](XDataResource* r) {
             // Negative zero differs from zero in its sign bit but compares equal as a float.
             // Expecting S_FALSE here pins a comparison by value; comparing bytes would report a
             // change.
             float v = -0.0f;
             return r->SetFloat(&v);
         },
         S_FALSE},
        {"float changed", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), 0.5f, 0, 0), S_OK); },
         [](XDataResource* r) {
             float v = 0.25f;
             return r->SetFloat(&v);
         },
         S_OK},
        {"float NaN over NaN still changes",
         [nan](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), nan, 0, 0), S_OK); },
         [nan](XDataResource* r) { return r->SetFloat(&nan); }, S_OK},
        {"vector equal", [vec](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), vec, 0, 0), S_OK); },
         [vec](XDataResource* r) { return r->SetVector(vec); }, S_FALSE},
        {"vector one component", [vec](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), vec, 0, 0), S_OK); },
         [](XDataResource* r) {
             // Only the last component differs, 4 against 3, so a comparison that stopped after
             // the first two would wrongly answer S_FALSE.
             const float w[3] = {1, 2, 4};
             return r->SetVector(w);
         },
         S_OK},
        {"colour equal", [red](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), &red, 0, 0), S_OK); },
         [red](XDataResource* r) { return r->SetColor(&red); }, S_FALSE},
        {"colour alpha", [red](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), &red, 0, 0), S_OK); },
         [](XDataResource* r) {
             // Only alpha differs, 254 against 255, which shows that the fourth byte takes part in
             // the comparison.
             const Color4ub c{255, 0, 0, 254};
             return r->SetColor(&c);
         },
         S_OK},
        {"string equal", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), "text", 0, 0), S_OK); },
         [](XDataResource* r) { return r->SetString("text"); }, S_FALSE},
        {"string changed", [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), "text", 0, 0), S_OK); },
         [](XDataResource* r) { return r->SetString("texts"); }, S_OK},
        {"container equal graph",
         [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), MakeRecord(3, "a").Get(), 0, 0), S_OK); },
         [](XDataResource* r) { return r->SetContainer(MakeRecord(3, "a").Get()); }, S_FALSE},
        {"container changed field",
         [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), MakeRecord(3, "a").Get(), 0, 0), S_OK); },
         [](XDataResource* r) { return r->SetContainer(MakeRecord(3, "b").Get()); }, S_OK},
        {"container same object",
         [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), MakeRecord(3, "a").Get(), 0, 0), S_OK); },
         [](XDataResource* r) { return r->SetContainer(r->GetContainer()); }, S_FALSE},
        {"container to null",
         [](auto* d) { EXPECT_EQ(d->AddResource(XString("v"), MakeRecord(3, "a").Get(), 0, 0), S_OK); },
         [](XDataResource* r) { return r->SetContainer(nullptr); }, S_OK},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row adds the name "v" again, often with another kind. Without emptying the table
        // first, the second row's add would be refused because the name exists.
        EXPECT_EQ(m->Reset(), S_OK);
        HookTrace().clear();
        c.Add(m.Get());
        // The hook can only be registered once the resource exists, so it comes after the add. The
        // trace then holds nothing but what the setter caused.
        ZefPtr<DataUpdateHook> hook = Hook("v", 1);
        ZefPtr<XDataResource> r = Resource("v");
        ASSERT_TRUE(r);
        EXPECT_EQ(c.Set(r.Get()), c.Expected);
        // Comparing the whole trace also catches a hook that runs twice for one change, which a
        // search for "v:1 " would miss.
        EXPECT_EQ(HookTrace(), c.Expected == S_FALSE ? "" : "v:1 ");
    }
}

TEST_F(DataResourceManagerTest, TypedGettersCheckTheKind)
{
    const float vec[3] = {1.5f, -2, 0};
    const Color4ub blue{0, 0, 255, 128};
    ASSERT_EQ(m->AddResource(XString("Gravity"), -9.81f, 1, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Count"), int32_t(-3), 1, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Enabled"), uint32_t(1), 1, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Wind"), vec, 1, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Sky"), &blue, 1, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Title"), "Brantle", 1, 0), S_OK);

    float f = 0;
    int32_t i = 0;
    uint32_t u = 0;
    float v[3] = {};
    Color4ub c{};
    const char* s = nullptr;
    EXPECT_EQ(m->GetFloat(XString("Gravity"), &f), S_OK);
    // An exact float comparison is right here: the value is stored and read back as a float, with
    // no arithmetic or conversion between.
    EXPECT_EQ(f, -9.81f);
    EXPECT_EQ(m->GetInt(XString("Count"), &i), S_OK);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(m->GetUint(XString("Enabled"), &u), S_OK);
    EXPECT_EQ(u, 1u);
    EXPECT_EQ(m->GetVector(XString("Wind"), v), S_OK);
    EXPECT_EQ(std::memcmp(v, vec, sizeof v), 0);
    EXPECT_EQ(m->GetColor(XString("Sky"), &c), S_OK);
    EXPECT_EQ(std::memcmp(&c, &blue, 4), 0);
    EXPECT_EQ(m->GetString(XString("Title"), &s), S_OK);
    EXPECT_STREQ(s, "Brantle");

    // Getters do not convert. Even int32 and uint32 are kept apart, so GetUint on the signed
    // "Count" fails although SetInt accepts both kinds.
    EXPECT_EQ(m->GetInt(XString("Gravity"), &i), E_FAIL);
    EXPECT_EQ(m->GetFloat(XString("Count"), &f), E_FAIL);
    EXPECT_EQ(m->GetUint(XString("Count"), &u), E_FAIL);
    EXPECT_EQ(m->GetFloat(XString("Missing"), &f), E_FAIL);

    // Starts as a real kind so that the check after the failed lookup means something:
    // GetResourceKind must overwrite it with kDRK_Undefined and not leave the old value standing.
    DataResourceKind kind = kDRK_Int32;
    EXPECT_EQ(m->GetResourceKind(XString("Missing"), &kind), E_FAIL);
    EXPECT_EQ(kind, kDRK_Undefined);
    EXPECT_EQ(m->GetResourceKind(XString("Wind"), &kind), S_OK);
    EXPECT_EQ(kind, kDRK_Vector);
    EXPECT_STREQ(Resource("Sky")->GetKindName(), "Color");
    // Six values were added. The failed reads of "Missing" must not have created an entry, or the
    // count would be seven.
    EXPECT_EQ(m->GetResourceCount(), 6u);
    EXPECT_EQ(m->CheckResources(), S_OK);
    // A setter of another kind refuses instead of writing through the wrong record.
    EXPECT_EQ(Resource("Title")->SetFloat(&f), E_FAIL);
}

TEST_F(DataResourceManagerTest, ReAddingFollowsTheKindRules)
{
    DrmLogCapture log;
    ASSERT_EQ(m->AddResource(XString("Speed"), int32_t(1), 0, 0), S_OK);
    EXPECT_EQ(m->AddResource(XString("Speed"), int32_t(2), 0, 0), E_FAIL);
    EXPECT_EQ(log.Count("specify the kADR_Overwrite flag if this is intentional! : Speed\n"), 1);
    // With the flag, re-adding works like a setter: 1 to 2 is a change and answers S_OK, while 2
    // over 2 on the next line answers S_FALSE.
    EXPECT_EQ(m->AddResource(XString("Speed"), int32_t(2), 0, kADR_Overwrite), S_OK);
    EXPECT_EQ(m->AddResource(XString("Speed"), int32_t(2), 0, kADR_Overwrite), S_FALSE);
    // The overwrite flag permits a new value, not a new kind. An Int32 resource refuses a Float32
    // even though 2 and 2.0f are numerically equal.
    EXPECT_EQ(m->AddResource(XString("Speed"), 2.0f, 0, kADR_Overwrite), E_FAIL);
    EXPECT_NE(log.Text().find("DRM::AddResource - resource types differ when re-adding resource : Speed\n"
                              "    was Int32 now Float32\n"),
              std::string::npos);

    // Strings are overwritten without the flag.
    ASSERT_EQ(m->AddResource(XString("Name"), "one", 0, 0), S_OK);
    EXPECT_EQ(m->AddResource(XString("Name"), "two", 0, 0), S_OK);
    const char* s = nullptr;
    EXPECT_EQ(m->GetString(XString("Name"), &s), S_OK);
    EXPECT_STREQ(s, "two");
    // Strings may overwrite without the flag, but only another string. Adding text over an integer
    // is refused, with a message of its own.
    EXPECT_EQ(m->AddResource(XString("Speed"), "text", 0, 0), E_FAIL);
    EXPECT_EQ(log.Count("Resource has changed type on adding: Speed\n"), 1);

    // Stored flags drop the adding-only bits.
    ASSERT_EQ(m->AddResource(XString("Flagged"), int32_t(1), 0, kADR_Overwrite | 0x02 | 0x100), S_OK);
    // The overwrite bit served only the add and is gone, while 0x02 and 0x100 are kept, giving
    // 0x102.
    EXPECT_EQ(Resource("Flagged")->GetFlags(), 0x102u);
    ASSERT_EQ(m->AddResource(XString("FlaggedText"), "x", 0, kADR_Overwrite | kADR_KeepSection | 0x02), S_OK);
    EXPECT_EQ(Resource("FlaggedText")->GetFlags(), 0x02u);
}

// A new string value whose text a string cannot hold is refused, and leaves no empty resource
// behind that later reads would take for a value.
TEST_F(DataResourceManagerTest, ARefusedNewTextLeavesNoResource)
{
    DrmLogCapture log;
    // One character beyond the limit, the smallest length that must be refused. Converting to
    // size_t before adding 1 keeps the sum from being computed in a narrower type.
    const std::string tooLong(size_t(XString::kMaxLength) + 1, 'x');
    const uint32_t before = m->GetResourceCount();
    EXPECT_EQ(m->AddResource(XString("Title"), tooLong.c_str(), 0, 0), E_FAIL);
    EXPECT_EQ(m->GetResourceCount(), before);
    const char* text = nullptr;
    EXPECT_EQ(m->GetString(XString("Title"), &text), E_FAIL);
    // Strings overwrite without a flag, so this success alone would not show that the name was
    // free. The unchanged count and the failed GetString above do that; this line shows that the
    // name can still be used after the refusal.
    EXPECT_EQ(m->AddResource(XString("Title"), "short", 0, 0), S_OK);
}

TEST_F(DataResourceManagerTest, SectionsAreKeptMovedOrRefused)
{
    DrmLogCapture log;
    ASSERT_EQ(m->AddResource(XString("Tweak"), 1.0f, 6, 0), S_OK);
    EXPECT_EQ(Resource("Tweak")->GetSection(), 6u);
    EXPECT_EQ(m->AddResource(XString("Tweak"), 2.0f, 7, kADR_Overwrite), E_FAIL);
    EXPECT_NE(log.Text().find("DRM::AddResource - section changed when re-adding resource : Tweak\n    was 6 now 7\n"),
              std::string::npos);
    // A differing section is refused unless the caller says what to do. With kADR_KeepSection the
    // new value is accepted and section 6 stays; with kADR_MoveSection, below, the resource goes
    // to section 7.
    EXPECT_EQ(m->AddResource(XString("Tweak"), 2.0f, 7, kADR_Overwrite | kADR_KeepSection), S_OK);
    EXPECT_EQ(Resource("Tweak")->GetSection(), 6u);
    EXPECT_EQ(m->AddResource(XString("Tweak"), 3.0f, 7, kADR_Overwrite | kADR_MoveSection), S_OK);
    EXPECT_EQ(Resource("Tweak")->GetSection(), 7u);

    ASSERT_EQ(m->AddResource(XString("Label"), "a", 1, 0), S_OK);
    // Strings skip the overwrite flag but not the section check: moving from 1 to 2 without a
    // section flag fails, and the text stays unset.
    EXPECT_EQ(m->AddResource(XString("Label"), "b", 2, 0), E_FAIL);
    EXPECT_EQ(log.Count("Section differs on adding resource: Label, was 1 now 2\n"), 1);
    EXPECT_EQ(m->AddResource(XString("Label"), "b", 2, kADR_KeepSection), S_OK);
    EXPECT_EQ(Resource("Label")->GetSection(), 1u);

    // Clearing a section deletes its resources; a resource still held elsewhere stays.
    ASSERT_EQ(m->AddResource(XString("A"), int32_t(1), 3, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("B"), int32_t(2), 3, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("C"), int32_t(3), 4, 0), S_OK);
    // This extra reference makes "B" undeletable for the rest of the test. "C" lies in section 4
    // and must survive for the other reason, that it is not being cleared.
    ZefPtr<XDataResource> held = Resource("B");
    log.Clear();
    // Clearing answers S_OK even though "B" could not be deleted, so the result does not tell a
    // caller that the section is empty. Only the log line reports what stayed.
    EXPECT_EQ(m->ClearBank(3), S_OK);
    EXPECT_FALSE(Resource("A"));
    EXPECT_TRUE(Resource("B"));
    EXPECT_TRUE(Resource("C"));
    EXPECT_EQ(log.Text(), "Error deleting resource - resource still referenced (1objects) : B\n");
}

TEST_F(DataResourceManagerTest, HooksRunInRegistrationOrderAndGoWithTheirHolder)
{
    ASSERT_EQ(m->AddResource(XString("Wind"), 1.0f, 0, 0), S_OK);
    ZefPtr<DataUpdateHook> first = Hook("Wind", 1);
    ZefPtr<DataUpdateHook> second = Hook("Wind", 2);
    ZefPtr<DataUpdateHook> third = Hook("Wind", 3);
    // The manager counts no reference of its own for a registered hook. One holder means a count
    // of one, and releasing it takes the hook away.
    EXPECT_EQ(first->GetRefCount(), 1u);
    ZefPtr<XDataResource> wind = Resource("Wind");
    float v = 2.0f;
    EXPECT_EQ(wind->SetFloat(&v), S_OK);
    EXPECT_EQ(HookTrace(), "Wind:1 Wind:2 Wind:3 ");

    HookTrace().clear();
    // Removes the hook in the middle, the case that shows whether its neighbours stay linked and
    // in order.
    second.Reset();
    v = 3.0f;
    EXPECT_EQ(wind->SetFloat(&v), S_OK);
    EXPECT_EQ(HookTrace(), "Wind:1 Wind:3 ");
    EXPECT_EQ(m->GetFreeHookCount(), m->GetMaxHooks() - 2);

    // The last negative result is the one RunHooks reports; the setter itself still answers 0.
    ZefPtr<DataUpdateHook> bad1 = Hook("Wind", 7, &FailingHook);
    ZefPtr<DataUpdateHook> bad2 = Hook("Wind", 9, &FailingHook);
    // The four hooks answer 0, 0, -7 and -9. Getting -9 shows that the run goes on after a failing
    // hook and that a later failure replaces an earlier one.
    EXPECT_EQ(wind->RunHooks(), -9);
    v = 4.0f;
    EXPECT_EQ(wind->SetFloat(&v), S_OK);

    // A hook of a missing name is refused without a record.
    ZefPtr<DataUpdateHook> none;
    EXPECT_EQ(m->RegisterUpdateHook(XString("Nope"), &TraceHook, 0, &none), E_FAIL);
    EXPECT_FALSE(none);

    DrmLogCapture log;
    // The bare address must be taken before the Reset, which empties the pointer. It holds no
    // reference, so the hook leaves the resource's list at the Reset and RemoveHook then finds
    // nothing to match.
    DataUpdateHook* stray = first.Get();
    first.Reset();
    EXPECT_EQ(wind->RemoveHook(stray), E_FAIL);
    EXPECT_EQ(log.Text(), "Error removing update hook - hook not found!\n");
}

// The context is the address of the pointer that holds this very hook, so the Reset drops the last
// reference while the callback is still running. The hooks registered after it must still be
// reached.
int32_t SelfReleasingHook(XDataResource*, uintptr_t context)
{
    reinterpret_cast<ZefPtr<DataUpdateHook>*>(context)->Reset();
    HookTrace() += "released ";
    return 0;
}

// Sets another resource from inside a hook run, so the hooks of "Derived" run nested within those
// of "Base". The context carries the manager, since the callback receives nothing else to look
// names up with.
int32_t ChainHook(XDataResource*, uintptr_t context)
{
    auto* manager = reinterpret_cast<XDataResourceManager*>(context);
    ZefPtr<XDataResource> other;
    EXPECT_EQ(manager->GetResource(XString("Derived"), &other), S_OK);
    float v = 10.0f;
    EXPECT_TRUE(ZefSucceeded(other->SetFloat(&v))); // unchanged (S_FALSE) when set before
    return 0;
}

TEST_F(DataResourceManagerTest, HooksMayLetGoOfThemselvesAndSetOtherResources)
{
    ASSERT_EQ(m->AddResource(XString("Base"), 1.0f, 0, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Derived"), 1.0f, 0, 0), S_OK);
    ZefPtr<DataUpdateHook> self;
    // The address of `self` is passed twice: as the context the callback will reset, and as the
    // place to store the new hook. It must therefore stay where it is for as long as the hook can
    // run.
    ASSERT_EQ(m->RegisterUpdateHook(XString("Base"), &SelfReleasingHook, reinterpret_cast<uintptr_t>(&self), &self),
              S_OK);
    ZefPtr<DataUpdateHook> after = Hook("Base", 2);
    ZefPtr<DataUpdateHook> chain = Hook("Base", reinterpret_cast<uintptr_t>(m.Get()), &ChainHook);
    ZefPtr<DataUpdateHook> nested = Hook("Derived", 5);
    float v = 2.0f;
    EXPECT_EQ(Resource("Base")->SetFloat(&v), S_OK);
    // Registration order decides the text: the self-releasing hook, then context 2, then the chain
    // hook, whose change of "Derived" from 1 to 10 adds "Derived:5 ". A released first hook must
    // not make the run skip the second.
    EXPECT_EQ(HookTrace(), "released Base:2 Derived:5 ");
    EXPECT_FALSE(self);
    HookTrace().clear();
    v = 3.0f;
    EXPECT_EQ(Resource("Base")->SetFloat(&v), S_OK);
    EXPECT_EQ(HookTrace(), "Base:2 "); // Derived is already 10: no nested change
}

TEST_F(DataResourceManagerTest, TheHookPoolHasTheSettingsSize)
{
    ASSERT_EQ(m->AddResource(XString("Shared"), int32_t(0), 0, 0), S_OK);
    // Matches the default hook capacity checked above. The pool belongs to the manager and not to
    // a resource, but hanging all of them on one name also shows that a single resource has no
    // smaller limit.
    std::vector<ZefPtr<DataUpdateHook>> hooks(512);
    for (auto& h : hooks) {
        ASSERT_EQ(m->RegisterUpdateHook(XString("Shared"), &TraceHook, 0, &h), S_OK);
    }
    DrmLogCapture log;
    ZefPtr<DataUpdateHook> extra;
    EXPECT_EQ(m->RegisterUpdateHook(XString("Shared"), &TraceHook, 0, &extra), E_FAIL);
    EXPECT_EQ(log.Text(), "XDataResourceManager::RegisterUpdateHook - Ran out of hooks (Shared)\n");
    // Any released hook makes room again, not just the last one handed out, so one from the middle
    // is freed here.
    hooks[100].Reset();
    EXPECT_EQ(m->RegisterUpdateHook(XString("Shared"), &TraceHook, 0, &extra), S_OK);
}

TEST_F(DataResourceManagerTest, HooksOfADeletedResourceAreDetached)
{
    ASSERT_EQ(m->AddResource(XString("Gone"), int32_t(1), 0, 0), S_OK);
    ZefPtr<DataUpdateHook> hook = Hook("Gone", 1);
    // A registered hook does not count as a holder of the resource, so the delete goes through and
    // the hook is left without a slot.
    ASSERT_EQ(m->DeleteResource(XString("Gone")), S_OK);
    EXPECT_EQ(hook->GetSlot(), XDataResourceManager::kNoSlot);
    // The slot is reused by another name; releasing the old hook leaves the new resource alone.
    ASSERT_EQ(m->AddResource(XString("Gone"), int32_t(2), 0, 0), S_OK);
    ZefPtr<DataUpdateHook> other = Hook("Gone", 2);
    // This hook once belonged to a resource of the same name. Having been detached at the delete,
    // its release must not unlink `other` or anything else from the new one, which the trace below
    // confirms.
    hook.Reset();
    int32_t v = 3;
    EXPECT_EQ(Resource("Gone")->SetInt(&v), S_OK);
    EXPECT_EQ(HookTrace(), "Gone:2 ");
}

TEST_F(DataResourceManagerTest, EditGuardsRunHooksWhenTheyEnd)
{
    ASSERT_EQ(m->AddResource(XString("Rec1"), MakeRecord(1, "a").Get(), 0, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Rec2"), MakeRecord(2, "b").Get(), 0, 0), S_OK);
    ZefPtr<DataUpdateHook> h1 = Hook("Rec1", 1);
    ZefPtr<DataUpdateHook> h2 = Hook("Rec2", 2);

    DataResourceEdit edit;
    // Ending a guard that holds no edit is allowed and answers 0, so a caller need not track
    // whether an edit was begun.
    EXPECT_EQ(edit.EndEdit(), 0);
    // BeginEdit hands out the stored object itself. Writes through it pass no setter and are not
    // compared with the old value, so hooks wait for the end of the edit and then run whether or
    // not a field changed.
    auto* rec1 = static_cast<DrmTestRecord*>(Resource("Rec1")->BeginEdit(&edit));
    ASSERT_NE(rec1, nullptr);
    EXPECT_EQ(edit.Tag, 58280u);
    rec1->m_Count = 11;
    EXPECT_EQ(HookTrace(), "");
    // Beginning an edit of another resource ends the first one.
    Resource("Rec2")->BeginEdit(&edit);
    EXPECT_EQ(HookTrace(), "Rec1:1 ");
    // After this the tag and the resource pointer are both cleared, so the same guard can be used
    // for another edit, as it is below.
    EXPECT_EQ(edit.EndEdit(), 0);
    EXPECT_EQ(HookTrace(), "Rec1:1 Rec2:2 ");
    EXPECT_EQ(edit.Tag, 0u);
    EXPECT_EQ(edit.Resource, nullptr);

    ZefPtr<DataUpdateHook> bad = Hook("Rec1", 4, &FailingHook);
    Resource("Rec1")->BeginEdit(&edit);
    // EndEdit passes on the result of the hook run: the first hook answers 0 and the failing one
    // -4.
    EXPECT_EQ(edit.EndEdit(), -4);

    // A guard on a plain value holds nothing.
    ASSERT_EQ(m->AddResource(XString("Plain"), int32_t(0), 0, 0), S_OK);
    // There is no object to hand out for an integer, so the result is null and the tag stays 0.
    // Callers have to check the pointer before casting it.
    EXPECT_EQ(Resource("Plain")->BeginEdit(&edit), nullptr);
    EXPECT_EQ(edit.Tag, 0u);
}

// An open edit holds its resource: the table cannot delete or rename it from under the guard.
TEST_F(DataResourceManagerTest, AnOpenEditKeepsItsResource)
{
    DrmLogCapture log;
    ASSERT_EQ(m->AddResource(XString("Rec"), MakeRecord(1, "a").Get(), 0, 0), S_OK);
    ZefPtr<DataUpdateHook> hook = Hook("Rec", 1);
    DataResourceEdit edit;
    ASSERT_NE(Resource("Rec")->BeginEdit(&edit), nullptr);
    // Beginning again on the same resource takes no second reference.
    Resource("Rec")->BeginEdit(&edit);
    EXPECT_EQ(Resource("Rec")->GetRefCount(), 3); // the slot, the guard and this holder

    // The temporary holders are gone by now, leaving the slot and the guard. The message counts
    // holders other than the table, hence 1 and not 2.
    EXPECT_EQ(m->DeleteResource(XString("Rec")), E_FAIL);
    EXPECT_EQ(log.Count("Error deleting resource - resource still referenced (1objects) : Rec\n"), 1);
    EXPECT_EQ(m->RenameResource(XString("Rec"), XString("Other")), E_FAIL);
    EXPECT_EQ(edit.EndEdit(), 0);
    EXPECT_EQ(HookTrace(), "Rec:1 ");
    // The guard's reference is gone; what is left is the slot and the temporary made by this very
    // call.
    EXPECT_EQ(Resource("Rec")->GetRefCount(), 2);

    // A guard dropped without ending its edit lets go of the resource and runs no hooks.
    {
        DataResourceEdit abandoned;
        Resource("Rec")->BeginEdit(&abandoned);
    }
    EXPECT_EQ(HookTrace(), "Rec:1 ");
    hook.Reset();
    // Succeeds only if the abandoned guard really gave back its reference; otherwise it would fail
    // like the delete during the open edit.
    EXPECT_EQ(m->DeleteResource(XString("Rec")), S_OK);
}

// When the table lets go of a resource anyway (a reset, or the manager going away) the guard keeps
// it alive; its hooks were detached with it, so ending the edit runs none and frees the resource.
TEST_F(DataResourceManagerTest, EndingAnEditAfterTheTableLetGoIsHarmless)
{
    struct Case
    {
        const char* name;
        bool destroyManager;
    };
    const Case cases[] = {{"table reset", false}, {"manager destroyed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookTrace().clear();
        // Each case gets its own manager because the second one destroys it.
        ZefPtr<XDataResourceManager> manager = MakeManager();
        ASSERT_EQ(manager->AddResource(XString("Rec"), MakeRecord(1, "a").Get(), 0, 0), S_OK);
        ZefPtr<DataUpdateHook> hook;
        ASSERT_EQ(manager->RegisterUpdateHook(XString("Rec"), &TraceHook, 7, &hook), S_OK);
        DataResourceEdit edit;
        ZefPtr<XContainer> stored;
        {
            // The inner scope drops this reference at once, so that beside the table only the
            // guard holds the resource. A longer life here would keep the resource alive by itself
            // and hide whether the guard does.
            ZefPtr<XDataResource> resource;
            ASSERT_EQ(manager->GetResource(XString("Rec"), &resource), S_OK);
            stored = resource->BeginEdit(&edit);
        }
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->GetRefCount(), 2); // the value record and this holder

        if (c.destroyManager) {
            hook.Reset(); // hook holders let go before the manager goes
            manager.Reset();
        } else {
            // Unlike DeleteResource, Reset does not refuse when a resource is still held; it
            // detaches the resource and its hooks and answers S_OK.
            EXPECT_EQ(manager->Reset(), S_OK);
        }
        static_cast<DrmTestRecord*>(stored.Get())->m_Count = 5;
        // The guard's release is the last one here, so the resource goes during this call. That
        // takes the value record's reference with it and brings the container's count from 2 to 1.
        EXPECT_EQ(edit.EndEdit(), 0);
        EXPECT_EQ(HookTrace(), "");
        EXPECT_EQ(edit.Resource, nullptr);
        EXPECT_EQ(stored->GetRefCount(), 1); // the resource and its value record are gone
    }
}

TEST_F(DataResourceManagerTest, ContainersAreStoredAsCopiesUnlessReplaced)
{
    DrmLogCapture log;
    ZefPtr<DrmTestRecord> given = MakeRecord(4, "given");
    EXPECT_EQ(given->m_Items.Append(MakeRecord(5, "item").Get()), S_OK);
    ASSERT_EQ(m->AddResource(XString("Rec"), given.Get(), 2, 0), S_OK);
    XContainer* stored = nullptr;
    ASSERT_EQ(m->GetContainer(XString("Rec"), &stored), S_OK);
    // Later changes to `given` do not reach the stored value, because the manager holds a separate
    // object. The copy includes the child list, as the single item below shows.
    ASSERT_NE(stored, given.Get());
    EXPECT_EQ(static_cast<DrmTestRecord*>(stored)->m_Count, 4);
    EXPECT_EQ(static_cast<DrmTestRecord*>(stored)->m_Items.GetCount(), 1u);

    // A floating object given to the manager goes once it is copied.
    XContainer* floating = static_cast<XContainer*>(DrmTestRecord::sClass.CreateInstance());
    // Counted after the object is created, so it is already included. The add makes one copy and
    // lets the floating original go, and the number stays the same. `floating` must not be used
    // after the add.
    int before = DrmTestRecord::sClass.GetLiveCount();
    ASSERT_EQ(m->AddResource(XString("Float"), floating, 2, 0), S_OK);
    EXPECT_EQ(DrmTestRecord::sClass.GetLiveCount(), before); // one copy made, the given one gone

    EXPECT_EQ(m->AddResource(XString("Rec"), given.Get(), 2, 0), E_FAIL);
    EXPECT_EQ(log.Count("Failed to add data resource Rec - resource already exists!\n"), 1);

    // Overwrite copies the fields into the stored object and runs the hooks once.
    ZefPtr<DataUpdateHook> hook = Hook("Rec", 1);
    given->m_Count = 40;
    EXPECT_EQ(m->AddResource(XString("Rec"), given.Get(), 2, kADR_Overwrite), S_OK);
    XContainer* again = nullptr;
    EXPECT_EQ(m->GetContainer(XString("Rec"), &again), S_OK);
    // Overwriting keeps the stored object and changes its fields, so a pointer obtained earlier
    // still refers to the current value.
    EXPECT_EQ(again, stored);
    EXPECT_EQ(static_cast<DrmTestRecord*>(again)->m_Count, 40);
    EXPECT_EQ(HookTrace(), "Rec:1 ");

    // Replace puts the object itself in place, without hooks; another class is refused.
    EXPECT_EQ(m->AddResource(XString("Rec"), given.Get(), 2, kADR_Overwrite | kADR_ReplaceObject), S_OK);
    EXPECT_EQ(m->GetContainer(XString("Rec"), &again), S_OK);
    // From here on the resource and `given` are one object, and the earlier `stored` pointer no
    // longer refers to the resource's value.
    EXPECT_EQ(again, given.Get());
    EXPECT_EQ(HookTrace(), "Rec:1 ");
    ZefPtr<XContainer> other(static_cast<XContainer*>(DrmOtherRecord::sClass.CreateInstance()));
    EXPECT_EQ(m->AddResource(XString("Rec"), other.Get(), 2, kADR_Overwrite | kADR_ReplaceObject), E_FAIL);
    // Overwriting and replacing both insist on the same class, so each of the two calls logs the
    // message once.
    EXPECT_EQ(m->AddResource(XString("Rec"), other.Get(), 2, kADR_Overwrite), E_FAIL);
    EXPECT_EQ(log.Count("The container resource has changed type: Rec\n"), 2);

    ASSERT_EQ(m->AddResource(XString("Num"), int32_t(1), 2, 0), S_OK);
    EXPECT_EQ(m->AddResource(XString("Num"), given.Get(), 2, kADR_Overwrite), E_FAIL);
    EXPECT_EQ(log.Count("The existing resource is not a container in AddResource: Num\n"), 1);

    // Null with overwrite empties the record without hooks.
    EXPECT_EQ(m->AddResource(XString("Rec"), static_cast<XContainer*>(nullptr), 2, kADR_Overwrite), S_OK);
    EXPECT_EQ(m->GetContainer(XString("Rec"), &again), S_OK);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(HookTrace(), "Rec:1 ");
}

TEST_F(DataResourceManagerTest, ContainerGraphsAreComparedDeeply)
{
    ZefPtr<DrmTestRecord> a = MakeRecord(1, "root");
    EXPECT_EQ(a->m_Items.Append(MakeRecord(2, "x").Get()), S_OK);
    // Detach gives up the smart pointer's reference without releasing it, so the raw field takes
    // that reference over. Using Get here would leave the field pointing at a freed record.
    a->m_Child = MakeRecord(3, "child").Detach();
    ASSERT_EQ(m->AddResource(XString("Graph"), a.Get(), 0, 0), S_OK);
    ZefPtr<DataUpdateHook> hook = Hook("Graph", 1);
    ZefPtr<XDataResource> r = Resource("Graph");

    ZefPtr<DrmTestRecord> b = MakeRecord(1, "root");
    EXPECT_EQ(b->m_Items.Append(MakeRecord(2, "x").Get()), S_OK);
    b->m_Child = MakeRecord(3, "child").Detach();
    EXPECT_EQ(r->SetContainer(b.Get()), S_FALSE);
    // The stored value still equals the old graph, since the previous call answered S_FALSE.
    // Changing one label in a child record is enough to make the whole graph differ.
    static_cast<DrmTestRecord*>(b->m_Child)->m_Label = "changed";
    EXPECT_EQ(r->SetContainer(b.Get()), S_OK);
    EXPECT_EQ(HookTrace(), "Graph:1 ");

    // A cycle compares without running away.
    ZefPtr<DrmTestRecord> c = MakeRecord(1, "loop");
    // The record now sits in its own list and so holds itself. Reference counting alone cannot
    // free it, which is why the lists are emptied at the end of the test.
    EXPECT_EQ(c->m_Items.Append(c.Get()), S_OK);
    ZefGraphComparison compare;
    compare.SetReference(c.Get());
    ZefPtr<DrmTestRecord> d = MakeRecord(1, "loop");
    EXPECT_EQ(d->m_Items.Append(d.Get()), S_OK);
    // Zero means equal. Both records have the same fields and both lead back to themselves, so
    // they match although they are different objects.
    EXPECT_EQ(compare.Compare(d.Get()), 0);
    compare.SetMode(ZefGraphComparison::kCompareIdentity);
    // Comparing by identity asks whether it is the same object: `d` is not `c` and gives 1, while
    // `c` against itself gives 0.
    EXPECT_EQ(compare.Compare(d.Get()), 1);
    EXPECT_EQ(compare.Compare(c.Get()), 0);
    compare.SetReference(nullptr);
    // Break the cycles so the records go.
    EXPECT_EQ(c->m_Items.Remove(0), S_OK);
    EXPECT_EQ(d->m_Items.Remove(0), S_OK);
    // The count is asked of the class and not of a manager, so 1 means that "Graph" is the only
    // container resource alive at this point, with none left over elsewhere.
    EXPECT_EQ(XDataResource::GetContainerResourceCount(), 1);
}

TEST_F(DataResourceManagerTest, StringTablesAreAKindOfTheirOwn)
{
    ZefPtr<XStringTable> table(static_cast<XStringTable*>(XStringTable::sClass.CreateInstance()));
    // One run of characters with no terminators; the offsets and lengths cut it up. Offset 2 with
    // length 2 gives "yo", so offsets count characters and not bytes.
    const uint16_t chars[] = {'h', 'i', 'y', 'o'};
    std::memcpy(table->m_StringData.Edit(4), chars, sizeof chars);
    uint32_t* offsets = table->m_StringOffset.Edit(3);
    uint16_t* lengths = table->m_StringLength.Edit(3);
    offsets[0] = 0, lengths[0] = 2;
    offsets[1] = 2, lengths[1] = 2;
    // An empty string at offset 4, just past the last character. It must still be a valid entry.
    offsets[2] = 4, lengths[2] = 0;
    ASSERT_EQ(m->AddResource(XString("Texts"), table.Get(), 1, 0), S_OK);
    DataResourceKind kind;
    EXPECT_EQ(m->GetResourceKind(XString("Texts"), &kind), S_OK);
    EXPECT_EQ(kind, kDRK_StringTable);
    XStringTable* stored = nullptr;
    ASSERT_EQ(m->GetStringTable(XString("Texts"), &stored), S_OK);
    // Starts at a value no entry has, so the later check proves that GetString wrote the length.
    uint32_t length = 9;
    const uint16_t* text = stored->GetString(1, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(text[0], 'y');
    // An empty string answers a pointer and length 0, while an index past the end answers null.
    // The pointer, not the length, tells the two apart.
    EXPECT_NE(stored->GetString(2, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(stored->GetString(3, &length), nullptr);

    const DataResourceStringTableRow rows[] = {{"Empty", 1, 0}};
    EXPECT_EQ(m->AddResources(rows, 1), S_OK);
    ASSERT_EQ(m->GetStringTable(XString("Empty"), &stored), S_OK);
    EXPECT_EQ(stored->GetStringCount(), 0u);
    XContainer* asContainer = nullptr;
    EXPECT_EQ(m->GetContainer(XString("Empty"), &asContainer), E_FAIL);
}

TEST_F(DataResourceManagerTest, StaticTablesAddEveryRowAndReportTheLastFailure)
{
    // The third row repeats "I1" without the overwrite flag and is the only failure. The rows
    // before it are kept, so this table contributes two resources.
    const DataResourceIntRow ints[] = {{"I1", 0, 0, 1}, {"I2", 0, 0, 2}, {"I1", 0, 0, 3}};
    const DataResourceFloatRow floats[] = {{"F1", 0, 0, 0.5f}};
    const DataResourceUintRow uints[] = {{"U1", 0, 0, 7u}};
    const DataResourceStringRow strings[] = {{"S1", 0, 0, "s"}, {"S2", 0, 0, nullptr}};
    const DataResourceVectorRow vectors[] = {{"V1", 0, 0, {1, 2, 3}}};
    const DataResourceColorRow colours[] = {{"C1", 0, 0, {1, 2, 3, 4}}};
    // A container row stores the address of a GUID, so there has to be a variable for it to point
    // at.
    static const ZefGuid recordGuid = *DrmTestRecord::sClass.GetGuid();
    const DataResourceContainerRow containers[] = {{"R1", 0, 0, &recordGuid}, {"R2", 0, 0, nullptr}};
    DrmLogCapture log;
    EXPECT_EQ(m->AddResources(ints, 3), E_FAIL); // the repeated name
    EXPECT_EQ(m->AddResources(floats, 1), S_OK);
    EXPECT_EQ(m->AddResources(uints, 1), S_OK);
    EXPECT_EQ(m->AddResources(strings, 2), S_OK);
    EXPECT_EQ(m->AddResources(vectors, 1), S_OK);
    EXPECT_EQ(m->AddResources(colours, 1), S_OK);
    EXPECT_EQ(m->AddResources(containers, 2), S_OK);
    // The kinds contribute 2 integers, 1 float, 1 unsigned, 2 strings, 1 vector, 1 colour and 2
    // containers. "S2" and "R2" count too, although their rows give a null text and a null GUID.
    EXPECT_EQ(m->GetResourceCount(), 10u);
    XContainer* r1 = nullptr;
    EXPECT_EQ(m->GetContainer(XString("R1"), &r1), S_OK);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->GetClass(), &DrmTestRecord::sClass);

    // The walk keeps its position in this cursor and starts from 0. The final call, which answers
    // false, also empties `walk`, so no reference to the last resource lingers.
    uint32_t cursor = 0;
    ZefPtr<XDataResource> walk;
    std::vector<std::string> seen;
    while (m->GetNextResource(&cursor, &walk))
        seen.push_back(walk->GetName());
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_FALSE(walk);
}

TEST_F(DataResourceManagerTest, HeldResourcesCanBeNeitherDeletedNorRenamed)
{
    DrmLogCapture log;
    ASSERT_EQ(m->AddResource(XString("Held"), int32_t(1), 0, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("Other"), int32_t(2), 0, 0), S_OK);
    {
        ZefPtr<XDataResource> one = Resource("Held");
        ZefPtr<XDataResource> two = Resource("Held");
        EXPECT_EQ(m->DeleteResource(XString("Held")), E_FAIL);
        EXPECT_EQ(m->RenameResource(XString("Held"), XString("New")), E_FAIL);
    }
    EXPECT_NE(log.Text().find("Error deleting resource - resource still referenced (2objects) : Held\n"),
              std::string::npos);
    EXPECT_NE(log.Text().find("Error renaming resource - resource still referenced (2objects) : Held\n"),
              std::string::npos);
    // Both holders went with the scope above, so this refusal is due to the new name alone.
    EXPECT_EQ(m->RenameResource(XString("Held"), XString("Other")), E_FAIL);
    EXPECT_NE(log.Text().find("Error renaming resource - new resource already exists : Other\n"), std::string::npos);
    EXPECT_EQ(m->RenameResource(XString("Missing"), XString("X")), E_FAIL);
    EXPECT_NE(log.Text().find("Error renaming resource - resource not found : Missing\n"), std::string::npos);
    EXPECT_EQ(m->DeleteResource(XString("Missing")), E_FAIL);
    EXPECT_NE(log.Text().find("Error deleting resource - resource not found : Missing\n"), std::string::npos);

    // A rename carries the hooks along.
    ZefPtr<DataUpdateHook> hook = Hook("Held", 1);
    EXPECT_EQ(m->RenameResource(XString("Held"), XString("Renamed")), S_OK);
    EXPECT_FALSE(Resource("Held"));
    int32_t v = 5;
    EXPECT_EQ(Resource("Renamed")->SetInt(&v), S_OK);
    EXPECT_EQ(HookTrace(), "Renamed:1 ");
    // Releasing the hook after the rename must still find it in the list of the moved resource; if
    // it did not, the next change would run it again.
    hook.Reset();
    HookTrace().clear();
    v = 6;
    EXPECT_EQ(Resource("Renamed")->SetInt(&v), S_OK);
    EXPECT_EQ(HookTrace(), "");
    EXPECT_EQ(m->DeleteResource(XString("Renamed")), S_OK);
    EXPECT_EQ(m->GetResourceCount(), 1u);
}

TEST_F(DataResourceManagerTest, ReAddingPastADeletedSlotFindsTheExistingEntry)
{
    // Two slots; the one-letter names 'a' and 'c' hash to the same home slot (their codes are
    // both odd), so 'c' sits one step past 'a'.
    ASSERT_EQ(m->SetCapacities(2, 8), S_OK);
    ASSERT_EQ(m->AddResource(XString("a"), int32_t(1), 0, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("c"), int32_t(2), 0, 0), S_OK);
    ASSERT_EQ(m->DeleteResource(XString("a")), S_OK);
    // The search meets the deleted slot 1 before it reaches 'c' in slot 0. It may remember that
    // slot as free but has to go on looking; stopping there would store 'c' twice and make the
    // count 2.
    EXPECT_EQ(m->AddResource(XString("c"), int32_t(3), 0, kADR_Overwrite), S_OK);
    EXPECT_EQ(m->GetResourceCount(), 1u);
    int32_t value = 0;
    EXPECT_EQ(m->GetInt(XString("c"), &value), S_OK);
    EXPECT_EQ(value, 3);
    // Without the flag it is the same existing entry, refused as such.
    DrmLogCapture log;
    EXPECT_EQ(m->AddResource(XString("c"), int32_t(4), 0, 0), E_FAIL);
    EXPECT_EQ(log.Count("kADR_Overwrite flag if this is intentional! : c\n"), 1);
    // A new name takes the deleted slot.
    EXPECT_EQ(m->AddResource(XString("e"), int32_t(5), 0, 0), S_OK);
    EXPECT_EQ(m->GetResourceCount(), 2u);
    EXPECT_EQ(m->GetInt(XString("c"), &value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(m->GetInt(XString("e"), &value), S_OK);
    EXPECT_EQ(value, 5);
}

TEST_F(DataResourceManagerTest, AFullTableRefusesNewNames)
{
    ASSERT_EQ(m->SetCapacities(3, 4), S_OK);
    EXPECT_EQ(m->GetMaxInstances(), 3u);
    ASSERT_EQ(m->AddResource(XString("one"), int32_t(1), 0, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("two"), int32_t(2), 0, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("three"), int32_t(3), 0, 0), S_OK);
    DrmLogCapture log;
    // With no free slot the search goes once round the table and gives up. The message appears
    // because this search wants a place for a new name.
    EXPECT_EQ(m->AddResource(XString("four"), int32_t(4), 0, 0), E_FAIL);
    EXPECT_EQ(log.Text(),
              "XDataResourceManager::FindResource out of resource indices.  Increase 'DRM.MaxInstances'.\r\n");
    EXPECT_EQ(m->GetResourceCount(), 3u);
    // Existing names are still found and updated; a rename into the full table is refused.
    EXPECT_EQ(m->AddResource(XString("two"), int32_t(22), 0, kADR_Overwrite), S_OK);
    // The new name needs a free slot while the old one still occupies its own, so a rename fails
    // in a full table even though the count would not grow. The old name stays usable.
    EXPECT_EQ(m->RenameResource(XString("one"), XString("uno")), E_FAIL);
    int32_t v = 0;
    EXPECT_EQ(m->GetInt(XString("one"), &v), S_OK);
    // Lookups of a missing name stay silent.
    log.Clear();
    EXPECT_EQ(m->GetInt(XString("five"), &v), E_FAIL);
    EXPECT_EQ(log.Text(), "");
    // Capacities change only while the table is empty.
    EXPECT_EQ(m->SetCapacities(10, 4), E_FAIL);
}

TEST_F(DataResourceManagerTest, RepeatedLookupsThroughOneStringHitTheCache)
{
    XString name("Wind.Speed");
    ASSERT_EQ(m->AddResource(name, 3.0f, 0, 0), S_OK);
    uint16_t slot1 = 0, slot2 = 0;
    ASSERT_EQ(m->FindResource(name, &slot1, false), S_OK);
    // Goes through a separate string object of equal text, so the answer has to agree with the
    // first lookup whether or not the cache is used.
    ASSERT_EQ(m->FindResource(XString("Wind.Speed"), &slot2, false), S_OK);
    EXPECT_EQ(slot1, slot2);
    // A different text at a cached address is not mistaken for the cached name.
    XString other("Wind.Other");
    EXPECT_EQ(m->FindResource(other, &slot2, false), E_FAIL);
}

TEST_F(DataResourceManagerTest, LookupsByTextTellNamesOfOneHashApartAndFollowTheText)
{
    // "AQ" and "BA" have the same hash ((65 << 4) + 81 == (66 << 4) + 65), so they share a
    // home slot and only their texts tell them apart.
    ASSERT_EQ(m->AddResource(XString("AQ"), int32_t(1), 0, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("BA"), int32_t(2), 0, 0), S_OK);
    int32_t value = 0;
    EXPECT_EQ(m->GetInt("BA", &value), S_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(m->GetInt("AQ", &value), S_OK);
    EXPECT_EQ(value, 1);
    // Differs from "BA" in the first letter only and was not added, so it has to fail.
    EXPECT_EQ(m->GetInt("CA", &value), E_FAIL);
    // One buffer whose text changes between lookups: the cache keyed by its address answers
    // only while the text still names the cached resource.
    char text[3] = "AQ";
    // From the first "BA" on, each lookup finds the cache filled by the other text at the same
    // address. Trusting the address alone would return 1 for "BA".
    for (int round = 0; round < 3; ++round) {
        std::memcpy(text, "AQ", 3);
        EXPECT_EQ(m->GetInt(text, &value), S_OK);
        EXPECT_EQ(value, 1);
        std::memcpy(text, "BA", 3);
        EXPECT_EQ(m->GetInt(text, &value), S_OK);
        EXPECT_EQ(value, 2);
    }
    // A deleted name is gone from the cache and the table; its partner is still found.
    ASSERT_EQ(m->DeleteResource(XString("AQ")), S_OK);
    // "AQ" was added first and had the home slot, with "BA" one step further on. The search for
    // "BA" now has to step over the deleted slot instead of ending there.
    EXPECT_EQ(m->LookupText("AQ"), nullptr);
    ASSERT_NE(m->LookupText("BA"), nullptr);
    EXPECT_STREQ(m->LookupText("BA")->GetName(), "BA");
    // Every getter by text answers as its XString form does.
    DataResourceKind kind = kDRK_Undefined;
    EXPECT_EQ(m->GetResourceKind("BA", &kind), S_OK);
    EXPECT_EQ(kind, kDRK_Int32);
    EXPECT_EQ(m->GetResourceKind("AQ", &kind), E_FAIL);
    EXPECT_EQ(kind, kDRK_Undefined);
    float f = 0;
    EXPECT_EQ(m->GetFloat("BA", &f), E_FAIL);
    // A missing output pointer is told apart from a failed lookup: the name exists, and the answer
    // is E_POINTER and not E_FAIL.
    EXPECT_EQ(m->GetInt("BA", nullptr), E_POINTER);
    // The cast selects the overload that takes text. A null name is treated like one that is not
    // in the table.
    EXPECT_EQ(m->GetInt(static_cast<const char*>(nullptr), &value), E_FAIL);
    EXPECT_EQ(m->LookupText(nullptr), nullptr);
    ZefPtr<XDataResource> held;
    EXPECT_EQ(m->GetResource(static_cast<const char*>(nullptr), &held), E_FAIL);
    EXPECT_EQ(m->GetResource("BA", &held), S_OK);
    EXPECT_EQ(held.Get(), m->LookupText("BA"));
}

// Where a table of the given size puts names, by their hash and linear probing: a new name takes
// the first slot from its home slot that holds nothing, deleted slots included.
class SlotModel
{
public:
    explicit SlotModel(uint32_t size) : m_Names(size) {}
    // Needs at least one free slot, or the loop would not end, and does not look for the name
    // already being there. The test stays within both limits, with 2,000 distinct names in 3,000
    // slots.
    uint32_t Add(const std::string& name)
    {
        uint32_t at = ZefNameHash(name.c_str()) % uint32_t(m_Names.size());
        while (!m_Names[at].empty())
            at = (at + 1) % uint32_t(m_Names.size());
        m_Names[at] = name;
        return at;
    }
    // A plain empty string is enough here. The model is only asked where a new name goes, so it
    // needs no mark to keep later searches from stopping early.
    void Remove(uint32_t slot) { m_Names[slot].clear(); }

private:
    std::vector<std::string> m_Names;
};

TEST_F(DataResourceManagerTest, CrowdedNamesKeepTheirSlotsThroughDeletesAndRenames)
{
    // 2,000 names whose hashes lie side by side fill two thirds of 3,000 slots in long runs.
    ASSERT_EQ(m->SetCapacities(3000, 8), S_OK);
    SlotModel model(3000);
    std::vector<std::string> names;
    std::vector<uint32_t> slots;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("Game.Value." + std::to_string(i));
        // The value equals the index, so the final pass can tell that a name leads to its own
        // resource and not to a neighbour's.
        ASSERT_EQ(m->AddResource(XString(names.back().c_str()), int32_t(i), 0, 0), S_OK);
        slots.push_back(model.Add(names.back()));
    }
    // Every third name goes, every ninth is renamed (into the first free slot of its new name).
    for (int i = 0; i < 2000; i += 3) {
        ASSERT_EQ(m->DeleteResource(XString(names[size_t(i)].c_str())), S_OK);
        model.Remove(slots[size_t(i)]);
        names[size_t(i)].clear();
    }
    // The indices 1, 10, 19 and so on leave remainder 1 when divided by 3, so none of them was
    // deleted in the loop above.
    for (int i = 1; i < 2000; i += 9) {
        const std::string renamed = "Renamed." + std::to_string(i);
        uint16_t expectedFree = 0;
        // With the last argument true, a missing name still answers E_FAIL but writes the slot
        // where it would go. It is asked before the rename, while the old name still holds its
        // slot.
        ASSERT_EQ(m->FindResource(XString(renamed.c_str()), &expectedFree, true), E_FAIL);
        ASSERT_EQ(m->RenameResource(XString(names[size_t(i)].c_str()), XString(renamed.c_str())), S_OK);
        model.Remove(slots[size_t(i)]);
        slots[size_t(i)] = model.Add(renamed);
        EXPECT_EQ(slots[size_t(i)], expectedFree);
        names[size_t(i)] = renamed;
    }
    // Half of the deleted names come back, into the slots the model gives them.
    for (int i = 0; i < 2000; i += 6) {
        names[size_t(i)] = "Game.Value." + std::to_string(i);
        ASSERT_EQ(m->AddResource(XString(names[size_t(i)].c_str()), int32_t(i), 0, 0), S_OK);
        slots[size_t(i)] = model.Add(names[size_t(i)]);
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string& name = names[size_t(i)];
        int32_t value = -1;
        uint16_t slot = 0;
        // An emptied entry marks a name that was deleted and not brought back. Its original text
        // is rebuilt from the index to check that the table no longer finds it.
        if (name.empty()) {
            EXPECT_EQ(m->GetInt(("Game.Value." + std::to_string(i)).c_str(), &value), E_FAIL) << i;
            continue;
        }
        ASSERT_EQ(m->FindResource(name.c_str(), &slot, false), S_OK) << name;
        EXPECT_EQ(slot, slots[size_t(i)]) << name;
        EXPECT_EQ(m->GetInt(name.c_str(), &value), S_OK) << name;
        // Holds for renamed entries as well, since a rename moves the value along with the name.
        EXPECT_EQ(value, i) << name;
    }
    int32_t renamedAway = 0;
    // Index 1 was the first to be renamed. Its value lives on under "Renamed.1", and the old name
    // must no longer lead to it.
    EXPECT_EQ(m->GetInt("Game.Value.1", &renamedAway), E_FAIL);
}

TEST_F(DataResourceManagerTest, TheDumpListsEverySlot)
{
    ASSERT_EQ(m->SetCapacities(2, 4), S_OK);
    ASSERT_EQ(m->AddResource(XString("a"), 1.0f, 3, 0), S_OK);
    ASSERT_EQ(m->AddResource(XString("c"), "x", 3, 0), S_OK);
    ASSERT_EQ(m->DeleteResource(XString("c")), S_OK);
    // Capturing starts after the adds and the delete, so the text compared below comes from the
    // dump alone.
    DrmLogCapture log;
    EXPECT_EQ(m->DumpResources(), S_OK);
    // The rows follow the slots and not the order of adding: 'a' has code 97 and lands in slot 1,
    // and 'c' wrapped round to slot 0, which shows as deleted.
    EXPECT_EQ(log.Text(), "Current resources are:\r\n\t(0) NULL (deleted)\r\n\t(1) section 3 float32 'a'\r\n");
}

} // namespace
