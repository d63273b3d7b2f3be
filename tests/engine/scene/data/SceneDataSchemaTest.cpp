// Every scene data class through introspection against the class reference: name, parent,
// GUID, kind, layout version, and its own fields in index order with type, storage flags and
// default (both the value a new object holds and the default the field declares).
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/data/SceneDataSchemaTable.h"

#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XValueType.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The type text of the table: value type name, Enum<Name>, Ref<Class>, Array<Element>.
std::string TypeText(const XField* field)
{
    // The element's text is made first and the array wrapping is added last, so an array of
    // references to XShape reads "Array<Ref<XShape>>".
    std::string element;
    const XValueType* type = field->GetValueType();
    if (type->GetCode() == kVT_Container) {
        // What the extra pointer refers to depends on the type code, so each cast is made only
        // under its own code. A missing name gives "?", which fails the comparison in the test
        // instead of following a null pointer.
        const auto* info = static_cast<const XContainerRefInfo*>(field->GetExtra());
        element = std::string("Ref<") + (info != nullptr && info->ClassName != nullptr ? info->ClassName : "?") + ">";
    } else if (type->GetCode() == kVT_Enum) {
        const auto* info = static_cast<const XEnumInfo*>(field->GetExtra());
        element = std::string("Enum<") + (info != nullptr ? info->Name : "?") + ">";
    } else {
        element = type->GetName();
    }
    return field->IsArray() ? "Array<" + element + ">" : element;
}

std::string FlagText(const XField* field)
{
    // The parts come in a fixed order, T, then O, then V, and the table has to write them the same
    // way. A field obsolete from version 2 with schema version 1 gives "O2V1", and a plain field
    // gives an empty text.
    std::string flags;
    uint8_t version = 0;
    if (field->IsTransient())
        flags += "T";
    // The version is used only when GetFromVersion has returned true, so the variable can be
    // shared with the schema lookup below.
    if (field->IsObsolete() && field->GetFromVersion("Obsolete", &version))
        flags += "O" + std::to_string(version);
    if (field->GetFromVersion("Schema", &version))
        flags += "V" + std::to_string(version);
    return flags;
}

// The numbers a primitive value holds.
double Primitive(const XValueType* type, const uint8_t* p)
{
    // The code decides how many bytes are read and with what sign. A double holds each of these 8,
    // 16 and 32 bit values exactly, so one return type serves them all.
    switch (type->GetCode()) {
    case kVT_Boolean:
    case kVT_Uint8:
        return *p;
    case kVT_Int8:
        return *reinterpret_cast<const int8_t*>(p);
    case kVT_Int16:
        return *reinterpret_cast<const int16_t*>(p);
    case kVT_Uint16:
        return *reinterpret_cast<const uint16_t*>(p);
    case kVT_Int32:
        return *reinterpret_cast<const int32_t*>(p);
    case kVT_Uint32:
    case kVT_Enum:
    case kVT_Bitfield32:
        return *reinterpret_cast<const uint32_t*>(p);
    case kVT_Float32:
        return *reinterpret_cast<const float*>(p);
    default:
        // The failure is recorded and the test goes on with 0, so the remaining fields are still
        // checked.
        ADD_FAILURE() << "no number in a " << type->GetName();
        return 0;
    }
}

std::vector<double> Numbers(const XValueType* type, const uint8_t* p)
{
    // A primitive gives a list of one number. A compound gives one for each component, read at its
    // offset from the start of the value, and its components have to be primitives themselves.
    if (type->IsPrimitive())
        return {Primitive(type, p)};
    uint32_t count = 0;
    XComponentAccessor* const* components = type->GetComponents(&count);
    std::vector<double> out;
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(Primitive(components[i]->GetType(), p + components[i]->GetOffset()));
    return out;
}

