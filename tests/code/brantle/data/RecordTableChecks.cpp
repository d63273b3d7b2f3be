/*
 * Runs the record classes that a test program lists through two parameterised suites, one per
 * class and one per stored encoding. The class suite looks up registration, field descriptions,
 * constructor values and schema defaults, and compares them with the expected texts through
 * ValueIs and ArrayIs. The encoding suite fills a record of each class with FillEveryField, saves
 * them all as one bank from one manager, loads it into a second and compares the pairs with
 * SameRecord. FillEveryField and SameRecord both walk a class by field index and recurse through
 * references. RecordIsRefusedOnLoad reuses the same save and load path for records that are meant
 * to be turned down.
 */
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/records/GameRecord.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstdlib>
#include <vector>

// gtest finds this overload by argument-dependent lookup when it prints a parameter; without it
// the output would be a dump of the struct's bytes.
void PrintTo(const ExpectedClass& c, std::ostream* os)
{
    *os << c.Name;
}

// The entries are copied but their texts are still the pointers of the source tables.
// ExpectedClass::Fields is only a span, so the returned vector has to be kept alive for as long as
// a class entry refers to it.
std::vector<ExpectedField> JoinFields(std::initializer_list<std::span<const ExpectedField>> tables)
{
    std::vector<ExpectedField> fields;
    for (std::span<const ExpectedField> table : tables)
        fields.insert(fields.end(), table.begin(), table.end());
    return fields;
}

