#pragma once
// WeaponPanelPicture: the weapon panel drawn in the HUD's 640 x 480 space from what the panel's
// logic decided (WeaponPanelView): the armoury frame, a button per cell (faint when delayed or
// blocked, dark when empty or unusable), the weapon's icon on its button (from the icon sheets
// "HUD.WP.Icons1" to "HUD.WP.Icons3"; the weapon's name stands in where a sheet is missing), the
// delay over delayed weapons, the highlight, the title, the highlighted weapon's name and count,
// and the turn's seconds. The frame is the armoury frame's mesh; the buttons' own meshes are not in
// the data, so flat pictures and "FE.Font" text stand in for them. Without a display it draws nothing.
#include "code/brantle/data/weapons/WeaponPanelGrid.h"
#include "code/brantle/hud/HudPanelBorder.h"
#include "code/brantle/hud/HudQuad.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/dataresources/DataResourceKind.h"

#include <array>
#include <cstdint>
#include <string>

struct WeaponPanelView
{
    static constexpr int32_t kCells = kWeaponPanelRows * kWeaponPanelColumns;
    static constexpr float kLabelWidth = 37.0f; // inside the 41-unit button
    static constexpr float kLabelHeight = 9.0f;
    struct Cell
    {
        bool available = false;  // the Grib has it and may use it
        bool selectable = false; // available, not delayed, not blocked
        uint8_t alpha = 255;
        int32_t delay = 0;       // turns; shown when not 0
        std::string label;       // the weapon's name on the button
        float labelScale = 9.0f; // across; the height stays kLabelHeight
    };
    bool open = false;
    std::array<Cell, kCells> cells{};
    int32_t row = 0;
    int32_t column = 0;
    std::string title;
    std::string name;        // the highlighted weapon's name, or "Text.WeaponDelayed"'s text
    std::string ammo;        // its count; empty when unlimited or none
    float nameScale = 24.0f; // across; the line is 24 high
    float ammoScale = 24.0f;
    float nameShift = 0.0f; // to the right, making room for the count
    Color4ub nameSecondary{0, 30, 41, 255};
    int32_t clockTens = 13; // glyph frames; 13 is blank
    int32_t clockUnits = 13;
};

class WeaponPanelPicture
{
public:
    // The panel's middle on the screen and the frame's half sizes.
    static constexpr float kHolderX = 140.0f;
    static constexpr float kHolderY = -10.0f;
    static constexpr float kFrameHalfWidth = 146.0f;
    static constexpr float kFrameHalfHeight = 205.0f;
    static constexpr float kButtonSize = 41.0f;
    static constexpr float kIconSize = 32.0f;

    // Cell centre relative to the panel's middle, for the frame's outer and inner border widths.
    static void CellPosition(int32_t row, int32_t column, float outer, float inner, float* x, float* y);

    // Creates the pictures once; false without a display (the picture then stays empty).
    bool Build(float outer, float inner);
    void Release();
    void Show(const WeaponPanelView& view);
    void Hide();
    // A cell's icon, for checks.
    const HudQuad& GetIcon(int32_t cell) const { return m_Icons[size_t(cell)]; }
    const HudArmouryBorder& GetFrame() const { return m_Frame; }

private:
    std::array<HudQuad, WeaponPanelView::kCells> m_Buttons;
    std::array<HudQuad, WeaponPanelView::kCells> m_Icons;
    std::array<HudTextLine, WeaponPanelView::kCells> m_Labels;
    std::array<HudTextLine, WeaponPanelView::kCells> m_Delays;
    HudArmouryBorder m_Frame;
    HudQuad m_Highlight;
    HudQuad m_ClockBack;
    HudQuad m_Divider;
    HudTextLine m_Title;
    HudTextLine m_Name;
    HudTextLine m_Ammo;
    HudTextLine m_Clock;
    float m_Outer = 10.0f;
    float m_Inner = 10.0f;
    bool m_Built = false;
};
