/*
 * Binds one window's OpenGL context to the calling thread and sets or reads its state there.
 * Initialize stores the window, makes its context current and applies the default state; the other
 * calls go through ZefOgl() to whichever context is current, so MakeCurrent must come first when
 * several exist. Clear values, viewport and matrices live in the driver, and the getters ask it.
 * The state cache is a member published through a global pointer, which ReleaseCurrent and the
 * destructor withdraw.
 */
#include "engine/render/device/XOglContext.h"

#include "engine/platform/window/PlatWindow.h"
#include "engine/render/device/XOglWindow.h"
#include "engine/render/gl/XOglApi.h"
#include "engine/render/gl/XOglApiResourceManager.h"
#include "engine/render/gl/ZefOglExtensions.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(XOglContext, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XOglContext)
ZEF_INTERFACE_ENTRY(XOglContext, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XOglContext, XRenderContext)
ZEF_END_INTERFACE_MAP()

XOglContext::XOglContext() = default;

XOglContext::~XOglContext()
{
    // A window already closed has no context to make current, so the handles are then left alone.
    if (m_window && m_window->GetPlatformWindow() != nullptr && m_window->GetPlatformWindow()->IsOpen()) {
        // Every texture and display list goes while its context is still current.
        m_window->GetPlatformWindow()->MakeCurrent();
        // Letting go of every handle cannot fail.
        if (XOglApiResourceManager* manager = XOglApiResourceManager::Peek())
            (void)manager->ReleaseAll();
    }
    // The cache dies with this object, so the global must not keep pointing at it; another
    // context's cache stays in place.
    if (ZefGetCurrentStateCache() == &m_stateCache)
        ZefSetCurrentStateCache(nullptr);
}

ZefResult XOglContext::Initialize(XOglWindow* window)
{
    if (window == nullptr || window->GetPlatformWindow() == nullptr || !window->GetPlatformWindow()->IsOpen())
        return E_FAIL;
    // Stored first because MakeCurrent reads m_window; on failure it is dropped again, so later
    // MakeCurrent calls return E_FAIL.
    m_window = window;
    const ZefResult result = MakeCurrent();
    if (ZefFailed(result)) {
        m_window.Reset();
        return result;
    }
    SetDefaultState();
    return S_OK;
}

ZefResult XOglContext::MakeCurrent()
{
    if (!m_window || !m_window->GetPlatformWindow()->MakeCurrent())
        return E_FAIL;
    const XOglApi& gl = ZefOgl();
    // Takes a pending error off the driver, so that a later check does not blame it on newer
    // calls.
    gl.GetError();
    // Loaded once per context, and only after it is current, since extension lookups ask the
    // current context.
    if (!m_extensionsLoaded) {
        ZefLoadOglExtensions();
        m_extensionsLoaded = true;
    }
    ZefSetCurrentStateCache(&m_stateCache);
    return S_OK;
}

ZefResult XOglContext::ReleaseCurrent()
{
    if (ZefGetCurrentStateCache() == &m_stateCache)
        ZefSetCurrentStateCache(nullptr);
    // Releasing a context that is not current changes nothing.
    if (m_window && m_window->GetPlatformWindow() != nullptr)
        (void)m_window->GetPlatformWindow()->ReleaseCurrent();
    return S_OK;
}

XOglWindow* XOglContext::GetTarget()
{
    return m_window.Get();
}

void XOglContext::SetDefaultState()
{
    const XOglApi& gl = ZefOgl();
    // Stays 1 without multitexture, so the cache then tracks a single unit; a driver reporting
    // more than kMaxUnits is cut to that limit.
    GLint units = 1;
    if (ZefOglCaps().Multitexture)
        gl.GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    m_stateCache.UnitCount = uint32_t(std::clamp(units, 1, XOglStateCache::kMaxUnits));
    gl.Disable(GL_CULL_FACE);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.GetError();
    gl.Enable(GL_DEPTH_TEST);
    // Equal depths pass, so a second pass over the same geometry still draws.
    gl.DepthFunc(GL_LEQUAL);
    gl.Disable(GL_ALPHA_TEST);
    // Highlights are added after texturing, so a dark texture does not dim them.
    gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}

ZefResult XOglContext::BeginFrame()
{
    return S_OK;
}

