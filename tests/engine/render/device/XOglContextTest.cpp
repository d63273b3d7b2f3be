// The context and window of the render manager: clear values, viewport and matrices, the state a
// new context starts from, letting go of the context, and the window's buffers, size and place.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/device/XOglContext.h"
#include "engine/render/device/XOglScreen.h"
#include "engine/render/gl/XOglApi.h"
#include "engine/render/gl/ZefOglExtensions.h"

#include <algorithm>

namespace {

using OglContextTest = RenderFrameTest;

// Each value goes in through a setter and comes back through the matching getter. Only the matrix
// mode at the end is asked of OpenGL itself, so the rest checks what the context reports, not what
// is drawn.
TEST_F(OglContextTest, ClearValuesViewportAndMatricesReadBackAsSet)
{
    XOglContext* context = m_Render->GetContext();
    ASSERT_NE(context, nullptr);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(context->SetClearColour(colour), S_OK);
    float got[4] = {};
    EXPECT_EQ(context->GetClearColour(got), S_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(got[i], colour[i]);
    EXPECT_EQ(context->SetClearDepth(0.5f), S_OK);
    EXPECT_FLOAT_EQ(context->GetClearDepth(), 0.5f);
    EXPECT_EQ(context->SetClearStencil(7), S_OK);
    EXPECT_EQ(context->GetClearStencil(), 7);

    EXPECT_EQ(context->SetViewport(2, 3, 40, 30), S_OK);
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_EQ(context->GetViewport(&x, &y, &width, &height), S_OK);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    // The output pointers are optional one by one: a caller who wants only the width passes null
    // for the others and still gets S_OK.
    EXPECT_EQ(context->GetViewport(nullptr, nullptr, &width, nullptr), S_OK);

    float projection[16] = {};
    float modelView[16] = {};
    for (int i = 0; i < 16; ++i) {
        // The multiples of 5 (0, 5, 10 and 15) are the diagonal of a 4 x 4 matrix, so the
        // projection scales by 2 and the model-view starts as the identity.
        projection[i] = i % 5 == 0 ? 2.0f : 0.0f;
        modelView[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
    // Element 12 is the x translation in OpenGL's column order. It makes the matrix unsymmetrical:
    // a transposed copy would have the 5 at element 3 and fail the comparison below.
    modelView[12] = 5.0f;
    EXPECT_EQ(context->SetProjectionMatrix(projection), S_OK);
    EXPECT_EQ(context->SetModelViewMatrix(modelView), S_OK);
    float back[16] = {};
    EXPECT_EQ(context->GetProjectionMatrix(back), S_OK);
    EXPECT_TRUE(std::equal(back, back + 16, projection));
    EXPECT_EQ(context->GetModelViewMatrix(back), S_OK);
    EXPECT_TRUE(std::equal(back, back + 16, modelView));
    // Setting the projection leaves the model-view matrix the one that later calls change.
    GLint mode = 0;
    ZefOgl().GetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// The test first spoils the state by hand, then initialises a second context on the same window
// and reads the state back from OpenGL. The last part follows which context's state cache is the
// current one.
TEST_F(OglContextTest, ANewContextTestsDepthAndLeavesCullingAndAlphaTestsOff)
{
    XOglContext* context = m_Render->GetContext();
    ASSERT_NE(context, nullptr);
    // A second context object on the window sets the default state again.
    ZefOgl().Enable(GL_CULL_FACE);
    // Culling switched on and a depth function of GL_ALWAYS both contradict the checks below, so
    // those pass only if Initialize really writes its defaults.
    ZefOgl().DepthFunc(GL_ALWAYS);
    ZefPtr<XOglContext> fresh(static_cast<XOglContext*>(ZefCreateInstance(XOglContext::kClassGuid)));
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->Initialize(m_Render->GetOglWindow()), S_OK);
    const XOglApi& gl = ZefOgl();
    auto enabled = [&gl](GLenum what) {
        GLboolean on = GL_FALSE;
        gl.GetBooleanv(what, &on);
        return on == GL_TRUE;
    };
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_FALSE(enabled(GL_ALPHA_TEST));
    GLint value = 0;
    gl.GetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    // With the separate specular colour OpenGL adds highlights after texturing, so a dark texture
    // does not dim them.
    gl.GetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &value);
    EXPECT_EQ(value, GL_SEPARATE_SPECULAR_COLOR);
    // OpenGL leaves the variable alone when it does not know the name asked for, so the count then
    // stays at 1.
    GLint units = 1;
    gl.GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // The cache tracks as many texture units as the driver reports, held between 1 and kMaxUnits,
    // and just one without multitexturing.
    EXPECT_EQ(fresh->GetStateCache().UnitCount,
              uint32_t(ZefOglCaps().Multitexture ? std::clamp(units, 1, XOglStateCache::kMaxUnits) : 1));
    // Initialize also makes the new context's cache the current one, in place of the first
    // context's.
    EXPECT_EQ(ZefGetCurrentStateCache(), &fresh->GetStateCache());

    // Letting go of it leaves the draw action without a cache until a context is current again.
    EXPECT_EQ(fresh->ReleaseCurrent(), S_OK);
    EXPECT_EQ(ZefGetCurrentStateCache(), nullptr);
    EXPECT_EQ(context->MakeCurrent(), S_OK);
    EXPECT_EQ(ZefGetCurrentStateCache(), &context->GetStateCache());
    // The fresh context goes away while the other one is current. Its end must not clear the
    // current cache; resetting that pointer without looking whose it is would fail the next check.
    fresh.Reset();
    EXPECT_EQ(ZefGetCurrentStateCache(), &context->GetStateCache());
}

// The first half uses the manager's open window, the second a window object that was never
// initialised.
TEST_F(OglContextTest, TheWindowReportsItsBuffersAndTakesANewSize)
{
    XOglWindow* window = m_Render->GetOglWindow();
    XOglPixelFormat format = {};
    ASSERT_EQ(window->GetPixelFormat(&format), S_OK);
    EXPECT_EQ(format.Index, 1);
    EXPECT_TRUE(format.RGBA);
    EXPECT_TRUE(format.BufferCount == 1 || format.BufferCount == 2); // one off-screen, two in a window
    EXPECT_GE(format.ColourBits, 24);
    // The colour depth leaves alpha out: three channels of 8 bits make 24, with or without an
    // alpha channel.
    EXPECT_EQ(format.ColourBits, format.RedBits + format.GreenBits + format.BlueBits);
    EXPECT_GE(format.DepthBits, 24);
    // A null format is an error here, unlike the null outputs that GetViewport accepts.
    EXPECT_EQ(window->GetPixelFormat(nullptr), E_FAIL);

    // Starting at -1 shows that the zeros below were written by the call.
    int x = -1, y = -1;
    EXPECT_EQ(window->GetPosition(&x, &y), S_OK);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(window->SetPosition(5, 5), S_OK);
    EXPECT_EQ(window->SetSize(80, 40), S_OK);
    int width = 0, height = 0;
    EXPECT_EQ(window->GetClientSize(&width, &height), S_OK);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 40);
    // A negative width is refused, so callers have to check the result of SetSize.
    EXPECT_EQ(window->SetSize(-1, 40), E_FAIL);

    // This window is created but gets no Initialize, so the four calls below must fail cleanly
    // with E_FAIL.
    ZefPtr<XOglWindow> closed(static_cast<XOglWindow*>(ZefCreateInstance(XOglWindow::kClassGuid)));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->GetPixelFormat(&format), E_FAIL);
    EXPECT_EQ(closed->GetPosition(&x, &y), E_FAIL);
    EXPECT_EQ(closed->SetPosition(0, 0), E_FAIL);
    EXPECT_EQ(closed->SetSize(10, 10), E_FAIL);
}

// The title is cut by characters, not by bytes. At 31 bytes the cut would keep fifteen of these
// two-byte characters and half of the sixteenth, which is not valid UTF-8.
TEST_F(OglContextTest, ALongTitleKeepsThirtyOneWholeCharacters)
{
    std::string title;
    for (int i = 0; i < 40; ++i)
        title += "\xC3\xA9"; // two bytes a character
    ZefPtr<XOglWindow> window(static_cast<XOglWindow*>(ZefCreateInstance(XOglWindow::kClassGuid)));
    ASSERT_TRUE(window);
    ASSERT_EQ(window->Initialize(title.c_str(), 0, 0, 16, 16, false), S_OK);
    // 40 characters take 80 bytes, and the 31 that are kept take 31 * 2 = 62.
    EXPECT_EQ(window->GetPlatformWindow()->Title(), title.substr(0, 62));
    ZefPtr<XOglWindow> shortTitle(static_cast<XOglWindow*>(ZefCreateInstance(XOglWindow::kClassGuid)));
    // A title below the limit comes through whole.
    ASSERT_EQ(shortTitle->Initialize("Brantle", 0, 0, 16, 16, false), S_OK);
    EXPECT_EQ(shortTitle->GetPlatformWindow()->Title(), "Brantle");
}

} // namespace
