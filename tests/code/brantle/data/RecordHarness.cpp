/*
 * Checks record classes against tables of expected fields, and checks that records survive being
 * saved to a bank and loaded again. The parameterised tests compare each class's registration,
 * field descriptions, constructor values and schema defaults with its table, turning the table's
 * text into values through ValueIs and ArrayIs. The bank checks fill a record with values unlike
 * its defaults, write it with one resource manager, read it with another and compare the two by
 * content through SameRecord and SameValue. Class creation comes before field checks because it
 * also initialises the class.
 */
#include "tests/code/brantle/data/RecordHarness.h"

#include "code/brantle/data/records/GameRecord.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>
#include <vector>

// Appends the tables in the order given, so a class can reuse its ancestors' tables. The tests
// look fields up by their Index, not by their position in the result.
std::vector<ExpectedField> JoinFields(std::initializer_list<std::span<const ExpectedField>> tables)
{
    std::vector<ExpectedField> fields;
    for (std::span<const ExpectedField> table : tables)
        fields.insert(fields.end(), table.begin(), table.end());
    return fields;
}

// GoogleTest finds this overload by the argument's type and prints the class name in failures
// instead of the raw bytes of the parameter.
void PrintTo(const ExpectedClass& c, std::ostream* os)
{
    *os << c.Name;
}

std::string RecordClassName(const ::testing::TestParamInfo<ExpectedClass>& info)
{
    return info.param.Name;
}

