/*
 * Looks at another process's window through a separate connection to the X server. A caller finds
 * the window by process id, then passes the returned id to the pixel read or the close request;
 * these share the one connection opened at construction and report failure by their return value
 * when there is none. Windows can disappear between calls, so X errors are swallowed and results
 * are checked instead.
 */
#include "tests/engine/kernel/app/X11Probe.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
Display* D(void* display)
{
    return static_cast<Display*>(display);
}

// Xlib's default handler ends the process on a protocol error; with this one, a query on a
// vanished window just fails and its caller sees the zero or null result.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

X11Probe::X11Probe(const char* display)
{
    // An X server resets when its last client leaves (the test before may just have closed its
    // connection) and refuses connections meanwhile: try again for a few seconds.
    m_Display = XOpenDisplay(display);
    const bool named = display != nullptr || std::getenv("DISPLAY") != nullptr;
    // Up to 50 tries 100 ms apart, about five seconds; with no display named at all the loop is
    // skipped.
    for (int attempt = 0; m_Display == nullptr && named && attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_Display = XOpenDisplay(display);
    }
    if (m_Display)
        XSetErrorHandler(&IgnoreErrors); // windows may vanish while we look at them
}

X11Probe::~X11Probe()
{
    if (m_Display)
        XCloseDisplay(D(m_Display));
}

// Searches depth first, a window before its children, and stops at the first match. The root is
// depth 0; windows at depth 5 are still tested but not descended into.
unsigned long X11Probe::Search(unsigned long window, int pid, int depth)
{
    Display* display = D(m_Display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, Window(window), pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            // Xlib returns format 32 items as longs, even where a long has 64 bits, hence the
            // cast.
            const bool match = format == 32 && count == 1 && long(*reinterpret_cast<unsigned long*>(data)) == pid;
            XFree(data);
            XWindowAttributes attributes;
            if (match && XGetWindowAttributes(display, Window(window), &attributes) &&
                attributes.map_state == IsViewable)
                return window;
        }
    }
    if (depth > 4)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, Window(window), &root, &parent, &children, &n))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = Search(children[i], pid, depth + 1);
    if (children)
        XFree(children);
    return found;
}

unsigned long X11Probe::FindWindowOfProcess(int pid, int& width, int& height)
{
    if (!m_Display)
        return 0;
    Display* display = D(m_Display);
    const unsigned long window = Search(DefaultRootWindow(display), pid, 0);
    if (!window)
        return 0;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, Window(window), &attributes))
        return 0;
    width = attributes.width;
    height = attributes.height;
    return window;
}

bool X11Probe::ReadPixel(unsigned long window, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b)
{
    if (!m_Display)
        return false;
    // Another test's window may cover ours; an obscured part reads as anything.
    XRaiseWindow(D(m_Display), Window(window));
    XSync(D(m_Display), False);
    XImage* image = XGetImage(D(m_Display), Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    // Scales one colour channel to 0..255 by its mask: for mask 0xF800 the shift is 11 and max is
    // 31, so a field of 16 gives 16 * 255 / 31 = 131. A zero mask must return early, as the loop
    // would find no set bit.
    auto channel = [pixel](unsigned long mask) {
        if (!mask)
            return uint8_t(0);
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long max = mask >> shift;
        return uint8_t(((pixel & mask) >> shift) * 255 / max);
    };
    r = channel(image->red_mask);
    g = channel(image->green_mask);
    b = channel(image->blue_mask);
    XDestroyImage(image);
    return true;
}

// True means only that the event was sent; the window's owner acts on it in its own time, so a
// caller has to wait for the process to end.
bool X11Probe::RequestClose(unsigned long window)
{
    if (!m_Display)
        return false;
    Display* display = D(m_Display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, Window(window), False, NoEventMask, &event) != 0;
    // Sending only queues the event; unflushed, it could stay in the buffer while the caller
    // waits.
    XFlush(display);
    return sent;
}
