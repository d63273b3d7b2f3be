#pragma once
// A small X client for the program tests: finds a process's top-level window, reads a pixel
// of it and asks it to close the way a window manager's close button does. Kept apart because
// Xlib's macros clash with GoogleTest.
#include <cstdint>

class X11Probe
{
public:
    // The display of that name (":1"), or the one DISPLAY names. Close it before its server goes:
    // Xlib ends a program whose server is gone at its next request.
    explicit X11Probe(const char* display = nullptr);
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool IsOpen() const { return m_Display != nullptr; }
    // A mapped window whose _NET_WM_PID is pid; 0 when there is none.
    unsigned long FindWindowOfProcess(int pid, int& width, int& height);
    bool ReadPixel(unsigned long window, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b);
    bool RequestClose(unsigned long window);

private:
    unsigned long Search(unsigned long window, int pid, int depth);

    void* m_Display = nullptr;
};
