/*
 * Exercises the runtime class system through small classes defined here: registration, set-up on
 * first creation, live-instance lists, services, listeners, instance ids and batches. The static
 * test classes wait as pending until the fixture's SetUp registers them, and tests then create
 * objects by GUID through the core. Set-up functions and service destructors write to file-level
 * counters and name lists, which is how the tests see order and repetition. The core, the class
 * lists and the tracking state are shared by the whole process, so a test must undo what it
 * registers and drop the objects it makes, or later counts go wrong.
 */
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/described/XDxFieldManager.h"
#include "engine/runtime/object/ZefClassListeners.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefInstanceBatch.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// Names in the order their set-up functions ran. This list and the set-up counters are not reset
// by SetUp, because a class that has been set up stays so for the rest of the process.
std::vector<std::string> sInitOrder;
int sAnimalInits = 0;
int sDogInits = 0;
// Read by InitFlaky on each call, so a test can make set-up fail first and succeed later without
// touching the class.
bool sFailFlakyInit = true;
int sServicesDestroyed = 0;
std::vector<std::string> sServiceDestroyOrder;

ZefResult InitAnimal(ZefClass* cls)
{
    ++sAnimalInits;
    sInitOrder.push_back(cls->GetName());
    return S_OK;
}
ZefResult InitDog(ZefClass* cls)
{
    ++sDogInits;
    sInitOrder.push_back(cls->GetName());
    return S_OK;
}
ZefResult InitFlaky(ZefClass*)
{
    return sFailFlakyInit ? E_FAIL : S_OK;
}

// These constants repeat the GUID strings given in the class declarations below. The two must stay
// equal, or lookups by constant miss the class.
constexpr ZefGuid kDogGuid = ZefMakeGuid("{C1A55E50-0000-4000-8000-000000000002}");
constexpr ZefGuid kFlakyGuid = ZefMakeGuid("{C1A55E50-0000-4000-8000-000000000003}");
// Belongs to no class in this file, so it stands for a failed lookup.
constexpr ZefGuid kNobodyGuid = ZefMakeGuid("{C1A55E50-0000-4000-8000-0000000000FF}");
// Service B sorts before service A, so a pass meets B (still held by A) first.
constexpr ZefGuid kServiceBGuid = ZefMakeGuid("{5E7C1CE0-0000-4000-8000-000000000001}");
constexpr ZefGuid kServiceAGuid = ZefMakeGuid("{5E7C1CE0-0000-4000-8000-000000000002}");
} // namespace

// A root class without a GUID: the tests reach it through sClass or as the parent of TestDog,
// never by a GUID lookup.
class TestAnimal : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestAnimal, ZefNoParent, ZEF_NO_GUID)
};
class TestDog : public TestAnimal
{
    ZEF_DECLARE_CLASS(TestDog, TestAnimal, "{C1A55E50-0000-4000-8000-000000000002}")
};
class TestPuppy : public TestDog
{
    ZEF_DECLARE_CLASS(TestPuppy, TestDog, "{C1A55E50-0000-4000-8000-000000000004}")
};
class TestFlaky : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestFlaky, ZefNoParent, "{C1A55E50-0000-4000-8000-000000000003}")
};

// The trailing arguments set optional properties. TestPuppy gives none, so it has no set-up
// function and does not take over TestDog's kind, which the set-up order and task band checks
// depend on.
ZEF_IMPLEMENT_CLASS(TestAnimal, ZefNoParent, .Initialise = &InitAnimal)
ZEF_IMPLEMENT_CLASS(TestDog, TestAnimal, .Kind = kZefKindLogicEntity, .Initialise = &InitDog)
ZEF_IMPLEMENT_CLASS(TestPuppy, TestDog)
ZEF_IMPLEMENT_CLASS(TestFlaky, ZefNoParent, .Initialise = &InitFlaky)

class TestServiceB : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestServiceB, ZefNoParent, "{5E7C1CE0-0000-4000-8000-000000000001}")
public:
    ~TestServiceB() override
    {
        ++sServicesDestroyed;
        sServiceDestroyOrder.push_back("B");
    }
};
// Service A holds service B for as long as it lives.
class TestServiceA : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestServiceA, ZefNoParent, "{5E7C1CE0-0000-4000-8000-000000000002}")
public:
    // The letter is recorded before the lookup, and the lookup runs while the core may be in the
    // middle of releasing services.
    ~TestServiceA() override
    {
        ++sServicesDestroyed;
        sServiceDestroyOrder.push_back("A");
        if (LookUpOnDestroy)
            sLookedUp = ZefGetCore()->GetService(*LookUpOnDestroy);
    }
    // A counted reference. As a member it is let go after the destructor body has run, so "A" is
    // recorded before this release can destroy service B.
    ZefPtr<XUnknown> Held;
    // Null by default, so the destructor asks the core for nothing unless a test sets this. The
    // GUID pointed to must outlive the service.
    const ZefGuid* LookUpOnDestroy = nullptr;
    // Static because the test reads it after the service that wrote it has been destroyed.
    static inline XUnknown* sLookedUp = nullptr;
};
ZEF_IMPLEMENT_CLASS(TestServiceB, ZefNoParent, .Kind = kZefKindService)
ZEF_IMPLEMENT_CLASS(TestServiceA, ZefNoParent, .Kind = kZefKindService)

