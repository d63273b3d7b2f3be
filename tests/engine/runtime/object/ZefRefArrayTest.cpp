/*
 * Checks growth, reference counting and refusals of ZefRefArray, then the growth rule of the plain
 * PtrArray. Counted records the references the array takes and gives back, so a test can tell a
 * moved element from one that was released and counted again. ErrorReportCapture counts the
 * reports that refused calls make.
 */
#include "engine/runtime/object/ZefRefArray.h"
#include "engine/runtime/memory/PtrArray.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A counted stand-in that only records its count.
struct Counted final : XUnknown
{
    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override
    {
        ++adds;
        return refs++;
    }
    // Reaching zero does not delete the object: the tests own it on the stack or in a vector and
    // read the count after the array has gone.
    int Release() override { return --refs; }
    int refs = 0;
    int adds = 0;
};
} // namespace

TEST(ZefRefArray, GrowthDoublesItsStep)
{
    struct Step
    {
        int inserts;
        int capacity;
        int step;
    };
    // A full array takes the current step as its new capacity and then doubles the step: the fifth
    // insert finds 4 and 8 and leaves 8 and 16. inserts is a running total, and the rows for 4 and
    // 8 fill the array without growing it.
    const Step steps[] = {{1, 4, 8}, {4, 4, 8}, {5, 8, 16}, {8, 8, 16}, {9, 16, 32}, {17, 32, 64}, {33, 64, 128}};
    ZefRefArray array;
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetGrowthStep(), 4);
    int done = 0;
    for (const Step& s : steps) {
        for (; done < s.inserts; ++done) {
            ASSERT_NE(array.Append(nullptr), nullptr);
        }
        SCOPED_TRACE(s.inserts);
        EXPECT_EQ(array.GetCapacity(), s.capacity);
        EXPECT_EQ(array.GetGrowthStep(), s.step);
    }
}

TEST(ZefRefArray, GrowingMovesTheElementsWithTheirReferences)
{
    Counted object;
    {
        ZefRefArray array;
        for (int i = 0; i < 300; ++i)
            ASSERT_NE(array.Append(&object), nullptr);
        EXPECT_EQ(object.refs, 300);
        EXPECT_EQ(object.adds, 300); // one per append: the growth steps count nothing
        for (int i = 0; i < array.GetCount(); ++i)
            ASSERT_EQ(array.At(i), &object);
    }
    EXPECT_EQ(object.refs, 0);
}

TEST(ZefRefArray, StepOfZeroStillGrowsUpToTheLimit)
{
    ErrorReportCapture capture;
    ZefRefArray array;
    // One more than 16384, which makes the array take its step of 32768 as capacity. Growing past
    // that then has to work with a step of 0 and goes to kMaxCount.
    for (int i = 0; i < 16385; ++i)
        array.Append(nullptr);
    EXPECT_EQ(array.GetCapacity(), 32768);
    EXPECT_EQ(array.GetGrowthStep(), 0); // doubled past 0x8000
    for (int i = array.GetCount(); i < 32769; ++i)
        array.Append(nullptr);
    EXPECT_EQ(array.GetCapacity(), ZefRefArray::kMaxCount);
    while (array.GetCount() < ZefRefArray::kMaxCount)
        array.Append(nullptr);
    Counted extra;
    EXPECT_EQ(array.Append(&extra), nullptr); // full: refused, nothing held
    EXPECT_EQ(extra.refs, 0);
    EXPECT_EQ(array.GetCount(), ZefRefArray::kMaxCount);
    EXPECT_EQ(array.SetSize(ZefRefArray::kMaxCount + 1), E_INVALIDARG);
    EXPECT_EQ(capture.Count(), 2);
}

TEST(ZefRefArray, InsertEraseAndSetSizeKeepCountsBalanced)
{
    std::vector<Counted> objects(6);
    {
        ZefRefArray array;
        for (int i = 0; i < 4; ++i)
            array.Append(&objects[size_t(i)]);
        ASSERT_EQ(array.GetCapacity(), 4);
        // Inserting at the front of a full array moves the others without recounting them.
        XUnknown** slot = array.Insert(0, &objects[4]);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(*slot, &objects[4]);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(objects[size_t(i)].refs, 1);
        }
        EXPECT_EQ(array.At(1), &objects[0]);

        // The range is half open: positions 1 and 2 go, which held objects 0 and 1, and objects 4,
        // 2 and 3 remain.
        EXPECT_EQ(array.EraseRange(1, 3), 1);
        EXPECT_EQ(objects[0].refs, 0);
        EXPECT_EQ(objects[1].refs, 0);
        EXPECT_EQ(array.GetCount(), 3);
        EXPECT_EQ(array.At(1), &objects[2]);
        EXPECT_EQ(array.Items()[3], nullptr); // vacated slots are null

        ZefRefArray copy(array);
        EXPECT_EQ(objects[2].refs, 2);
        EXPECT_EQ(array.SetSize(1), S_OK); // exactly the dropped ones are released
        EXPECT_EQ(objects[4].refs, 2);
        EXPECT_EQ(objects[2].refs, 1);
        EXPECT_EQ(objects[3].refs, 1);
        EXPECT_EQ(array.SetSize(3), S_OK);
        EXPECT_EQ(array.At(1), nullptr);
        EXPECT_EQ(array.At(2), nullptr);

        // copy held 4, 2 and 3, while array now holds 4 and two nulls, so 2 and 3 lose their last
        // reference and 4 ends at two again.
        EXPECT_EQ(copy.Assign(array), S_OK);
        EXPECT_EQ(objects[2].refs, 0);
        EXPECT_EQ(objects[4].refs, 2);
        ErrorReportCapture capture;
        EXPECT_EQ(array.Insert(7, &objects[5]), nullptr);
        EXPECT_EQ(capture.Count(), 1);
        array.Clear();
        EXPECT_EQ(array.GetCapacity(), 0);
        EXPECT_EQ(array.GetGrowthStep(), 4);
    }
    for (const Counted& c : objects) {
        EXPECT_EQ(c.refs, 0);
    }
}

TEST(PtrArray, GrowsByHalfOrByWhatIsAsked)
{
    PtrArray array;
    EXPECT_EQ(array.Grow(1), S_OK);
    EXPECT_EQ(array.Capacity(), 1u);
    array.Free();

    int values[10];
    EXPECT_EQ(array.Grow(10), S_OK);
    for (int& v : values) {
        EXPECT_EQ(array.PushBack(&v), S_OK);
    }
    EXPECT_EQ(array.Capacity(), 10u);
    // Capacity grows by half or by the amount asked, whichever is more: 10 + 5 beats 10 + 1, and
    // below 15 + 20 beats 15 + 7. The amount is added to the capacity, not to the size of 10.
    EXPECT_EQ(array.Grow(1), S_OK);
    EXPECT_EQ(array.Capacity(), 15u);
    EXPECT_EQ(array.Grow(20), S_OK);
    EXPECT_EQ(array.Capacity(), 35u);
    EXPECT_EQ(array.Size(), 10u);
    EXPECT_EQ(array.First[9], &values[9]);
    array.Free();
}
