/*
 * Draws off screen into a framebuffer object with a colour and a depth renderbuffer, and copies
 * its pixels into an image. Initialize builds the target, Bind directs drawing to it and Unbind
 * returns to the window's buffers. A zero m_framebuffer means there is no target, which Bind and
 * ReadPixels refuse. The context that made the buffers must be current for each call that uses or
 * deletes them.
 */
#include "engine/render/device/XOglRenderSurface.h"

#include "engine/render/gl/XOglApi.h"
#include "engine/render/gl/ZefOglExtensions.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/textures/XImage.h"

#include <cstring>
#include <vector>

ZEF_IMPLEMENT_CLASS(XOglRenderSurface, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XOglRenderSurface)
ZEF_INTERFACE_ENTRY(XOglRenderSurface, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

XOglRenderSurface::XOglRenderSurface() = default;

XOglRenderSurface::~XOglRenderSurface()
{
    Destroy();
}

void XOglRenderSurface::Destroy()
{
    const XOglApi& gl = ZefOgl();
    // Zero names and entry points that were never loaded are skipped, so this also works on a
    // surface that was never initialized and when called twice.
    if (m_framebuffer != 0 && gl.DeleteFramebuffers != nullptr)
        gl.DeleteFramebuffers(1, &m_framebuffer);
    if (m_colour != 0 && gl.DeleteRenderbuffers != nullptr)
        gl.DeleteRenderbuffers(1, &m_colour);
    if (m_depth != 0 && gl.DeleteRenderbuffers != nullptr)
        gl.DeleteRenderbuffers(1, &m_depth);
    m_framebuffer = m_colour = m_depth = 0;
}

ZefResult XOglRenderSurface::GetSize(int* width, int* height)
{
    if (width != nullptr)
        *width = m_width;
    if (height != nullptr)
        *height = m_height;
    return S_OK;
}

ZefResult XOglRenderSurface::Initialize(int width, int height)
{
    // Frees the earlier buffers first, so a repeated call leaks nothing, but a refused one leaves
    // the surface without a target.
    Destroy();
    if (!ZefOglCaps().FramebufferObject || width <= 0 || height <= 0)
        return E_FAIL;
    const XOglApi& gl = ZefOgl();
    gl.GenFramebuffers(1, &m_framebuffer);
    gl.GenRenderbuffers(1, &m_colour);
    gl.GenRenderbuffers(1, &m_depth);
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_colour);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    // Asked while the framebuffer is still bound, because the answer is about the bound one.
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.GetError();
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ZefReportErrorF("XOglRenderSurface: a %d x %d target is refused by the driver (status 0x%x)\n", width, height,
                        status);
        Destroy();
        return E_FAIL;
    }
    // Recorded only for a complete target, since Bind and the bounds check in ReadPixels rely on
    // it.
    m_width = width;
    m_height = height;
    return S_OK;
}

ZefResult XOglRenderSurface::Bind()
{
    if (m_framebuffer == 0)
        return E_FAIL;
    ZefOgl().BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Covers the whole surface. Unbind does not put the old viewport back, so the caller sets it
    // again for the window.
    ZefOgl().Viewport(0, 0, m_width, m_height);
    return S_OK;
}

ZefResult XOglRenderSurface::Unbind()
{
    if (ZefOgl().BindFramebuffer != nullptr)
        ZefOgl().BindFramebuffer(GL_FRAMEBUFFER, 0);
    return S_OK;
}

ZefResult XOglRenderSurface::ReadPixels(int x, int y, int width, int height, XImage* image)
{
    // The rectangle must lie inside the surface: at width 64, x 60 with width 4 just fits and
    // width 5 is refused.
    if (m_framebuffer == 0 || image == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > m_width ||
        y + height > m_height)
        return E_INVALIDARG;
    // Rounds the image width up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    const int rounded = (width + 3) & ~3;
    image->m_Width = uint16_t(rounded);
    image->m_Height = uint16_t(height);
    image->m_Format = kImageFormat_R8G8B8;
    image->m_MipLevels = 1;
    if (ZefFailed(image->AllocateMipLevels()))
        return E_FAIL;
    uint32_t size = 0;
    uint8_t* bytes = image->GetData(0, XImage::kImageDataResize, &size);
    if (bytes == nullptr || size < uint32_t(rounded) * uint32_t(height) * 3u)
        return E_FAIL;
    // Blackens the padding columns, which the row copy below does not reach.
    std::memset(bytes, 0, size);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3u);
    const XOglApi& gl = ZefOgl();
    // The target bound before stays bound after.
    GLint previous = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // With OpenGL's default alignment of 4, a 5 pixel row of 15 bytes would take 16 and overrun
    // the tightly sized buffer.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // Spreads the tight rows over the padded ones, bottom row first: at width 5, row 1 moves from
    // byte 15 to byte 24.
    for (int row = 0; row < height; ++row)
        std::memcpy(bytes + size_t(row) * size_t(rounded) * 3u, rgb.data() + size_t(row) * size_t(width) * 3u,
                    size_t(width) * 3u);
    return S_OK;
}