class ZefClassTest : public ::testing::Test
{
protected:
    // Runs before each test, so registering must also succeed when an earlier test has left
    // nothing pending. The service records are cleared here because the tests compare them with
    // absolute values.
    void SetUp() override
    {
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        core = ZefGetCore();
        sServicesDestroyed = 0;
        sServiceDestroyOrder.clear();
    }
    ZefCore* core = nullptr;
};

TEST_F(ZefClassTest, RegistrationPutsClassesWithAGuidInTheCore)
{
    EXPECT_TRUE(TestDog::sClass.IsRegistered());
    EXPECT_EQ(core->FindClass(kDogGuid), &TestDog::sClass);
    EXPECT_EQ(core->FindAddedClass(kDogGuid), &TestDog::sClass);
    EXPECT_EQ(core->FindClass(kNobodyGuid), nullptr);
    EXPECT_STREQ(TestDog::sClass.GetName(), "TestDog");
    EXPECT_EQ(TestDog::sClass.GetClassInfo()->InstanceSize, sizeof(TestDog));
    EXPECT_EQ(TestAnimal::sClass.GetParent(), &TestAnimal::sClass); // a root names itself
    EXPECT_LT(TestAnimal::sClass.GetSerial(), TestDog::sClass.GetSerial());

    // The class table is kept in GUID order.
    for (int i = 1; i < core->ClassCount(); ++i) {
        // Strictly less, so the check also rules out two entries with the same GUID.
        EXPECT_LT(ZefCompareGuid(*core->ClassAt(i - 1)->GetGuid(), *core->ClassAt(i)->GetGuid()), 0);
    }
    // An index equal to the count is one past the end and must give null.
    EXPECT_EQ(core->ClassAt(core->ClassCount()), nullptr);

    bool inKind = false;
    for (int i = 0; i < core->KindCount(kZefKindLogicEntity); ++i)
        inKind |= core->KindAt(kZefKindLogicEntity, i) == &TestDog::sClass;
    EXPECT_TRUE(inKind);

    // The registry is reached by querying the core object for the interface, and must give the
    // same answers as the core's own lookup.
    ZefPtr<ZefClassRegistry> registry = ZefQuery<ZefClassRegistry>(static_cast<ZefObjectBase*>(core));
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->FindClass(kDogGuid), &TestDog::sClass);
    EXPECT_EQ(registry->FindClassByName("TestPuppy"), &TestPuppy::sClass);
    EXPECT_EQ(registry->FindClassByName("NoSuchClass"), nullptr);
}

// Needs a process in which neither TestAnimal nor its descendants have been set up yet, as the
// first assertion checks. The counts of exactly 1 depend on that too.
TEST_F(ZefClassTest, CreatingAChildInitialisesTheParentFirstAndOnce)
{
    sInitOrder.clear();
    ASSERT_FALSE(TestAnimal::sClass.IsInitialised());
    ZefPtr<ZefObjectBase> puppy = ZefCreateInstance(ZefMakeGuid("{C1A55E50-0000-4000-8000-000000000004}"));
    ASSERT_TRUE(puppy);
    EXPECT_EQ(puppy->GetClass(), &TestPuppy::sClass);
    // TestPuppy is missing from the list because it has no set-up function. Creating it still sets
    // up its whole chain of parents, root first.
    EXPECT_EQ(sInitOrder, (std::vector<std::string>{"TestAnimal", "TestDog"}));
    ZefPtr<ZefObjectBase> dog = ZefCreateInstance(kDogGuid);
    ZefPtr<ZefObjectBase> dog2 = ZefCreateInstance(kDogGuid);
    EXPECT_EQ(sAnimalInits, 1);
    EXPECT_EQ(sDogInits, 1);
    EXPECT_TRUE(TestPuppy::sClass.IsDerivedFrom(&TestAnimal::sClass));
    EXPECT_FALSE(TestAnimal::sClass.IsDerivedFrom(&TestDog::sClass));

    // Live instances, newest first.
    EXPECT_EQ(TestDog::sClass.GetLiveCount(), 2);
    EXPECT_EQ(TestDog::sClass.FirstInstance(), dog2.Get());
    EXPECT_EQ(TestDog::sClass.FirstInstance()->NextInstance(), dog.Get());
    // The band follows the kind given to the object's own class. TestDog is registered as a logic
    // entity, while its child TestPuppy, which names no kind, falls under Other.
    EXPECT_EQ(ZefGetTaskBand(dog.Get()), ZefTaskBand::LogicEntity);
    EXPECT_EQ(ZefGetTaskBand(puppy.Get()), ZefTaskBand::Other);

    ZefSubclassIterator it;
    // With false the walk from TestAnimal gives TestDog and ends, although TestPuppy lies one
    // level further down, so false keeps to direct children.
    EXPECT_EQ(it.First(&TestAnimal::sClass, false), &TestDog::sClass);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.First(&TestDog::sClass, true), &TestPuppy::sClass);
    EXPECT_EQ(it.Next(), nullptr);
}

