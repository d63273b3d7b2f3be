/*
 * Reports the desktop size, lists the display modes the system offers and remembers which one was
 * picked. The list is read on the first ListDisplayModes call, and SetDisplayMode takes a pointer
 * into that same list, so listing has to come first. Choosing a mode here does not switch the
 * display. ZefChooseDisplayMode works apart from the class and returns an index into the array it
 * is given.
 */
#include "engine/render/device/XOglScreen.h"

#include "engine/platform/window/PlatWindow.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(XOglScreen, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XOglScreen)
ZEF_INTERFACE_ENTRY(XOglScreen, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

ZefResult XOglScreen::GetScreenSize(int* width, int* height)
{
    return PlatGetDesktopSize(width, height) ? S_OK : E_FAIL;
}

const XOglDisplayMode* XOglScreen::ListDisplayModes(uint32_t* count)
{
    // The flag, not an empty list, marks the work as done, so a system without modes is asked
    // once. The vector does not grow afterwards, which keeps the pointers handed out valid.
    if (!m_listed) {
        m_listed = true;
        const std::vector<PlatDisplayMode> modes = PlatListDisplayModes(kMaxModes);
        for (size_t i = 0; i < modes.size(); ++i) {
            const PlatDisplayMode& m = modes[i];
            // Clamping stops a large value from wrapping: 70000 becomes 65535, where a plain cast
            // would give 4464.
            m_modes.push_back(
                {int32_t(i), uint16_t(std::clamp(m.Width, 0, 0xFFFF)), uint16_t(std::clamp(m.Height, 0, 0xFFFF)),
                 uint16_t(std::clamp(m.RefreshRate, 0, 0xFFFF)), uint8_t(std::clamp(m.Depth, 0, 0xFF)), 2});
        }
    }
    if (count != nullptr)
        *count = uint32_t(m_modes.size());
    return m_modes.data();
}

ZefResult XOglScreen::SetDisplayMode(const XOglDisplayMode* mode, uint32_t)
{
    if (mode == nullptr || m_modes.empty() || mode < m_modes.data() || mode >= m_modes.data() + m_modes.size())
        return E_FAIL;
    m_chosen = mode - m_modes.data();
    return S_OK;
}

ZefResult XOglScreen::RestoreDisplayMode()
{
    m_chosen = -1;
    return S_OK;
}

int64_t ZefChooseDisplayMode(const XOglDisplayMode* modes, uint32_t count, const XDisplaySettings& wanted)
{
    // Nothing is filtered out: the first mode is taken even with a score of 0. A full match scores
    // 12, and a mode of another width and height that meets the depth and refresh bounds scores 6.
    int64_t best = -1;
    uint8_t bestScore = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const XOglDisplayMode& m = modes[i];
        uint8_t score = 0;
        score += m.Width == wanted.Width ? 3 : 0;
        score += m.Height == wanted.Height ? 3 : 0;
        score += m.Depth >= wanted.MinDepth ? 2 : 0;
        score += m.Depth <= wanted.MaxDepth ? 2 : 0;
        score += m.RefreshFrequency >= wanted.MinRefresh ? 1 : 0;
        score += m.RefreshFrequency <= wanted.MaxRefresh ? 1 : 0;
        // A later mode replaces the best only with a strictly higher score.
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}
