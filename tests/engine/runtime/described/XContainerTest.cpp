// Containers: schemas and field indices, defaults, the stored record through the object
// streams (versioned, obsolete and transient fields), copy and clone, container-class ids.
#include "tests/engine/runtime/described/TestContainers.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RecordingObjectStream.h"

#include "engine/runtime/described/XContainerClassListeners.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The returned ZefPtr holds the sole reference to the new object, which the reference counts
// checked below rely on. The downcast is unchecked, so T must have an sClass of its own that makes
// a T.
template <class T> ZefPtr<T> Make()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Lists inherited fields before the class's own, because GetField counts from the root of the
// chain.
std::vector<std::string> FieldNames(const XContainerClass& cls)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < cls.GetAllFieldCount(); ++i)
        names.push_back(cls.GetField(i)->GetName());
    return names;
}

// The result of FindField is used without a check, so the name must exist in the class. The object
// may be null, in which case the field prints without an instance. The cast drops const so that
// FindField can be called.
std::string FieldText(const XContainerClass& cls, const char* name, const XContainer* object)
{
    ZefPtr<XStringStream> s = XStringStream::Create();
    XTextStream text(s.Get());
    EXPECT_EQ(const_cast<XContainerClass&>(cls).FindField(name)->ToText(&text, object), S_OK);
    return s->GetString().GetText();
}

const ZefGuid kRecordGuid = ZefMakeGuid("{A1C0FFEE-0000-4000-8000-000000000002}");
const ZefGuid kDerivedGuid = ZefMakeGuid("{A1C0FFEE-0000-4000-8000-000000000003}");

} // namespace

TEST(XContainer, SchemaIndicesContinueTheParentsNumbering)
{
    ZefPtr<TestDerivedRecord> object = Make<TestDerivedRecord>();
    ASSERT_TRUE(object);
    XContainerClass& base = TestRecord::sClass;
    XContainerClass& derived = TestDerivedRecord::sClass;
    // The eleven include the transient "Temp" and the obsolete "Dropped", which hold an index
    // although they are not written. The derived class adds 5, giving 11 + 5 = 16.
    EXPECT_EQ(base.GetFieldCount(), 11u);
    EXPECT_EQ(derived.GetFieldCount(), 5u);
    EXPECT_EQ(derived.GetAllFieldCount(), 16u);
    std::vector<std::string> expected = {"Count",  "Name",  "Mode",     "Scale", "Visible", "Pos",
                                         "Link",   "Temp",  "Dropped",  "Added", "Colour",  "Extra",
                                         "Values", "Bytes", "Children", "Names"};
    EXPECT_EQ(FieldNames(derived), expected);
    for (uint32_t i = 0; i < derived.GetAllFieldCount(); ++i) {
        EXPECT_EQ(derived.GetField(i)->GetIndex(), i);
    }
    // Valid indices are 0 to 15, so 16 is the first one past the end and gives null.
    EXPECT_EQ(derived.GetField(16), nullptr);
    EXPECT_EQ(derived.GetFirstOwnIndex(), 11u);

    // "Values" is the second field TestDerivedRecord adds: first own index 11 plus 1 is 12.
    EXPECT_EQ(derived.FindField("Values"), derived.GetField(12));
    EXPECT_EQ(derived.FindField("Count"), base.GetField(0));
    EXPECT_EQ(derived.FindField("NoSuchField"), nullptr);
    EXPECT_EQ(base.FindField("Values"), nullptr);
    // Index 3 is "Scale" from the base and 13 is "Bytes" from the derived class. An index beyond
    // the last field has no declaring class.
    EXPECT_EQ(derived.FindDeclaringClass(3), &base);
    EXPECT_EQ(derived.FindDeclaringClass(13), &derived);
    EXPECT_EQ(derived.FindDeclaringClass(99), nullptr);

    // A name declared again down the chain is found as the ancestor's field.
    XContainerClass& shadow = TestShadowRecord::sClass;
    ZefPtr<ZefObjectBase> made(shadow.CreateInstance());
    // Eleven inherited fields and one own. The repeated name does not replace the inherited entry,
    // so "Count" is listed at both 0 and 11.
    ASSERT_EQ(shadow.GetAllFieldCount(), 12u);
    EXPECT_STREQ(shadow.GetField(11)->GetName(), "Count");
    EXPECT_EQ(shadow.FindField("Count"), shadow.GetField(0));

    EXPECT_TRUE(base.FindField("Temp")->IsTransient());
    EXPECT_TRUE(base.FindField("Dropped")->IsObsolete());
    EXPECT_TRUE(derived.FindField("Names")->IsArray());
    EXPECT_STREQ(static_cast<const char*>(base.FindField("Added")->FindMetadata("Description")),
                 "appeared in layout 2");
    // Starts at 0 so that the 2 checked below must come from the "FromVersion" entry in the
    // field's metadata.
    uint8_t from = 0;
    EXPECT_TRUE(base.FindField("Added")->GetFromVersion("Schema", &from));
    EXPECT_EQ(from, 2);
    // "Count" carries no metadata, so it has no version to report and the call answers false.
    EXPECT_FALSE(base.FindField("Count")->GetFromVersion("Schema", &from));
}

