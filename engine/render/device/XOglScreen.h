#pragma once
// XOglScreen: the display the window is on: its size and the modes it offers. The list of modes
// is read once and kept; a full-screen mode is chosen from it by the render manager.
#include "engine/kernel/app/XDisplaySettings.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>
#include <vector>

struct XOglDisplayMode
{
    int32_t Index; // position in the system's list
    uint16_t Width;
    uint16_t Height;
    uint16_t RefreshFrequency; // Hz, 0 when the system does not say
    uint8_t Depth;             // bits per pixel
    uint8_t Kind;              // always 2
};

// The buffers a window's context draws into.
struct XOglPixelFormat
{
    uint16_t Index;      // 1: the one format of the window's context
    bool RGBA;           // always: contexts here have no colour-index mode
    uint8_t BufferCount; // 2 when double-buffered
    uint8_t RedBits;
    uint8_t GreenBits;
    uint8_t BlueBits;
    uint8_t AlphaBits;
    uint8_t ColourBits; // red, green and blue together, alpha not counted
    uint8_t DepthBits;
    uint8_t StencilBits;
};

class XOglScreen : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XOglScreen, ZefNoParent, "{C9978CC3-D264-4607-8695-950228527463}")
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{9430C914-4786-48D3-9D9E-D64FE8E42572}");
    // The system lists at most this many modes.
    static constexpr uint32_t kMaxModes = 10000;

    // The desktop size of the primary display; E_FAIL without a display. Either output may be null.
    virtual ZefResult GetScreenSize(int* width, int* height);
    // The modes, read from the system on the first call and kept.
    virtual const XOglDisplayMode* ListDisplayModes(uint32_t* count);
    // Remembers the mode a full-screen window is to take (the window applies it when it opens).
    virtual ZefResult SetDisplayMode(const XOglDisplayMode* mode, uint32_t flags);
    virtual ZefResult RestoreDisplayMode();
    // The mode last set, or null.
    const XOglDisplayMode* GetChosenMode() const { return m_chosen >= 0 ? &m_modes[size_t(m_chosen)] : nullptr; }

private:
    std::vector<XOglDisplayMode> m_modes;
    bool m_listed = false;
    int64_t m_chosen = -1;
};

// The full-screen mode for a request: each mode scores 3 for the wanted width, 3 for the height,
// 2 each for a depth not below MinDepth and not above MaxDepth, 1 each for the refresh rate
// bounds; the first mode with the highest score wins. -1 for an empty list.
int64_t ZefChooseDisplayMode(const XOglDisplayMode* modes, uint32_t count, const XDisplaySettings& wanted);