TEST_F(ZefClassTest, UnknownClassGuidFailsCleanly)
{
    ErrorReportCapture capture;
    EXPECT_EQ(ZefCreateInstance(kNobodyGuid), nullptr);
    EXPECT_EQ(capture.Occurrences("Unable to resolve class!"), 1);
    EXPECT_EQ(capture.Text(), "Unable to resolve class!\n");

    // Starts as a non-null junk value, so the null seen afterwards proves that the failing call
    // wrote to it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core->CreateInstanceAndQuery(kNobodyGuid, ZefObjectBase::kIid, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZefClassTest, CreateAndQueryDestroysTheObjectWhenTheQueryFails)
{
    // Compared as a difference, so dogs alive for other reasons do not matter.
    int before = TestDog::sClass.GetLiveCount();
    void* out = reinterpret_cast<void*>(1);
    // TestDog can be created but does not offer this interface, so the failure comes after the
    // object exists. The unchanged live count shows that the half-finished result was destroyed.
    EXPECT_EQ(core->CreateInstanceAndQuery(kDogGuid, ZefClassRegistry::kIid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TestDog::sClass.GetLiveCount(), before);
    EXPECT_EQ(core->CreateInstanceAndQuery(kDogGuid, ZefObjectBase::kIid, &out), S_OK);
    ASSERT_NE(out, nullptr);
    // The caller receives exactly one reference and owns it. The Release below gives it back, and
    // without it the dog would stay in the live list and upset later counts.
    EXPECT_EQ(static_cast<ZefObjectBase*>(out)->GetRefCount(), 1);
    static_cast<ZefObjectBase*>(out)->Release();
}

TEST_F(ZefClassTest, InitialiseFailureIsReturnedAndRetriedLater)
{
    sFailFlakyInit = true;
    // A failed set-up leaves the class uninitialised, which is what lets the later call try again.
    EXPECT_EQ(TestFlaky::sClass.Initialise(), E_FAIL);
    EXPECT_FALSE(TestFlaky::sClass.IsInitialised());
    // Creation calls the create function all the same.
    ZefPtr<ZefObjectBase> object = ZefCreateInstance(kFlakyGuid);
    EXPECT_TRUE(object);
    sFailFlakyInit = false;
    EXPECT_EQ(TestFlaky::sClass.Initialise(), S_OK);
    EXPECT_TRUE(TestFlaky::sClass.IsInitialised());
    EXPECT_EQ(ZefFindClassByName("TestFlaky"), &TestFlaky::sClass);
}

namespace {
int sSelfMakingInits = 0;
// Declared ahead because the class definition below takes its address before the body appears.
ZefResult InitSelfMaking(ZefClass* cls);
} // namespace

// A class whose set-up makes an instance of itself (a singleton making its one object, a schema
// reading an object's defaults).
class TestSelfMaking : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestSelfMaking, ZefNoParent, "{C1A55E50-0000-4000-8000-000000000005}")
};
ZEF_IMPLEMENT_CLASS(TestSelfMaking, ZefNoParent, .Initialise = &InitSelfMaking)

namespace {
ZefResult InitSelfMaking(ZefClass* cls)
{
    ++sSelfMakingInits;
    // Runs while the class is still being set up, so this creation must not start set-up again, or
    // the two would call each other without end. The object is dropped on return, having served
    // only to prove that creation works.
    ZefPtr<ZefObjectBase> object = cls->CreateInstance();
    return object ? S_OK : E_FAIL;
}
} // namespace

TEST_F(ZefClassTest, SetUpThatMakesAnInstanceOfItsOwnClassRunsOnce)
{
    ZefPtr<ZefObjectBase> object = TestSelfMaking::sClass.CreateInstance();
    ASSERT_TRUE(object);
    EXPECT_EQ(sSelfMakingInits, 1);
    EXPECT_TRUE(TestSelfMaking::sClass.IsInitialised());
    // Only the outer object remains; the one made during set-up is already gone.
    EXPECT_EQ(TestSelfMaking::sClass.GetLiveCount(), 1);
    EXPECT_EQ(ZefFindClassByName("TestSelfMaking"), &TestSelfMaking::sClass);
}

TEST_F(ZefClassTest, ServicesAreHeldByTheCore)
{
    // No service registered: a new object each time, owned by the caller.
    XUnknown* first = core->GetService(kServiceBGuid);
    // A lookup adds no reference, and a fresh object starts with a count of zero. Each one
    // therefore needs an AddRef and Release pair to be destroyed, which brings the destroyed count
    // to 2.
    XUnknown* second = core->GetService(kServiceBGuid);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    first->AddRef();
    first->Release();
    second->AddRef();
    second->Release();
    EXPECT_EQ(sServicesDestroyed, 2);

    ZefObjectBase* service = ZefCreateInstance(kServiceBGuid);
    EXPECT_EQ(core->RegisterService(kServiceBGuid, service), S_OK);
    EXPECT_EQ(core->GetService(kServiceBGuid), service);
    // The single reference is the table's own, taken by RegisterService; the lookup just before
    // added none.
    EXPECT_EQ(service->GetRefCount(), 1);

    // Held by a caller too: S_FALSE, and it stays.
    service->AddRef();
    EXPECT_EQ(core->ReleaseService(kServiceBGuid), S_FALSE);
    EXPECT_EQ(core->GetService(kServiceBGuid), service);
    EXPECT_EQ(sServicesDestroyed, 2);
    service->Release();

    // Held only by the table: released, destroyed, gone.
    EXPECT_EQ(core->ReleaseService(kServiceBGuid), S_OK);
    EXPECT_EQ(sServicesDestroyed, 3);
    // The entry went with the successful release, so a second release or an unregister finds
    // nothing and fails.
    EXPECT_EQ(core->ReleaseService(kServiceBGuid), E_FAIL);
    EXPECT_EQ(core->UnregisterService(kServiceBGuid, nullptr), E_FAIL);
}

