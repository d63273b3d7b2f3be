#pragma once
// The record harness: every record class checked against a table of its fields written from the
// record descriptions (attribute index, name, value type, the value a new record holds, the
// schema default and the stored comment), and records stored in data banks and read back in
// both encodings. A test program lists its classes and instantiates the suites:
//
//   INSTANTIATE_TEST_SUITE_P(Weapons, RecordSchemaTest, ::testing::ValuesIn(kClasses), RecordClassName);
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class XDataResourceManager;
class XField;

// Type: a value type name, or "Array:" and the element type. Values: numbers as decimals,
// Booleans "true"/"false", strings as they stand, vectors "x,y,z" or "x,y", colours "r,g,b,a",
// enumerations by their full value name, arrays "[]" or "[e0,e1,...]". Comment: the stored
// "comment" text, or null for a field without one.
struct ExpectedField
{
    uint32_t Index;
    const char* Name;
    const char* Type;
    const char* Initial;
    const char* SchemaDefault;
    const char* Comment = nullptr;
};

struct ExpectedClass
{
    const char* Name;
    const char* Guid; // null where the class has no published GUID
    XContainerClass* Class;
    std::span<const ExpectedField> Fields;
    const ZefClass* Parent = &XContainer::sClass;
};

// The fields of a class chain, from the tables of each class's own fields, root first.
std::vector<ExpectedField> JoinFields(std::initializer_list<std::span<const ExpectedField>> tables);

void PrintTo(const ExpectedClass& c, std::ostream* os);
std::string RecordClassName(const ::testing::TestParamInfo<ExpectedClass>& info);

class RecordSchemaTest : public ::testing::TestWithParam<ExpectedClass>
{
};

// Whether the value at data, of the field's value type, is the expected text.
::testing::AssertionResult ValueIs(const XField* field, const void* data, const std::string& expected);

// The two stored encodings of a bank.
struct Encoding
{
    const char* Name;
    uint32_t Flag;
    const char* Extension;
};
void PrintTo(const Encoding& e, std::ostream* os);
extern const Encoding kEncodings[2];
std::string EncodingName(const ::testing::TestParamInfo<Encoding>& info);

// A folder of its own under the working folder, which the default storage opens paths from.
class BankFolder
{
public:
    BankFolder();
    ~BankFolder();
    std::string Path(const std::string& file) const { return m_Name + "/" + file; }

private:
    std::string m_Name;
};

ZefPtr<XDataResourceManager> MakeDataManager();

// Gives every field of a record a value unlike its constructor value, different per field;
// references and reference arrays get a filled record of their allowed class.
void FillEveryField(XContainer* record);

// Field equality: string arrays by their texts, references by the records they hold.
bool SameValue(const XField* f, XContainer* a, XContainer* b);
bool SameRecord(XContainer* a, XContainer* b);

// A record of a class for a bank round trip: FillEveryField, then Adjust (where given) puts the
// values that the class checks on reading back in range.
struct BankRecord
{
    XContainerClass* Class;
    void (*Adjust)(XContainer* record) = nullptr;
};

// Stores one filled record of each class in a bank, loads the bank into another manager and
// expects every field back.
void ExpectEveryFieldSurvivesABank(std::span<const BankRecord> records, const Encoding& encoding,
                                   const BankFolder& folder);

// Stores the record in a bank under name, loads the bank again and answers whether the record
// came back refused: the load failed, or the record read back holds its constructor values.
::testing::AssertionResult RecordIsRefusedOnLoad(XContainer* record, const Encoding& encoding,
                                                 const BankFolder& folder);
