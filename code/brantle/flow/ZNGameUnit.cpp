/*
 * Defines the unit that the header declares, under its fixed identifier.
 */
#include "code/brantle/flow/ZNGameUnit.h"

ZEF_DEFINE_UNIT(ZN, "ZN", "{9ab3e3bb-9619-4df3-951c-4f2d5c15272a}", false)
