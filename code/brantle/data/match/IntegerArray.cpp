#include "code/brantle/data/match/IntegerArray.h"

ZN_IMPLEMENT_RECORD(IntegerArray, XContainer, "{8988E3A1-397F-4016-8748-B02D6A6108B1}", ZN_INTEGER_ARRAY_FIELDS)
