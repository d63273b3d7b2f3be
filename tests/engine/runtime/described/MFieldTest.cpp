// Array fields: shared copy-on-write storage, capacities, reference-array editing, stored form.
#include "tests/engine/runtime/described/TestContainers.h"
#include "tests/support/RecordingObjectStream.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

namespace {

// A new instance starts with no reference counted, and the ZefPtr takes the first one. The cast is
// unchecked, so T has to be the very type its sClass creates.
template <class T> ZefPtr<T> FieldMake()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Looks the field up by its described name, "Values" for m_Values. The cast is unchecked, so only
// array fields may be asked for.
const MField* FieldOf(const char* name)
{
    return static_cast<const MField*>(TestDerivedRecord::sClass.FindField(name));
}

} // namespace

// There is one shared empty block for each element kind, and new objects point at it instead of
// owning a block. Code that compares or frees blocks has to expect the same pointer in unrelated
// objects.
TEST(MField, ArraysStartOnTheSharedEmptyBlock)
{
    ZefPtr<TestDerivedRecord> a = FieldMake<TestDerivedRecord>();
    ZefPtr<TestDerivedRecord> b = FieldMake<TestDerivedRecord>();
    EXPECT_TRUE(a->m_Values.GetBlock()->IsSharedEmpty());
    EXPECT_EQ(a->m_Values.GetBlock(), b->m_Values.GetBlock());
    EXPECT_EQ(a->m_Values.GetBlock(), MFieldBlock::GetEmpty(MFieldElementKind::Plain));
    EXPECT_EQ(a->m_Names.GetBlock(), MFieldBlock::GetEmpty(MFieldElementKind::String));
    EXPECT_EQ(a->m_Children.GetBlock(), MFieldBlock::GetEmpty(MFieldElementKind::ContainerRef));
    EXPECT_EQ(a->m_Values.GetCount(), 0u);
}

// Cloning copies only the block pointer and raises its count to 2. The first Edit through either
// holder must then move that holder to a block of its own, or the write would show in both.
TEST(MField, CopyOnWriteAfterCopy)
{
    ZefPtr<TestDerivedRecord> source = FieldMake<TestDerivedRecord>();
    float* v = source->m_Values.Edit(2);
    v[0] = 1;
    v[1] = 2;
    MFieldBlock* sourceBlock = source->m_Values.GetBlock();

    ZefPtr<XContainer> copy(XContainer::Clone(source.Get()));
    TestDerivedRecord* c = static_cast<TestDerivedRecord*>(copy.Get());
    EXPECT_EQ(c->m_Values.GetBlock(), sourceBlock);
    EXPECT_EQ(sourceBlock->GetRefCount(), 2u);

    // Edit takes the new total and not the number to add, so 3 on an array of two appends one. The
    // old values are carried over.
    float* w = c->m_Values.Edit(3); // append one
    w[2] = 3;
    EXPECT_NE(c->m_Values.GetBlock(), sourceBlock);
    EXPECT_EQ(source->m_Values.GetBlock(), sourceBlock);
    EXPECT_EQ(source->m_Values.GetCount(), 2u);
    EXPECT_EQ(c->m_Values.GetCount(), 3u);
    EXPECT_EQ(c->m_Values[0], 1.0f);
    EXPECT_EQ(c->m_Values[2], 3.0f);
    // Moving the copy to its own block gave up its reference, so the source is the sole holder
    // again and can be edited in place.
    EXPECT_EQ(sourceBlock->GetRefCount(), 1u);
}

// Capacity is counted in bytes. The first block is exact, 5 floats or 20 bytes; the sixth float
// needs 24, which is rounded up to 32, room for 8.
TEST(MField, PlainCapacityGrowsInPowersOfTwo)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    object->m_Values.Edit(5);
    EXPECT_EQ(object->m_Values.GetBlock()->GetCapacity(), 5 * sizeof(float));
    MFieldBlock* first = object->m_Values.GetBlock();
    uint16_t edits = first->GetEditCount();
    object->m_Values.Edit(4); // shrinking stays in place
    EXPECT_EQ(object->m_Values.GetBlock(), first);
    // The block stays the same when shrinking, so its address says nothing about a change. The
    // edit count does: it goes up by one.
    EXPECT_EQ(first->GetEditCount(), edits + 1);
    object->m_Values.Edit(5);
    const MField* field = FieldOf("Values");
    uint32_t old = 0;
    // With kMFieldAppend the 1 is a number to add, unlike the total given to Edit. The returned
    // pointer is the start of the array, so the new element is at the old count, e[5].
    float* e = static_cast<float*>(field->GetPointer(object.Get(), 1, kMFieldAppend, &old));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(old, 5u);
    EXPECT_EQ(object->m_Values.GetCount(), 6u);
    EXPECT_EQ(object->m_Values.GetBlock()->GetCapacity(), 8 * sizeof(float));
    EXPECT_EQ(e[5], 0.0f); // new elements are cleared
}

