/*
 * Passes the header's value list to the macro implementing the enum.
 */
#include "code/brantle/data/records/ZNFE_GradientColours.h"

ZN_IMPLEMENT_RECORD_ENUM(ZNFE_GradientColours, ZNFE_GRADIENT_COLOURS)
