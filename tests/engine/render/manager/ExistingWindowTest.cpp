// The OpenGL render manager drawing into a window another part of the program made (an X11
// window id): the frame shows in that window, the window keeps its own size and outlives the
// display, and it can be drawn into again. Runs on a real X server (xvfb-run), since the
// off-screen driver has no windows to borrow.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/platform/window/PlatWindow.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XActionClass.h"
#include "tests/engine/platform/input/X11WindowId.h"
#include "tests/support/RequireTool.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ExistingWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEF_REQUIRE(std::getenv("DISPLAY") != nullptr, "an X display (run under xvfb-run)");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        m_Host = SDL_CreateWindow("host", 0, 0, 160, 120, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        ASSERT_NE(m_Host, nullptr) << SDL_GetError();
        const std::string id = X11WindowId(m_Host);
        ASSERT_FALSE(id.empty());
        m_Handle = std::strtoul(id.c_str(), nullptr, 10);
    }
    void TearDown() override
    {
        if (m_Host != nullptr)
            SDL_DestroyWindow(m_Host);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Opens the render manager on the host window, draws one cleared frame and answers the
    // colour of the window's middle pixel.
    std::vector<uint8_t> DrawInto(const float rgba[4])
    {
        ZefPtr<XAppRenderManager> manager;
        EXPECT_EQ(ZefGetCore()->CreateInstanceAndQuery(kOpenGLRenderManagerClassGuid, XAppRenderManager::kIid,
                                                       manager.PutVoid()),
                  S_OK);
        XOpenGLRenderManager* render = ZefGetRenderManager();
        if (render == nullptr)
            return {};
        XDisplaySettings settings; // a size the host window does not have
        settings.Width = 640;
        settings.Height = 480;
        EXPECT_EQ(manager->SetDisplaySettings(&settings), S_OK);
        render->SetWindowHandle(m_Handle);
        EXPECT_EQ(manager->Initialize(), S_OK);
        std::vector<uint8_t> pixel;
        if (PlatWindow* window = render->GetWindow()) {
            EXPECT_EQ(window->Width(), 160);
            EXPECT_EQ(window->Height(), 120);
            EXPECT_EQ(render->SetClearColour(true, rgba), S_OK);
            EXPECT_EQ(render->DrawFrame(16), S_OK);
            EXPECT_TRUE(window->ReadPixels(80, 60, 1, 1, pixel));
        }
        EXPECT_EQ(manager->Shutdown(), S_OK);
        return pixel;
    }

    SDL_Window* m_Host = nullptr;
    uintptr_t m_Handle = 0;
};

TEST_F(ExistingWindowTest, TheFrameIsDrawnIntoTheGivenWindowWhichOutlivesTheDisplay)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(DrawInto(red), (std::vector<uint8_t>{255, 0, 0, 255}));
    // The host's window is still there: a second display draws into it again.
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(DrawInto(green), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_FALSE(X11WindowId(m_Host).empty());
}

} // namespace
