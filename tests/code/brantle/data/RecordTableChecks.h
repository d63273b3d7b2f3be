#pragma once
// Checks of record classes against tables of their fields written from the record
// descriptions (index, name, value type, the value a new record holds, the schema default),
// and a bank round trip of every field in both encodings. A test program lists its classes
// in RecordClassesUnderTest(); linking RecordTableChecks.cpp runs the checks on each of them.
// The bank helpers below serve a program's own stored-form tests.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <vector>

class XDataResourceManager;

// Type: a value type name, or "Array:" and the element type. Values: numbers as decimals,
// Booleans "true"/"false", strings as they stand, vectors "x,y,z", colours "r,g,b,a",
// enumerations by their full value name, references "null", arrays "[]" or "[e0,e1,...]".
// Comment: the field's stored "comment" metadata, or null for a field without one.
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
    XContainerClass* Parent;
    // Every field along the class chain, index 0 first.
    std::span<const ExpectedField> Fields;
    // For the bank round trip: puts the filled values that the class checks when it is read
    // back in range (null when the class checks none).
    void (*AdjustForBank)(XContainer* record) = nullptr;
};

void PrintTo(const ExpectedClass& c, std::ostream* os);

// Defined by each test program: the classes its sub-folder declares.
std::span<const ExpectedClass> RecordClassesUnderTest();

// Whether every field of the two records holds equal values (records behind references and
// reference arrays compared field by field, string arrays by their texts).
bool SameRecord(XContainer* a, XContainer* b);
// Gives every field a value unlike its constructor value (references a new record of their
// allowed class, filled the same way down to depth levels).
void FillEveryField(XContainer* record, int depth = 2);

// The fields of a class chain from the tables of each class's own fields, root first.
std::vector<ExpectedField> JoinFields(std::initializer_list<std::span<const ExpectedField>> tables);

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

ZefPtr<XDataResourceManager> MakeDataManager();

// Stores the record in a bank, loads the bank again and answers whether the record came back
// refused: the load failed, or the record read back holds its constructor values.
::testing::AssertionResult RecordIsRefusedOnLoad(XContainer* record, const Encoding& encoding,
                                                 const BankFolder& folder);
