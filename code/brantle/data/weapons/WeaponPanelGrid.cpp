/*
 * Holds the fixed layout of the weapon panel and the arithmetic for moving around in it.
 * Keyboard-style steps and the search for a first cell both ask a caller's predicate which cells
 * may be stopped on, so the layout knows nothing about amounts or permissions. Steps wrap at the
 * edges, while cell lookups and mouse positions are clamped to them. The turn clock's rounding is
 * kept here too and uses none of the grid.
 */
#include "code/brantle/data/weapons/WeaponPanelGrid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr WeaponPanelCell WeaponPanelEntry(int32_t id, uint8_t sheet, uint8_t frame)
{
    return WeaponPanelCell{id, sheet, frame, {0, 0}};
}
// Uses kWeaponUndefined, 66, as its id, so an empty cell cannot be mistaken for a listed item.
constexpr WeaponPanelCell kWeaponPanelEmpty = WeaponPanelEntry(kWeaponUndefined, 0, 0);

// Stored row by row: the cell at a row and column is entry row * kWeaponPanelColumns + column.
// Changing the column count therefore shifts items to other rows.
constexpr WeaponPanelCell kWeaponPanelGrid[kWeaponPanelRows * kWeaponPanelColumns] = {
    WeaponPanelEntry(kWeaponBazooka, 1, 12),
    WeaponPanelEntry(kWeaponHomingMissile, 3, 4),
    WeaponPanelEntry(kWeaponShotgun, 2, 8),
    WeaponPanelEntry(kWeaponPoisonArrow, 2, 5),
    WeaponPanelEntry(kWeaponSentryGun, 2, 6),
    WeaponPanelEntry(kWeaponSniperRifle, 1, 1),
    WeaponPanelEntry(kWeaponGrenade, 1, 3),
    WeaponPanelEntry(kWeaponClusterGrenade, 2, 0),
    WeaponPanelEntry(kWeaponGasCanister, 2, 10),
    WeaponPanelEntry(kWeaponRidoViriVavoziv, 1, 5),
    WeaponPanelEntry(kWeaponBananaBomb, 2, 14),
    WeaponPanelEntry(kWeaponFatkins, 3, 2),
    WeaponPanelEntry(kWeaponFirePunch, 1, 4),
    WeaponPanelEntry(kWeaponProd, 1, 7),
    WeaponPanelEntry(kWeaponBaseballBat, 2, 13),
    WeaponPanelEntry(kWeaponAirstrike, 1, 14),
    WeaponPanelEntry(kWeaponSuperAirstrike, 3, 7),
    WeaponPanelEntry(kWeaponAlienAbduction, 2, 15),
    WeaponPanelEntry(kWeaponLandmine, 1, 6),
    WeaponPanelEntry(kWeaponDynamite, 1, 2),
    WeaponPanelEntry(kWeaponSheep, 1, 13),
    WeaponPanelEntry(kWeaponOldWoman, 3, 1),
    WeaponPanelEntry(kWeaponScouser, 2, 2),
    WeaponPanelEntry(kWeaponSuperSheep, 2, 9),
    WeaponPanelEntry(kWeaponFlood, 1, 9),
    WeaponPanelEntry(kWeaponNoMoreNails, 2, 12),
    WeaponPanelEntry(kWeaponStarburst, 2, 7),
    WeaponPanelEntry(kWeaponDaredidoRodaze, 1, 15),
    WeaponPanelEntry(kWeaponFactoryWeapon, 3, 6),
    kWeaponPanelEmpty,
    WeaponPanelEntry(kUtilityParachute, 2, 3),
    WeaponPanelEntry(kUtilityNinjaRope, 1, 8),
    WeaponPanelEntry(kUtilityRedbull, 1, 0),
    WeaponPanelEntry(kUtilityJetpack, 2, 4),
    WeaponPanelEntry(kUtilityGirder, 2, 1),
    WeaponPanelEntry(kUtilityBubbleTrouble, 3, 5),
    WeaponPanelEntry(kUtilitySkipGo, 1, 10),
    WeaponPanelEntry(kUtilityChangeGrib, 3, 3),
    WeaponPanelEntry(kUtilitySurrender, 1, 11),
    kWeaponPanelEmpty,
    kWeaponPanelEmpty,
    kWeaponPanelEmpty,
};

} // namespace