// Only kMFieldFreeEmpty trades a private block for the shared empty one. Without it, as in the
// last step, the array keeps its block with a count of zero.
TEST(MField, DetachToZeroCanPutTheSharedEmptyBlockBack)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    object->m_Values.Edit(3);
    object->m_Values.Edit(0, kMFieldFreeEmpty);
    EXPECT_TRUE(object->m_Values.GetBlock()->IsSharedEmpty());
    object->m_Values.Edit(0);
    EXPECT_TRUE(object->m_Values.GetBlock()->IsSharedEmpty()); // no block made for nothing
    object->m_Values.Edit(3);
    object->m_Values.Edit(0);
    EXPECT_FALSE(object->m_Values.GetBlock()->IsSharedEmpty());
    EXPECT_EQ(object->m_Values.GetCount(), 0u);
}

TEST(MField, WritesCountThenElements)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    object->m_Values.Edit(2);
    // Only the last byte is set; the two before it are cleared by Edit, which gives the 0, 0, 7
    // expected below.
    object->m_Bytes.Edit(3)[2] = 7;
    RecordingOutputStream out;
    EXPECT_EQ(FieldOf("Values")->Write(&out, object.Get()), S_OK);
    EXPECT_EQ(FieldOf("Bytes")->Write(&out, object.Get()), S_OK);
    // Elements go out in one call for the whole array, after the count: floats as a float array,
    // bytes as one binary block.
    std::vector<std::string> expected = {"Count:Values", "Float32Array:Values", "Count:Bytes", "Binary:Bytes"};
    EXPECT_EQ(out.Calls(), expected);
    EXPECT_EQ(out.Tape[0].Count, 2u);
    EXPECT_EQ(out.Tape[3].Bytes, (std::vector<uint8_t>{0, 0, 7}));
}

TEST(MField, AnEmptyByteArrayIsStillOneEmptyBlock)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    RecordingOutputStream out;
    EXPECT_EQ(FieldOf("Bytes")->Write(&out, object.Get()), S_OK);
    EXPECT_EQ(FieldOf("Values")->Write(&out, object.Get()), S_OK);
    // Floats with a count of zero write nothing more, but bytes still write a block of length
    // zero. Reader and writer must agree on this, or the fields that follow are read out of step.
    std::vector<std::string> expected = {"Count:Bytes", "Binary:Bytes", "Count:Values"};
    EXPECT_EQ(out.Calls(), expected);
    EXPECT_TRUE(out.Tape[1].Bytes.empty());

    // Reading takes the empty block as well and leaves the array as it was.
    ZefPtr<TestDerivedRecord> back = FieldMake<TestDerivedRecord>();
    back->m_Bytes.Edit(2)[1] = 9;
    PlaybackInputStream in(out.Tape);
    EXPECT_EQ(FieldOf("Bytes")->Read(&in, back.Get()), S_OK);
    EXPECT_EQ(FieldOf("Values")->Read(&in, back.Get()), S_OK);
    // Being at the end without a mismatch shows that the empty block was consumed; otherwise the
    // read of Values would have met it in place of its count.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(in.Mismatches.empty());
    EXPECT_EQ(back->m_Bytes.GetCount(), 2u);
    EXPECT_EQ(back->m_Bytes[1], 9);
}

// A stored zero does not empty the array: the two elements already there stay. If the count itself
// cannot be read, the read fails and they stay as well.
TEST(MField, StoredCountZeroLeavesTheArrayAndAnUnreadableOneFails)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    object->m_Values.Edit(2)[1] = 4;
    RecordingOutputStream out;
    EXPECT_EQ(out.WriteCount(0, "Values"), S_OK);
    PlaybackInputStream in(out.Tape);
    EXPECT_EQ(FieldOf("Values")->Read(&in, object.Get()), S_OK);
    EXPECT_EQ(object->m_Values.GetCount(), 2u);
    PlaybackInputStream empty({});
    EXPECT_TRUE(ZefFailed(FieldOf("Values")->Read(&empty, object.Get())));
    EXPECT_EQ(object->m_Values[1], 4.0f);
}

