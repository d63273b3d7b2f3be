/*
 * Exercises counted objects from creation through interface queries to destruction, using small
 * classes whose maps and destructors leave traces in file-level counters. CreateInstance hands out
 * an object with a count of zero, so a test must AddRef, query or wrap it in a ZefPtr before a
 * Release can destroy it. The gadget covers map lookup, the whole and its part a chained map with
 * shared counting, and the links the destruction of long and short chains. The fixture registers
 * the classes and zeroes the two counters before each test, but leaves the links' finishing list
 * alone.
 */
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace {

// As the second base of TestGadget this interface lies at a nonzero offset in the object, so a
// query for it must return an adjusted pointer and not the object's own address.
class ITestGadget : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{0B7E57A1-0000-4000-8000-000000000001}");
    virtual int Twist() = 0;

protected:
    ~ITestGadget() = default;
};

constexpr ZefGuid kCatchAllIid = ZefMakeGuid("{0B7E57A1-0000-4000-8000-0000000000CA}");
constexpr ZefGuid kRefusedIid = ZefMakeGuid("{0B7E57A1-0000-4000-8000-0000000000DE}");
constexpr ZefGuid kUnknownIid = ZefMakeGuid("{0B7E57A1-0000-4000-8000-0000000000FF}");

int sGadgetsDestroyed = 0;
int sCatchAllCalls = 0;

// A catch-all delegate that fails: the scan must go on past it.
ZefResult FailingCatchAll(ZefObjectBase*, const ZefGuid&, void**, uintptr_t)
{
    ++sCatchAllCalls;
    return E_FAIL;
}
// A delegate with its own GUID that fails: its failure is the answer.
ZefResult RefusingDelegate(ZefObjectBase*, const ZefGuid&, void**, uintptr_t)
{
    return E_INVALIDARG;
}

} // namespace

// The order of the map is part of the test: the failing catch-all stands before ITestGadget, so
// that interface is found only if the scan goes on after E_FAIL, while kRefusedIid has to stop at
// its own delegate with E_INVALIDARG.
class TestGadget : public ZefObjectBase, public ITestGadget
{
    ZEF_DECLARE_CLASS(TestGadget, ZefNoParent, "{0B7E57A1-0000-4000-8000-000000000010}")
    ZEF_DECLARE_INTERFACES()
public:
    ~TestGadget() override { ++sGadgetsDestroyed; }
    int Twist() override { return 42; }
    int Padding[3] = {};
};

ZEF_IMPLEMENT_CLASS(TestGadget, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(TestGadget)
ZEF_INTERFACE_ENTRY(TestGadget, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(nullptr, &FailingCatchAll, 0)
ZEF_INTERFACE_DELEGATE(&kRefusedIid, &RefusingDelegate, 0)
ZEF_INTERFACE_ENTRY(TestGadget, ITestGadget)
ZEF_INTERFACE_OFFSET(&kCatchAllIid, 0)
ZEF_END_INTERFACE_MAP()

// A plain object whose map holds only the identity entry.
class TestPlain : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestPlain, ZefNoParent, "{0B7E57A1-0000-4000-8000-000000000011}")
};
ZEF_IMPLEMENT_CLASS(TestPlain, ZefNoParent)

// An object that answers for a member part through a chained map: the part's own interfaces
// come from the part's map, and the part counts on its owner.
class ITestPart : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{0B7E57A1-0000-4000-8000-000000000002}");
    virtual int Turn() = 0;

protected:
    ~ITestPart() = default;
};

// AddRef and Release forward to Owner, so a reference to the part keeps the whole object alive and
// the part's own count stays at zero. Owner is an uncounted pointer, since a counted one would
// make the whole hold itself. It must be set before the first AddRef or Release, as the forwarding
// does not check for null.
class TestPart : public ZefObjectBase, public ITestPart
{
public:
    static const ZefInterfaceEntry sInterfaceMap[];
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override
    {
        return ZefInternalQueryInterface(static_cast<ZefObjectBase*>(this), sInterfaceMap, iid, out);
    }
    int AddRef() override { return Owner->AddRef(); }
    int Release() override { return Owner->Release(); }
    int Turn() override { return 7; }
    ZefObjectBase* Owner = nullptr;
};

// The row of nulls ends the scan; the map is passed without a length.
const ZefInterfaceEntry TestPart::sInterfaceMap[] = {
    {&ITestPart::kIid, 0, &ZefCastInterface<TestPart, ITestPart>},
    {nullptr, 0, nullptr},
};

