// The weapon panel's grid and its arithmetic.
#include "code/brantle/data/weapons/WeaponPanelGrid.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

// Checks the weapon panel's layout and the functions that move around it, on a grid of seven rows
// and six columns. Cells are looked up by row and column, and out-of-range positions are pulled
// back to the nearest edge. The mouse and key functions write their result through row and column
// pointers. The key functions also take a callback that says which cells can be chosen, so the
// tests need no inventory.
TEST(WeaponPanelGrid, HoldsEachWeaponOnceAndFourEmptyCells)
{
    std::set<int32_t> seen;
    int empty = 0;
    for (int32_t row = 0; row < kWeaponPanelRows; ++row)
        for (int32_t column = 0; column < kWeaponPanelColumns; ++column) {
            const WeaponPanelCell& cell = WeaponPanelGridCell(row, column);
            if (cell.id == kWeaponUndefined) {
                // An empty cell has sheet 0, while cells with a weapon use sheets 1 to 3.
                EXPECT_EQ(cell.sheet, 0) << row << "," << column;
                ++empty;
                continue;
            }
            EXPECT_TRUE(seen.insert(cell.id).second) << cell.id;
            EXPECT_GE(cell.sheet, 1);
            EXPECT_LE(cell.sheet, 3);
            EXPECT_LT(cell.frame, 16);
        }
    EXPECT_EQ(empty, 4);
    EXPECT_EQ(WeaponPanelGridCell(0, 0).id, kWeaponBazooka);
    EXPECT_EQ(WeaponPanelGridCell(4, 4).id, kWeaponFactoryWeapon);
    EXPECT_EQ(WeaponPanelGridCell(6, 1).frame, 3);
    EXPECT_EQ(WeaponPanelGridCell(4, 5).id, kWeaponUndefined);
    EXPECT_EQ(WeaponPanelGridCell(-3, 99).id, kWeaponSniperRifle); // held inside the grid
}

TEST(WeaponPanelGrid, TheHighlightWrapsTheMouseFindsItsCellAndTheClockRoundsUp)
{
    EXPECT_EQ(WeaponPanelWrap(0, -1, kWeaponPanelRows), 6);
    EXPECT_EQ(WeaponPanelWrap(6, 1, kWeaponPanelRows), 0);
    EXPECT_EQ(WeaponPanelWrap(5, 1, kWeaponPanelColumns), 0);
    EXPECT_EQ(WeaponPanelWrap(3, 1, kWeaponPanelColumns), 4);
    // The most negative step must not overflow: -2147483648 leaves -2 when divided by 7, and row 0
    // moved by -2 wraps to 5.
    EXPECT_EQ(WeaponPanelWrap(0, std::numeric_limits<int32_t>::min(), kWeaponPanelRows), 5);

    // Converting NaN to an integer is undefined in C++, so it needs handling of its own and is
    // expected to give the first cell.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // Rows count downwards while y grows upwards: y 500 falls in row 0 and y -1000 in row 6.
        // Points outside the panel go to the nearest cell.
        float x, y;
        int32_t row, column;
    } mice[] = {{0, 186, 0, 0},      {47, 135, 1, 1},  {-50, 500, 0, 0},
                {1000, -1000, 6, 5}, {nan, nan, 0, 0}, {229, 136.5f, 0, 4}};
    for (const auto& m : mice) {
        // Starting from -1 exposes an output that was never written.
        int32_t row = -1, column = -1;
        WeaponPanelCellUnderMouse(m.x, m.y, &row, &column);
        EXPECT_EQ(row, m.row) << m.x << "," << m.y;
        EXPECT_EQ(column, m.column) << m.x << "," << m.y;
    }

    // Milliseconds round up, so 44001 shows 45 and the clock reaches 0 only when no time is left.
    // Results are capped at 99: 99500 would otherwise give 100.
    const int32_t clocks[][2] = {{99500, 99}, {45000, 45}, {44001, 45}, {500, 1}, {0, 0}, {200000, 99}};
    for (const auto& c : clocks)
        EXPECT_EQ(WeaponPanelClockSeconds(c[0]), c[1]) << c[0];
}

// The menu keys step over cells that hold nothing to choose, wrapping along the row or column.
TEST(WeaponPanelGrid, TheKeysStepOverCellsWithNothingToChoose)
{
    // Choosable here: the grid's weapons in rows 0 and 5 and column 2, and (4, 4).
    const auto choosable = [](int32_t row, int32_t column) {
        // Empty cells are ruled out first, since the rule below would otherwise allow them in rows
        // 0 and 5 and column 2.
        if (WeaponPanelGridCell(row, column).id == kWeaponUndefined)
            return false;
        return row == 0 || row == 5 || column == 2 || (row == 4 && column == 4);
    };
    const struct
    {
        const char* name;
        int32_t row, column, rowStep, columnStep;
        int32_t toRow, toColumn;
    } cases[] = {
        {"right to the neighbour", 0, 0, 0, 1, 0, 1},
        {"left wraps to the row's end", 0, 0, 0, -1, 0, 5},
        {"down skips rows 1 to 4 in column 0", 0, 0, 1, 0, 5, 0},
        {"down from row 5 wraps past the empty row 6", 5, 0, 1, 0, 0, 0},
        {"up from row 0 wraps to row 5", 0, 4, -1, 0, 5, 4},
        {"up in column 4 stops at (4, 4)", 5, 4, -1, 0, 4, 4},
        {"a big step counts as one", 0, 0, 0, 7, 0, 1},
        {"nothing else in the row: it stays", 3, 2, 0, 1, 3, 2},
        {"from an empty cell to the next weapon", 6, 5, 0, 1, 6, 2},
        {"no step: it stays", 3, 3, 0, 0, 3, 3},
    };
    for (const auto& c : cases) {
        int32_t row = c.row, column = c.column;
        // The step passes over cells the callback rejects and wraps at the edge: from (6, 5) to
        // the right it tries columns 0 and 1 before stopping at 2.
        WeaponPanelStepHighlight(&row, &column, c.rowStep, c.columnStep, choosable);
        EXPECT_EQ(row, c.toRow) << c.name;
        EXPECT_EQ(column, c.toColumn) << c.name;
        EXPECT_NE(WeaponPanelGridCell(row, column).id, kWeaponUndefined) << c.name;
    }
    // A grid with nothing to choose keeps the highlight; a diagonal ends too.
    int32_t row = 2, column = 3;
    // With every cell rejected the search must still end, and the highlight must stay where it
    // was.
    WeaponPanelStepHighlight(&row, &column, 1, 0, [](int32_t, int32_t) { return false; });
    WeaponPanelStepHighlight(&row, &column, 1, 1, [](int32_t, int32_t) { return false; });
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 3);
    // The first choosable cell in reading order.
    EXPECT_FALSE(WeaponPanelFirstCell(&row, &column, [](int32_t, int32_t) { return false; }));
    // A failed search leaves the caller's row as it was.
    EXPECT_EQ(row, 2);
    // Both (3, 4) and (3, 5) qualify; the lower column comes first.
    EXPECT_TRUE(WeaponPanelFirstCell(&row, &column, [](int32_t r, int32_t c) { return r == 3 && c >= 4; }));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 4);
}

} // namespace