TEST(MField, HostileCountIsRefused)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    RecordingOutputStream out;
    // At four bytes each this count needs more than 32 bits for its size: 0xFFFFFFF0 times 4 is
    // 0x3FFFFFFC0. The size must be checked before anything is allocated, and the array is still
    // empty after the refusal.
    EXPECT_EQ(out.WriteCount(0xFFFFFFF0u, "Values"), S_OK);
    PlaybackInputStream in(out.Tape);
    EXPECT_EQ(FieldOf("Values")->Read(&in, object.Get()), E_FAIL);
    EXPECT_EQ(object->m_Values.GetCount(), 0u);
    // An Edit that cannot be met returns null, so callers with counts from outside must test the
    // pointer before writing.
    EXPECT_EQ(object->m_Values.Edit(0x7FFFFFFF), nullptr);
}

TEST(MField, ReadIntoNothingConsumesTheElements)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    object->m_Values.Edit(3);
    RecordingOutputStream out;
    EXPECT_EQ(FieldOf("Values")->Write(&out, object.Get()), S_OK);
    PlaybackInputStream in(out.Tape);
    // With no object to fill, the count and the elements are still taken from the stream, so
    // whatever follows is read from the right place.
    EXPECT_EQ(FieldOf("Values")->Read(&in, nullptr), S_OK);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(in.Mismatches.empty());
}

TEST(MField, ReferenceArrayEditing)
{
    ZefPtr<TestDerivedRecord> owner = FieldMake<TestDerivedRecord>();
    ZefPtr<TestRecord> a = FieldMake<TestRecord>();
    ZefPtr<TestRecord> b = FieldMake<TestRecord>();
    ZefPtr<TestDerivedRecord> c = FieldMake<TestDerivedRecord>();
    MFieldBlock** slot = owner->m_Children.GetSlot();

    EXPECT_EQ(MField::AppendRef(slot, a.Get()), S_OK);
    EXPECT_EQ(MField::AppendRef(slot, b.Get()), S_OK);
    ZefObjectBase* inserted[] = {c.Get()};
    EXPECT_EQ(MField::InsertRefs(slot, inserted, 1, 1), S_OK);
    ASSERT_EQ(owner->m_Children.GetCount(), 3u);
    EXPECT_EQ(owner->m_Children[0], a.Get());
    EXPECT_EQ(owner->m_Children[1], c.Get());
    EXPECT_EQ(owner->m_Children[2], b.Get());
    // One reference is held by the ZefPtr and one by the array.
    EXPECT_EQ(a->GetRefCount(), 2);

    uint32_t index = 0;
    EXPECT_EQ(MField::IndexOf(owner->m_Children.GetBlock(), b.Get(), &index), S_OK);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(MField::IndexOf(owner->m_Children.GetBlock(), owner.Get(), &index), E_FAIL);
    // The search returns the first element of the kind in array order: c is the first
    // TestDerivedRecord, a the first TestRecord.
    EXPECT_EQ(MField::FindKindOf(owner->m_Children.GetBlock(), &TestDerivedRecord::sClass), c.Get());
    EXPECT_EQ(MField::FindKindOf(owner->m_Children.GetBlock(), &TestRecord::sClass), a.Get());
    EXPECT_FALSE(MField::ContainsKindOf(owner->m_Children.GetBlock(), &TestEmptyRecord::sClass));

    // A copy shares the block; editing the copy leaves the source alone.
    ZefPtr<XContainer> copy(XContainer::Clone(owner.Get()));
    TestDerivedRecord* other = static_cast<TestDerivedRecord*>(copy.Get());
    EXPECT_EQ(other->m_Children.GetBlock(), owner->m_Children.GetBlock());
    // The block is shared with the owner here, so SetRef first gives the copy its own block, which
    // takes a reference on every element it holds.
    EXPECT_EQ(MField::SetRef(other->m_Children.GetSlot(), 0, b.Get()), S_OK);
    EXPECT_EQ(owner->m_Children[0], a.Get());
    EXPECT_EQ(other->m_Children[0], b.Get());
    EXPECT_EQ(a->GetRefCount(), 2);
    // b is held by its ZefPtr, once by the owner's array and twice by the copy's, at index 0 and
    // index 2. a stays at 2 because the copy no longer holds it.
    EXPECT_EQ(b->GetRefCount(), 4);

    EXPECT_EQ(MField::RemoveRange(slot, 0, 2), S_OK);
    ASSERT_EQ(owner->m_Children.GetCount(), 1u);
    EXPECT_EQ(owner->m_Children[0], b.Get());
    EXPECT_EQ(a->GetRefCount(), 1);
    // An empty range is accepted and changes nothing, but a range past the single remaining
    // element is an error, and SetRef never grows the array to reach an index.
    EXPECT_EQ(MField::RemoveRange(slot, 0, 0), S_OK);
    EXPECT_EQ(MField::RemoveRange(slot, 1, 1), E_INVALIDARG);
    EXPECT_EQ(MField::SetRef(slot, 5, a.Get()), E_INVALIDARG);
    EXPECT_EQ(MField::InsertRefs(slot, inserted, 9, 1), E_INVALIDARG);
}