TEST(XContainer, DefaultsComeFromTheAddersAndTheSchema)
{
    ZefPtr<TestRecord> object = Make<TestRecord>();
    XContainerClass& cls = TestRecord::sClass;
    // GetDefault gives an untyped pointer, so each cast has to match the field's value type. A
    // Boolean is one byte here, not a bool, and a string default is read through GetDefaultText.
    EXPECT_EQ(*static_cast<const uint32_t*>(cls.FindField("Count")->GetDefault()), 7u);
    EXPECT_EQ(*static_cast<const float*>(cls.FindField("Scale")->GetDefault()), 1.0f);
    EXPECT_EQ(*static_cast<const uint8_t*>(cls.FindField("Visible")->GetDefault()), 1);
    EXPECT_EQ(cls.FindField("Name")->GetDefaultText(), "none");
    for (uint32_t i = 0; i < cls.GetAllFieldCount(); ++i) {
        const XField* f = cls.GetField(i);
        // An obsolete field has no member to compare. The others are all checked, including "Pos",
        // "Link" and "Colour", which were added without a default and match when zero or null.
        if (!f->IsObsolete()) {
            EXPECT_TRUE(f->IsDefault(object.Get())) << f->GetName();
        }
    }
    object->m_Name = "changed";
    object->m_Count = 8;
    EXPECT_FALSE(cls.FindField("Name")->IsDefault(object.Get()));
    EXPECT_FALSE(cls.FindField("Count")->IsDefault(object.Get()));
}

TEST(XContainer, ClassWithoutFieldsWritesTagAndThreeBytes)
{
    ZefPtr<TestEmptyRecord> object = Make<TestEmptyRecord>();
    RecordingOutputStream out;
    EXPECT_EQ(object->Write(&out), S_OK);
    // The field count byte is written even when there are no fields, so the header has the same
    // four entries for every container.
    std::vector<std::string> expected = {"Tag:Tag", "Uint8:InternalFlags", "Uint8:UserFlags", "Uint8:DxFieldCount"};
    EXPECT_EQ(out.Calls(), expected);
    size_t bytes = 0;
    for (const TapeEntry& e : out.Tape)
        bytes += e.Bytes.size();
    // Four bytes of tag and three single bytes make 7.
    EXPECT_EQ(bytes, 7u);
    EXPECT_EQ(std::string(out.Tape[0].Bytes.begin(), out.Tape[0].Bytes.end()), "CTNR");
}

TEST(XContainer, WritesOwnFieldsFirstAndSkipsTransientAndObsolete)
{
    ZefPtr<TestDerivedRecord> object = Make<TestDerivedRecord>();
    object->SetInternalFlags(0x02 | 0x01 | 0x10); // modified mark and a flag that is not stored
    RecordingOutputStream out;
    EXPECT_EQ(object->Write(&out), S_OK);
    // The arrays are empty, so they write a count of zero and no elements, but "Bytes" writes its
    // binary block even then. Vector and colour fields are wrapped in Begin and End with one entry
    // per component. Between "Link" and "Added" nothing appears for "Temp" and "Dropped".
    std::vector<std::string> expected = {
        "Tag:Tag", "Uint8:InternalFlags", "Uint8:UserFlags", "Uint8:DxFieldCount",
        // TestDerivedRecord's own fields
        "Uint8Array:Extra", "Count:Values", "Count:Bytes", "Binary:Bytes", "Count:Children", "Count:Names",
        // then TestRecord's
        "Uint32Array:Count", "StringArray:Name", "Uint32Array:Mode", "Float32Array:Scale", "BooleanArray:Visible",
        "Begin:Pos", "Float32Array:x", "Float32Array:y", "Float32Array:z", "End:Pos", "Reference:Link",
        "Uint32Array:Added", "Begin:Colour", "Uint8Array:r", "Uint8Array:g", "Uint8Array:b", "Uint8Array:a",
        "End:Colour"};
    EXPECT_EQ(out.Calls(), expected);
    // Of the flags set above, 0x13 in total, only 0x01 reaches the stream; 0x02 and 0x10 are
    // masked out.
    EXPECT_EQ(out.Tape[1].Bytes, (std::vector<uint8_t>{0x01}));
}

