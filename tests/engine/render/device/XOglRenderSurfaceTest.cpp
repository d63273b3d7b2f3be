// Off-screen render targets: what is drawn while one is bound lands in it, not in the window.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/device/XOglContext.h"
#include "engine/render/device/XOglRenderSurface.h"
#include "tests/engine/render/RecordingOgl.h"

namespace {

using RenderSurfaceTest = RenderFrameTest;

// One context clears twice, black with the window as target and red with the surface bound.
// Reading both back shows that Clear goes to whichever target is bound at the time.
TEST_F(RenderSurfaceTest, ClearingABoundSurfaceLeavesTheWindowAlone)
{
    XOglContext* context = m_Render->GetContext();
    ASSERT_NE(context, nullptr);
    const float black[4] = {0, 0, 0, 1};
    EXPECT_EQ(context->SetClearColour(black), S_OK);
    EXPECT_EQ(context->Clear(kOglClearColour | kOglClearDepth), S_OK);

    ZefPtr<XOglRenderSurface> surface(
        static_cast<XOglRenderSurface*>(ZefCreateInstance(XOglRenderSurface::kClassGuid)));
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->Initialize(30, 10), S_OK);
    ASSERT_EQ(surface->Bind(), S_OK);
    const float red[4] = {1, 0, 0, 1};
    EXPECT_EQ(context->SetClearColour(red), S_OK);
    EXPECT_EQ(context->Clear(kOglClearColour | kOglClearDepth), S_OK);
    ZefPtr<XImage> image = Make<XImage>();
    // The surface is read before Unbind, while it is still the bound target.
    ASSERT_EQ(surface->ReadPixels(0, 0, 30, 10, image.Get()), S_OK);
    ASSERT_EQ(surface->Unbind(), S_OK);
    EXPECT_EQ(image->m_Width, 32u); // rows rounded up to a multiple of 4 pixels
    // Row 5, column 29 is the last column that was asked for; columns 30 and 31 are padding. At
    // three bytes a texel the offset is (5 * 32 + 29) * 3 = 567.
    const uint8_t* texel = image->m_Data.GetData() + (5u * 32u + 29u) * 3u;
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 0);

    ZefPtr<XImage> window = Make<XImage>();
    ASSERT_EQ(m_Render->GetOglWindow()->ReadPixels(0, 0, 8, 8, window.Get()), S_OK);
    // The first byte is red, so it would be 255 had the second clear reached the window.
    EXPECT_EQ(window->m_Data.GetData()[0], 0);
}

// A failed Initialize must leave the object in a state where later calls report errors instead of
// using a target that was not made.
TEST_F(RenderSurfaceTest, ASizeTheDriverCannotMakeIsRefused)
{
    ZefPtr<XOglRenderSurface> surface(
        static_cast<XOglRenderSurface*>(ZefCreateInstance(XOglRenderSurface::kClassGuid)));
    EXPECT_EQ(surface->Initialize(0, 10), E_FAIL);
    EXPECT_EQ(surface->Bind(), E_FAIL);
    ZefPtr<XImage> image = Make<XImage>();
    // The 1 x 1 rectangle and the image are fine in themselves; the call fails because the surface
    // has no pixels to read.
    EXPECT_EQ(surface->ReadPixels(0, 0, 1, 1, image.Get()), E_INVALIDARG);
}

// Only the width is rounded, from 62 to 64; the height stays 10. A caller must step through rows
// by m_Width, not by the width it asked for.
TEST_F(RenderSurfaceTest, AWindowReadBackRoundsItsRowsUpToFourPixels)
{
    ZefPtr<XImage> image = Make<XImage>();
    ASSERT_EQ(m_Render->GetOglWindow()->ReadPixels(0, 0, 62, 10, image.Get()), S_OK);
    EXPECT_EQ(image->m_Width, 64u);
    EXPECT_EQ(image->m_Height, 10u);
    EXPECT_EQ(image->m_Format, kImageFormat_R8G8B8);
    EXPECT_EQ(m_Render->GetOglWindow()->ReadPixels(0, 0, 0, 10, image.Get()), E_INVALIDARG);
}

// OpenGL applies the depth mask to clears too. Clear therefore has to open the mask, clear, and
// put back what it found.
TEST_F(RenderSurfaceTest, ClearingDepthWorksWithTheDepthMaskOffAndLeavesItOff)
{
    XOglContext* context = m_Render->GetContext();
    ZefOgl().DepthMask(GL_FALSE);
    // Recording starts after the test's own DepthMask call, so the calls counted below come from
    // Clear.
    RecordingOgl gl;
    ASSERT_EQ(context->Clear(kOglClearDepth), S_OK);
    const std::vector<std::string> calls = gl.Only({"DepthMask(", "Clear("});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "DepthMask(0x1)");
    EXPECT_EQ(calls[2], "DepthMask(0x0)");
    GLboolean mask = GL_TRUE;
    ZefOgl().GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    // The mask is opened again because a closed one would also stop later drawing from writing
    // depth.
    ZefOgl().DepthMask(GL_TRUE);
}

// The same rule for colour, checked by a pixel instead of by recorded calls.
TEST_F(RenderSurfaceTest, ClearingColourWorksWithTheColourMaskOffAndLeavesItOff)
{
    XOglContext* context = m_Render->GetContext();
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_EQ(context->SetClearColour(blue), S_OK);
    ZefOgl().ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    ASSERT_EQ(context->Clear(kOglClearColour), S_OK);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    ZefOgl().GetBooleanv(GL_COLOR_WRITEMASK, mask);
    // The four flags joined by OR give GL_FALSE only if each channel is still masked.
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], GL_FALSE);
    ZefOgl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    uint8_t rgba[4] = {};
    ZefOgl().ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[2], 255) << "the clear went through";
}

} // namespace
