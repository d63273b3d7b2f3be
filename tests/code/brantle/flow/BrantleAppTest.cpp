// The game's application object: start-up brings the action system up, shut-down takes it down.
#include "code/brantle/flow/BrantleApp.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XActionClass.h"

#include <gtest/gtest.h>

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

} // namespace
