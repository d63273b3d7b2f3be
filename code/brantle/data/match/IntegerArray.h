#pragma once
// IntegerArray: a list of 32-bit numbers kept as one data value.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_INTEGER_ARRAY_FIELDS(FIELD, ARRAY) ARRAY(0, Integers, uint32_t)

class IntegerArray : public XContainer
{
    ZN_DECLARE_RECORD(IntegerArray, XContainer, ZN_INTEGER_ARRAY_FIELDS)
};
