// Artillery Gribs turn but never walk.
#include "code/brantle/grib/CanGribWalk.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "tests/code/brantle/data/access/GameDataFixture.h"

namespace {

class GribWalking : public GameDataFixture
{
};

TEST_F(GribWalking, OnlyArtilleryGribsCannotWalk)
{
    AddMatch();
    GameDataWriteHandle handle;
    ZNGetGribDataForWrite(3, &handle)->SetArtilleryMode(true);
    handle.EndEdit();
    EXPECT_TRUE(CanGribWalk(2));
    EXPECT_FALSE(CanGribWalk(3));
    // A slot without a record may walk.
    EXPECT_TRUE(CanGribWalk(99));
}

} // namespace