TEST(XContainer, ReadsBackWhatItWrote)
{
    ZefPtr<TestDerivedRecord> source = Make<TestDerivedRecord>();
    // One object serves as both the single reference and the array element, so its reference count
    // at the end covers both kinds of field.
    ZefPtr<TestRecord> linked = Make<TestRecord>();
    source->m_Count = 42;
    source->m_Name = "written";
    source->m_Mode = 2;
    source->m_Scale = -0.5f;
    source->m_Visible = 0;
    source->m_Pos[1] = 9.0f;
    source->m_Link = linked.Get();
    // Set to something other than the default so that a stored "Temp" would show up in the copy.
    source->m_Temp = 99;
    source->m_Added = 77;
    source->m_Extra = 3;
    float* values = source->m_Values.Edit(3);
    values[0] = 1;
    values[1] = 2;
    values[2] = 3;
    uint8_t* bytes = source->m_Bytes.Edit(2);
    bytes[0] = 0xAB;
    bytes[1] = 0xCD;
    EXPECT_EQ(source->m_Children.Append(linked.Get()), S_OK);
    XString* names = source->m_Names.Edit(2);
    names[0] = "one";
    names[1] = "two";
    // 0x0D is 0x01, 0x04 and 0x08 together, the internal flags that a record stores.
    source->SetInternalFlags(0x0D);

    RecordingOutputStream out;
    EXPECT_EQ(source->Write(&out), S_OK);
    // The 2 is the layout version the stream reports. With it the reader expects "Added" and does
    // not look for "Dropped".
    PlaybackInputStream in(out.Tape, 2);
    ZefPtr<TestDerivedRecord> copy = Make<TestDerivedRecord>();
    EXPECT_EQ(copy->Read(&in), S_OK);
    // The streamed message is evaluated only when the check fails, so Mismatches[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(in.Mismatches.empty()) << in.Mismatches[0];
    // Reaching the end shows that Read consumed every entry Write made, with none left over.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy->m_Count, 42u);
    EXPECT_EQ(copy->m_Name, "written");
    EXPECT_EQ(copy->m_Mode, 2u);
    EXPECT_EQ(copy->m_Scale, -0.5f);
    EXPECT_EQ(copy->m_Visible, 0);
    EXPECT_EQ(copy->m_Pos[1], 9.0f);
    EXPECT_EQ(copy->m_Link, linked.Get());
    EXPECT_EQ(copy->m_Temp, 0u); // transient: never stored
    EXPECT_EQ(copy->m_Added, 77u);
    EXPECT_EQ(copy->m_Extra, 3);
    // The counts are asserted rather than expected, since the element access that follows needs
    // them to be right.
    ASSERT_EQ(copy->m_Values.GetCount(), 3u);
    EXPECT_EQ(copy->m_Values[2], 3.0f);
    ASSERT_EQ(copy->m_Bytes.GetCount(), 2u);
    EXPECT_EQ(copy->m_Bytes[1], 0xCD);
    ASSERT_EQ(copy->m_Children.GetCount(), 1u);
    EXPECT_EQ(copy->m_Children[0], linked.Get());
    ASSERT_EQ(copy->m_Names.GetCount(), 2u);
    EXPECT_EQ(copy->m_Names[1], "two");
    EXPECT_EQ(copy->GetInternalFlags() & 0x0D, 0x0D);
    EXPECT_EQ(copy->GetInternalFlags() & 0x02, 0x02); // the modified mark stays the object's own
    // linked is held by: the test, source's Link and array, copy's Link and array.
    EXPECT_EQ(linked->GetRefCount(), 5);
}