namespace {

// Splits "[1,2,3]" or "1,2,3" into three parts. With a leading bracket the last character is
// dropped too, without a look at what it is. Both "[]" and an empty text give no parts, and spaces
// stay in the parts.
std::vector<std::string> SplitList(std::string text)
{
    std::vector<std::string> parts;
    if (!text.empty() && text.front() == '[')
        text = text.substr(1, text.size() - 2);
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        parts.push_back(part);
    return parts;
}

::testing::AssertionResult FloatsAre(const char* name, const float* v, size_t n, const std::string& expected)
{
    std::vector<std::string> parts = SplitList(expected);
    std::string actual;
    bool same = parts.size() == n;
    for (size_t i = 0; i < n; ++i) {
        actual += (i > 0 ? "," : "") + std::to_string(v[i]);
        // When the counts differ, same is already false and the && stops before parts[i] is read,
        // so a short list is never read past its end. The loop still runs on to build the full
        // text of the actual values.
        same = same && v[i] == std::strtof(parts[i].c_str(), nullptr);
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " is " << actual << ", expected " << expected;
}

::testing::AssertionResult ArrayIs(const MField* field, const XContainer* record, const std::string& expected)
{
    uint32_t count = 0;
    const void* elements = field->GetConstPointer(record, &count);
    std::vector<std::string> parts = SplitList(expected);
    // Checked before the loop below, which indexes parts by the field's own count.
    if (count != parts.size())
        return ::testing::AssertionFailure()
               << field->GetName() << " holds " << count << " elements, expected " << parts.size();
    // An empty array passes here whatever its element type is.
    if (count == 0)
        return ::testing::AssertionSuccess();
    // Elements are read as unsigned 32-bit words, so a table may expect a non-empty array only for
    // fields with elements of that form.
    const uint32_t* words = static_cast<const uint32_t*>(elements);
    for (uint32_t i = 0; i < count; ++i)
        if (words[i] != std::strtoul(parts[i].c_str(), nullptr, 10))
            return ::testing::AssertionFailure() << field->GetName() << "[" << i << "] is " << words[i];
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult ValueIs(const XField* field, const void* data, const std::string& expected)
{
    // The name of the value type decides how data is read, so data must point to a value of
    // exactly that type.
    const XTypeInfo* info = field->GetValueType()->GetTypeInfo();
    const std::string type = info->Name;
    std::string actual;
    // Stays false for a type without a branch, so a new value type fails as unchecked instead of
    // passing unnoticed.
    bool same = false;
    if (type == "Boolean") {
        // Any non-zero byte counts as true.
        actual = *static_cast<const uint8_t*>(data) != 0 ? "true" : "false";
        same = actual == expected;
    } else if (type == "Int8" || type == "Uint8" || type == "Int16" || type == "Uint16" || type == "Int32" ||
               type == "Uint32") {
        // One type per branch: a conditional expression would give them all the unsigned type.
        long long v = 0;
        if (type == "Int8")
            v = *static_cast<const int8_t*>(data);
        else if (type == "Uint8")
            v = *static_cast<const uint8_t*>(data);
        else if (type == "Int16")
            v = *static_cast<const int16_t*>(data);
        else if (type == "Uint16")
            v = *static_cast<const uint16_t*>(data);
        else if (type == "Int32")
            v = *static_cast<const int32_t*>(data);
        else
            v = *static_cast<const uint32_t*>(data);
        actual = std::to_string(v);
        // Compared as 64-bit numbers, which hold the whole range of both Int32 and Uint32.
        same = v == std::strtoll(expected.c_str(), nullptr, 10);
    } else if (type == "Float32") {
        float v = *static_cast<const float*>(data);
        actual = std::to_string(v);
        same = v == std::strtof(expected.c_str(), nullptr); // the nearest float of the decimal
    } else if (type == "String") {
        actual = static_cast<const XString*>(data)->GetText();
        same = actual == expected;
    } else if (type == "Vector3f") {
        return FloatsAre(field->GetName(), static_cast<const float*>(data), 3, expected);
    } else if (type == "Vector2f") {
        return FloatsAre(field->GetName(), static_cast<const float*>(data), 2, expected);
    } else if (type == "Color4ub") {
        const uint8_t* c = static_cast<const uint8_t*>(data);
        // The four bytes are joined in memory order, so the table must write them as
        // "255,0,0,128", without spaces or brackets.
        actual =
            std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
        same = actual == expected;
    } else if (type == "Enum") {
        uint32_t v = *static_cast<const uint32_t*>(data);
        // Enums are expected by name, not by number. The value indexes the name list directly and
        // must lie within it; a field without names yields "?".
        const char* const* names = field->GetEnumNames();
        actual = names != nullptr ? names[v] : "?";
        same = actual == expected;
    } else if (type == "Container") {
        // Only null or not null is told apart; the contents of a referenced record are not looked
        // at.
        actual = *static_cast<void* const*>(data) == nullptr ? "null" : "a record";
        same = actual == expected;
    } else {
        actual = "unchecked type " + type;
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << field->GetName() << " is " << actual << ", expected " << expected;
}

TEST_P(RecordSchemaTest, ClassIsRegisteredUnderItsNameAndGuid)
{
    const ExpectedClass& c = GetParam();
    // Stops the test here, since the following lines go through the pointer.
    ASSERT_NE(c.Class, nullptr);
    EXPECT_STREQ(c.Class->GetClassInfo()->Name, c.Name);
    EXPECT_EQ(XContainerClass::FindByName(c.Name), c.Class);
    EXPECT_EQ(c.Class->GetParent(), c.Parent);
    EXPECT_EQ(c.Class->GetLayoutVersion(), 0);
    // A class without a GUID in its table skips creation by GUID. For the others, the object made
    // from the GUID must report this same class.
    if (c.Guid != nullptr) {
        ZefPtr<ZefObjectBase> made(ZefCreateInstance(ZefMakeGuid(c.Guid)));
        ASSERT_NE(made.Get(), nullptr);
        EXPECT_EQ(made->GetClass(), c.Class);
    }
}

TEST_P(RecordSchemaTest, FieldsHaveTheirIndexNameTypeAndComment)
{
    const ExpectedClass& c = GetParam();
    ZefPtr<ZefObjectBase> record(c.Class->CreateInstance()); // initialises the class
    // The count has to match the joined tables, so a field missing from the table fails here even
    // though the loop visits only the fields listed.
    ASSERT_EQ(c.Class->GetAllFieldCount(), c.Fields.size());
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr) << e.Name;
        EXPECT_EQ(f->GetIndex(), e.Index) << e.Name;
        EXPECT_STREQ(f->GetName(), e.Name);
        std::string type = e.Type;
        // Tests for the prefix "Array:", whose six characters are cut off below: "Array:Uint32"
        // expects an array field with the value type Uint32.
        bool array = type.rfind("Array:", 0) == 0;
        EXPECT_EQ(f->IsArray(), array) << e.Name;
        EXPECT_STREQ(f->GetValueType()->GetTypeInfo()->Name, array ? type.substr(6).c_str() : type.c_str());
        EXPECT_FALSE(f->IsTransient() || f->IsObsolete()) << e.Name;
        const char* comment = static_cast<const char*>(f->FindMetadata("comment"));
        if (e.Comment == nullptr)
            EXPECT_EQ(comment, nullptr) << e.Name;
        else
            EXPECT_STREQ(comment, e.Comment) << e.Name;
        // A name declared twice in the chain is found as its first (the ancestor's) field.
        uint32_t first = e.Index;
        // If a name stands at indexes 2 and 9, the lookup by name must give field 2 for both
        // entries.
        for (const ExpectedField& other : c.Fields)
            if (std::strcmp(other.Name, e.Name) == 0 && other.Index < first)
                first = other.Index;
        EXPECT_EQ(c.Class->FindField(e.Name), c.Class->GetField(first)) << e.Name;
    }
}

TEST_P(RecordSchemaTest, NewRecordHoldsTheConstructorValues)
{
    const ExpectedClass& c = GetParam();
    ZefPtr<XContainer> record(static_cast<XContainer*>(c.Class->CreateInstance()));
    ASSERT_NE(record.Get(), nullptr);
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr);
        // Arrays need the element count that comes with their pointer, so they have their own
        // comparison.
        if (f->IsArray())
            EXPECT_TRUE(ArrayIs(static_cast<const MField*>(f), record.Get(), e.Initial));
        else
            EXPECT_TRUE(ValueIs(f, f->GetConstPointer(record.Get()), e.Initial));
    }
}

