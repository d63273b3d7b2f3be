#pragma once
// WeaponPanelGrid: the weapon panel's 7 x 6 grid of weapons and utilities in row order (row 0 at
// the top), each with the sheet and frame of its icon, and the grid's arithmetic that the panel's
// logic and its picture share: moving the highlight, the cell under the mouse, the clock's seconds.
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <cstdint>
#include <functional>

struct WeaponPanelCell
{
    int32_t id;    // kWeaponUndefined for an empty cell
    uint8_t sheet; // 1 to 3: "HUD.WP.Icons1" to "HUD.WP.Icons3"; 0 for an empty cell
    uint8_t frame;
    uint8_t unused[2];
};
static_assert(sizeof(WeaponPanelCell) == 8);

constexpr int32_t kWeaponPanelRows = 7;
constexpr int32_t kWeaponPanelColumns = 6;

// The cell at (row, column); both are held inside the grid.
const WeaponPanelCell& WeaponPanelGridCell(int32_t row, int32_t column);
// A row or column moved by the step, wrapping past either end (count cells in the line).
int32_t WeaponPanelWrap(int32_t index, int32_t step, int32_t count);
// Where a menu key takes the highlight from (row, column): the next cell along the step's line
// (each step counts by its sign only), wrapping at the grid's edges, that `stops` accepts; the
// cell stays where it is when no other cell of the line is accepted. So the keys pass over cells
// that hold nothing to choose.
void WeaponPanelStepHighlight(int32_t* row, int32_t* column, int32_t rowStep, int32_t columnStep,
                              const std::function<bool(int32_t row, int32_t column)>& stops);
// The first cell in reading order that `stops` accepts; false (cell untouched) when none is.
bool WeaponPanelFirstCell(int32_t* row, int32_t* column, const std::function<bool(int32_t row, int32_t column)>& stops);
// The cell under the front-end mouse position.
void WeaponPanelCellUnderMouse(float x, float y, int32_t* row, int32_t* column);
// The clock's whole seconds for the turn time left: rounded up, at most 99.
int32_t WeaponPanelClockSeconds(int32_t turnTimeMs);