TEST(XContainer, VersionedFieldsFollowTheStoredLayout)
{
    // A layout-1 record of TestRecord: no "Added", but the since-dropped "Dropped" after "Link".
    ZefPtr<TestRecord> source = Make<TestRecord>();
    source->m_Count = 11;
    source->m_Added = 123;
    RecordingOutputStream out;
    EXPECT_EQ(source->Write(&out), S_OK);
    // Turns the current recording into an older one by putting "Dropped" where "Added" stood. That
    // is the right place because "Temp" is not stored, so in both layouts the entry follows "Link"
    // directly.
    std::vector<TapeEntry> layout1;
    for (const TapeEntry& e : out.Tape) {
        if (e.Name == "Added") {
            // A separate recorder makes the one tape entry, so its name, type and bytes have the
            // form that a real write would give.
            RecordingOutputStream dropped;
            uint16_t old = 0xBEEF;
            EXPECT_EQ(dropped.WriteUint16Array(&old, 1, "Dropped"), S_OK);
            layout1.push_back(dropped.Tape[0]);
            continue;
        }
        layout1.push_back(e);
    }

    PlaybackInputStream in1(layout1, 1);
    ZefPtr<TestRecord> old = Make<TestRecord>();
    EXPECT_EQ(old->Read(&in1), S_OK);
    EXPECT_TRUE(in1.Mismatches.empty()) << in1.Mismatches[0];
    EXPECT_TRUE(in1.AtEnd());
    EXPECT_EQ(old->m_Count, 11u);
    // The 123 set in the source was taken out with its tape entry, so the 5 can come only from
    // construction.
    EXPECT_EQ(old->m_Added, 5u); // kept its constructed default

    // Layout 2 holds "Added" and no longer "Dropped".
    PlaybackInputStream in2(out.Tape, 2);
    ZefPtr<TestRecord> current = Make<TestRecord>();
    EXPECT_EQ(current->Read(&in2), S_OK);
    EXPECT_TRUE(in2.Mismatches.empty()) << in2.Mismatches[0];
    EXPECT_TRUE(in2.AtEnd());
    EXPECT_EQ(current->m_Added, 123u);
}

TEST(XContainer, WrongTagFailsWithTwoLogLines)
{
    RecordingOutputStream out;
    // Differs from the expected "CTNR" in its last letter.
    const char bad[4] = {'C', 'T', 'N', 'X'};
    EXPECT_EQ(out.WriteTag(bad, 4, "Tag"), S_OK);
    PlaybackInputStream in(out.Tape);
    ZefPtr<TestRecord> object = Make<TestRecord>();
    // The capture has to exist before Read runs, or the two lines would be logged without being
    // counted.
    ErrorReportCapture capture;
    EXPECT_EQ(object->Read(&in), E_FAIL);
    EXPECT_EQ(capture.Occurrences("*** Could not read container ****\r\n"), 1);
    EXPECT_EQ(capture.Occurrences("The storage layout of the container has most likely been changed.\r\n"), 1);
}

TEST(XContainer, TruncatedRecordFailsAndLeavesTheRestAsConstructed)
{
    ZefPtr<TestRecord> source = Make<TestRecord>();
    RecordingOutputStream out;
    EXPECT_EQ(source->Write(&out), S_OK);
    // Entries 0 to 3 are the header and entry 4 is "Count", because a plain TestRecord has no
    // derived fields written ahead of it.
    out.Tape.resize(5); // tag, three bytes and "Count" only
    // Little-endian 9 in place of the recorded 7. As 7 is also the default, the changed value
    // proves that the field was read from the stream.
    out.Tape[4].Bytes = {9, 0, 0, 0};
    PlaybackInputStream in(out.Tape, 2);
    ZefPtr<TestRecord> object = Make<TestRecord>();
    // The fields the stream lacks failed to read: the record says so.
    EXPECT_TRUE(ZefFailed(object->Read(&in)));
    // A failed read does not undo what was already read: "Count" has its new value, and the fields
    // after it keep what the constructor gave them.
    EXPECT_EQ(object->m_Count, 9u);
    EXPECT_EQ(object->m_Name, "none");
    EXPECT_EQ(object->m_Link.Get(), nullptr);
}