ZefResult XOglContext::EndFrame()
{
    return S_OK;
}

bool XOglContext::IsLost()
{
    return false;
}

ZefResult XOglContext::Clear(uint32_t flags)
{
    const XOglApi& gl = ZefOgl();
    gl.GetError();
    // Flags are translated to OpenGL's own bits: 0x3 clears colour and depth and leaves the
    // stencil buffer as it is.
    GLbitfield mask = 0;
    if (flags & kOglClearColour)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & kOglClearDepth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & kOglClearStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask == 0)
        return S_OK;
    // Write masks left off by the last frame (a depth-only draw, a see-through one) must not
    // stop the clear; they are put back after it, as the draw action believes them to be.
    GLboolean depthMask = GL_TRUE;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // Only the masks of buffers being cleared are read and opened; a colour-only clear never
    // touches the depth mask.
    if (mask & GL_DEPTH_BUFFER_BIT) {
        gl.GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        gl.DepthMask(GL_TRUE);
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        gl.GetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    gl.Clear(mask);
    if (mask & GL_DEPTH_BUFFER_BIT)
        gl.DepthMask(depthMask);
    if (mask & GL_COLOR_BUFFER_BIT)
        gl.ColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    return S_OK;
}

ZefResult XOglContext::SetClearColour(const float rgba[4])
{
    ZefOgl().ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    return S_OK;
}

ZefResult XOglContext::GetClearColour(float rgba[4])
{
    ZefOgl().GetFloatv(GL_COLOR_CLEAR_VALUE, rgba);
    return S_OK;
}

ZefResult XOglContext::SetClearDepth(float depth)
{
    // OpenGL clamps this to 0..1. Under the GL_LEQUAL test, 1.0 lets every depth in range through,
    // while 0.0 would pass only depth 0.
    ZefOgl().ClearDepth(depth);
    return S_OK;
}

float XOglContext::GetClearDepth()
{
    float depth = 0.0f;
    ZefOgl().GetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    return depth;
}

ZefResult XOglContext::SetClearStencil(int32_t value)
{
    // Only as many low bits as the stencil buffer has take effect: with 8 bits, 257 clears to 1.
    ZefOgl().ClearStencil(value);
    return S_OK;
}

int32_t XOglContext::GetClearStencil()
{
    GLint value = 0;
    ZefOgl().GetIntegerv(GL_STENCIL_CLEAR_VALUE, &value);
    return value;
}

ZefResult XOglContext::SetViewport(int x, int y, int width, int height)
{
    // x and y name the lower left corner, counted upwards from the bottom of the target.
    ZefOgl().Viewport(x, y, width, height);
    return S_OK;
}

ZefResult XOglContext::GetViewport(int* x, int* y, int* width, int* height)
{
    // OpenGL writes all four values at once, so they land in a local array and callers may pass
    // null for those they don't need.
    GLint v[4] = {};
    ZefOgl().GetIntegerv(GL_VIEWPORT, v);
    if (x != nullptr)
        *x = v[0];
    if (y != nullptr)
        *y = v[1];
    if (width != nullptr)
        *width = v[2];
    if (height != nullptr)
        *height = v[3];
    return S_OK;
}

ZefResult XOglContext::SetProjectionMatrix(const float matrix[16])
{
    const XOglApi& gl = ZefOgl();
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(matrix);
    // Model-view is left as the selected matrix, so matrix calls that follow do not change the
    // projection by mistake.
    gl.MatrixMode(GL_MODELVIEW);
    return S_OK;
}

ZefResult XOglContext::GetProjectionMatrix(float matrix[16])
{
    ZefOgl().GetFloatv(GL_PROJECTION_MATRIX, matrix);
    return S_OK;
}

ZefResult XOglContext::SetModelViewMatrix(const float matrix[16])
{
    const XOglApi& gl = ZefOgl();
    gl.MatrixMode(GL_MODELVIEW);
    // Replaces the matrix instead of multiplying it. The 16 values are column by column, with the
    // translation in elements 12 to 14.
    gl.LoadMatrixf(matrix);
    return S_OK;
}

ZefResult XOglContext::GetModelViewMatrix(float matrix[16])
{
    ZefOgl().GetFloatv(GL_MODELVIEW_MATRIX, matrix);
    return S_OK;
}
