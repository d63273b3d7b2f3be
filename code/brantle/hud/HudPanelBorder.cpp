/*
 * Turns a requested half size into the grid lines of a stretchable frame and pairs them with fixed
 * texel rectangles, so the corners keep their size while the rest stretches. The build functions
 * hand the cell tables to the shared mesh builder; after that the two holder classes fit a frame
 * to its panel by moving the lines through Place. Each holder keeps its last grid, and Create lays
 * it out again, so a size set beforehand carries over to the new mesh. A static object adds the
 * armoury rows to the game's tables during start-up.
 */
#include "code/brantle/hud/HudPanelBorder.h"

#include "code/brantle/flow/GameResourceTables.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XCustomInstance.h"

#include <cmath>
#include <iterator>

namespace {

// Each cell is left, top, right, bottom in texels. The corner sizes here (23 and 24 wide, 23 and
// 26 high) must match the fixed distances in HudArmouryBorderGrid, or the corners would be scaled.
constexpr HudBorderCell kArmouryCells[4][3] = {
    {{128, 18, 151, 41}, {1, 195, 255, 218}, {155, 18, 179, 41}},
    {{3, 3, 26, 189}, {118, 88, 189, 138.5f}, {59, 3, 83, 189}},
    {{30, 3, 53, 189}, {118, 138.5f, 189, 189}, {88, 3, 112, 189}},
    {{128, 45, 151, 71}, {1, 227, 255, 253}, {155, 45, 179, 71}},
};

constexpr HudBorderCell kComPanelCells[3][4] = {
    {{2, 1, 15, 14}, {15, 1, 126, 14}, {2, 65, 113, 78}, {114, 65, 127, 78}},
    {{2, 14, 15, 52}, {15, 14, 126, 52}, {2, 79, 113, 117}, {114, 79, 127, 117}},
    {{2, 51, 15, 64}, {15, 51, 126, 64}, {2, 115, 113, 128}, {114, 115, 127, 128}},
};

// The game's section, the HUD's scene bin; the instances copy the mesh, each placing its own.
constexpr SectionId kHudBorderSection = 5;
constexpr SceneBinIndex kHudBorderBin = 30;
constexpr const char* kArmouryBitmap = "HUD.Arm.Bord.Gfx";

const ZefCustomResourceRow kHudBorderRows[] = {
    {HudArmouryBorder::kResource, kHudBorderSection, kHudBorderBin, &HudBorderRootCreate, &HudArmouryBorderBuild,
     nullptr, XCustomResource::kFlagCopyPerInstance},
};

const ZefBitmapResourceRow kHudBorderBitmaps[] = {
    {kArmouryBitmap, kHudBorderSection, kHudBorderBin, "HUD_ArmouryBorder.tga", 1, 1, kBitmapFrameCounts},
};

// The rows join the game's tables before the display starts.
struct HudBorderRegistration
{
    HudBorderRegistration()
    {
        ZNAddGameBitmapResourceRows(kHudBorderBitmaps, uint32_t(std::size(kHudBorderBitmaps)));
        ZNAddGameCustomResourceRows(kHudBorderRows, uint32_t(std::size(kHudBorderRows)));
    }
};
// Defined below both tables because objects in one source file are initialised in order of
// definition, and the constructor reads them.
const HudBorderRegistration s_HudBorderRegistration;

// Sizes that are not numbers or beyond any screen count as the smallest or the largest frame.
float HudBorderHalf(float v)
{
    // Infinity is not finite either, so it gives 0 and not 4096. Negative sizes pass through and
    // are raised by the callers' minimums.
    return std::isfinite(v) ? std::fmin(v, 4096.0f) : 0.0f;
}

} // namespace

HudArmouryGrid HudArmouryBorderGrid(float halfWidth, float halfHeight)
{
    float a = HudBorderHalf(halfWidth), h = HudBorderHalf(halfHeight);
    // The side columns take 23 + 24 = 47, so a width of 49 leaves 2 for the middle.
    if (2.0f * a < 49.0f)
        a = 24.5f;
    if (2.0f * h < 51.0f)
        h = 25.5f;
    // At the least height, h = 25.5, the rows lie at 25.5, 2.5, 1.5, 0.5 and -25.5; a smaller h
    // would soon make the lines cross.
    return {{-a, -a + 23.0f, a - 24.0f, a}, {h, h - 23.0f, 1.5f, 26.0f - h, -h}};
}