TEST(XContainer, CopyAndClone)
{
    ZefPtr<TestDerivedRecord> source = Make<TestDerivedRecord>();
    ZefPtr<TestRecord> linked = Make<TestRecord>();
    source->m_Count = 3;
    source->m_Name = "source";
    source->m_Temp = 4;
    source->m_Link = linked.Get();
    // Edit(2) sizes the array to two elements and gives a pointer to them, of which the second is
    // set.
    source->m_Values.Edit(2)[1] = 8.0f;
    source->SetInternalFlags(0x01 | 0x04 | 0x10);

    ZefPtr<TestDerivedRecord> target = Make<TestDerivedRecord>();
    // Gives the target one flag that a copy must leave alone, 0x02, and one that it must
    // overwrite, 0x08.
    target->SetInternalFlags(0x02 | 0x08);
    EXPECT_EQ(XContainer::CopyFields(target.Get(), source.Get()), S_OK);
    EXPECT_EQ(target->m_Count, 3u);
    EXPECT_EQ(target->m_Name, "source");
    EXPECT_EQ(target->m_Temp, 4u); // transient fields are copied too
    EXPECT_EQ(target->m_Link, linked.Get());
    EXPECT_EQ(target->m_Values.GetBlock(), source->m_Values.GetBlock()); // shared storage
    // The source's 0x15 masked with the stored bits 0x0D gives 0x05, and the target's own 0x02 is
    // added to make 0x07. The target's 0x08 is lost because the source has that bit clear, and the
    // source's 0x10 is not carried over.
    EXPECT_EQ(target->GetInternalFlags(), 0x01 | 0x04 | 0x02);           // stored bits from source, mark kept
    // Held by the test, by the source's "Link" and by the target's.
    EXPECT_EQ(linked->GetRefCount(), 3);

    // A source that lacks the destination's fields is refused.
    {
        ErrorReportCapture capture;
        ZefPtr<TestRecord> smaller = Make<TestRecord>();
        EXPECT_EQ(XContainer::CopyFields(target.Get(), smaller.Get()), E_INVALIDARG);
        // The refused source is named "none", so finding "source" still here shows that the
        // refusal came before this field was overwritten.
        EXPECT_EQ(target->m_Name, "source");
        EXPECT_EQ(capture.Occurrences("a 'TestRecord' has not the fields of 'TestDerivedRecord'"), 1);
        // The destination's class decides which fields are copied, so a derived object can be the
        // source for a base one.
        EXPECT_EQ(XContainer::CopyFields(smaller.Get(), target.Get()), S_OK); // the base part of a derived one
        EXPECT_EQ(smaller->m_Name, "source");
    }

    XContainer* clone = XContainer::Clone(source.Get());
    ASSERT_NE(clone, nullptr);
    // Clone gives a raw pointer, and from here on this ZefPtr holds the clone and lets it go when
    // the test ends.
    ZefPtr<XContainer> held(clone);
    // The clone has the source's actual class even though Clone deals in plain XContainer
    // pointers.
    EXPECT_EQ(clone->GetClass(), &TestDerivedRecord::sClass);
    EXPECT_EQ(clone->GetContainerClassId(), TestDerivedRecord::sClass.GetContainerId());
    EXPECT_EQ(static_cast<TestDerivedRecord*>(clone)->m_Name, "source");
    // A field of the base class also works on derived objects, so TestRecord's "Name" can compare
    // two TestDerivedRecords.
    EXPECT_TRUE(TestRecord::sClass.FindField("Name")->Equals(clone, source.Get()));
    // The temporary record lives until Equals has returned. Its name is "none", which differs from
    // "source".
    EXPECT_FALSE(TestRecord::sClass.FindField("Name")->Equals(clone, Make<TestRecord>().Get()));
}