TEST(MField, ReferencesAreReleasedWithTheOwner)
{
    // The counter is static and shared by all tests, so it is reset before use.
    TestProbe::sDestroyed = 0;
    {
        ZefPtr<TestDerivedRecord> owner = FieldMake<TestDerivedRecord>();
        // Kept as a raw pointer on purpose: the array then holds the only reference, and the probe
        // must die with the owner.
        ZefObjectBase* probe = TestProbe::sClass.CreateInstance();
        MFieldInterfaceArray* none = nullptr;
        (void)none;
        ASSERT_EQ(MField::AppendRef(owner->m_Children.GetSlot(), probe), S_OK);
        EXPECT_EQ(probe->GetRefCount(), 1);
        // Growing a private reference block moves the elements without counting.
        for (int i = 0; i < 5; ++i) {
            // Null is a valid element. These appends force the block to grow, and the release at
            // the end has to pass over the nulls.
            EXPECT_EQ(MField::AppendRef(owner->m_Children.GetSlot(), nullptr), S_OK);
        }
        EXPECT_EQ(probe->GetRefCount(), 1);
    }
    EXPECT_EQ(TestProbe::sDestroyed, 1);
}

TEST(MField, StringArraysShareAndUnshare)
{
    ZefPtr<TestDerivedRecord> source = FieldMake<TestDerivedRecord>();
    XString* names = source->m_Names.Edit(2);
    names[0] = "alpha";
    names[1] = "beta";
    ZefPtr<XContainer> copy(XContainer::Clone(source.Get()));
    TestDerivedRecord* other = static_cast<TestDerivedRecord*>(copy.Get());
    // Unsharing copies the XString objects but not their text, so "alpha" is then held once by
    // each block.
    XString* edited = other->m_Names.Edit(3);
    edited[2] = "gamma";
    EXPECT_EQ(edited[0], "alpha");
    EXPECT_EQ(source->m_Names.GetCount(), 2u);
    EXPECT_EQ(source->m_Names[1], "beta");
    EXPECT_EQ(source->m_Names[0].GetRefCount(), 2); // the text is shared by both blocks
    other->m_Names.Edit(1);
    // Cutting the copy to one name drops "beta" and "gamma" from it but keeps "alpha", whose count
    // therefore stays at 2.
    EXPECT_EQ(source->m_Names[0].GetRefCount(), 2);
    EXPECT_EQ(FieldOf("Names")->Equals(source.Get(), other), false);
}

TEST(MField, TextForm)
{
    ZefPtr<TestDerivedRecord> object = FieldMake<TestDerivedRecord>();
    float* v = object->m_Values.Edit(2);
    v[0] = 1.5f;
    v[1] = -2;
    ZefPtr<XStringStream> s = XStringStream::Create();
    XTextStream text(s.Get());
    EXPECT_EQ(FieldOf("Values")->ToText(&text, object.Get()), S_OK);
    // A null object prints as an array of zero elements with its type name. Both calls append to
    // the same stream, so the expected text holds the two results back to back.
    EXPECT_EQ(FieldOf("Values")->ToText(&text, nullptr), S_OK);
    EXPECT_STREQ(s->GetString().GetText(), "Float32[2] { 1.500000, -2.000000 }Float32[0] { }");

    ZefPtr<XStringStream> limited = XStringStream::Create();
    XTextStream ltext(limited.Get());
    // The two added elements are zero and lie past the limit of 2, so they show only as the
    // closing dots. The last argument of PrintElements is the indent put after each line break.
    object->m_Values.Edit(4);
    EXPECT_EQ(MField::PrintElements(object.Get(), FieldOf("Values"), &ltext, 2, "  "), S_OK);
    EXPECT_STREQ(limited->GetString().GetText(), "1.500000, \r\n  -2.000000 ... ");
}