namespace {

// Splits on commas without trimming, so "1, 2" gives "1" and " 2". Brackets are optional, which
// lets vectors ("x,y,z") and arrays ("[e0,e1]") share the function. "[]" gives no parts, so an
// array of exactly one empty text cannot be written this way, and neither can a text that contains
// a comma.
std::vector<std::string> SplitList(std::string text)
{
    std::vector<std::string> parts;
    // Takes the first and last character off together: "[]" has size 2, so substr(1, 0) leaves an
    // empty text and the next test returns no parts.
    if (!text.empty() && text.front() == '[')
        text = text.substr(1, text.size() - 2);
    if (text.empty())
        return parts;
    // Empty entries count: "[,]" is two empty texts.
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        // After the last comma find gives npos, and npos - start is a huge length that substr cuts
        // to the end of the text. For "a,b" the parts are substr(0, 1) and then the rest from 2.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// For an array field this is the name of the element type, which is why callers test IsArray
// separately.
std::string TypeName(const XField* f)
{
    return f->GetValueType()->GetTypeInfo()->Name;
}

// Whether the value at data, of the field's value type, is the expected text.
::testing::AssertionResult ValueIs(const XField* field, const void* data, const std::string& expected)
{
    const std::string type = TypeName(field);
    std::string actual;
    // Stays false for a type that no branch handles, so a new value type fails with "unchecked
    // type" instead of passing unnoticed.
    bool same = false;
    if (type == "Boolean") {
        actual = *static_cast<const uint8_t*>(data) != 0 ? "true" : "false";
        same = actual == expected;
    } else if (type == "Int8" || type == "Uint8" || type == "Int16" || type == "Uint16" || type == "Int32" ||
               type == "Uint32") {
        // Each branch widened on its own: a common type of int32 and uint32 would lose the sign.
        long long v = type == "Int8"     ? (long long)*static_cast<const int8_t*>(data)
                      : type == "Uint8"  ? (long long)*static_cast<const uint8_t*>(data)
                      : type == "Int16"  ? (long long)*static_cast<const int16_t*>(data)
                      : type == "Uint16" ? (long long)*static_cast<const uint16_t*>(data)
                      : type == "Int32"  ? (long long)*static_cast<const int32_t*>(data)
                                         : (long long)*static_cast<const uint32_t*>(data);
        actual = std::to_string(v);
        // Compared as numbers, so the spelling of the decimal does not matter: "007" matches 7.
        same = v == std::strtoll(expected.c_str(), nullptr, 10);
    } else if (type == "Float32") {
        float v = *static_cast<const float*>(data);
        // Only for the failure message. to_string prints six decimals, so 1e-7 shows as 0.000000
        // although the comparison below uses the exact float.
        actual = std::to_string(v);
        same = v == std::strtof(expected.c_str(), nullptr); // the nearest float of the decimal
    } else if (type == "String") {
        actual = static_cast<const XString*>(data)->GetText();
        same = actual == expected;
    } else if (type == "Vector3f") {
        const float* v = static_cast<const float*>(data);
        std::vector<std::string> parts = SplitList(expected);
        actual = std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
        // The part count is settled first, so an expected text with too few components fails
        // instead of indexing past the end of parts.
        same = parts.size() == 3;
        for (size_t i = 0; same && i < 3; ++i)
            same = v[i] == std::strtof(parts[i].c_str(), nullptr);
    } else if (type == "Vector2f") {
        const float* v = static_cast<const float*>(data);
        std::vector<std::string> parts = SplitList(expected);
        actual = std::to_string(v[0]) + "," + std::to_string(v[1]);
        same = parts.size() == 2 && v[0] == std::strtof(parts[0].c_str(), nullptr) &&
               v[1] == std::strtof(parts[1].c_str(), nullptr);
    } else if (type == "Color4ub") {
        const uint8_t* c = static_cast<const uint8_t*>(data);
        actual =
            std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
        // Compared as text, so the expected colour must have four plain decimals with no spaces,
        // such as "255,0,0,128".
        same = actual == expected;
    } else if (type == "Enum") {
        uint32_t v = *static_cast<const uint32_t*>(data);
        // The stored number indexes the name table directly, so the table has to list the names in
        // value order from zero. A field without names yields "?".
        const char* const* names = field->GetEnumNames();
        actual = names != nullptr ? names[v] : "?";
        same = actual == expected;
    } else if (type == "Container") {
        actual = *static_cast<const void* const*>(data) == nullptr ? "null" : "a record";
        same = actual == expected;
    } else {
        actual = "unchecked type " + type;
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << field->GetName() << " is " << actual << ", expected " << expected;
}

::testing::AssertionResult ArrayIs(const MField* field, const XContainer* record, const std::string& expected)
{
    // GetConstPointer fills in the count along with the element pointer. Checking it against the
    // expected parts before the loop keeps both sides in bounds, and an empty array against "[]"
    // passes without an element being read.
    uint32_t count = 0;
    const void* elements = field->GetConstPointer(record, &count);
    std::vector<std::string> parts = SplitList(expected);
    if (count != parts.size())
        return ::testing::AssertionFailure()
               << field->GetName() << " holds " << count << " elements, expected " << parts.size();
    for (uint32_t i = 0; i < count; ++i) {
        // Elements that are not strings are read as 32-bit words and compared with the parsed
        // decimal.
        bool same = field->GetElementKind() == MFieldElementKind::String
                        ? parts[i] == static_cast<const XString*>(elements)[i].GetText()
                        : static_cast<const uint32_t*>(elements)[i] == std::strtoul(parts[i].c_str(), nullptr, 10);
        if (!same)
            return ::testing::AssertionFailure() << field->GetName() << "[" << i << "] differs from " << parts[i];
    }
    return ::testing::AssertionSuccess();
}

// The extra data is cast without a check, so call this only for fields whose value type is
// "Container", as FillEveryField does. The result is null when the field carries no reference
// information.
XContainerClass* AllowedClass(const XField* f)
{
    const XContainerRefInfo* info = static_cast<const XContainerRefInfo*>(f->GetExtra());
    return info != nullptr ? XContainerClass::FindByName(info->ClassName) : nullptr;
}

class RecordTableTest : public ::testing::TestWithParam<ExpectedClass>
{
};

TEST_P(RecordTableTest, ClassIsRegisteredUnderItsNameGuidAndParent)
{
    const ExpectedClass& c = GetParam();
    // Fatal, because the checks that follow go through this pointer.
    ASSERT_NE(c.Class, nullptr);
    EXPECT_STREQ(c.Class->GetClassInfo()->Name, c.Name);
    EXPECT_EQ(XContainerClass::FindByName(c.Name), c.Class);
    EXPECT_EQ(c.Class->GetParent(), c.Parent);
    EXPECT_EQ(c.Class->GetLayoutVersion(), 0);
    // A class without a GUID ends here; the rest creates an object from the GUID alone and expects
    // it to be of the same class.
    if (c.Guid == nullptr)
        return;
    ZefPtr<ZefObjectBase> made(ZefCreateInstance(ZefMakeGuid(c.Guid)));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClass(), c.Class);
}

TEST_P(RecordTableTest, FieldsHaveTheirIndexNameTypeAndComment)
{
    const ExpectedClass& c = GetParam();
    ZefPtr<ZefObjectBase> record(c.Class->CreateInstance()); // initialises the class
    ASSERT_EQ(c.Class->GetAllFieldCount(), c.Fields.size());
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr) << e.Name;
        EXPECT_EQ(f->GetIndex(), e.Index) << e.Name;
        EXPECT_STREQ(f->GetName(), e.Name);
        std::string type = e.Type;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        // "Array:" is six characters, so substr(6) below turns "Array:Uint32" into "Uint32".
        bool array = type.rfind("Array:", 0) == 0;
        EXPECT_EQ(f->IsArray(), array) << e.Name;
        EXPECT_EQ(TypeName(f), array ? type.substr(6) : type) << e.Name;
        EXPECT_FALSE(f->IsTransient() || f->IsObsolete()) << e.Name;
        const char* comment = static_cast<const char*>(f->FindMetadata("comment"));
        if (e.Comment == nullptr) {
            EXPECT_EQ(comment, nullptr) << e.Name;
        } else {
            EXPECT_STREQ(comment, e.Comment) << e.Name;
        }
        // A name declared again down the class chain is found as its first (the ancestor's) field.
        uint32_t first = e.Index;
        for (const ExpectedField& other : c.Fields)
            if (std::string(other.Name) == e.Name && other.Index < first)
                first = other.Index;
        EXPECT_EQ(c.Class->FindField(e.Name), c.Class->GetField(first)) << e.Name;
    }
}

