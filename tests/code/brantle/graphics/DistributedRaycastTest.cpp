// The distributed raycasts over a real land block: one answer per frame, oldest first, none in a
// frame the land was already swept heavily in; a request queued again keeps its place; a request
// that goes away leaves the queue.
#include "code/brantle/graphics/DistributedRaycastGraphicService.h"
#include "code/brantle/graphics/DistributedRaycastRequest.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include "engine/kernel/tasks/TaskMessage.h"

#include <limits>
#include <memory>

namespace {

// One solid block of 8 units a side centred on (0, 20, 0): its top is at 24.
class RaycastOverLand : public LandFixture
{
protected:
    RaycastOverLand()
    {
        // Four cells a side at a scale of 2 make 8 units, so around y = 20 the block spans 16 to
        // 24.
        ZefPtr<LandFrameStore> block = MakeStore("Block", 4, 4, 4, 1);
        block->m_Scale = {2.0f, 2.0f, 2.0f};
        block->m_Position = {0.0f, 20.0f, 0.0f};
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {block.Get()});
        EXPECT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
        m_Service =
            static_cast<DistributedRaycastGraphicService*>(DistributedRaycastGraphicService::sClass.CreateInstance());
        // The sweep count is static and outlives a test. Without the reset, sweeps from before
        // could make the first frame count as busy.
        DistributedRaycastGraphicService::ResetSweepCount();
    }
    ~RaycastOverLand() override
    {
        // The queue is shared by all tests in the process, so it is emptied for the next one.
        DistributedRaycastGraphicService::Queue().clear();
        CollisionManagerService::Reset();
    }
    void Frame() { (void)m_Service->Update(0); }

    ZefPtr<DistributedRaycastGraphicService> m_Service;
};

// One unit down per unit of time, so without acceleration the time of a fall equals its height.
const XVector3 kDown{0.0f, -1.0f, 0.0f};
const XVector3 kStill{0.0f, 0.0f, 0.0f};

TEST_F(RaycastOverLand, RequestsAreAnsweredOnePerFrameOldestFirst)
{
    DistributedRaycastRequest onLand, pastLand;
    onLand.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 200);
    // Off the block, falling under gravity: the path ends at the limit without contact.
    pastLand.Queue({50.0f, 100.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -0.01f, 0.0f}, 100);
    EXPECT_FALSE(onLand.IsReady());
    ASSERT_EQ(DistributedRaycastGraphicService::Queue().size(), 2u);

    Frame();
    ASSERT_TRUE(onLand.IsReady());
    EXPECT_FALSE(pastLand.IsReady());
    EXPECT_NEAR(onLand.Point.y, 24.0f, 0.2f);
    // The fall from 100 to the top at 24 covers 76 units at speed 1, so it takes a time of 76.
    EXPECT_NEAR(float(onLand.HitTime), 76.0f, 1.0f);

    Frame();
    ASSERT_TRUE(pastLand.IsReady());
    // A time beyond the limit of 100 is how an answer says that there was no contact.
    EXPECT_GT(pastLand.HitTime, 100u);
    // The point is where the path stands at the limit: x = 50 + 1 * 100 = 150, and y = 100 - 0.01
    // * 100 * 100 / 2 = 50.
    EXPECT_FLOAT_EQ(pastLand.Point.x, 150.0f);
    EXPECT_FLOAT_EQ(pastLand.Point.y, 50.0f);
    EXPECT_TRUE(DistributedRaycastGraphicService::Queue().empty());
    Frame(); // nothing left: nothing happens
}

TEST_F(RaycastOverLand, QueuingAgainBeforeTheAnswerKeepsOneEntryWithTheNewestValues)
{
    DistributedRaycastRequest request;
    // This first path misses the block and is too short to reach its top, so an answer at height
    // 24 can come only from the values queued second.
    request.Queue({50.0f, 100.0f, 0.0f}, kDown, kStill, 10);
    request.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 200);
    EXPECT_EQ(DistributedRaycastGraphicService::Queue().size(), 1u);
    Frame();
    ASSERT_TRUE(request.IsReady());
    EXPECT_NEAR(request.Point.y, 24.0f, 0.2f);
    // Answered, it is queued anew.
    request.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 10);
    EXPECT_FALSE(request.IsReady());
    EXPECT_EQ(DistributedRaycastGraphicService::Queue().size(), 1u);
}

TEST_F(RaycastOverLand, AFrameAlreadySweptHeavilyAnswersNothing)
{
    DistributedRaycastRequest request;
    request.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 200);
    // Exactly kBusySweeps already counts as heavy, and one fewer does not. The request that was
    // passed over stays queued and is answered by the second frame without being queued again.
    gLandSweepStatistics.FrameSweeps += DistributedRaycastGraphicService::kBusySweeps;
    Frame();
    EXPECT_FALSE(request.IsReady());
    // The count starts again with every update.
    EXPECT_EQ(DistributedRaycastGraphicService::SweepsSinceUpdate(), 0u);
    gLandSweepStatistics.FrameSweeps += DistributedRaycastGraphicService::kBusySweeps - 1;
    Frame();
    EXPECT_TRUE(request.IsReady());
}

TEST_F(RaycastOverLand, ARequestThatGoesAwayLeavesTheQueue)
{
    DistributedRaycastRequest kept;
    {
        // This request is queued ahead of the other one. If its entry outlived it, the single
        // frame below would be spent on a destroyed object and the kept request would stay
        // unanswered.
        DistributedRaycastRequest gone;
        gone.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 200);
        kept.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 200);
    }
    ASSERT_EQ(DistributedRaycastGraphicService::Queue().size(), 1u);
    Frame();
    EXPECT_TRUE(kept.IsReady());
}

TEST_F(RaycastOverLand, HostilePathsAreAnsweredAsNoContact)
{
    struct Case
    {
        const char* Name;
        XVector3 Start;
        uint32_t Limit;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"NotANumber", {nan, 0.0f, 0.0f}, 100},
        {"LargestLimit", {5000.0f, 100.0f, 0.0f}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        DistributedRaycastRequest request;
        request.Queue(c.Start, kDown, kStill, c.Limit);
        Frame();
        ASSERT_TRUE(request.IsReady()) << c.Name;
        // HitTime must lie above the limit, but nothing in 32 bits lies above 0xFFFFFFFF. The
        // bound is therefore capped at 0xFFFFFFFE, so for the largest limit the time has to be
        // 0xFFFFFFFF itself.
        EXPECT_GT(request.HitTime, c.Limit < 0xFFFFFFFEu ? c.Limit : 0xFFFFFFFEu) << c.Name;
    }
}

TEST_F(RaycastOverLand, CleanUpForgetsTheQueueAndAWaitingRequestCanBeQueuedAgain)
{
    DistributedRaycastRequest request;
    request.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 200);
    TaskMessage cleanUp(kMsgCleanUp);
    (void)m_Service->HandleMessage(&cleanUp);
    EXPECT_TRUE(DistributedRaycastGraphicService::Queue().empty());
    // Clean-up drops the entry without answering it. The request must not go on believing that it
    // is queued, or this call would add nothing and the frame would leave it unanswered.
    request.Queue({0.0f, 100.0f, 0.0f}, kDown, kStill, 200);
    Frame();
    EXPECT_TRUE(request.IsReady());
}

} // namespace
