#include "tests/code/brantle/data/records/TestRecords.h"

ZN_IMPLEMENT_RECORD(TestDerivedTeamRecord, TeamPersistDataContainer, "{3C1E9A52-6F0B-4D1C-9E7A-5B2D8C4F1A63}",
                    ZN_TEST_DERIVED_FIELDS)