TEST_P(RecordSchemaTest, FieldsDescribeTheirSchemaDefaults)
{
    const ExpectedClass& c = GetParam();
    ZefPtr<ZefObjectBase> record(c.Class->CreateInstance());
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr);
        if (f->IsArray() || f->GetKind() == XFieldKind::ContainerRef)
            continue; // arrays and references describe no default
        // A string's default is described as text and compared directly; the other kinds give a
        // pointer to a value that ValueIs can read.
        if (f->GetKind() == XFieldKind::String) {
            EXPECT_STREQ(f->GetDefaultText().GetText(), e.SchemaDefault) << e.Name;
            continue;
        }
        // The default in the field's description is held apart from the constructor value, so the
        // table has a column for each and the two may differ.
        EXPECT_TRUE(ValueIs(f, f->GetDefault(), e.SchemaDefault));
    }
}

// Banks

const Encoding kEncodings[2] = {
    {"Binary", kADR_BinaryFormat, ".zef"},
    {"Xml", kADR_XmlFormat, ".xml"},
};

void PrintTo(const Encoding& e, std::ostream* os)
{
    *os << e.Name;
}

std::string EncodingName(const ::testing::TestParamInfo<Encoding>& info)
{
    return info.param.Name;
}

BankFolder::BankFolder()
{
    char name[] = "data_records_XXXXXX";
    m_Name = mkdtemp(name) != nullptr ? name : "";
}

BankFolder::~BankFolder()
{
    if (!m_Name.empty())
        std::system(("rm -rf '" + m_Name + "'").c_str());
}

