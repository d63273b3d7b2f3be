/*
 * Registers the integer list class and builds its one-array schema.
 */
#include "code/brantle/data/match/IntegerArray.h"

ZN_IMPLEMENT_RECORD(IntegerArray, XContainer, ZN_INTEGER_ARRAY_FIELDS)