// The expected numbers of a default text.
std::vector<double> Expected(const XField* field, const std::string& text)
{
    // The sixteen numbers are the rows of a 4 by 4 matrix, with the ones at positions 0, 5, 10 and
    // 15.
    if (text == "identity")
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The low corner lies at the largest float and the high corner at the most negative one, so
    // the box holds no point and the first point added to it sets both corners.
    if (text == "emptybox")
        return {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    // A leading k marks an enumerator. Its expected number is its position in the null-terminated
    // name list, so the third name gives 2. An unknown name fails the test instead of counting as
    // 0.
    if (!text.empty() && text[0] == 'k') {
        const char* const* names = field->GetEnumNames();
        for (uint32_t i = 0; names != nullptr && names[i] != nullptr; ++i)
            if (text == names[i])
                return {double(i)};
        ADD_FAILURE() << field->GetName() << ": no enumerator " << text;
        return {};
    }
    std::vector<double> out;
    std::istringstream in(text);
    // Numbers are split at white space, so "0 0 1" gives three. Reading stops at the first thing
    // that is not a number, and an empty text gives an empty list.
    for (double v; in >> v;)
        out.push_back(v);
    return out;
}

void ExpectNumbers(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
{
    // The sizes are checked first because the loop indexes both lists. The fatal check leaves only
    // this function, and the caller carries on with its next field.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // Both sides are narrowed to float before comparing: a table text such as 0.1 is read as a
    // double and would not equal the float 0.1 that the object stores.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_FLOAT_EQ(float(actual[i]), float(expected[i])) << what << " component " << i;
}

class SceneDataSchemaTest : public ::testing::TestWithParam<SchemaClassRow>
{
};

TEST_P(SceneDataSchemaTest, MatchesTheClassReference)
{
    const SchemaClassRow& row = GetParam();
    // The string table lives with the data resources; naming it links it in.
    ASSERT_EQ(XStringTable::sClass.Initialise(), S_OK);
    XContainerClass* cls = XContainerClass::FindByName(row.Name);
    ASSERT_NE(cls, nullptr) << row.Name;
    // The class is initialised before its parent, GUID and fields are asked for.
    ASSERT_EQ(cls->Initialise(), S_OK);

    EXPECT_STREQ(cls->GetParent()->GetName(), row.Parent);
    ASSERT_NE(cls->GetGuid(), nullptr);
    EXPECT_EQ(*cls->GetGuid(), ZefMakeGuid(row.Guid));
    EXPECT_EQ(cls->GetLayoutVersion(), row.LayoutVersion);
    // The kind follows from the table: XAttribute itself and the classes directly below it are
    // render attributes, the rest are plain containers.
    const bool attribute = std::strcmp(row.Parent, "XAttribute") == 0 || std::strcmp(row.Name, "XAttribute") == 0;
    EXPECT_EQ(cls->GetKind(), attribute ? kZefKindRenderAttribute : kZefKindContainer);

    // The loop below runs over the table's rows and asks the class for the same positions, so the
    // counts have to agree first.
    ASSERT_EQ(cls->GetFieldCount(), row.Fields.size()) << row.Name;
    ZefPtr<XContainer> object(static_cast<XContainer*>(cls->CreateInstance()));
    ASSERT_TRUE(object);
    for (uint32_t i = 0; i < row.Fields.size(); ++i) {
        const SchemaFieldRow& expected = row.Fields[i];
        // Own fields leave out the inherited ones. Those are checked in the row of the class that
        // declares them.
        const XField* field = cls->GetOwnField(i);
        const std::string what = std::string(row.Name) + "." + expected.Name;
        EXPECT_EQ(field->GetIndex(), expected.Index) << what;
        EXPECT_STREQ(field->GetName(), expected.Name) << what;
        EXPECT_EQ(TypeText(field), expected.Type) << what;
        EXPECT_EQ(FlagText(field), expected.Flags) << what;
        if (field->IsObsolete() || field->IsArray()) {
            if (field->IsArray()) {
                // The count starts at 99 so that a call which does not set it fails the check for
                // an empty array.
                uint32_t count = 99;
                field->GetConstPointer(object.Get(), &count);
                EXPECT_EQ(count, 0u) << what << " starts empty";
            }
            continue;
        }
        const XValueType* type = field->GetValueType();
        const uint8_t* value = static_cast<const uint8_t*>(field->GetConstPointer(object.Get()));
        if (type->GetCode() == kVT_Container) {
            // A reference is stored in the object as a plain pointer, so the field's bytes are
            // read as one; a new object refers to nothing.
            EXPECT_EQ(*reinterpret_cast<void* const*>(value), nullptr) << what;
            continue;
        }
        if (type->GetCode() == kVT_String) {
            EXPECT_STREQ(reinterpret_cast<const XString*>(value)->GetText(), "") << what;
            EXPECT_STREQ(field->GetDefaultText().GetText(), "") << what;
            continue;
        }
        // One list of expected numbers is held against two sources: what the constructor left in
        // the object and what the field declares as its default. If they drifted apart, a field
        // taken to be at its default could hold another value.
        const std::vector<double> numbers = Expected(field, expected.Default);
        ExpectNumbers(Numbers(type, value), numbers, what + " (new object)");
        ExpectNumbers(Numbers(type, static_cast<const uint8_t*>(field->GetDefault())), numbers,
                      what + " (declared default)");
        EXPECT_TRUE(field->IsDefault(object.Get())) << what;
    }
}

std::string RowName(const ::testing::TestParamInfo<SchemaClassRow>& info)
{
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(AllClasses, SceneDataSchemaTest, ::testing::ValuesIn(SceneDataSchemaRows()), RowName);

TEST(SceneDataClassList, TheProgramRegistersEveryClassOfTheReferenceOnce)
{
    // The classes register themselves: linking the library is all a program does for them.
    std::vector<std::string> names;
    // The callback captures nothing, so it converts to a plain function pointer; the list of names
    // travels through the user pointer instead.
    ZefForEachClass(
        [](ZefClass* cls, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(cls->GetName()); },
        &names);
    // A count of 0 means that the class was not linked or did not register, and 2 that it
    // registered twice.
    for (const SchemaClassRow& row : SceneDataSchemaRows())
        EXPECT_EQ(std::count(names.begin(), names.end(), row.Name), 1) << row.Name;
    EXPECT_EQ(std::count(names.begin(), names.end(), "XGraphSet"), 1);
}

} // namespace