ZefPtr<XDataResourceManager> MakeDataManager()
{
    return ZefPtr<XDataResourceManager>(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
}

namespace {

// A filled record of the class a reference field allows (its own references left null).
ZefPtr<XContainer> FilledRecordFor(const XField* f, int depth)
{
    const auto* allowed = static_cast<const XContainerRefInfo*>(f->GetExtra());
    XContainerClass* cls = allowed != nullptr ? XContainerClass::FindByName(allowed->ClassName) : nullptr;
    // Marks the test as failed but returns null, so filling goes on with the remaining fields.
    if (cls == nullptr) {
        ADD_FAILURE() << f->GetName() << " names no record class";
        return nullptr;
    }
    ZefPtr<XContainer> record(static_cast<XContainer*>(cls->CreateInstance()));
    if (depth < 1)
        FillEveryField(record.Get());
    return record;
}

// Gives the fields values that depend mostly on their index, so a swap or shift of fields shows up
// in the comparison. References are set only at depth 0, which keeps classes that refer to each
// other from nesting without end.
void Fill(XContainer* record, int depth)
{
    XContainerClass* cls = record->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* f = cls->GetField(i);
        const std::string type = f->GetValueType()->GetTypeInfo()->Name;
        if (f->IsArray()) {
            const MField* m = static_cast<const MField*>(f);
            MFieldBlock** slot = m->SlotOf(record);
            if (type == "Container") {
                if (depth < 1)
                    MField::AppendRef(slot, FilledRecordFor(f, depth + 1).Get());
            } else if (type == "String") {
                // Two texts of different length, so that the order and the length of each element
                // both matter.
                XString* texts = static_cast<XString*>(MField::Detach(slot, 2, sizeof(XString), 0));
                texts[0] = XString("first");
                texts[1] = XString("second");
            } else {
                uint32_t size = f->GetValueType()->GetSize();
                uint8_t* bytes = static_cast<uint8_t*>(MField::Detach(slot, 3, size, 0));
                // Each byte depends on the field and its position, wrapping at 256. For field 2
                // with 4-byte elements the twelve bytes run 3, 10, 17 and so on up to 80, so the
                // three elements differ.
                for (uint32_t b = 0; b < 3 * size; ++b)
                    bytes[b] = uint8_t(i + b * 7 + 1);
            }
            continue;
        }
        // Integers are set beyond the signed range: 200 reads as -56 in an Int8 and 40000 as
        // -25536 in an Int16, so a wrong sign or width shows. Fractions such as 0.1 and 1e-7 have
        // no exact binary form, so a text encoding must write enough digits. Booleans are flipped,
        // and an enum becomes 1, or 2 if it was 1, so both leave their constructor value.
        void* data = f->GetPointer(record);
        if (type == "Boolean")
            *static_cast<uint8_t*>(data) ^= 1;
        else if (type == "Int8" || type == "Uint8")
            *static_cast<uint8_t*>(data) = uint8_t(200 + i % 50);
        else if (type == "Int16" || type == "Uint16")
            *static_cast<uint16_t*>(data) = uint16_t(40000 + i);
        else if (type == "Int32" || type == "Uint32")
            *static_cast<uint32_t*>(data) = 0x80000000u + i;
        else if (type == "Float32")
            *static_cast<float*>(data) = float(i) + 0.1f;
        else if (type == "Enum")
            *static_cast<uint32_t*>(data) = *static_cast<uint32_t*>(data) == 1 ? 2 : 1;
        else if (type == "String")
            *static_cast<XString*>(data) = XString(("Text " + std::to_string(i)).c_str());
        else if (type == "Vector3f")
            *static_cast<XVector3*>(data) = XVector3{float(i), -0.5f, 1e-7f};
        else if (type == "Vector2f")
            *static_cast<ZnVector2f*>(data) = ZnVector2f{float(i), -2.5f};
        else if (type == "Color4ub")
            *static_cast<Color4ub*>(data) = Color4ub{uint8_t(i), 255, 0, 128};
        else if (type == "Container") {
            if (depth < 1)
                static_cast<ZnRecordRef<XContainer>*>(data)->Set(FilledRecordFor(f, depth + 1).Get());
        } else
            ADD_FAILURE() << "no fill for type " << type;
    }
}

} // namespace

void FillEveryField(XContainer* record)
{
    Fill(record, 0);
}

// Compares one field of two records of the same class. References are compared by the content of
// their records, since a loaded record is another object than the one saved; string arrays are
// compared by text, and the rest is left to the field's own Equals.
bool SameValue(const XField* f, XContainer* a, XContainer* b)
{
    if (std::string(f->GetValueType()->GetTypeInfo()->Name) == "Container") {
        // Starting at 1 lets a single reference go through the same loop as an array of one
        // element.
        uint32_t countA = 1, countB = 1;
        const void* x = f->GetConstPointer(a, &countA);
        const void* y = f->GetConstPointer(b, &countB);
        if (countA != countB)
            return false;
        auto* recordsA = static_cast<XContainer* const*>(x);
        auto* recordsB = static_cast<XContainer* const*>(y);
        // SameRecord calls back into this function, so the references must not form a cycle.
        for (uint32_t i = 0; i < countA; ++i)
            if (!SameRecord(recordsA[i], recordsB[i]))
                return false;
        return true;
    }
    if (!f->IsArray() || static_cast<const MField*>(f)->GetElementKind() != MFieldElementKind::String)
        return f->Equals(a, b);
    uint32_t countA = 0, countB = 0;
    const XString* x = static_cast<const XString*>(f->GetConstPointer(a, &countA));
    const XString* y = static_cast<const XString*>(f->GetConstPointer(b, &countB));
    if (countA != countB)
        return false;
    for (uint32_t i = 0; i < countA; ++i)
        if (std::string(x[i].GetText()) != y[i].GetText())
            return false;
    return true;
}