TEST_P(RecordTableTest, NewRecordHoldsTheConstructorValues)
{
    const ExpectedClass& c = GetParam();
    ZefPtr<XContainer> record(static_cast<XContainer*>(c.Class->CreateInstance()));
    ASSERT_NE(record.Get(), nullptr);
    // One holder, one reference: a higher count would mean creation left a reference behind that
    // keeps the record alive after the ZefPtr lets go.
    EXPECT_EQ(record->GetRefCount(), 1);
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr);
        if (f->IsArray()) {
            // The cast to MField is valid only behind the IsArray test. Arrays need it because
            // their elements and count are read together.
            EXPECT_TRUE(ArrayIs(static_cast<const MField*>(f), record.Get(), e.Initial));
        } else {
            EXPECT_TRUE(ValueIs(f, f->GetConstPointer(record.Get()), e.Initial));
        }
    }
}

TEST_P(RecordTableTest, FieldsDescribeTheirSchemaDefaults)
{
    const ExpectedClass& c = GetParam();
    // Not read below; it is created so that the class is initialised before its fields are looked
    // up.
    ZefPtr<ZefObjectBase> record(c.Class->CreateInstance());
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr);
        if (f->IsArray() || TypeName(f) == "Container")
            continue; // arrays and references describe no default
        // String defaults are kept as text and read through GetDefaultText, so they must be
        // handled before the GetDefault call that serves the other types.
        if (f->GetKind() == XFieldKind::String) {
            EXPECT_STREQ(f->GetDefaultText().GetText(), e.SchemaDefault) << e.Name;
            continue;
        }
        EXPECT_TRUE(ValueIs(f, f->GetDefault(), e.SchemaDefault));
    }
}

// gtest builds the test name from this, so class names must be unique within the list and consist
// of letters, digits and underscores.
std::string ClassName(const ::testing::TestParamInfo<ExpectedClass>& info)
{
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Records, RecordTableTest, ::testing::ValuesIn(RecordClassesUnderTest()), ClassName);

// Bank round trips.

} // namespace

// The extern declaration in the header gives this const array external linkage; without it the
// array would be private to this translation unit.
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