const WeaponPanelCell& WeaponPanelGridCell(int32_t row, int32_t column)
{
    // Both are clamped before the index is formed; a column that is too large would otherwise land
    // in the next row.
    row = std::clamp(row, 0, kWeaponPanelRows - 1);
    column = std::clamp(column, 0, kWeaponPanelColumns - 1);
    return kWeaponPanelGrid[row * kWeaponPanelColumns + column];
}

int32_t WeaponPanelWrap(int32_t index, int32_t step, int32_t count)
{
    if (count <= 0)
        return 0;
    // The sum is 64-bit so that large arguments cannot overflow. The remainder takes the sign of
    // the sum: index 0, step -1 and count 6 give -1, which becomes 5.
    const int64_t moved = (int64_t(index) + int64_t(step)) % count;
    return int32_t(moved < 0 ? moved + count : moved);
}

void WeaponPanelStepHighlight(int32_t* row, int32_t* column, int32_t rowStep, int32_t columnStep,
                              const std::function<bool(int32_t row, int32_t column)>& stops)
{
    // Only the direction counts: a step of 5 moves like a step of 1.
    const int32_t down = rowStep > 0 ? 1 : (rowStep < 0 ? -1 : 0);
    const int32_t across = columnStep > 0 ? 1 : (columnStep < 0 ? -1 : 0);
    if (down == 0 && across == 0)
        return;
    // Folding the start into the grid lets the walk recognise it again; the caller's values change
    // only when a cell is found.
    const int32_t startRow = WeaponPanelWrap(*row, 0, kWeaponPanelRows);
    const int32_t startColumn = WeaponPanelWrap(*column, 0, kWeaponPanelColumns);
    int32_t r = startRow;
    int32_t c = startColumn;
    // Every cell of the line (a diagonal's cycle is shorter than the whole grid) is looked at once.
    for (int32_t tries = 1; tries < kWeaponPanelRows * kWeaponPanelColumns; ++tries) {
        r = WeaponPanelWrap(r, down, kWeaponPanelRows);
        c = WeaponPanelWrap(c, across, kWeaponPanelColumns);
        // Back at the start, so no other cell on this line accepts; the start itself is not asked.
        if (r == startRow && c == startColumn)
            return;
        if (stops(r, c)) {
            *row = r;
            *column = c;
            return;
        }
    }
}

// Searches row by row from the top left; on false the outputs are left untouched.
bool WeaponPanelFirstCell(int32_t* row, int32_t* column, const std::function<bool(int32_t row, int32_t column)>& stops)
{
    for (int32_t r = 0; r < kWeaponPanelRows; ++r)
        for (int32_t c = 0; c < kWeaponPanelColumns; ++c)
            if (stops(r, c)) {
                *row = r;
                *column = c;
                return true;
            }
    return false;
}

void WeaponPanelCellUnderMouse(float x, float y, int32_t* row, int32_t* column)
{
    // Cells are 46 units wide and 50 high from the grid's top left corner at y = 186; a position
    // that is not a number counts as that corner.
    const float across = std::isfinite(x) ? std::fmax(x, 0.0f) / 46.0f : 0.0f;
    // y grows upwards, so rows count down from 186: y = 130 gives 56 / 50 = 1.12, row 1. The
    // limits below are tested before the conversion, as a float too large for int32_t has no
    // defined result.
    const float down = std::isfinite(y) ? std::fmax(186.0f - y, 0.0f) / 50.0f : 0.0f;
    *column = across >= float(kWeaponPanelColumns - 1) ? kWeaponPanelColumns - 1 : int32_t(across);
    *row = down >= float(kWeaponPanelRows - 1) ? kWeaponPanelRows - 1 : int32_t(down);
}

int32_t WeaponPanelClockSeconds(int32_t turnTimeMs)
{
    int32_t seconds = std::min(turnTimeMs / 1000, 99);
    // A started second counts as whole: 12001 ms shows 13.
    if (turnTimeMs % 1000 != 0)
        ++seconds;
    // The second limit is needed because 99500 ms reaches 100 after rounding up.
    return std::min(seconds, 99);
}