bool SameRecord(XContainer* a, XContainer* b)
{
    // Null equals only null.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Must come before the loop, which uses one class's field list to read both records.
    if (a->GetClass() != b->GetClass())
        return false;
    const XContainerClass* cls = a->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i)
        if (!SameValue(cls->GetField(i), a, b))
            return false;
    return true;
}

void ExpectEveryFieldSurvivesABank(std::span<const BankRecord> records, const Encoding& encoding,
                                   const BankFolder& folder)
{
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    for (const BankRecord& r : records) {
        ZefPtr<XContainer> record(static_cast<XContainer*>(r.Class->CreateInstance()));
        FillEveryField(record.Get());
        // Runs after the fill, so its values replace the generated ones.
        if (r.Adjust != nullptr)
            r.Adjust(record.Get());
        // Each record is stored under its class name, the key by which both managers are asked for
        // it below.
        ASSERT_EQ(source->AddResource(XString(r.Class->GetClassInfo()->Name), record.Get(), 5, 0), S_OK);
    }
    std::string path = folder.Path(std::string("Records") + encoding.Extension);
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, encoding.Flag), S_OK);

    // A second manager does the loading, so the records compared come from the file and not from
    // the ones already in memory.
    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 5, encoding.Flag), S_OK);
    for (const BankRecord& r : records) {
        XContainerClass* cls = r.Class;
        XContainer* written = nullptr;
        XContainer* read = nullptr;
        ASSERT_EQ(source->GetContainer(XString(cls->GetClassInfo()->Name), &written), S_OK);
        ASSERT_EQ(loaded->GetContainer(XString(cls->GetClassInfo()->Name), &read), S_OK);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetClass(), cls);
        // Goes field by field instead of calling SameRecord, so that a failure names each field
        // that changed.
        for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i)
            EXPECT_TRUE(SameValue(cls->GetField(i), read, written))
                << cls->GetClassInfo()->Name << "." << cls->GetField(i)->GetName() << " (" << i << ")";
    }
    source->Reset();
    loaded->Reset();
}

::testing::AssertionResult RecordIsRefusedOnLoad(XContainer* record, const Encoding& encoding, const BankFolder& folder)
{
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    if (source->AddResource(XString("Refused"), record, 5, 0) != S_OK)
        return ::testing::AssertionFailure() << "the record could not be added";
    // The file name differs from the one used for the round trip, so both checks can share a
    // folder.
    std::string path = folder.Path(std::string("Refused") + encoding.Extension);
    if (source->SaveBank(path.c_str(), 5, encoding.Flag) != S_OK)
        return ::testing::AssertionFailure() << "the bank could not be saved";
    source->Reset();
    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    ZefResult status = loaded->LoadBank(path.c_str(), 5, encoding.Flag);
    XContainer* read = nullptr;
    // A failed load, a missing resource and a null record all count as refusal.
    if (ZefFailed(status) || loaded->GetContainer(XString("Refused"), &read) != S_OK || read == nullptr) {
        loaded->Reset();
        return ::testing::AssertionSuccess() << "the load refused it";
    }
    // A load may also succeed and leave the record at its constructor values. That is told by
    // comparing it with a new object of its class, so the record passed in must differ from a new
    // one for the result to mean anything.
    ZefPtr<ZefObjectBase> fresh(read->GetClass()->CreateInstance());
    bool reset = SameRecord(read, static_cast<XContainer*>(fresh.Get()));
    loaded->Reset();
    if (reset)
        return ::testing::AssertionSuccess() << "read back at its constructor values";
    return ::testing::AssertionFailure() << "the record was read back with its stored values";
}
