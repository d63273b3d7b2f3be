// The game's application object: start-up brings the action system up, shut-down takes it down
// and lets go of the match's cached records.
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XActionClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BrantleAppTest, StartUpStartsTheActionSystemAndShutDownStopsIt)
{
    ZefPublishArguments({});
    {
        BrantleApp app;
        EXPECT_FALSE(ZefIsActionSystemStarted());
        ASSERT_EQ(app.Init("BrantleAppTest"), S_OK);
        EXPECT_TRUE(ZefIsActionSystemStarted());
        app.Shutdown();
        EXPECT_FALSE(ZefIsActionSystemStarted());
    }
    ZefClearArguments();
    // The services the run made (the data resource manager among them) go with it.
    ZefGetCore()->ReleaseAllServices();
}

// The records a match caches are let go of when the game shuts down, while their classes still
// exist: nothing of them is left for the program's exit to release.
TEST(BrantleAppTest, ShutDownReleasesTheCachedMatchRecords)
{
    ZefPublishArguments({});
    const int live = GribDataContainer::sClass.GetLiveCount();
    {
        BrantleApp app;
        ASSERT_EQ(app.Init("BrantleAppTest"), S_OK);
        XDataResourceManager* m = ZefGetDataResourceManager();
        ASSERT_NE(m, nullptr);
        ZefPtr<GribDataContainer> grib(static_cast<GribDataContainer*>(GribDataContainer::sClass.CreateInstance()));
        ASSERT_EQ(m->AddResource(XString("Grib.Data00"), static_cast<XContainer*>(grib.Get()), 14, 0), S_OK);
        grib.Reset();
        ZNCacheGameDataHandles();
        ASSERT_NE(ZNGetGribData(0), nullptr);
        app.Shutdown();
        EXPECT_EQ(ZNGetGribData(0), nullptr);
    }
    ZefClearArguments();
    ZefGetCore()->ReleaseAllServices();
    EXPECT_EQ(GribDataContainer::sClass.GetLiveCount(), live);
}

// "/SHOWOVERLAY" shows the on-screen text with the statistics line once the run starts;
// "/NOOVERLAY" (or no switch) keeps it hidden. The last of the two given wins.
TEST(BrantleAppTest, TheOverlaySwitchShowsTheOnScreenText)
{
    struct Case
    {
        std::vector<std::string> Arguments;
        bool Shown;
    };
    const Case cases[] = {
        {{}, false},
        {{"/SHOWOVERLAY"}, true},
        {{"/SHOWOVERLAY", "/NOOVERLAY"}, false},
        {{"/NOOVERLAY", "/SHOWOVERLAY"}, true},
    };
    for (const Case& c : cases) {
        ZefPublishArguments(c.Arguments);
        {
            BrantleApp app;
            ASSERT_EQ(app.Init("BrantleAppTest"), S_OK);
            EXPECT_EQ(app.GetShowOverlay(), c.Shown);
            ASSERT_NE(ZefGetRenderManager(), nullptr);
            EXPECT_EQ(app.PreRun(), S_OK);
            EXPECT_EQ(ZefGetRenderManager()->GetShowDebugText(), c.Shown) << testing::PrintToString(c.Arguments);
            app.Shutdown();
        }
        ZefClearArguments();
        ZefGetCore()->ReleaseAllServices();
    }
}

} // namespace
