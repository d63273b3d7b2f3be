#pragma once
// XOglRenderSurface: an off-screen render target of the current context, a framebuffer object
// with a colour and a depth buffer. Frames drawn while it is bound go to it instead of the window.
//
//   surface->Initialize(256, 256);
//   surface->Bind();   ... draw ...   surface->ReadPixels(0, 0, 256, 256, image);   surface->Unbind();
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>

class XImage;

class XOglRenderSurface : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XOglRenderSurface, ZefNoParent, "{1B5F1DB9-7BB0-4826-8E1F-48F89126C3CC}")
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{DD3397A0-B059-4574-B9FF-C52A70AEE9C1}");

    XOglRenderSurface();
    ~XOglRenderSurface() override;

    virtual ZefResult GetSize(int* width, int* height);
    // Makes the buffers in the current context; E_FAIL without framebuffer objects or for a size
    // the driver refuses (nothing is left behind then).
    virtual ZefResult Initialize(int width, int height);
    // Draws go to the surface (viewport set to its size) until Unbind.
    virtual ZefResult Bind();
    virtual ZefResult Unbind();
    // The surface's pixels as 24-bit RGB rows, bottom row first (width rounded up to 4).
    virtual ZefResult ReadPixels(int x, int y, int width, int height, XImage* image);

private:
    void Destroy();

    int m_width = 0;
    int m_height = 0;
    uint32_t m_framebuffer = 0;
    uint32_t m_colour = 0;
    uint32_t m_depth = 0;
};
