#pragma once
// Whether a Grib may walk: artillery Gribs turn on the spot but never walk. A slot without a
// record (out of range, or before the match data exists) may walk.
#include <cstdint>

bool CanGribWalk(int32_t grib);
