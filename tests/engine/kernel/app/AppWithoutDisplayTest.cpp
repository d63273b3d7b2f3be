// The shell reaches its render manager only by class GUID: a program that leaves the render
// classes out gets a clear start-up failure, not a crash.
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/app/ZefTaskAppBase.h"
#include "tests/engine/kernel/app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(AppWithoutDisplay, StartUpFailsWithOneLineWhenNoRenderManagerIsLinked)
{
    ZefPublishArguments({});
    {
        ZefTaskAppBase app;
        ErrorCapture errors;
        const ZefResult r = app.Init("NoDisplay");
        EXPECT_TRUE(ZefFailed(r));
        EXPECT_NE(errors.m_Text.find("The OpenGL render manager could not be created"), std::string::npos);
        EXPECT_EQ(app.GetRenderManager(), nullptr);
        EXPECT_EQ(app.GetCamera(), nullptr);
        // A frame and the shut-down still run without a display.
        EXPECT_EQ(app.Update(16), S_OK);
        EXPECT_EQ(app.Shutdown(), S_OK);
    }
    ZefClearArguments();
}

} // namespace