namespace {
const ZefInterfaceEntry* TestPartMap(ZefObjectBase*, const ZefGuid&)
{
    return TestPart::sInterfaceMap;
}
// The part's offset inside its owner is measured when the first owner is made.
ZefChainData sPartChain = {0, &TestPartMap};
} // namespace

class TestWhole : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestWhole, ZefNoParent, "{0B7E57A1-0000-4000-8000-000000000012}")
    ZEF_DECLARE_INTERFACES()
public:
    TestWhole()
    {
        Part.Owner = this;
        // Distance in bytes between the two ZefObjectBase subobjects. It is the same for every
        // TestWhole, so later constructions write the same value again. The map points at
        // sPartChain and sees the offset once the first owner exists.
        sPartChain.MemberOffset = uintptr_t(reinterpret_cast<char*>(static_cast<ZefObjectBase*>(&Part)) -
                                            reinterpret_cast<char*>(static_cast<ZefObjectBase*>(this)));
    }
    TestPart Part;
};
ZEF_IMPLEMENT_CLASS(TestWhole, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(TestWhole)
ZEF_INTERFACE_ENTRY(TestWhole, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(nullptr, &ZefChainQueryInterface, &sPartChain)
ZEF_END_INTERFACE_MAP()

// A link of a chain: holds the next link and counts its destructions.
class TestLink : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestLink, ZefNoParent, "{0B7E57A1-0000-4000-8000-000000000013}")
public:
    ~TestLink() override
    {
        ++sGadgetsDestroyed;
        // Releasing Next before recording Id puts a nested destructor's record ahead of this
        // one's, so the list shows the nesting.
        if (Next != nullptr)
            Next->Release();
        sLinksFinished.push_back(Id);
    }
    // Owns one reference although it is a raw pointer: whoever sets it must have done the AddRef
    // that the destructor gives back.
    ZefObjectBase* Next = nullptr;
    int Id = 0;
    static inline std::vector<int> sLinksFinished;
};
ZEF_IMPLEMENT_CLASS(TestLink, ZefNoParent)

class ZefObjectBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        sGadgetsDestroyed = 0;
        sCatchAllCalls = 0;
    }
};

TEST_F(ZefObjectBaseTest, CountsStartAtZeroAndReleaseDestroysAtZero)
{
    ZefObjectBase* object = TestGadget::sClass.CreateInstance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->GetFlags(), kZefObjectModified);
    EXPECT_EQ(object->GetClassNumber(), TestGadget::sClass.GetSerial());
    EXPECT_EQ(TestGadget::sClass.GetLiveCount(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);

    // AddRef reports the old count and Release the new one, so two of each read 0, 1 and then 1,
    // 0.
    EXPECT_EQ(object->AddRef(), 0); // the count read before
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->Release(), 1); // the count after
    EXPECT_EQ(sGadgetsDestroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(sGadgetsDestroyed, 1);
    EXPECT_EQ(TestGadget::sClass.GetLiveCount(), 0);
    EXPECT_EQ(TestGadget::sClass.FirstInstance(), nullptr);
}

