#pragma once
// A record class of the tests that derives from a game record and holds the kinds of field the
// game records of this folder do not: a 16-bit signed number, a colour, a vector array, a
// counted reference to a record and an array of them.
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/records/GameRecord.h"

#define ZN_TEST_DERIVED_FIELDS(FIELD, ARRAY)                                                                           \
    FIELD(1, Bonus, int16_t, -2, 0)                                                                                    \
    FIELD(2, Tint, Color4ub, (Color4ub{1, 2, 3, 4}), (Color4ub{0, 0, 0, 255}))                                         \
    ARRAY(3, Offsets, XVector3)                                                                                        \
    FIELD(4, Leader, ZnRecordRef<TeamDataContainer>, nullptr, nullptr)                                                 \
    ARRAY(5, Rivals, TeamDataContainer*)

class TestDerivedTeamRecord : public TeamPersistDataContainer
{
    ZN_DECLARE_RECORD(TestDerivedTeamRecord, TeamPersistDataContainer, "{3C1E9A52-6F0B-4D1C-9E7A-5B2D8C4F1A63}",
                      ZN_TEST_DERIVED_FIELDS)
};
