/*
 * Defines the record class from its field list, a single byte array.
 */
#include "code/brantle/land/RawDataSet.h"

ZN_IMPLEMENT_RECORD(RawDataSet, XNode, ZN_RAW_DATA_SET_FIELDS)
