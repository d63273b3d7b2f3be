#pragma once
// Checks of record classes against tables of their fields written from the record
// descriptions (index, name, value type, the value a new record holds, the schema default),
// and a bank round trip of every field in both encodings. A test program lists its classes
// in RecordClassesUnderTest(); linking RecordTableChecks.cpp runs the checks on each of them.
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

// Type: a value type name, or "Array:" and the element type. Values: numbers as decimals,
// Booleans "true"/"false", strings as they stand, vectors "x,y,z", colours "r,g,b,a",
// enumerations by their full value name, references "null", arrays "[]" or "[e0,e1,...]".
struct ExpectedField
{
    uint32_t Index;
    const char* Name;
    const char* Type;
    const char* Initial;
    const char* SchemaDefault;
};

struct ExpectedClass
{
    const char* Name;
    const char* Guid;
    XContainerClass* Class;
    XContainerClass* Parent;
    // Every field along the class chain, index 0 first.
    std::span<const ExpectedField> Fields;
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
