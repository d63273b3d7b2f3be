#pragma once
// One cell of a list row: what a column record of the row becomes (a text, a text read from a data
// value, a blinking text, an icon, an icon of the highlighted row only, a gap or line, tally marks,
// a ten-segment bar or a mesh), with the space it takes in the row. Cells are the row's logic; the
// graphical side draws them from what they expose. A column of another class makes no cell.
// Main thread only.
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class ZNFE_TextMeasure;

// How a cell's width is settled by the row.
enum class ZNFE_CellPlacementKind : int32_t
{
    Fill = 0,     // takes its share of the free width
    Fixed = 1,    // its own width
    Deferred = 2, // a text measured once the fixed cells are placed
    Percent = 3,  // a text sharing the free width by its measured width
};

enum class ZNFE_ListCellKind : uint8_t
{
    Text,
    Icon,
    Gap,
    Tally,
    Power,
    Mesh,
};

// What the row tells a cell while it lays its cells out.
struct ZNFE_CellRowState
{
    float RowWidth = 10.0f;
    float RowHeight = 30.0f;
    float Remaining = 10.0f;
    float Gap = 2.0f;
    bool Enabled = true;
    bool Highlighted = false;
    const ZNFE_TextMeasure* Measure = nullptr;
};

struct ZNFE_ListCell
{
    ZNFE_ListCellKind Kind = ZNFE_ListCellKind::Text;
    ZefPtr<ZNFE_Columns> Column;
    int32_t ColumnIndex = -1;
    // Placement in the row's space (x 0 at the row's centre).
    ZNFE_CellPlacementKind Placement = ZNFE_CellPlacementKind::Fixed;
    float Left = 0.0f;
    float Right = 0.0f;
    float Centre = 0.0f;
    float Width = 0.0f;
    float ExtentLeft = 0.0f;
    float ExtentRight = 0.0f;
    // The text's width at size 1 (percent texts share the free width by it).
    float MeasuredShare = 0.0f;
    // Whether something is drawn (a text that fits, an icon, a line, marks or segments).
    bool HasGraphic = false;
    // Where the drawing is centred (texts: the shown text's centre).
    float DrawX = 0.0f;
    // Texts: the shown text, its size and colour styles; blinking texts switch Visible.
    std::string Text;
    float Size = 0.0f;
    uint32_t FrontColour = 0;
    uint32_t BackColour = 0;
    bool Visible = true;
    // Icons: the bitmap and its frame (-1 for the whole picture), half size and colour.
    std::string Picture;
    int32_t Frame = -1;
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    Color4ub Colour{255, 255, 255, 255};
    // Meshes: the clip running, whether it loops, and the clip that loops once it has played.
    std::string Anim;
    bool AnimLooping = false;
    std::string AnimNext;
    // Tallies: the marks' kinds (0-3 single, 4 five-bar, 5 minus one, 6 zero). Power: the lit
    // segment count of ten.
    std::vector<uint8_t> Marks;
    int32_t Lit = 0;
    // Icons, tallies and bars post these on a click instead of the row's.
    std::vector<std::string> Messages;
    // Blinking texts: milliseconds shown, hidden; the timer is negative while hidden.
    uint32_t FlashOn = 0;
    uint32_t FlashOff = 0;
    int32_t FlashTimer = 0;
    // A negative WidthAdjust lets the next cell overlap this one.
    bool Overlaps = false;

    // Blinks a flashing text.
    void Update(uint32_t elapsedMs);
    // A mesh's clip that plays once has ended: the kept clip starts looping.
    void AnimFinished();
};

// Makes the cell of a column in the row's first pass; false when the column makes no cell (an
// unknown class, no room, no name). Texts that wait for the free width are placed with zero width
// and settled by ZNFE_SettleTextCell.
bool ZNFE_MakeListCell(ZNFE_Columns* column, const ZNFE_CellRowState& row, ZNFE_ListCell* cell);
// The second pass of a deferred or percent text with the remaining width (share: the percent of
// the row a percent text takes); false when no room is left for it.
bool ZNFE_SettleTextCell(const ZNFE_CellRowState& row, float share, ZNFE_ListCell* cell);
// The text a data-value cell shows for a value name: int "%i", uint "%u", float "%0.03f", a
// string as it is, ">name<" for a missing value, "" for other kinds.
std::string ZNFE_FormatCellValue(const char* name);
// The colour of segment 0..9 of a power bar: green to red when lit, a dim blue-grey otherwise.
Color4ub ZNFE_PowerSegmentColour(int32_t segment, bool lit);
