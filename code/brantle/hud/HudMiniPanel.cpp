#include "code/brantle/hud/HudMiniPanel.h"

#include "code/brantle/flow/GameResourceTables.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XCustomInstance.h"

#include <cmath>
#include <iterator>

namespace {

// The frame around the bar: 2.75 at either side, 4.5 above and below; the bar's end cap is 3 wide.
constexpr float kMiniSide = 2.75f;
constexpr float kMiniBand = 4.5f;
constexpr float kMiniCap = 3.0f;
constexpr const char* kMiniPicture = "HUD.HealthPreview";

// The texels of the cells of one colour band (64 x 64 picture, the band 15 high from its top):
// columns frame, filled bar, end cap, empty rest, frame; rows frame, inner, frame.
void HudMiniCells(float top, HudBorderCell (&cells)[HudMiniPanel::kRows][HudMiniPanel::kColumns])
{
    const float x[HudMiniPanel::kColumns][2] = {{0, 3}, {4, 28}, {29, 32}, {34, 58}, {60, 63}};
    const float y[HudMiniPanel::kRows][2] = {{0, 4}, {4, 11}, {11, 15}};
    // The band's frame rows and columns are the rim all along, so every cell takes its own texels.
    for (uint32_t r = 0; r < HudMiniPanel::kRows; ++r)
        for (uint32_t c = 0; c < HudMiniPanel::kColumns; ++c)
            cells[r][c] = {x[c][0], top + y[r][0], x[c][1], top + y[r][1]};
}

const ZefCustomResourceRow kMiniRows[] = {
    {"HUD.MiniBackR", 5, 30, &HudBorderRootCreate, &HudMiniPanelBuild, "R", XCustomResource::kFlagCopyPerInstance},
    {"HUD.MiniBackG", 5, 30, &HudBorderRootCreate, &HudMiniPanelBuild, "G", XCustomResource::kFlagCopyPerInstance},
    {"HUD.MiniBackB", 5, 30, &HudBorderRootCreate, &HudMiniPanelBuild, "B", XCustomResource::kFlagCopyPerInstance},
    {"HUD.MiniBackY", 5, 30, &HudBorderRootCreate, &HudMiniPanelBuild, "Y", XCustomResource::kFlagCopyPerInstance},
};

const ZefBitmapResourceRow kMiniBitmaps[] = {
    {kMiniPicture, 5, 30, "HUD_HealthPreview.tga", 1, 1, kBitmapFrameCounts},
};

// The rows join the game's tables before the display starts.
struct HudMiniRegistration
{
    HudMiniRegistration()
    {
        ZNAddGameBitmapResourceRows(kMiniBitmaps, uint32_t(std::size(kMiniBitmaps)));
        ZNAddGameCustomResourceRows(kMiniRows, uint32_t(std::size(kMiniRows)));
    }
};
const HudMiniRegistration s_HudMiniRegistration;

float HudMiniHeld(float v, float most)
{
    return std::isfinite(v) ? std::fmax(0.0f, std::fmin(most, v)) : 0.0f;
}

} // namespace

ZefResult HudMiniPanelBuild(XCustomInstance* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    auto* descriptor =
        static_cast<XCustomDescriptor*>(static_cast<XBaseResourceDescriptor*>(instance->GetDescriptor()));
    const char* letter = descriptor != nullptr ? static_cast<const char*>(descriptor->GetUserData()) : nullptr;
    // The colour band by the row's letter: red, blue, green and yellow, 15 texels apart.
    const char first = letter != nullptr ? letter[0] : 'R';
    const float top = first == 'B' ? 15.0f : first == 'G' ? 30.0f : first == 'Y' ? 45.0f : 0.0f;
    HudBorderCell cells[HudMiniPanel::kRows][HudMiniPanel::kColumns];
    HudMiniCells(top, cells);
    return HudBorderMeshBuild(instance, &cells[0][0], HudMiniPanel::kColumns, HudMiniPanel::kRows, 64.0f, kMiniPicture);
}

const ZefCustomResourceRow* HudMiniPanelRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kMiniRows));
    return kMiniRows;
}

const char* HudMiniPanel::ResourceFor(uint32_t alliedGroup)
{
    static const char* const kNames[4] = {"HUD.MiniBackR", "HUD.MiniBackB", "HUD.MiniBackG", "HUD.MiniBackY"};
    return kNames[alliedGroup & 3u];
}

void HudMiniPanel::Create(uint32_t alliedGroup, uint8_t bin)
{
    m_Exists = true;
    (void)m_Mesh.Create(ResourceFor(alliedGroup), bin); // without a display the panel keeps its state
    SetColour(m_Tint);
    Resize(m_HalfWidth, m_HalfHeight, m_Percent);
}

void HudMiniPanel::Destroy()
{
    m_Mesh.Release();
    m_Exists = false;
}

void HudMiniPanel::Resize(float halfWidth, float halfHeight, float percent)
{
    m_HalfWidth = HudMiniHeld(halfWidth, 320.0f);
    m_HalfHeight = HudMiniHeld(halfHeight, 240.0f);
    m_Percent = HudMiniHeld(percent, 100.0f);
    // Margins of 5.5 across and 9 up and down around the bar; a frame smaller than that has none.
    m_InnerWidth = std::fmax(0.0f, 2.0f * m_HalfWidth - 2.0f * kMiniSide);
    m_InnerHeight = std::fmax(0.0f, 2.0f * m_HalfHeight - 2.0f * kMiniBand);
    m_Filled = m_InnerWidth * m_Percent / 100.0f;
    // The end cap follows the bar; where less than its width is left empty, the cap takes that.
    const float empty = m_InnerWidth - m_Filled;
    const float cap = std::fmin(kMiniCap, empty);
    const float left = -m_InnerWidth / 2.0f;
    m_X = {left - kMiniSide,    left,
           left + m_Filled,     left + m_Filled + cap,
           left + m_InnerWidth, left + m_InnerWidth + kMiniSide};
    const float top = m_InnerHeight / 2.0f;
    m_Y = {top + kMiniBand, top, -top, -top - kMiniBand};
    m_Mesh.Place(m_X.data(), uint32_t(m_X.size()), m_Y.data(), uint32_t(m_Y.size()));
}

void HudMiniPanel::SetPosition(float x, float y)
{
    m_Mesh.SetPosition(x, y);
}

void HudMiniPanel::SetRotation(float angle)
{
    m_Mesh.SetRotation(std::isfinite(angle) ? angle : 0.0f);
}

void HudMiniPanel::SetColour(const Color4ub& tint)
{
    m_Tint = tint;
    m_Mesh.SetColour(tint);
}

void HudMiniPanel::SetVisible(bool visible)
{
    m_Mesh.SetVisible(visible);
}
