#pragma once
// XOglWindow: the window that shows the frame, over the platform window with its OpenGL
// context. It becomes the program's main window while it lives, presents frames and reads the
// frame back for screenshots.
#include "engine/platform/window/PlatWindow.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>
#include <memory>

class XImage;
struct XOglPixelFormat;

class XOglWindow : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XOglWindow, ZefNoParent, "{7033D05F-177C-4691-A0B3-578A7C4448B9}")
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{8C1742E6-DF08-4377-B86D-20AFC3CDE56F}");

    XOglWindow();
    ~XOglWindow() override;

    // The buffers of the window's context; E_FAIL without a window.
    virtual ZefResult GetPixelFormat(XOglPixelFormat* format);
    // E_FAIL without a window.
    virtual ZefResult GetClientSize(int* width, int* height);
    // The frame being drawn (the back buffer, before the swap) as 24-bit RGB rows, bottom row
    // first; the image's width is the width rounded up to a multiple of 4.
    virtual ZefResult ReadPixels(int x, int y, int width, int height, XImage* image);
    // Opens the window with its OpenGL context; E_FAIL (and one error line) when it cannot.
    virtual ZefResult Initialize(const char* title, int x, int y, int width, int height, bool fullScreen);
    // A new client size; E_FAIL without a window or when the system does not give that size.
    virtual ZefResult SetSize(int width, int height);
    // The origin of the client area, always (0, 0); E_FAIL without a window.
    virtual ZefResult GetPosition(int* x, int* y);
    // Moves the window on the screen; E_FAIL without a window.
    virtual ZefResult SetPosition(int x, int y);
    virtual ZefResult SwapBuffers();
    virtual ZefResult SetUserData(uint32_t a, uint32_t b);
    virtual ZefResult GetUserData(uint32_t* a, uint32_t* b);

    // Draws into an existing window (an X11 window id) with an OpenGL context of its own; the
    // window stays its owner's. E_FAIL (and one error line) when it cannot.
    ZefResult AttachTo(uintptr_t handle);
    PlatWindow* GetPlatformWindow() const { return m_window.get(); }

private:
    ZefResult Open(const PlatWindow::Options& options);

    std::unique_ptr<PlatWindow> m_window;
    uint32_t m_userData[2] = {};
};