TEST(XContainer, FieldTextAndSetters)
{
    ZefPtr<TestRecord> object = Make<TestRecord>();
    XContainerClass& cls = TestRecord::sClass;
    struct Row
    {
        const char* Field;
        const char* Text;
    };
    // Mode 1 selects kModeDynamic from the name table, and the text leaves out the leading
    // "kMode".
    object->m_Mode = 1;
    const Row rows[] = {{"Count", "7"},        {"Mode", "Dynamic"},
                        {"Scale", "1.000000"}, {"Visible", "true"},
                        {"Name", "none"},      {"Pos", "(x = 0.000000, y = 0.000000, z = 0.000000)"}};
    for (const Row& row : rows) {
        EXPECT_EQ(FieldText(cls, row.Field, object.Get()), row.Text) << row.Field;
    }
    // Without an object there is no value to show. A number gives this placeholder, while the enum
    // field below falls back to the name of its default.
    EXPECT_EQ(FieldText(cls, "Count", nullptr), "N/A (temporarily disabled)");
    EXPECT_EQ(FieldText(cls, "Mode", nullptr), "Static"); // the default's name
    // The table names 0 to 2 only. A value beyond it is printed as a number and not looked up.
    object->m_Mode = 7;
    EXPECT_EQ(FieldText(cls, "Mode", object.Get()), "Invalid (7)");

    EXPECT_EQ(cls.FindField("Mode")->SetFromText(object.Get(), "Ignore"), S_OK);
    EXPECT_EQ(object->m_Mode, 2u);
    // An unknown name is refused and the field keeps its earlier value, here the 2 set by
    // "Ignore".
    EXPECT_EQ(cls.FindField("Mode")->SetFromText(object.Get(), "Bogus"), E_FAIL);
    EXPECT_EQ(object->m_Mode, 2u);
    // Upper case is accepted on input although the field prints its values in lower case.
    EXPECT_EQ(cls.FindField("Visible")->SetFromText(object.Get(), "FALSE"), S_OK);
    EXPECT_EQ(object->m_Visible, 0);
    EXPECT_EQ(cls.FindField("Name")->SetFromText(object.Get(), "set"), S_OK);
    EXPECT_EQ(object->m_Name, "set");
    // A vector can be printed as text but not set from it; the call reports E_NOTIMPL.
    EXPECT_EQ(cls.FindField("Pos")->SetFromText(object.Get(), "1"), E_NOTIMPL);

    // Any fraction counts as true: the Boolean tests for non-zero, since cutting 0.5 down to an
    // integer first would give 0.
    float one = 0.5f;
    EXPECT_EQ(cls.FindField("Visible")->SetFromFloats(object.Get(), 1, &one), S_OK);
    EXPECT_EQ(object->m_Visible, 1);
    // Truncates towards zero to -2 and then wraps to 4294967294. The value has to pass through a
    // signed integer, as C++ leaves the direct conversion of a negative float to an unsigned type
    // undefined.
    float count = -2.7f;
    EXPECT_EQ(cls.FindField("Count")->SetFromFloats(object.Get(), 1, &count), S_OK);
    EXPECT_EQ(object->m_Count, uint32_t(-2));
    const float pos[3] = {1, 2, 3};
    object->m_Pos[1] = 7;
    // Mask 0x5 has bits 0 and 2 set, so x and z are written. The input is indexed by component and
    // not packed: z takes pos[2], and pos[1] is ignored.
    EXPECT_EQ(cls.FindField("Pos")->SetFromFloats(object.Get(), 0x5, pos), S_OK);
    EXPECT_EQ(object->m_Pos[0], 1.0f);
    EXPECT_EQ(object->m_Pos[1], 7.0f); // mask bit clear: kept
    EXPECT_EQ(object->m_Pos[2], 3.0f);
    // Components are truncated, not rounded: 255.9 becomes 255, where rounding would give 256 and
    // no longer fit the byte.
    const float colour[4] = {255.9f, 1.2f, 0, 0};
    EXPECT_EQ(cls.FindField("Colour")->SetFromFloats(object.Get(), 0xF, colour), S_OK);
    EXPECT_EQ(object->m_Colour[0], 255);
    EXPECT_EQ(object->m_Colour[1], 1);
    EXPECT_EQ(cls.FindField("Name")->SetFromFloats(object.Get(), 1, &one), E_NOTIMPL);
}

TEST(XContainerIds, RenumberingCases)
{
    const ZefGuid a = ZefMakeGuid("{00000000-0000-0000-0000-00000000000A}");
    const ZefGuid b = ZefMakeGuid("{00000000-0000-0000-0000-00000000000B}");
    const ZefGuid c = ZefMakeGuid("{00000000-0000-0000-0000-00000000000C}");
    // A pair with a null GUID ends each list.
    const XContainerIdPair aTo5[] = {{&a, 5}, {nullptr, 0}};
    const XContainerIdPair aTo0[] = {{&a, 0}, {nullptr, 0}};
    const XContainerIdPair bTo0[] = {{&b, 0}, {nullptr, 0}};
    const XContainerIdMapping mapA5 = {"A5", aTo5};
    const XContainerIdMapping mapA0 = {"A0", aTo0};
    const XContainerIdMapping mapB0 = {"B0", bTo0};
    // The first argument is the class table, in which the position is the current id. On return
    // ids[i] is the new id for slot i, and the result tells whether a class has to move.
    std::vector<uint32_t> ids;

    // The first class of an empty table keeps id 0 when no mapping names it.
    EXPECT_FALSE(ZefRenumberContainerIds({&a}, {}, &ids));
    EXPECT_EQ(ids, (std::vector<uint32_t>{0}));
    // A named class moves to its wanted id at once.
    EXPECT_TRUE(ZefRenumberContainerIds({&a}, {&mapA5}, &ids));
    EXPECT_EQ(ids, (std::vector<uint32_t>{5}));
    // An unnamed class whose id a mapped class claims takes the lowest unclaimed id.
    EXPECT_TRUE(ZefRenumberContainerIds({&b, &a}, {&mapA0}, &ids));
    // Class b sat at 0, which a claims, so it moves to 1, the lowest id left, and a moves from 1
    // to 0.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 0}));
    // Empty slots keep their places.
    EXPECT_FALSE(ZefRenumberContainerIds({nullptr, &c}, {&mapA0}, &ids));
    // The mapping names a class that is not in this table, so nobody claims 0. The empty slot
    // reports 0, c stays at 1, and nothing has moved.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1}));
    // Two mappings claiming one id: the class in the lower slot claims it first, the other
    // class is numbered freely.
    EXPECT_TRUE(ZefRenumberContainerIds({&c, &a, &b}, {&mapA0, &mapB0}, &ids));
    // Both a and b want 0. Class a is in slot 1 and wins, c is pushed from 0 to 1, and b stays at
    // 2.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_TRUE(ZefRenumberContainerIds({&c, &b, &a}, {&mapA0, &mapB0}, &ids));
    // With a and b swapped in the table, b wins although the mappings are passed in the same
    // order, so the slot decides and not the order of the mappings.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 0, 2}));
}