TEST_F(ZefObjectBaseTest, QueryInterfaceWalksTheMap)
{
    ZefPtr<ZefObjectBase> object = TestGadget::sClass.CreateInstance();
    ASSERT_TRUE(object);
    struct Case
    {
        const char* name;
        ZefGuid iid;
        ZefResult result;
        bool answers;
    };
    const Case cases[] = {
        {"identity", XUnknown::kIid, S_OK, true},
        {"object interface", ZefObjectBase::kIid, S_OK, true},
        {"cast entry after a failing catch-all", ITestGadget::kIid, S_OK, true},
        {"offset entry", kCatchAllIid, S_OK, true},
        {"own-GUID delegate failure is returned", kRefusedIid, E_INVALIDARG, false},
        {"unknown", kUnknownIid, E_NOINTERFACE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null start value shows that a failed query writes null itself instead of leaving
        // the caller's pointer alone.
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(c.iid, &answer), c.result);
        EXPECT_EQ(answer != nullptr, c.answers);
        if (answer) {
            // One reference is the ZefPtr's and one came with the answer. The Release below gives
            // the second back, so the next case starts from 1 again.
            EXPECT_EQ(object->GetRefCount(), 2);
            static_cast<XUnknown*>(answer)->Release();
        }
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    EXPECT_GT(sCatchAllCalls, 0);
    ZefPtr<ITestGadget> gadget = ZefQuery<ITestGadget>(object.Get());
    ASSERT_TRUE(gadget);
    EXPECT_EQ(gadget->Twist(), 42);
    EXPECT_EQ(static_cast<void*>(gadget.Get()),
              static_cast<void*>(static_cast<ITestGadget*>(static_cast<TestGadget*>(object.Get()))));
    // Without a place for the answer the query must fail before it takes a reference: the count
    // stays 2, one for object and one for gadget.
    EXPECT_EQ(object->QueryInterface(ITestGadget::kIid, nullptr), E_POINTER);
    EXPECT_EQ(object->GetRefCount(), 2);
}

TEST_F(ZefObjectBaseTest, IdentityAnswersTheFirstEntryOfAMinimalMap)
{
    ZefPtr<ZefObjectBase> object = TestPlain::sClass.CreateInstance();
    void* answer = nullptr;
    EXPECT_EQ(object->QueryInterface(XUnknown::kIid, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<void*>(object.Get()));
    static_cast<XUnknown*>(answer)->Release();
    EXPECT_EQ(object->QueryInterface(ITestGadget::kIid, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
}

TEST_F(ZefObjectBaseTest, ChainedMapAnswersForAMemberAndCountsOnTheOwner)
{
    ZefPtr<ZefObjectBase> whole = TestWhole::sClass.CreateInstance();
    ASSERT_TRUE(whole);
    auto* owner = static_cast<TestWhole*>(whole.Get());

    void* answer = nullptr;
    ASSERT_EQ(whole->QueryInterface(ITestPart::kIid, &answer), S_OK);
    auto* part = static_cast<ITestPart*>(static_cast<XUnknown*>(answer));
    EXPECT_EQ(part, static_cast<ITestPart*>(&owner->Part));
    EXPECT_EQ(part->Turn(), 7);
    EXPECT_EQ(whole->GetRefCount(), 2) << "the part's reference is the owner's";
    EXPECT_EQ(owner->Part.GetRefCount(), 0);
    part->Release();
    EXPECT_EQ(whole->GetRefCount(), 1);

    // What the member does not answer falls through the catch-all entry to the end of the map.
    answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(whole->QueryInterface(ITestGadget::kIid, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(whole->GetRefCount(), 1);
}

TEST_F(ZefObjectBaseTest, ReleaseThroughASecondInterfaceFreesTheWholeObject)
{
    ZefObjectBase* object = TestGadget::sClass.CreateInstance();
    ITestGadget* gadget = nullptr;
    // The query lifts the count from 0 to 1. The release below therefore has to destroy the
    // TestGadget starting from a pointer that is not the start of the object.
    ASSERT_EQ(object->QueryInterface(ITestGadget::kIid, reinterpret_cast<void**>(&gadget)), S_OK);
    EXPECT_EQ(gadget->Release(), 0);
    EXPECT_EQ(sGadgetsDestroyed, 1);
}

TEST_F(ZefObjectBaseTest, HoldersAddRefTheNewBeforeReleasingTheOld)
{
    ZefObjectBase* a = TestGadget::sClass.CreateInstance();
    ZefObjectBase* b = TestGadget::sClass.CreateInstance();
    XUnknown* holder = nullptr;
    ZefInterfaceInit(&holder, a);
    EXPECT_EQ(a->GetRefCount(), 1);
    // Releasing the old reference first would take the count from 1 to 0 and destroy a before it
    // could be counted again.
    ZefInterfaceAssign(&holder, a); // the same object again: count unchanged, nothing destroyed
    EXPECT_EQ(a->GetRefCount(), 1);
    ZefAssignRef(&holder, b); // a loses its only holder
    EXPECT_EQ(sGadgetsDestroyed, 1);
    EXPECT_EQ(b->GetRefCount(), 1);

    // Before pushes Slot away from offset zero, so an assignment that ignored the offset would
    // miss it.
    struct Owner
    {
        int Before;
        XUnknown* Slot;
    } owner{0, nullptr};
    ZefAssignRefAt(&owner, b, offsetof(Owner, Slot));
    EXPECT_EQ(owner.Slot, b);
    EXPECT_EQ(b->GetRefCount(), 2);
    ZefAssignRefAt(&owner, b, offsetof(Owner, Slot));
    EXPECT_EQ(b->GetRefCount(), 2);
    ZefSafeRelease(&owner.Slot);
    ZefSafeRelease(&owner.Slot); // an empty slot is left alone
    EXPECT_EQ(b->GetRefCount(), 1);
    ZefSafeRelease(&holder);
    EXPECT_EQ(sGadgetsDestroyed, 2);
}

TEST_F(ZefObjectBaseTest, ZefPtrCountsLikeAHolder)
{
    ZefObjectBase* raw = TestGadget::sClass.CreateInstance();
    {
        ZefPtr<ZefObjectBase> first(raw);
        EXPECT_EQ(raw->GetRefCount(), 1);
        ZefPtr<ZefObjectBase> second = first;
        EXPECT_EQ(raw->GetRefCount(), 2);
        const ZefPtr<ZefObjectBase>& same = second;
        second = same; // self-assignment keeps the count
        second = raw;
        EXPECT_EQ(raw->GetRefCount(), 2);
        // A move hands the reference over: second ends up empty and the count stays at 2.
        ZefPtr<ZefObjectBase> moved = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_EQ(raw->GetRefCount(), 2);
        moved.Reset();
        EXPECT_EQ(raw->GetRefCount(), 1);
    }
    EXPECT_EQ(sGadgetsDestroyed, 1);
}

TEST_F(ZefObjectBaseTest, ObjectsMadeAndReleasedOnSeveralThreadsKeepTheirClassConsistent)
{
    // The background loader makes and drops objects while the main thread does the same.
    ZefPtr<ZefObjectBase> shared = TestPlain::sClass.CreateInstance();
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < kRounds; ++i) {
                // Each thread makes 2000 objects here and 667 more in the rounds where i is
                // divisible by three, so the eight threads together create and drop 21336.
                ZefPtr<ZefObjectBase> mine = TestPlain::sClass.CreateInstance();
                // shared keeps its own reference until after the joins, so its count cannot fall
                // to zero while the threads copy it.
                ZefPtr<ZefObjectBase> also = shared; // counted from every thread at once
                if (i % 3 == 0)
                    mine = TestPlain::sClass.CreateInstance();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(TestPlain::sClass.GetLiveCount(), 1);
    int listed = 0;
    for (ZefObjectBase* o = TestPlain::sClass.FirstInstance(); o; o = o->NextInstance())
        ++listed;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(TestPlain::sClass.FirstInstance(), shared.Get());
}

TEST_F(ZefObjectBaseTest, AtomicCountHelpers)
{
    uint16_t count = 5;
    // Increment returns the value before and decrement the value after, so both answer 5. The
    // calls after them take the count through 6, 5 and 4.
    EXPECT_EQ(ZefIncrementAndGetOld16(&count), 5);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(ZefDecrementAndGet16(&count), 5);
    ZefAtomicIncrement16(&count);
    ZefAtomicDecrement16(&count);
    ZefAtomicDecrement16(&count);
    EXPECT_EQ(count, 4);
}

TEST_F(ZefObjectBaseTest, NamedEntryLookup)
{
    struct Entry
    {
        const char* Name;
        int Value;
    };
    // The row with a null name ends the table. Of the two beta rows the first wins, and a null
    // search name must not match the end row.
    const Entry table[] = {{"alpha", 1}, {"beta", 2}, {"beta", 3}, {nullptr, 0}};
    ASSERT_NE(ZefFindNamedEntry(table, "beta"), nullptr);
    EXPECT_EQ(ZefFindNamedEntry(table, "beta")->Value, 2);
    EXPECT_EQ(ZefFindNamedEntry(table, "gamma"), nullptr);
    EXPECT_EQ(ZefFindNamedEntry(table, nullptr), nullptr);
}

TEST_F(ZefObjectBaseTest, CountHoldsPastSixteenBits)
{
    // A 16-bit count would wrap to 0 at 65536 and read 4464 at 70000, where the 4464th release
    // would reach zero with 65536 holders left.
    for (size_t holders : {size_t(65535), size_t(65536), size_t(70000)}) {
        SCOPED_TRACE(holders);
        // The fill value is a temporary holder with a reference of its own; it is gone by the end
        // of this statement, so the count equals the vector's size.
        std::vector<ZefPtr<ZefObjectBase>> held(holders, ZefPtr<ZefObjectBase>(TestGadget::sClass.CreateInstance()));
        EXPECT_EQ(held[0]->GetRefCount(), int(holders));
        held.resize(1);
        EXPECT_EQ(held[0]->GetRefCount(), 1);
        EXPECT_EQ(sGadgetsDestroyed, 0);
        held.clear();
        EXPECT_EQ(sGadgetsDestroyed, 1);
        sGadgetsDestroyed = 0;
    }
}

namespace {

void ExpectCountSticksAtItsLimit()
{
    // Starts one below the limit: the first increment reaches it and the second leaves it there. A
    // decrement at the limit reports the limit and not one less, so an object whose count got this
    // high is not destroyed by its releases.
    uint32_t count = kZefRefCountStuck - 1;
    EXPECT_EQ(ZefIncrementAndGetOld32(&count), kZefRefCountStuck - 1);
    EXPECT_EQ(ZefIncrementAndGetOld32(&count), kZefRefCountStuck);
    EXPECT_EQ(count, kZefRefCountStuck);
    EXPECT_EQ(ZefDecrementAndGet32(&count), kZefRefCountStuck);
    EXPECT_EQ(count, kZefRefCountStuck);
    count = 1;
    EXPECT_EQ(ZefDecrementAndGet32(&count), 0u);
    // A release too many sticks too, instead of wrapping to a count that a later release frees.
    EXPECT_EQ(ZefDecrementAndGet32(&count), kZefRefCountStuck);
    EXPECT_EQ(ZefIncrementAndGetOld32(&count), kZefRefCountStuck);
    EXPECT_EQ(count, kZefRefCountStuck);
}

} // namespace

TEST_F(ZefObjectBaseTest, CountSticksAtItsLimitInsteadOfWrapping)
{
    ExpectCountSticksAtItsLimit();
}

TEST_F(ZefObjectBaseTest, CountSticksAtItsLimitWithASecondThreadAlive)
{
    // With a second thread the counts take atomic instructions; the limits hold the same.
    std::promise<void> done;
    // This thread waits on the future and so stays alive through the checks; joining it before
    // set_value would block forever.
    std::thread second([finished = done.get_future()]() mutable { finished.wait(); });
    ExpectCountSticksAtItsLimit();
    // Two threads add 100000 each, and an increment lost between them would leave less than
    // 200000. The sum is read after the join, when no other thread touches it.
    uint32_t shared = 0;
    std::thread adder([&shared] {
        for (int i = 0; i < 100000; ++i)
            ZefIncrementAndGetOld32(&shared);
    });
    for (int i = 0; i < 100000; ++i)
        ZefIncrementAndGetOld32(&shared);
    adder.join();
    EXPECT_EQ(shared, 200000u);
    done.set_value();
    second.join();
}

TEST_F(ZefObjectBaseTest, ReleasingALongChainDoesNotNestItsDestructorsDeeply)
{
    // Destructors that simply nested would go 300000 deep and could exhaust the stack. Release has
    // to break the nesting and still finish the entire chain before it returns, as the checks
    // after it demand.
    constexpr int kLinks = 300000;
    ZefObjectBase* head = nullptr;
    for (int i = 0; i < kLinks; ++i) {
        auto* link = static_cast<TestLink*>(TestLink::sClass.CreateInstance());
        // This reference passes to whatever points at the link: head for now, then the Next of the
        // link made after it. The handover itself changes no count.
        link->AddRef();
        link->Next = head;
        head = link;
    }
    EXPECT_EQ(TestLink::sClass.GetLiveCount(), kLinks);
    head->Release();
    TestLink::sLinksFinished.clear();
    EXPECT_EQ(sGadgetsDestroyed, kLinks);
    EXPECT_EQ(TestLink::sClass.GetLiveCount(), 0);
}

TEST_F(ZefObjectBaseTest, AShortChainIsDestroyedInsideItsOwnersDestructor)
{
    // An owned object may still reach its owner while it goes: the owner's destructor finishes last.
    TestLink::sLinksFinished.clear();
    ZefObjectBase* head = nullptr;
    for (int id = 3; id >= 1; --id) {
        auto* link = static_cast<TestLink*>(TestLink::sClass.CreateInstance());
        link->AddRef();
        link->Next = head;
        link->Id = id;
        head = link;
    }
    head->Release();
    // Link 1 releases 2 inside its destructor and 2 releases 3, so 3 finishes first. Destruction
    // put off until the owner was done would give 1, 2, 3.
    EXPECT_EQ(TestLink::sLinksFinished, (std::vector<int>{3, 2, 1}));
    TestLink::sLinksFinished.clear();
}
