#pragma once
// HudPanelBorder: the stretchable frames around HUD panels (nine-slice grids: corner cells keep
// their size, edge cells stretch one way, the centre both). The grid lines for a size, the
// texture cells of each frame, their frame resources, and the holders the panels keep them in:
// HudArmouryBorder round the weapon panel, HudComPanelBorder behind the commentary and the
// weapon help.
#include "code/brantle/hud/HudBorderMesh.h"

#include <array>
#include <cstdint>

struct ZefBitmapResourceRow;

// The armoury frame: columns x (4 lines) and rows y (5 lines, the middle split 1.5 above the
// centre) for half sizes (A, H), never smaller than 49 x 51 in all.
struct HudArmouryGrid
{
    std::array<float, 4> x;
    std::array<float, 5> y;
};
HudArmouryGrid HudArmouryBorderGrid(float halfWidth, float halfHeight);
// Its texture cells (256 x 256 texture), rows from the top, columns from the left.
const HudBorderCell& HudArmouryBorderCell(int32_t row, int32_t column);

// The communication-panel frame: 13-unit corners and bands; without the no-margin flag the frame
// lies 13 outside the size asked for.
struct HudComPanelGrid
{
    std::array<float, 5> x;
    std::array<float, 4> y;
    float halfWidth, halfHeight; // as remembered after the minimum and the margin
};
HudComPanelGrid HudComPanelBorderGrid(float halfWidth, float halfHeight, bool noMargin);
// Its texture cells (128 x 128 texture); the left and right halves come from different parts.
const HudBorderCell& HudComPanelBorderCell(int32_t row, int32_t column);

// The frame resources the HUD registers: the armoury frame "HUD.Arm.Bord.Res" (section 5, cut from
// the bitmap "HUD.Arm.Bord.Gfx"); the communication-panel frame's build, which the front end's
// row "ZNFE.Border.ComPanel" names (cut from the bitmap its row's user text names).
ZefResult HudArmouryBorderBuild(XCustomInstance* instance);
ZefResult HudComPanelBorderBuild(XCustomInstance* instance);
const ZefCustomResourceRow* HudBorderResourceRows(uint32_t* count);
const ZefBitmapResourceRow* HudBorderBitmapRows(uint32_t* count);

// The weapon panel's frame: an instance of "HUD.Arm.Bord.Res" stretched to half sizes (A, H).
class HudArmouryBorder
{
public:
    static constexpr const char* kResource = "HUD.Arm.Bord.Res";
    bool Create(uint8_t bin);
    void Release();
    void Resize(float halfWidth, float halfHeight);
    // The frame's centre on the 640 x 480 screen.
    void SetPosition(float x, float y);
    void SetVisible(bool visible);
    const HudArmouryGrid& GetGrid() const { return m_Grid; }
    const HudBorderMesh& GetMesh() const { return m_Mesh; }

private:
    HudBorderMesh m_Mesh;
    HudArmouryGrid m_Grid = HudArmouryBorderGrid(0.0f, 0.0f);
};

// The communication panel's frame: an instance of "ZNFE.Border.ComPanel" built with (a, b,
// noMargin) as the frame is (the half sizes it came out at are remembered).
class HudComPanelBorder
{
public:
    static constexpr const char* kResource = "ZNFE.Border.ComPanel";
    bool Create(uint8_t bin);
    void Release();
    void Build(float halfWidth, float halfHeight, bool noMargin);
    void SetPosition(float x, float y);
    void SetVisible(bool visible);
    void SetColour(const Color4ub& colour);
    const HudComPanelGrid& GetGrid() const { return m_Grid; }
    const HudBorderMesh& GetMesh() const { return m_Mesh; }

private:
    HudBorderMesh m_Mesh;
    HudComPanelGrid m_Grid = HudComPanelBorderGrid(0.0f, 0.0f, true);
};