const HudBorderCell& HudArmouryBorderCell(int32_t row, int32_t column)
{
    // Row and column fall back separately: (9, 1) gives row 0, column 1.
    return kArmouryCells[row >= 0 && row < 4 ? row : 0][column >= 0 && column < 3 ? column : 0];
}

HudComPanelGrid HudComPanelBorderGrid(float halfWidth, float halfHeight, bool noMargin)
{
    float a = HudBorderHalf(halfWidth), b = HudBorderHalf(halfHeight);
    if (2.0f * a < 28.0f)
        a = 14.0f;
    if (2.0f * b < 28.0f)
        b = 14.0f;
    // Added after the minimum, so the inner lines land on the size asked for: 100 x 50 gives a =
    // 113, b = 63, with inner lines at -100, 100 and 50, -50.
    if (!noMargin) {
        a += 13.0f;
        b += 13.0f;
    }
    return {{-a, -a + 13.0f, 0.0f, a - 13.0f, a}, {b, b - 13.0f, 13.0f - b, -b}, a, b};
}

const HudBorderCell& HudComPanelBorderCell(int32_t row, int32_t column)
{
    return kComPanelCells[row >= 0 && row < 3 ? row : 0][column >= 0 && column < 4 ? column : 0];
}

ZefResult HudArmouryBorderBuild(XCustomInstance* instance)
{
    return HudBorderMeshBuild(instance, &kArmouryCells[0][0], 3, 4, 256.0f, kArmouryBitmap);
}

ZefResult HudComPanelBorderBuild(XCustomInstance* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    // The bitmap is the row's user text.
    auto* descriptor =
        static_cast<XCustomDescriptor*>(static_cast<XBaseResourceDescriptor*>(instance->GetDescriptor()));
    // Without a descriptor the mesh builder receives a null bitmap name.
    const char* bitmap = descriptor != nullptr ? static_cast<const char*>(descriptor->GetUserData()) : nullptr;
    return HudBorderMeshBuild(instance, &kComPanelCells[0][0], 4, 3, 128.0f, bitmap);
}

const ZefCustomResourceRow* HudBorderResourceRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kHudBorderRows));
    return kHudBorderRows;
}

const ZefBitmapResourceRow* HudBorderBitmapRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kHudBorderBitmaps));
    return kHudBorderBitmaps;
}

bool HudArmouryBorder::Create(uint8_t bin)
{
    const bool made = m_Mesh.Create(kResource, bin);
    // The outer lines x[3] and y[0] are the half sizes themselves, so this repeats the last
    // Resize, even when the mesh was not made.
    Resize(m_Grid.x[3], m_Grid.y[0]);
    return made;
}

void HudArmouryBorder::Release()
{
    m_Mesh.Release();
}

void HudArmouryBorder::Resize(float halfWidth, float halfHeight)
{
    m_Grid = HudArmouryBorderGrid(halfWidth, halfHeight);
    // Line counts are one more than the 3 columns and 4 rows given to HudArmouryBorderBuild;
    // change them together.
    m_Mesh.Place(m_Grid.x.data(), uint32_t(m_Grid.x.size()), m_Grid.y.data(), uint32_t(m_Grid.y.size()));
}

void HudArmouryBorder::SetPosition(float x, float y)
{
    m_Mesh.SetPosition(x, y);
}

void HudArmouryBorder::SetVisible(bool visible)
{
    m_Mesh.SetVisible(visible);
}

bool HudComPanelBorder::Create(uint8_t bin)
{
    const bool made = m_Mesh.Create(kResource, bin);
    // The remembered halves already include any margin, hence true: with false, a frame of 113
    // would grow to 126.
    Build(m_Grid.halfWidth, m_Grid.halfHeight, true);
    return made;
}

void HudComPanelBorder::Release()
{
    m_Mesh.Release();
}

void HudComPanelBorder::Build(float halfWidth, float halfHeight, bool noMargin)
{
    m_Grid = HudComPanelBorderGrid(halfWidth, halfHeight, noMargin);
    m_Mesh.Place(m_Grid.x.data(), uint32_t(m_Grid.x.size()), m_Grid.y.data(), uint32_t(m_Grid.y.size()));
}

void HudComPanelBorder::SetPosition(float x, float y)
{
    m_Mesh.SetPosition(x, y);
}

void HudComPanelBorder::SetVisible(bool visible)
{
    m_Mesh.SetVisible(visible);
}

void HudComPanelBorder::SetColour(const Color4ub& colour)
{
    m_Mesh.SetColour(colour);
}