TEST_F(ZefClassTest, RegisteringOverAServiceReleasesTheOldOne)
{
    ZefObjectBase* a = ZefCreateInstance(kServiceBGuid);
    ZefObjectBase* b = ZefCreateInstance(kServiceBGuid);
    EXPECT_EQ(core->RegisterService(kServiceBGuid, a), S_OK);
    EXPECT_EQ(core->RegisterService(kServiceBGuid, b), S_OK);
    // The table held the only reference to the first object, so replacing the entry destroys it at
    // once, while the second stays until it is unregistered.
    EXPECT_EQ(sServicesDestroyed, 1);
    EXPECT_EQ(core->UnregisterService(kServiceBGuid, b), S_OK);
    EXPECT_EQ(sServicesDestroyed, 2);
}

TEST_F(ZefClassTest, ReleaseAllServicesReleasesFromTheOutsideIn)
{
    auto* b = ZefCreateInstance(kServiceBGuid);
    auto* a = static_cast<TestServiceA*>(ZefCreateInstance(kServiceAGuid));
    EXPECT_EQ(core->RegisterService(kServiceBGuid, b), S_OK);
    EXPECT_EQ(core->RegisterService(kServiceAGuid, a), S_OK);
    a->Held = core->GetService(kServiceBGuid);
    // One reference from the table and one from the Held member of service A.
    EXPECT_EQ(b->GetRefCount(), 2);

    // Service B comes first in GUID order but has two references, so it cannot go yet. Releasing A
    // drops its hold on B, bringing B to the table's one reference, and B can then be released in
    // turn.
    EXPECT_EQ(core->ReleaseAllServices(), S_OK);
    EXPECT_EQ(sServiceDestroyOrder, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(core->ServiceCount(), 0);
}

TEST_F(ZefClassTest, ReleaseAllServicesKeepsServicesHeldElsewhere)
{
    ZefPtr<ZefObjectBase> kept = ZefCreateInstance(kServiceBGuid);
    EXPECT_EQ(core->RegisterService(kServiceBGuid, kept.Get()), S_OK);
    // Success does not mean an empty table: a service with a reference from outside stays
    // registered, so this test has to unregister it itself.
    EXPECT_EQ(core->ReleaseAllServices(), S_OK);
    EXPECT_EQ(core->GetService(kServiceBGuid), kept.Get());
    EXPECT_EQ(core->UnregisterService(kServiceBGuid, kept.Get()), S_OK);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

// The table stays during a pass: a destructor asking for a service that is still registered
// gets that very service, not a new unregistered one.
TEST_F(ZefClassTest, ADestructorDuringReleaseAllServicesFindsTheRegisteredServices)
{
    // The reference held here keeps service B registered through the pass, so that A's destructor
    // has something to find.
    ZefPtr<ZefObjectBase> kept = ZefCreateInstance(kServiceBGuid);
    EXPECT_EQ(core->RegisterService(kServiceBGuid, kept.Get()), S_OK);
    auto* a = static_cast<TestServiceA*>(ZefCreateInstance(kServiceAGuid));
    EXPECT_EQ(core->RegisterService(kServiceAGuid, a), S_OK);
    a->LookUpOnDestroy = &kServiceBGuid;
    TestServiceA::sLookedUp = nullptr;
    EXPECT_EQ(core->ReleaseAllServices(), S_OK);
    EXPECT_EQ(sServiceDestroyOrder, (std::vector<std::string>{"A"}));
    // A lookup that missed the table would have created a new object, and the pointers would
    // differ.
    EXPECT_EQ(TestServiceA::sLookedUp, kept.Get());
    EXPECT_EQ(core->UnregisterService(kServiceBGuid, kept.Get()), S_OK);
}

TEST_F(ZefClassTest, CoreTexts)
{
    // Read without being set in this test, so it checks the value the core reports by default.
    EXPECT_STREQ(core->GetServerAddress(), "localhost");
    core->SetAppName("Brantle");
    EXPECT_STREQ(core->GetAppName(), "Brantle");
    core->SetUserName("player");
    EXPECT_STREQ(core->GetUserName(), "player");
}

TEST_F(ZefClassTest, LiveInstancesAreReported)
{
    ZefPtr<ZefObjectBase> one = ZefCreateInstance(kDogGuid);
    ZefPtr<ZefObjectBase> two = ZefCreateInstance(kDogGuid);
    ErrorReportCapture capture;
    EXPECT_TRUE(TestDog::sClass.ReportLiveInstances());
    // The whole text is compared, so this needs exactly two dogs alive in the process, with none
    // left over from other tests.
    EXPECT_EQ(capture.Text(), "xxx Warning: 2 instances of 'TestDog' active on program termination\n");
    capture.Clear();
    // Covers more than this test's classes, hence a lower bound. A class with no live instances,
    // such as TestPuppy here, gets no line.
    EXPECT_GE(ZefReportLiveInstances(), 1);
    EXPECT_EQ(capture.Occurrences("xxx Warning: 2 instances of 'TestDog' active on program termination\n"), 1);
    EXPECT_EQ(capture.Occurrences("'TestPuppy'"), 0);

    XString listing;
    TestDog::sClass.PrintInstances(listing);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(listing).rfind("Complete list of instances:\n", 0), 0u);
    EXPECT_NE(std::string(listing).find(std::string(ZefObjectToText(one.Get()))), std::string::npos);
}

TEST_F(ZefClassTest, ClassListenersHearOfInitialisation)
{
    // Lives on the stack, so its count is only recorded and reaching zero deletes nothing. That
    // lets the test read refs after the listener has been removed.
    struct Listener final : XClassListener
    {
        ZefResult QueryInterface(const ZefGuid&, void** out) override
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        int AddRef() override { return refs++; }
        int Release() override { return --refs; }
        void ClassInitialised(ZefClass* cls) override { initialised.push_back(cls->GetName()); }
        void ClassRemoved(ZefClass* cls) override { removed.push_back(cls->GetName()); }
        int refs = 0;
        std::vector<std::string> initialised, removed;
    } listener;
    // The simpler listener kind has no reference count, so its owner must take it off the list
    // before it goes out of scope.
    struct Plain final : ZefListener
    {
        void Notify(ZefClass*) override { ++calls; }
        int calls = 0;
    } plain;

    EXPECT_EQ(ZefAddClassListener(&listener), S_OK);
    ZefGetClassListenerList().Add(&plain);
    EXPECT_EQ(listener.refs, 1);

    const ZefClassInfo info = {"TestLocalClass", 0, nullptr, nullptr, 0};
    {
        ZefClass local(&info, nullptr, nullptr, kZefKindGeneric, nullptr);
        EXPECT_EQ(local.Initialise(), S_OK);
        // A second call succeeds but announces nothing, which is why each listener has a single
        // entry for it below.
        EXPECT_EQ(local.Initialise(), S_OK);
        // Unlinked by hand before the destructor runs at the end of the block. The removal list
        // still holds one name, so the destructor does not announce it again.
        local.Unlink();
    }
    EXPECT_EQ(listener.initialised, std::vector<std::string>{"TestLocalClass"});
    EXPECT_EQ(listener.removed, std::vector<std::string>{"TestLocalClass"});
    // One call in all, though the class was both initialised and unlinked, so this kind of
    // listener does not hear of both events.
    EXPECT_EQ(plain.calls, 1);

    EXPECT_EQ(ZefRemoveClassListener(&listener), S_OK);
    // Removing it twice fails and leaves the count at 0 instead of releasing a reference the list
    // no longer holds.
    EXPECT_EQ(ZefRemoveClassListener(&listener), E_FAIL);
    EXPECT_EQ(listener.refs, 0);
    ZefGetClassListenerList().Remove(&plain);
}

TEST_F(ZefClassTest, ClassesLeaveTheirListsInAnyOrderAndTheListsStayWhole)
{
    // Pending, registered and initialised classes, dropped from the front, the back and the middle
    // of their lists: the walks see exactly the classes still alive, each once.
    auto names = [] {
        // The walk takes a plain function pointer, so the lambda captures nothing and receives the
        // vector through the user argument. Other classes are filtered out by name prefix, and the
        // sort below frees the checks from the order of the walk.
        std::vector<std::string> seen;
        ZefForEachClass(
            [](ZefClass* cls, void* user) {
                const std::string name = cls->GetName();
                if (name.rfind("TestListed", 0) == 0)
                    static_cast<std::vector<std::string>*>(user)->push_back(name);
            },
            &seen);
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    // Filled completely before any class takes the address of an element, since a later push_back
    // could move the elements. Declared before the classes, so it is also destroyed after them.
    std::vector<ZefClassInfo> infos;
    const char* const kNames[] = {"TestListed0", "TestListed1", "TestListed2", "TestListed3", "TestListed4",
                                  "TestListed5", "TestListed6", "TestListed7", "TestListed8"};
    for (const char* name : kNames)
        infos.push_back({name, 0, nullptr, nullptr, 0});
    std::vector<std::unique_ptr<ZefClass>> classes(infos.size());
    auto make = [&](int i) {
        classes[size_t(i)] = std::make_unique<ZefClass>(&infos[size_t(i)], nullptr, nullptr, kZefKindGeneric, nullptr);
    };
    // 3-5 registered, 6-8 initialised, 0-2 pending.
    for (int i = 3; i < 9; ++i)
        make(i);
    // Classes 3 to 8 exist at this point and become registered. Classes 0 to 2 are made after this
    // call, which is what leaves them pending.
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
    for (int i = 6; i < 9; ++i)
        EXPECT_EQ(classes[size_t(i)]->Initialise(), S_OK);
    for (int i = 0; i < 3; ++i)
        make(i);
    EXPECT_FALSE(classes[0]->IsRegistered());
    EXPECT_TRUE(classes[3]->IsRegistered());
    EXPECT_EQ(names().size(), 9u);
    for (int i : {8, 6, 0, 4}) // an initialised class first, a pending one, a registered one
        classes[size_t(i)].reset();
    EXPECT_EQ(names(),
              (std::vector<std::string>{"TestListed1", "TestListed2", "TestListed3", "TestListed5", "TestListed7"}));
    const ZefClassInfo lateInfo = {"TestListed9", 0, nullptr, nullptr, 0};
    auto late = std::make_unique<ZefClass>(&lateInfo, nullptr, nullptr, kZefKindGeneric, nullptr);
    // Registers the late class together with 1 and 2, which were still pending. A list damaged by
    // the earlier removals would show up here as a lost or repeated class.
    ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
    EXPECT_TRUE(late->IsRegistered());
    EXPECT_EQ(late->Initialise(), S_OK);
    for (int i : {2, 7, 1})
        classes[size_t(i)].reset();
    late.reset();
    EXPECT_EQ(names(), (std::vector<std::string>{"TestListed3", "TestListed5"}));
    // Destroys 3 and 5, the last two; the other slots are already null.
    classes.clear();
    EXPECT_TRUE(names().empty());
    // The engine's own classes are all still there.
    int engineClasses = 0;
    ZefForEachClass([](ZefClass*, void* user) { ++*static_cast<int*>(user); }, &engineClasses);
    EXPECT_GT(engineClasses, 3);
    EXPECT_NE(ZefFindClassByName("TestPuppy"), nullptr);
}

namespace {
// An in-memory tag field standing in for the dynamic field manager.
struct MapTagField final : ZefInstanceTagField
{
    // Looks up with find, because indexing would insert a null entry for each unknown object and
    // spoil the test that the map ends up empty.
    void* GetTag(ZefObjectBase* object) override
    {
        auto it = tags.find(object);
        return it == tags.end() ? nullptr : it->second;
    }
    // A null tag erases the entry, so an empty map means that no object has a record left.
    void SetTag(ZefObjectBase* object, void* tag) override
    {
        if (tag)
            tags[object] = tag;
        else
            tags.erase(object);
    }
    std::map<ZefObjectBase*, void*> tags;
};
} // namespace

TEST_F(ZefClassTest, ObjectsAsTextByAddress)
{
    ZefPtr<ZefObjectBase> dog = ZefCreateInstance(kDogGuid);
    XString text = ZefObjectToText(dog.Get());
    ASSERT_EQ(text.GetLength(), 18); // "0x" and 16 digits
    ZefObjectBase* found = nullptr;
    EXPECT_EQ(ZefTextToObject(text, &found), S_OK);
    EXPECT_EQ(found, dog.Get());
    // Turning text into an object adds no reference, so the caller must hold one of its own to
    // keep the result.
    EXPECT_EQ(dog->GetRefCount(), 1);

    // Valid memory that holds no object. The lookup must refuse its address and not hand back a
    // pointer to an int.
    int notAnObject = 0;
    char bogus[40];
    snprintf(bogus, sizeof bogus, "0x%p", static_cast<void*>(&notAnObject));
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case refused[] = {
        {"zero", "0x0"},       {"no digits", "0x"},   {"trailing junk", "0x12zz"}, {"not a live object", bogus},
        {"plain word", "dog"}, {"short id", "{1234}"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Reset to junk for each case, so a null left by the previous case cannot hide a call that
        // fails to clear the result.
        found = reinterpret_cast<ZefObjectBase*>(1);
        EXPECT_EQ(ZefTextToObject(c.text, &found), E_FAIL);
        EXPECT_EQ(found, nullptr);
    }
    EXPECT_STREQ(ZefObjectToText(nullptr), "");
}

TEST_F(ZefClassTest, ObjectsAsTextByInstanceId)
{
    // Tracking is given a pointer to this field, so it must stay alive until the clean-up call at
    // the end.
    MapTagField field;
    ZefSetInstanceTracking(true, true, &field);
    {
        ZefPtr<ZefObjectBase> dog = ZefCreateInstance(kDogGuid);
        ZefPtr<ZefObjectBase> other = ZefCreateInstance(kDogGuid);
        XString text = ZefObjectToText(dog.Get());
        // Two braces around 32 characters, unlike the 18 characters of the address form, so the
        // length alone tells which form was used.
        ASSERT_EQ(text.GetLength(), 34);
        EXPECT_EQ(text.GetText()[0], '{');
        EXPECT_EQ(text.GetText()[33], '}');

        ZefObjectBase* found = nullptr;
        EXPECT_EQ(ZefTextToObject(text, &found), S_OK);
        EXPECT_EQ(found, dog.Get());
        XString upper(text);
        upper.ToUpper();
        EXPECT_EQ(ZefTextToObject(upper, &found), S_OK);
        EXPECT_EQ(found, dog.Get());

        // An invalid digit spoils its group, so nothing is found.
        XString spoiled(text);
        // Keeps only the opening brace, then adds "g" and the text from its third character on.
        // The result has the same 34 characters with just the first digit wrong, so the refusal
        // cannot be due to its length.
        EXPECT_EQ(spoiled.SetLength(1), S_OK);
        EXPECT_EQ(spoiled.Append("g"), S_OK);
        EXPECT_EQ(spoiled.Append(text.GetText() + 2), S_OK);
        EXPECT_EQ(ZefTextToObject(spoiled, &found), E_FAIL);

        auto* record = static_cast<ZefInstanceRecord*>(field.GetTag(dog.Get()));
        ASSERT_NE(record, nullptr);
        EXPECT_GT(record->TraceDepth, 0);
    }
    // Checked before the clean-up call, which shows that the records went when the two objects
    // died at the end of the block and not through clean-up.
    EXPECT_TRUE(field.tags.empty()); // records go with their objects
    EXPECT_EQ(ZefCleanUpInstanceTracking(), S_OK);
}

TEST_F(ZefClassTest, TrackingKeepsRecordsInTheDynamicInstanceTagField)
{
    // Made before tracking starts, so it never gets a record and its text falls back to the
    // address form.
    ZefPtr<ZefObjectBase> early = ZefCreateInstance(kDogGuid);
    ASSERT_EQ(ZefStartInstanceTracking(true, true), S_OK);
    // Peek only looks and creates no manager, so a non-null result shows that starting the
    // tracking made one.
    XDxFieldManager* manager = XDxFieldManager::Peek();
    ASSERT_NE(manager, nullptr);
    XDxField* tag = manager->FindField("InstanceTag");
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->IsInterface());

    ZefPtr<ZefObjectBase> dog = ZefCreateInstance(kDogGuid);
    ZefPtr<ZefObjectBase> kept = ZefCreateInstance(kDogGuid);
    EXPECT_NE(tag->GetObject(dog.Get()), nullptr);
    EXPECT_EQ(tag->GetObject(early.Get()), nullptr) << "made before tracking started";
    EXPECT_EQ(ZefObjectToText(early.Get()).GetLength(), 18);

    XString text = ZefObjectToText(dog.Get());
    ASSERT_EQ(text.GetLength(), 34);
    ZefObjectBase* found = nullptr;
    EXPECT_EQ(ZefTextToObject(text, &found), S_OK);
    EXPECT_EQ(found, dog.Get());

    // The record goes with its object (the leak checker sees any left behind).
    dog = nullptr;
    EXPECT_EQ(ZefTextToObject(text, &found), E_FAIL);

    // The shut-down's release of services leaves the manager to tracking until it is cleaned up.
    EXPECT_EQ(core->ReleaseAllServices(), S_OK);
    EXPECT_EQ(XDxFieldManager::Peek(), manager);
    // The id text is taken while tracking still runs; after clean-up the same object yields only
    // its address form, and the old id finds nothing.
    XString keptText = ZefObjectToText(kept.Get());
    EXPECT_EQ(ZefCleanUpInstanceTracking(), S_OK);
    // The record of the object still alive is freed here (the leak checker sees any left behind).
    EXPECT_EQ(ZefTextToObject(keptText, &found), E_FAIL);
    EXPECT_EQ(ZefObjectToText(kept.Get()).GetLength(), 18);
    EXPECT_EQ(XDxFieldManager::Peek(), nullptr) << "held by nothing but the service table, it goes with tracking";
}

TEST_F(ZefClassTest, TrackingStaysOffWhileItsSettingsAreOff)
{
    // Setting up with the settings off counts as success but starts nothing, so objects keep the
    // address form.
    ASSERT_EQ(ZefSetUpInstanceTracking(), S_OK);
    EXPECT_EQ(XDxFieldManager::Peek(), nullptr) << "no field manager is asked for";
    ZefPtr<ZefObjectBase> dog = ZefCreateInstance(kDogGuid);
    EXPECT_EQ(ZefObjectToText(dog.Get()).GetLength(), 18);
    EXPECT_FALSE(ZefInstanceIdsOn());
}

TEST(ZefStaticRegistration, RecordsAreFiledAndFoundByGuid)
{
    static int callbacks = 0;
    // The records are linked to each other through Next and not copied into a container here, so
    // they are static and outlive the lists. The callback can use the counter without capturing it
    // because that is static too.
    static ZefStaticRegistration a{nullptr, 5, &kDogGuid, "a", nullptr, [](ZefStaticRegistration*) { ++callbacks; }};
    static ZefStaticRegistration b{nullptr, 5, &kFlakyGuid, "b", nullptr, nullptr};
    static ZefStaticRegistration c{nullptr, 5, &kDogGuid, "c", nullptr, nullptr};
    static ZefStaticRegistration bad{nullptr, 13, &kDogGuid, "bad", nullptr, nullptr};
    // A queue call takes the head of a chain: a brings b with it, and c brings the bad record.
    a.Next = &b;
    ZefQueueStaticRegistration(&a);
    c.Next = &bad;
    ZefQueueStaticRegistration(&c);
    {
        ErrorReportCapture capture;
        // Registry number 13 is refused with one report, and the error is returned at the end, yet
        // the valid records are filed all the same: a, b and c give the count of 3.
        EXPECT_EQ(ZefFileStaticRegistrations(), E_INVALIDARG);
        EXPECT_EQ(capture.Count(), 1);
    }
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(ZefRegistrationCount(5), 3);

    ZefRegistryIterator it;
    ASSERT_EQ(ZefRegistryFindFirst(kDogGuid, 5, &it), S_OK);
    std::vector<std::string> found;
    for (ZefStaticRegistration* r = it.Get(); r; r = it.Next())
        found.push_back(static_cast<const char*>(r->Data1));
    // Both records with this GUID come back, c before a, and b is skipped because its GUID
    // differs.
    EXPECT_EQ(found, (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(ZefRegistryFindFirst(kNobodyGuid, 5, &it), E_FAIL);
    EXPECT_EQ(ZefRegistryFindFirst(kDogGuid, 99, &it), E_INVALIDARG);
    // Empties the registries so that no later test meets these records.
    EXPECT_EQ(ZefClearRegistrations(), S_OK);
    EXPECT_EQ(ZefRegistrationCount(5), 0);
}

namespace {
// The class's instance list, newest first, walked under its lock.
std::vector<ZefObjectBase*> ListedInstances(ZefClass& cls)
{
    // The pointers carry no references, so the result is good only while the caller keeps the
    // objects alive.
    std::vector<ZefObjectBase*> listed;
    // Held for the whole walk, since an instance linked or removed half-way would change the chain
    // being followed.
    std::lock_guard<ZefLock> lock(cls.InstanceLock());
    for (ZefObjectBase* o = cls.FirstInstance(); o != nullptr; o = o->NextInstance())
        listed.push_back(o);
    return listed;
}
} // namespace

// A batch links its instances in one step when it ends, in the order single adds would have;
// removing an instance of the class while it is open (a creation failing half-way) joins what
// is chained first, so the list never loses or keeps a wrong object. Other classes are untouched.
TEST_F(ZefClassTest, AnInstanceBatchJoinsTheListOnceAndSurvivesARemovalHalfWay)
{
    ZefPtr<ZefObjectBase> before = ZefCreateInstance(kDogGuid);
    // Already includes the dog made just above, so the later checks count only what the batch
    // adds.
    const int live = TestDog::sClass.GetLiveCount();
    std::vector<ZefPtr<ZefObjectBase>> made;
    ZefPtr<ZefObjectBase> puppy;
    {
        ZefInstanceBatch batch(&TestDog::sClass);
        for (int i = 0; i < 3; ++i)
            made.emplace_back(ZefCreateInstance(kDogGuid));
        // Another class goes to its list at once.
        puppy = ZefCreateInstance(ZefMakeGuid("{C1A55E50-0000-4000-8000-000000000004}"));
        EXPECT_EQ(TestPuppy::sClass.FirstInstance(), puppy.Get());
        // The three dogs are held by the batch alone: the puppy is not among them, and the class's
        // count and first instance stay as they were until the chain is joined.
        EXPECT_EQ(batch.GetPendingCount(), 3);
        EXPECT_EQ(TestDog::sClass.GetLiveCount(), live);
        EXPECT_EQ(TestDog::sClass.FirstInstance(), before.Get());
        // The middle one goes: the chain is joined first, then it is unlinked.
        made[1].Reset();
        EXPECT_EQ(batch.GetPendingCount(), 0);
        EXPECT_EQ(TestDog::sClass.GetLiveCount(), live + 2);
        made.emplace_back(ZefCreateInstance(kDogGuid));
        EXPECT_EQ(batch.GetPendingCount(), 1);
    }
    EXPECT_EQ(TestDog::sClass.GetLiveCount(), live + 3);
    std::vector<ZefObjectBase*> listed = ListedInstances(TestDog::sClass);
    ASSERT_GE(listed.size(), 4u);
    // The fourth dog joined last, when the batch ended, so it leads, followed by the third and the
    // first. The removed one leaves no gap, and the dog from before the batch comes after them.
    const std::vector<ZefObjectBase*> newest = {made[3].Get(), made[2].Get(), made[0].Get(), before.Get()};
    EXPECT_EQ(std::vector<ZefObjectBase*>(listed.begin(), listed.begin() + 4), newest);
    EXPECT_EQ(int(listed.size()), TestDog::sClass.GetLiveCount());
    made.clear();
    EXPECT_EQ(TestDog::sClass.GetLiveCount(), live);
    EXPECT_EQ(TestDog::sClass.FirstInstance(), before.Get());
}

// Batches nest: each class's instances wait for their own batch; an empty batch changes nothing.
TEST_F(ZefClassTest, NestedInstanceBatchesKeepTheirOwnClasses)
{
    const int dogs = TestDog::sClass.GetLiveCount();
    const int puppies = TestPuppy::sClass.GetLiveCount();
    ZefPtr<ZefObjectBase> dog;
    ZefPtr<ZefObjectBase> puppy;
    {
        ZefInstanceBatch outer(&TestDog::sClass);
        {
            ZefInstanceBatch inner(&TestPuppy::sClass);
            // Open for the parent class, yet the dog created next does not go to it: a batch takes
            // only instances of exactly its own class.
            ZefInstanceBatch unused(&TestAnimal::sClass);
            // The dog passes by the two inner batches and waits in the outer one, so the batch
            // opened last does not simply take what is created.
            dog = ZefCreateInstance(kDogGuid);
            puppy = ZefCreateInstance(ZefMakeGuid("{C1A55E50-0000-4000-8000-000000000004}"));
            EXPECT_EQ(outer.GetPendingCount(), 1);
            EXPECT_EQ(inner.GetPendingCount(), 1);
        }
        // Ending the inner batch publishes the puppy alone. The dog count does not move until the
        // outer batch ends as well.
        EXPECT_EQ(TestPuppy::sClass.GetLiveCount(), puppies + 1);
        EXPECT_EQ(TestPuppy::sClass.FirstInstance(), puppy.Get());
        EXPECT_EQ(TestDog::sClass.GetLiveCount(), dogs);
    }
    EXPECT_EQ(TestDog::sClass.GetLiveCount(), dogs + 1);
    EXPECT_EQ(TestDog::sClass.FirstInstance(), dog.Get());
}
