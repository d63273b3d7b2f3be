// The field-by-field graph comparison: every kind of field, deep against identity mode,
// transient fields, and graphs that loop back on themselves.
#include "engine/runtime/described/ZefGraphComparison.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/engine/runtime/described/TestContainers.h"

#include <gtest/gtest.h>

namespace {
// The cast down from what CreateInstance returns is unchecked, so T must be the class its sClass
// creates.
template <class T> ZefPtr<T> ComparisonMake()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// A record with a child, names and values, built the same way every time.
ZefPtr<TestDerivedRecord> Sample()
{
    ZefPtr<TestDerivedRecord> record = ComparisonMake<TestDerivedRecord>();
    record->m_Name = "root";
    float* values = record->m_Values.Edit(2);
    values[0] = 1.5f;
    values[1] = -2.0f;
    XString* names = record->m_Names.Edit(1);
    names[0] = "first";
    ZefPtr<TestRecord> child = ComparisonMake<TestRecord>();
    child->m_Count = 3;
    // The list must hold the child by itself, because the local pointer lets go when this function
    // returns.
    EXPECT_EQ(record->m_Children.Append(child.Get()), S_OK);
    record->m_Link = ComparisonMake<TestRecord>();
    return record;
}

// A fresh comparison object serves each call, so nothing noted in one comparison can reach the
// next. The result is 0 for equal graphs and 1 for a difference.
ZefResult Compare(XContainer* reference, XContainer* graph, uint32_t mode = ZefGraphComparison::kCompareDeep)
{
    ZefGraphComparison comparison;
    comparison.SetReference(reference);
    comparison.SetMode(mode);
    return comparison.Compare(graph);
}
} // namespace

TEST(GraphComparisonTest, EqualGraphsAndEveryKindOfDifference)
{
    ZefPtr<TestDerivedRecord> reference = Sample();
    // The temporary from Sample() lives until the end of the whole statement, so the raw pointer
    // stays valid during the comparison.
    EXPECT_EQ(Compare(reference.Get(), Sample().Get()), 0);
    EXPECT_EQ(Compare(reference.Get(), reference.Get(), ZefGraphComparison::kCompareIdentity), 0);
    // The contents match, but the child and link are other objects, which identity mode counts as
    // a difference.
    EXPECT_EQ(Compare(reference.Get(), Sample().Get(), ZefGraphComparison::kCompareIdentity), 1);

    struct Case
    {
        const char* Name;
        void (*Change)(TestDerivedRecord*);
    };
    // Each case changes one thing in a fresh sample, so a failure names one kind of field. "child
    // count" appends a null: the list grows from 1 to 2 while its first child stays equal.
    const Case cases[] = {
        {"number", [](TestDerivedRecord* r) { r->m_Count = 8; }},
        {"string", [](TestDerivedRecord* r) { r->m_Name = "other"; }},
        {"value array", [](TestDerivedRecord* r) { r->m_Values.Edit(2)[1] = 0.0f; }},
        {"string array", [](TestDerivedRecord* r) { r->m_Names.Edit(1)[0] = "second"; }},
        {"child field", [](TestDerivedRecord* r) { r->m_Children[0]->m_Count = 4; }},
        {"child count", [](TestDerivedRecord* r) { EXPECT_EQ(r->m_Children.Append(nullptr), S_OK); }},
        {"missing link", [](TestDerivedRecord* r) { r->m_Link = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<TestDerivedRecord> changed = Sample();
        c.Change(changed.Get());
        EXPECT_EQ(Compare(reference.Get(), changed.Get()), 1);
    }
    EXPECT_EQ(Compare(reference.Get(), ComparisonMake<TestRecord>().Get()), 1);
    // A null on one side is an ordinary difference, whichever side it is.
    EXPECT_EQ(Compare(nullptr, reference.Get()), 1);
    EXPECT_EQ(Compare(reference.Get(), nullptr), 1);
}

TEST(GraphComparisonTest, TransientFieldsDoNotCount)
{
    ZefPtr<TestDerivedRecord> changed = Sample();
    changed->m_Temp = 99;
    EXPECT_EQ(Compare(Sample().Get(), changed.Get()), 0);
}

TEST(GraphComparisonTest, LoopsCompareOnce)
{
    ZefPtr<TestDerivedRecord> a = Sample();
    ZefPtr<TestDerivedRecord> b = Sample();
    // Each root becomes its own second child, so a comparison that followed links without noting
    // where it had been would never end.
    EXPECT_EQ(a->m_Children.Append(a.Get()), S_OK);
    EXPECT_EQ(b->m_Children.Append(b.Get()), S_OK);
    EXPECT_EQ(Compare(a.Get(), b.Get()), 0);
    b->m_Count = 1;
    EXPECT_EQ(Compare(a.Get(), b.Get()), 1);
    // Index 1 is the link to itself, after the sample's child at 0. Left in place, it would keep
    // each root alive for good.
    EXPECT_EQ(a->m_Children.Remove(1), S_OK);
    EXPECT_EQ(b->m_Children.Remove(1), S_OK);
}
