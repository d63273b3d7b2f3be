#pragma once
// The cut-scene record classes, checked with the other world records.
#include "tests/code/brantle/data/RecordTableChecks.h"

#include <span>

std::span<const ExpectedClass> EfmvRecordClasses();
