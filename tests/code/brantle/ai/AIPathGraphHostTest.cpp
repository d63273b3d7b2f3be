// The path graph host: while it lives, land blocks the land reports (a heightmap's box) reach its
// graph and every other call of the land's world seam goes on to the world installed before.
#include "code/brantle/ai/AIPathGraphHost.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/land/LandWorld.h"

#include <gtest/gtest.h>

namespace {

class HostTestWorld final : public LandWorld
{
public:
    uint8_t AddSceneActor(const char*, int, const XVector3&) override { return 7; }
    void AddLandBlock(const XVector3&, const XVector3&) override { ++blocks; }
    int blocks = 0;
};

TEST(AIPathGraphHostTest, LandBlocksReachTheGraphWhileTheHostLives)
{
    HostTestWorld before;
    SetLandWorld(&before);
    {
        AIPathGraphHost host;
        GetLandWorld()->AddLandBlock({-500, 0, -500}, {500, 0, 500});
        EXPECT_EQ(host.GetGraph().GetBlocks().size(), 1u);
        EXPECT_EQ(before.blocks, 1) << "the world installed before hears of the block too";
        EXPECT_EQ(GetLandWorld()->AddSceneActor("Tree", 2, {0, 0, 0}), 7) << "other calls go on";
        // A box that is no box adds nothing.
        GetLandWorld()->AddLandBlock({1, 0, 1}, {-1, 0, -1});
        EXPECT_EQ(host.GetGraph().GetBlocks().size(), 1u);
    }
    EXPECT_EQ(GetLandWorld(), &before) << "the host gives the seam back";
    SetLandWorld(nullptr);
    GetPathSearchGlobals().LevelBuilding = 0;
}

} // namespace