TEST(XContainerIds, MappingMovesClassAndLiveInstances)
{
    // Made before the mapping is registered, so that there is an existing instance whose id has to
    // follow the class.
    ZefPtr<TestDerivedRecord> live = Make<TestDerivedRecord>();
    uint16_t before = 0;
    ASSERT_EQ(ZefGetContainerClassId(kDerivedGuid, &before), S_OK);
    EXPECT_EQ(XContainerClass::GetClassById(before), &TestDerivedRecord::sClass);
    EXPECT_EQ(live->GetContainerClassId(), before);

    int renumbered = 0;
    // The lambda captures nothing, so it can serve as a plain function; the counter reaches it
    // through the object pointer.
    XContainerListener listener = {1, [](void* o, uint32_t) { ++*static_cast<int*>(o); }, &renumbered};
    ZefGetContainerClassListeners().Renumbered.Add(listener);

    // The GUID, the pairs and the mapping are static, so pointers to them stay valid after the
    // test has returned.
    static const ZefGuid guid = kDerivedGuid;
    static const XContainerIdPair pairs[] = {{&guid, 1000}, {nullptr, 0}};
    static const XContainerIdMapping mapping = {"TestMapping", pairs};
    EXPECT_EQ(XContainerClass::RegisterIdMapping(&mapping), S_OK);
    uint16_t after = 0;
    EXPECT_EQ(ZefGetContainerClassId(kDerivedGuid, &after), S_OK);
    EXPECT_EQ(after, 1000);
    EXPECT_EQ(TestDerivedRecord::sClass.GetContainerId(), 1000);
    EXPECT_EQ(live->GetContainerClassId(), 1000);
    EXPECT_EQ(XContainerClass::GetClassById(1000), &TestDerivedRecord::sClass);
    // The class leaves its old slot empty, and no other class is moved in to fill it.
    EXPECT_EQ(XContainerClass::GetClassById(before), nullptr);
    // Ids index the table, so id 1000 needs at least 1001 slots.
    EXPECT_GE(XContainerClass::GetClassTableSize(), 1001u);
    EXPECT_EQ(renumbered, 1);
    // Instances made after the change start out with the new id.
    EXPECT_EQ(Make<TestDerivedRecord>()->GetContainerClassId(), 1000);
    // The listener points at a local counter and has to go before the test ends, or a later
    // renumbering would write through a dead pointer.
    ZefGetContainerClassListeners().Renumbered.RemoveByKey(1);

    uint16_t id = 0;
    EXPECT_EQ(ZefGetContainerClassId(ZefMakeGuid("{0BADF00D-0000-0000-0000-000000000000}"), &id), E_FAIL);
    EXPECT_EQ(ZefGetContainerClassId(kRecordGuid, &id), S_OK);
    EXPECT_EQ(XContainerClass::GetClassById(id), &TestRecord::sClass);
}

TEST(XContainerIds, ListenerListsCloneAndRemoveByKey)
{
    XContainerListenerList list;
    int told = 0;
    auto count = [](void* o, uint32_t argument) { *static_cast<int*>(o) += int(argument); };
    list.Add({7, count, &told});
    list.Add({8, count, &told});
    // Adds a copy of the entry with key 7 under key 9, keeping its function and object, and
    // returns how many were copied.
    EXPECT_EQ(list.CloneByKey(7, 9), 1u);
    EXPECT_EQ(list.GetCount(), 3u);
    list.NotifyAll(2);
    // Three entries each add the argument 2, which makes 6.
    EXPECT_EQ(told, 6);
    EXPECT_EQ(list.RemoveByKey(7), 1u);
    // Remove matches a whole entry, not just its key, and answers false once nothing matches.
    EXPECT_TRUE(list.Remove({8, count, &told}));
    EXPECT_FALSE(list.Remove({8, count, &told}));
    list.NotifyAll(1);
    // The copy under key 9 outlives the entry it came from. It alone is left, and adds 1 to the 6.
    EXPECT_EQ(told, 7);
}

