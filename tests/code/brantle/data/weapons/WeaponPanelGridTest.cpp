// The weapon panel's grid and its arithmetic.
#include "code/brantle/data/weapons/WeaponPanelGrid.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

TEST(WeaponPanelGrid, HoldsEachWeaponOnceAndFourEmptyCells)
{
    std::set<int32_t> seen;
    int empty = 0;
    for (int32_t row = 0; row < kWeaponPanelRows; ++row)
        for (int32_t column = 0; column < kWeaponPanelColumns; ++column) {
            const WeaponPanelCell& cell = WeaponPanelGridCell(row, column);
            if (cell.id == kWeaponUndefined) {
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
    EXPECT_EQ(WeaponPanelWrap(0, std::numeric_limits<int32_t>::min(), kWeaponPanelRows), 5);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float x, y;
        int32_t row, column;
    } mice[] = {{0, 186, 0, 0},      {47, 135, 1, 1},  {-50, 500, 0, 0},
                {1000, -1000, 6, 5}, {nan, nan, 0, 0}, {229, 136.5f, 0, 4}};
    for (const auto& m : mice) {
        int32_t row = -1, column = -1;
        WeaponPanelCellUnderMouse(m.x, m.y, &row, &column);
        EXPECT_EQ(row, m.row) << m.x << "," << m.y;
        EXPECT_EQ(column, m.column) << m.x << "," << m.y;
    }

    const int32_t clocks[][2] = {{99500, 99}, {45000, 45}, {44001, 45}, {500, 1}, {0, 0}, {200000, 99}};
    for (const auto& c : clocks)
        EXPECT_EQ(WeaponPanelClockSeconds(c[0]), c[1]) << c[0];
}

} // namespace
