// The game's application object: start-up brings the action system up, shut-down takes it down.
#include "code/brantle/flow/BrantleApp.h"
#include "engine/kernel/app/ZefCommandLine.h"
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
        EXPECT_EQ(app.Shutdown(), S_OK);
        EXPECT_FALSE(ZefIsActionSystemStarted());
    }
    ZefClearArguments();
    // The services the run made (the data resource manager among them) go with it.
    EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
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
            EXPECT_EQ(app.Shutdown(), S_OK);
        }
        ZefClearArguments();
        EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
    }
}

} // namespace