TEST(XContainer, ReferenceFieldsRefuseObjectsOfOtherClasses)
{
    ZefPtr<TestRecord> object = Make<TestRecord>();
    ZefPtr<TestRecord> good = Make<TestRecord>();
    ZefPtr<TestEmptyRecord> wrongClass = Make<TestEmptyRecord>();
    ZefPtr<ZefObjectBase> notAContainer(TestProbe::sClass.CreateInstance());
    const XField* link = TestRecord::sClass.FindField("Link");
    struct Row
    {
        const char* Case;
        ZefObjectBase* Stored;
        ZefResult Result;
        ZefObjectBase* After;
    };
    // The rows run in order on one object. The first stores a reference, the two refusals must
    // leave it in place, and the null row clears it.
    const Row rows[] = {
        {"right class", good.Get(), S_OK, good.Get()},
        {"other container class", wrongClass.Get(), E_NOINTERFACE, good.Get()},
        {"no container at all", notAContainer.Get(), E_NOINTERFACE, good.Get()},
        {"null", nullptr, S_OK, nullptr},
    };
    ErrorReportCapture capture;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        RecordingOutputStream out;
        EXPECT_EQ(out.WriteReference(row.Stored, "Link"), S_OK);
        // A new tape for each row holds a single reference and no record header, because the field
        // is read directly and not through the container.
        PlaybackInputStream in(out.Tape);
        EXPECT_EQ(link->Read(&in, object.Get()), row.Result);
        EXPECT_EQ(static_cast<ZefObjectBase*>(object->m_Link.Get()), row.After);
    }
    // Only the test's own pointers remain: a refused object gained no lasting reference, and the
    // null row let go of the accepted one.
    EXPECT_EQ(wrongClass->GetRefCount(), 1);
    EXPECT_EQ(notAContainer->GetRefCount(), 1);
    EXPECT_EQ(good->GetRefCount(), 1);
    EXPECT_EQ(capture.Occurrences("Field 'Link' refuses an object of class 'TestEmptyRecord'"), 1);
}

TEST(XContainer, AnswersTheContainerAndObjectInterfaces)
{
    ZefPtr<TestRecord> object = Make<TestRecord>();
    ZefPtr<XContainer> asContainer = ZefQuery<XContainer>(object.Get());
    EXPECT_EQ(asContainer.Get(), static_cast<XContainer*>(object.Get()));
    ZefPtr<ZefObjectBase> asObject = ZefQuery<ZefObjectBase>(object.Get());
    EXPECT_EQ(asObject.Get(), static_cast<ZefObjectBase*>(object.Get()));
    // Starts out non-null, pointing at itself, so that the last check shows a failed query
    // clearing the result.
    void* none = &none;
    EXPECT_EQ(object->QueryInterface(XContainerClass::kMetaClassGuid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

// A class made or gone while the program runs is seen by the name search at once; of two classes
// of one name the newest answers.
TEST(XContainerClassByName, FollowsClassesMadeAndRemoved)
{
    // Both classes below use this one description, so they share a name and differ only in when
    // they were made.
    static const ZefClassInfo kInfo = {"TNamedWhileRunning", sizeof(XContainer), nullptr, nullptr, 0};
    EXPECT_EQ(XContainerClass::FindByName("TNamedWhileRunning"), nullptr);
    EXPECT_EQ(XContainerClass::FindByName("XContainer"), &XContainer::sClass);
    EXPECT_EQ(XContainerClass::FindByName(nullptr), nullptr);
    EXPECT_EQ(XContainerClass::FindByName(""), nullptr);
    {
        // Constructing the class object is enough for the search to find it, and destroying it
        // takes it out again.
        auto first =
            std::make_unique<XContainerClass>(&kInfo, &XContainer::sClass, nullptr, kZefKindContainer, nullptr);
        EXPECT_EQ(XContainerClass::FindByName("TNamedWhileRunning"), first.get());
        {
            auto second =
                std::make_unique<XContainerClass>(&kInfo, &XContainer::sClass, nullptr, kZefKindContainer, nullptr);
            EXPECT_EQ(XContainerClass::FindByName("TNamedWhileRunning"), second.get());
        }
        // Removing the newer class uncovers the older one, which was hidden but not replaced.
        EXPECT_EQ(XContainerClass::FindByName("TNamedWhileRunning"), first.get());
        // A prefix of the name is not a match.
        EXPECT_EQ(XContainerClass::FindByName("TNamedWhileRunnin"), nullptr);
        EXPECT_EQ(XContainerClass::FindByName("tnamedwhilerunning"), nullptr) << "names match byte for byte";
    }
    EXPECT_EQ(XContainerClass::FindByName("TNamedWhileRunning"), nullptr);
    EXPECT_EQ(XContainerClass::FindByName("XContainer"), &XContainer::sClass);
}