// Each call makes a separate manager, so what a second manager returns after LoadBank came from
// the bank and not from the one that saved it.
ZefPtr<XDataResourceManager> MakeDataManager()
{
    return ZefPtr<XDataResourceManager>(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
}

namespace {

// gtest constructs the fixture anew for each test, so the binary and the XML run each get a
// BankFolder of their own.
class RecordBankTest : public ::testing::TestWithParam<Encoding>
{
protected:
    BankFolder m_Folder;
};

TEST_P(RecordBankTest, EveryFieldOfEveryRecordSurvivesABank)
{
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    for (const ExpectedClass& c : RecordClassesUnderTest()) {
        ZefPtr<XContainer> record(static_cast<XContainer*>(c.Class->CreateInstance()));
        FillEveryField(record.Get());
        // Runs after the fill, since the fill would overwrite the adjusted values, and before the
        // record is stored.
        if (c.AdjustForBank != nullptr)
            c.AdjustForBank(record.Get());
        // The local ZefPtr ends with this iteration while the record is fetched from source again
        // further down, so the manager has to hold a reference of its own.
        ASSERT_EQ(source->AddResource(XString(c.Name), record.Get(), 5, 0), S_OK) << c.Name;
    }
    std::string path = m_Folder.Path(std::string("Records") + GetParam().Extension);
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);

    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    // Demands S_OK itself and not mere success: a load that skips a value can answer S_FALSE, as
    // RecordIsRefusedOnLoad expects, and that must not count as a round trip.
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 5, GetParam().Flag), S_OK);
    for (const ExpectedClass& c : RecordClassesUnderTest()) {
        XContainer* written = nullptr;
        XContainer* read = nullptr;
        ASSERT_EQ(source->GetContainer(XString(c.Name), &written), S_OK);
        ASSERT_EQ(loaded->GetContainer(XString(c.Name), &read), S_OK) << c.Name;
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetClass(), c.Class);
        // Both managers are still loaded here; the comparison has to come before the Reset calls
        // because read and written are plain pointers.
        EXPECT_TRUE(SameRecord(read, written)) << c.Name;
    }
    EXPECT_EQ(source->Reset(), S_OK);
    EXPECT_EQ(loaded->Reset(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Encodings, RecordBankTest, ::testing::ValuesIn(kEncodings), EncodingName);

// Field equality: string arrays by their texts (the field compares their buffers), references
// by the records they hold.
bool SameValue(const XField* f, XContainer* a, XContainer* b)
{
    if (TypeName(f) == "Container") {
        // Starting at 1 lets a single reference go through the same loop as a reference array, as
        // an array of one element.
        uint32_t countA = 1, countB = 1;
        const void* x = f->GetConstPointer(a, &countA);
        const void* y = f->GetConstPointer(b, &countB);
        if (countA != countB)
            return false;
        auto* recordsA = static_cast<XContainer* const*>(x);
        auto* recordsB = static_cast<XContainer* const*>(y);
        for (uint32_t i = 0; i < countA; ++i)
            if (!SameRecord(recordsA[i], recordsB[i]))
                return false;
        return true;
    }
    // The cast to MField is reached only when IsArray holds, because the left side of the || stops
    // the evaluation for single fields.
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

} // namespace

// Two nulls are equal, a null and a record are not. A differing field is also recorded as a test
// failure, so a difference inside a held record is reported there and again for the field that
// holds it. The recursion has no depth limit, so the records must not refer back to themselves;
// those made by FillEveryField form a tree.
bool SameRecord(XContainer* a, XContainer* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->GetClass() != b->GetClass())
        return false;
    const XContainerClass* cls = a->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i)
        if (!SameValue(cls->GetField(i), a, b)) {
            ADD_FAILURE() << cls->GetClassInfo()->Name << "." << cls->GetField(i)->GetName() << " differs";
            return false;
        }
    return true;
}

