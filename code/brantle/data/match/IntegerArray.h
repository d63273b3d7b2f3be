#pragma once
// IntegerArray: a list of 32-bit numbers kept as one data value.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_INTEGER_ARRAY_FIELDS(FIELD, ARRAY) ARRAY(0, Integers, uint32_t)

class IntegerArray : public XContainer
{
    ZN_DECLARE_RECORD(IntegerArray, XContainer, "{8988E3A1-397F-4016-8748-B02D6A6108B1}", ZN_INTEGER_ARRAY_FIELDS)
};
