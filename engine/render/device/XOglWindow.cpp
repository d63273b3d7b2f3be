/*
 * Wraps one platform window and its OpenGL context, and registers it as the program's main window.
 * Initialize and AttachTo differ only in the options they fill in; both end in Open, which creates
 * the window and replaces an earlier one. The remaining calls work on the window held in m_window,
 * and those that need one report failure while there is none, except SwapBuffers, which then does
 * nothing. The two user data words are independent of the window.
 */
#include "engine/render/device/XOglWindow.h"

#include "engine/platform/window/PlatWindow.h"
#include "engine/render/device/XOglScreen.h"
#include "engine/render/gl/XOglApi.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/scene/data/textures/XImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

ZEF_IMPLEMENT_CLASS(XOglWindow, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XOglWindow)
ZEF_INTERFACE_ENTRY(XOglWindow, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

XOglWindow::XOglWindow() = default;

XOglWindow::~XOglWindow()
{
    // The main window is registered as a plain pointer, so it is withdrawn before m_window is
    // destroyed. The comparison leaves the registration alone when another window has taken over
    // since.
    if (m_window && ZefGetMainWindow() == m_window.get())
        ZefSetMainWindow(nullptr);
}

// The two unnamed arguments, the position, are not used.
ZefResult XOglWindow::Initialize(const char* title, int, int, int width, int height, bool fullScreen)
{
    PlatWindow::Options options;
    options.title = title != nullptr ? title : "";
    // The title is kept to 31 characters, as window titles are; a character of several bytes is
    // kept whole or left out, never cut.
    size_t characters = 0;
    for (size_t i = 0; i < options.title.size(); ++i) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so only the other bytes are
        // counted. The cut falls at the first byte of character 32: a title of 40 ASCII letters is
        // resized to 31 bytes.
        if ((uint8_t(options.title[i]) & 0xC0) != 0x80 && ++characters > 31) {
            options.title.resize(i);
            break;
        }
    }
    options.width = width;
    options.height = height;
    options.fullscreen = fullScreen;
    return Open(options);
}

ZefResult XOglWindow::AttachTo(uintptr_t handle)
{
    if (handle == 0)
        return E_INVALIDARG;
    PlatWindow::Options options;
    options.existing = handle;
    return Open(options);
}

ZefResult XOglWindow::Open(const PlatWindow::Options& options)
{
    // The new window is opened in a local pointer, so when opening fails the current window and
    // its registration stay as they were.
    auto window = std::make_unique<PlatWindow>();
    if (!window->Open(options)) {
        ZefReportErrorF("Failed to open OpenGL display window: %s\n", window->LastError().c_str());
        return E_FAIL;
    }
    if (!window->OpenNotice().empty())
        *ZefGetLogStream(kZefLogEngineSet, kZefLogWarning) << window->OpenNotice().c_str() << "\n";
    // The old window is withdrawn before the assignment below destroys it; otherwise the main
    // window pointer would dangle for a moment.
    if (m_window && ZefGetMainWindow() == m_window.get())
        ZefSetMainWindow(nullptr);
    m_window = std::move(window);
    ZefSetMainWindow(m_window.get());
    return S_OK;
}

ZefResult XOglWindow::GetClientSize(int* width, int* height)
{
    if (!m_window)
        return E_FAIL;
    if (width != nullptr)
        *width = m_window->Width();
    if (height != nullptr)
        *height = m_window->Height();
    return S_OK;
}

ZefResult XOglWindow::ReadPixels(int x, int y, int width, int height, XImage* image)
{
    // The width is limited before it is rounded: 0x7FF0 is itself a multiple of 4, so the rounded
    // width still fits the image's 16-bit field.
    if (!m_window || image == nullptr || width <= 0 || height <= 0 || width > 0x7FF0 || height > 0xFFFF)
        return E_INVALIDARG;
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 5 gives 8, and 8 stays
    // 8.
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
    // The requested area may reach past the window's right or upper edge; pixels not read there
    // stay zero.
    std::memset(bytes, 0, size);
    // Only what lies inside the window is read; the padding columns stay black.
    const int readWidth = std::min(rounded, m_window->Width() - x);
    const int readHeight = std::min(height, m_window->Height() - y);
    std::vector<uint8_t> rgba;
    // By now the image has its new size and is black, so a failed read does not bring back its
    // former contents.
    if (readWidth <= 0 || readHeight <= 0 || !m_window->ReadPixels(x, y, readWidth, readHeight, rgba))
        return E_FAIL;
    for (int row = 0; row < readHeight; ++row)
        for (int column = 0; column < readWidth; ++column) {
            // The two buffers have different row lengths: the source is packed to readWidth at 4
            // bytes a pixel, the target to the rounded width at 3. With readWidth 5 and rounded 8,
            // row 1 starts at byte 20 in the source and byte 24 in the target. Alpha is dropped.
            const uint8_t* in = &rgba[(size_t(row) * size_t(readWidth) + size_t(column)) * 4u];
            uint8_t* out = &bytes[(size_t(row) * size_t(rounded) + size_t(column)) * 3u];
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    return S_OK;
}

ZefResult XOglWindow::SetSize(int width, int height)
{
    return m_window && m_window->SetSize(width, height) ? S_OK : E_FAIL;
}

ZefResult XOglWindow::GetPosition(int* x, int* y)
{
    if (!m_window)
        return E_FAIL;
    if (x != nullptr)
        *x = 0;
    if (y != nullptr)
        *y = 0;
    return S_OK;
}

ZefResult XOglWindow::SetPosition(int x, int y)
{
    return m_window && m_window->SetPosition(x, y) ? S_OK : E_FAIL;
}

ZefResult XOglWindow::GetPixelFormat(XOglPixelFormat* format)
{
    PlatPixelFormat buffers;
    if (format == nullptr || !m_window || !m_window->GetPixelFormat(&buffers))
        return E_FAIL;
    // Keeps a count within a byte instead of letting it wrap.
    auto bits = [](int value) { return uint8_t(std::clamp(value, 0, 0xFF)); };
    format->Index = 1;
    format->RGBA = true;
    format->BufferCount = buffers.DoubleBuffer ? 2 : 1;
    format->RedBits = bits(buffers.Red);
    format->GreenBits = bits(buffers.Green);
    format->BlueBits = bits(buffers.Blue);
    format->AlphaBits = bits(buffers.Alpha);
    // The sum is taken before clamping, so 8, 8 and 8 give 24.
    format->ColourBits = bits(buffers.Red + buffers.Green + buffers.Blue);
    format->DepthBits = bits(buffers.Depth);
    format->StencilBits = bits(buffers.Stencil);
    return S_OK;
}

ZefResult XOglWindow::SwapBuffers()
{
    if (m_window)
        m_window->Swap();
    return S_OK;
}

ZefResult XOglWindow::SetUserData(uint32_t a, uint32_t b)
{
    // The values are stored without being interpreted, and Open does not touch them, so they
    // survive a change of window.
    m_userData[0] = a;
    m_userData[1] = b;
    return S_OK;
}

ZefResult XOglWindow::GetUserData(uint32_t* a, uint32_t* b)
{
    if (a != nullptr)
        *a = m_userData[0];
    if (b != nullptr)
        *b = m_userData[1];
    return S_OK;
}