// Recursion stops by depth, since a class may allow references to itself. With depth 2 the record
// gets held records (depth 1), those get their own (depth 0), and the references of the last ones
// stay as constructed. The ASSERT leaves only the current call, so a caller further up carries on
// with its next field.
void FillEveryField(XContainer* record, int depth)
{
    XContainerClass* cls = record->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* f = cls->GetField(i);
        const std::string type = TypeName(f);
        if (type == "Container") {
            XContainerClass* allowed = AllowedClass(f);
            ASSERT_NE(allowed, nullptr) << f->GetName();
            if (depth <= 0)
                continue;
            ZefPtr<XContainer> held(static_cast<XContainer*>(allowed->CreateInstance()));
            FillEveryField(held.Get(), depth - 1);
            if (f->IsArray()) {
                EXPECT_EQ(MField::AppendRef(static_cast<const MField*>(f)->SlotOf(record), held.Get()), S_OK);
            } else {
                // A reference field is one counted pointer.
                XContainer** member = static_cast<XContainer**>(f->GetPointer(record));
                // held drops its own reference at the end of this block, so the field needs one
                // counted for it. Whatever the constructor stored there is released before it is
                // overwritten.
                held->AddRef();
                if (*member != nullptr)
                    (*member)->Release();
                *member = held.Get();
            }
            continue;
        }
        if (f->IsArray()) {
            // The slot is the field's pointer to its element block. Detach hands back storage for
            // the requested number of elements, which is then written in place.
            MFieldBlock** slot = static_cast<const MField*>(f)->SlotOf(record);
            if (type == "String") {
                XString* texts = static_cast<XString*>(MField::Detach(slot, 2, sizeof(XString), 0));
                texts[0] = XString("first");
                texts[1] = XString(("second " + std::to_string(i)).c_str());
            } else if (type == "Vector3f") {
                XVector3* v = static_cast<XVector3*>(MField::Detach(slot, 1, sizeof(XVector3), 0));
                v[0] = XVector3{1.5f, -2.0f, 3.25f};
            } else if (type == "Float32") {
                // Has to be tested before the size check below, since a float also has four bytes
                // and would otherwise be filled with integer patterns.
                float* v = static_cast<float*>(MField::Detach(slot, 3, sizeof(float), 0));
                v[0] = float(i);
                v[1] = -0.25f;
                // Small enough that a text form with six fixed decimals would bring it back as 0.
                v[2] = 1e-7f;
            } else if (f->GetValueType()->GetSize() == sizeof(uint32_t)) {
                uint32_t* words = static_cast<uint32_t*>(MField::Detach(slot, 3, sizeof(uint32_t), 0));
                words[0] = i;
                words[1] = 0xFFFFFFFFu;
                words[2] = 12345;
            } else {
                // Bytes, colours: three elements of a pattern of their own size.
                uint32_t size = f->GetValueType()->GetSize();
                uint8_t* bytes = static_cast<uint8_t*>(MField::Detach(slot, 3, size, 0));
                // For one-byte elements and i = 3 this writes 4, 11 and 18, so swapped or dropped
                // elements show up.
                for (uint32_t b = 0; b < 3 * size; ++b)
                    bytes[b] = uint8_t(i + b * 7 + 1);
            }
            continue;
        }
        // The integer values below are written through unsigned types and have the top bit set, so
        // signed fields turn negative: 200 reads as -56 in an Int8 and 40000 as -25536 in an
        // Int16. The i % 50 keeps the byte within 200 to 249. An enumeration gets 1, or 2 if it
        // already holds 1, so the value differs from the constructor's.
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
        else
            ADD_FAILURE() << "no fill for type " << type;
    }
}

::testing::AssertionResult RecordIsRefusedOnLoad(XContainer* record, const Encoding& encoding, const BankFolder& folder)
{
    // Failing to add or save the record is a failure of the check, not a refusal: only the load is
    // allowed to turn the record down.
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    if (source->AddResource(XString("Refused"), record, 5, 0) != S_OK)
        return ::testing::AssertionFailure() << "the record could not be added";
    std::string path = folder.Path(std::string("Refused") + encoding.Extension);
    if (source->SaveBank(path.c_str(), 5, encoding.Flag) != S_OK)
        return ::testing::AssertionFailure() << "the bank could not be saved";
    EXPECT_EQ(source->Reset(), S_OK);
    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    ZefResult status = loaded->LoadBank(path.c_str(), 5, encoding.Flag);
    XContainer* read = nullptr;
    // GetContainer is asked only if the load did not fail. A failed load, a missing entry and a
    // null record all count as refused.
    if (ZefFailed(status) || loaded->GetContainer(XString("Refused"), &read) != S_OK || read == nullptr) {
        EXPECT_EQ(loaded->Reset(), S_OK);
        return ::testing::AssertionSuccess() << "the load refused it";
    }
    // A load that went on past the refused record must not pass for a whole one.
    if (status != S_FALSE || loaded->GetLoadStatus() != kDBL_ValueNotRead) {
        // Taken before Reset so that the message reports the status of this load.
        const uint32_t code = loaded->GetLoadStatus();
        EXPECT_EQ(loaded->Reset(), S_OK);
        return ::testing::AssertionFailure() << "the load took the record back at its constructor values and said "
                                             << status << " with load status " << code;
    }
    ZefPtr<ZefObjectBase> fresh(read->GetClass()->CreateInstance());
    const XContainerClass* cls = read->GetContainerClass();
    bool reset = true;
    // Goes field by field with SameValue because SameRecord would record a test failure at the
    // first difference, whereas the outcome here belongs in the returned result. Reading stops at
    // the first field that differs from the fresh record, and loaded is reset only afterwards
    // because read comes from it.
    for (uint32_t i = 0; reset && i < cls->GetAllFieldCount(); ++i)
        reset = SameValue(cls->GetField(i), read, static_cast<XContainer*>(fresh.Get()));
    EXPECT_EQ(loaded->Reset(), S_OK);
    if (reset)
        return ::testing::AssertionSuccess() << "read back at its constructor values";
    return ::testing::AssertionFailure() << "the record was read back with its stored values";
}
