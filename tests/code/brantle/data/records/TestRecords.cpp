/*
 * Defines the test record's class code by expanding its field list.
 */
#include "tests/code/brantle/data/records/TestRecords.h"

ZN_IMPLEMENT_RECORD(TestDerivedTeamRecord, TeamPersistDataContainer, ZN_TEST_DERIVED_FIELDS)
