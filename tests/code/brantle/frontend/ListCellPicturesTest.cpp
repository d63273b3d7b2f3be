// The pictures of list cells: tally marks laid out and centred on their cell, the ten segments of
// a power bar lit and coloured by the value, a gap's line, icons with their frame, meshes with the
// column's scale, and nothing for texts, plain gaps and icons hidden off the highlighted row.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/frontend/ZNFE_ListCellPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

template <class Record> ZefPtr<Record> PictureTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

ZNFE_CellRowState PictureTestRow(bool highlighted = false)
{
    ZNFE_CellRowState state;
    state.RowWidth = state.Remaining = 300.0f;
    state.RowHeight = 31.0f;
    state.Highlighted = highlighted;
    return state;
}

std::vector<ZNFE_CellPiece> PiecesOf(ZNFE_Columns* column, const ZNFE_CellRowState& row, ZNFE_ListCell* cell)
{
    std::vector<ZNFE_CellPiece> pieces;
    EXPECT_TRUE(ZNFE_MakeListCell(column, row, cell));
    ZNFE_CellPieces(*cell, &pieces);
    return pieces;
}

class ListCellPicturesTest : public FlowTest
{
};

TEST_F(ListCellPicturesTest, TallyMarksAreLaidLeftToRightAndCentredOnTheCell)
{
    // ScaleY 15.5: a unit of 1.
    struct TallyCase
    {
        int32_t Count;
        std::vector<int32_t> Frames; // -1: a single mark of any hand
        std::vector<float> Centres;  // from the cell's centre
        std::vector<float> HalfWidths;
        bool Turned;
    };
    const TallyCase cases[] = {
        {7, {4, -1, -1}, {-10.0f, 16.0f, 24.0f}, {18.0f, 4.0f, 4.0f}, false},
        {5, {4}, {0.0f}, {18.0f}, false}, // no gap after the last mark
        {10, {4, 4}, {-20.0f, 20.0f}, {18.0f, 18.0f}, false},
        {-1, {5}, {0.0f}, {12.0f}, false},
        {0, {6}, {0.0f}, {4.0f}, true},
        {11, {6}, {0.0f}, {4.0f}, true},
    };
    for (const TallyCase& c : cases) {
        ZefPtr<ZNFE_TallyColumns> column = PictureTestRecord<ZNFE_TallyColumns>();
        column->m_TallyNumber = c.Count;
        column->m_ScaleY = 15.5f;
        column->m_Colour_Normal = Color4ub{10, 20, 30, 255};
        ZNFE_ListCell cell;
        const std::vector<ZNFE_CellPiece> pieces = PiecesOf(column.Get(), PictureTestRow(), &cell);
        ASSERT_EQ(pieces.size(), c.Frames.size()) << c.Count;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const ZNFE_CellPiece& piece = pieces[i];
            EXPECT_EQ(piece.Picture, kZNFE_TallyPicture);
            if (c.Frames[i] >= 0)
                EXPECT_EQ(piece.Frame, c.Frames[i]) << c.Count << " mark " << i;
            else
                EXPECT_TRUE(piece.Frame >= 0 && piece.Frame <= 3) << c.Count << " mark " << i;
            EXPECT_FLOAT_EQ(piece.X - cell.Centre, c.Centres[i]) << c.Count << " mark " << i;
            EXPECT_FLOAT_EQ(piece.HalfWidth, c.HalfWidths[i]) << c.Count << " mark " << i;
            EXPECT_FLOAT_EQ(piece.Turn, c.Turned ? 1.57079632679f : 0.0f) << c.Count;
            if (!c.Turned)
                EXPECT_FLOAT_EQ(piece.HalfHeight, 15.5f);
            EXPECT_EQ(piece.Colour.r, 10);
        }
    }
    // A forced width keeps the marks centred on the wider cell.
    ZefPtr<ZNFE_TallyColumns> forced = PictureTestRecord<ZNFE_TallyColumns>();
    forced->m_TallyNumber = 5;
    forced->m_ScaleY = 15.5f;
    forced->m_ForceWidth = 100.0f;
    ZNFE_ListCell cell;
    const std::vector<ZNFE_CellPiece> pieces = PiecesOf(forced.Get(), PictureTestRow(), &cell);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FLOAT_EQ(pieces[0].X, cell.Left + 50.0f);
}

TEST_F(ListCellPicturesTest, APowerBarLightsItsSegmentsBelowTheValue)
{
    struct PowerCase
    {
        float Value;
        uint32_t Style;
        int32_t Lit;
    };
    const PowerCase cases[] = {
        {0.5f, kPCS_Normal, 5}, {0.45f, kPCS_Normal, 4}, {1.0f, kPCS_Grow, 10}, {0.0f, kPCS_Grow, 0}};
    for (const PowerCase& c : cases) {
        ZefPtr<ZNFE_PowerColumns> column = PictureTestRecord<ZNFE_PowerColumns>();
        column->m_PowerNumber = c.Value;
        column->m_ScaleY = 9.0f;
        column->m_Style = PowerColumnStyleEnum(c.Style);
        ZNFE_ListCell cell;
        const std::vector<ZNFE_CellPiece> pieces = PiecesOf(column.Get(), PictureTestRow(), &cell);
        ASSERT_EQ(pieces.size(), 10u) << c.Value;
        const bool grow = c.Style == kPCS_Grow;
        for (int32_t i = 0; i < 10; ++i) {
            const ZNFE_CellPiece& piece = pieces[size_t(i)];
            EXPECT_EQ(piece.Picture, kZNFE_PowerPicture);
            EXPECT_EQ(piece.Frame, 1);
            // Half width 3 (a third of the height): the bar spans -30 .. 30 round the centre.
            EXPECT_FLOAT_EQ(piece.X - cell.Centre, 3.0f * float(2 * i - 9)) << i;
            EXPECT_FLOAT_EQ(piece.HalfWidth, 3.0f);
            EXPECT_FLOAT_EQ(piece.HalfHeight, grow ? 4.5f * (1.0f + float(i) / 10.0f) : 9.0f) << i;
            const Color4ub want = ZNFE_PowerSegmentColour(i, i < c.Lit);
            EXPECT_EQ(piece.Colour.r, want.r) << c.Value << " segment " << i;
            EXPECT_EQ(piece.Colour.g, want.g) << c.Value << " segment " << i;
            EXPECT_EQ(piece.Colour.a, want.a) << c.Value << " segment " << i;
        }
    }
}

TEST_F(ListCellPicturesTest, OnlyALineGapDrawsAndItTakesTheRowsStateColour)
{
    struct GapCase
    {
        uint32_t Type;
        bool Highlighted;
        size_t Pieces;
        uint8_t Alpha;
    };
    const GapCase cases[] = {{kGAP_Line, false, 1, 200},
                             {kGAP_Line, true, 1, 255},
                             {kGAP_Dots, false, 0, 0},
                             {kGAP_Normal, false, 0, 0},
                             {7, false, 0, 0}};
    for (const GapCase& c : cases) {
        ZefPtr<ZNFE_GapColumns> column = PictureTestRecord<ZNFE_GapColumns>();
        column->m_GapType = GapTypeEnum(c.Type);
        column->m_ExpandToFitAvailableSpace = false;
        column->m_GapWidth = 40.0f;
        ZNFE_ListCell cell;
        const std::vector<ZNFE_CellPiece> pieces = PiecesOf(column.Get(), PictureTestRow(c.Highlighted), &cell);
        ASSERT_EQ(pieces.size(), c.Pieces) << c.Type;
        if (c.Pieces == 0)
            continue;
        EXPECT_EQ(pieces[0].Picture, kZNFE_LinePicture);
        EXPECT_FLOAT_EQ(pieces[0].X, cell.Left + 20.0f);
        EXPECT_FLOAT_EQ(pieces[0].HalfWidth, 20.0f);
        EXPECT_FLOAT_EQ(pieces[0].HalfHeight, 2.0f);
        EXPECT_EQ(pieces[0].Colour.a, c.Alpha);
    }
}

TEST_F(ListCellPicturesTest, IconsShowTheirFrameAndHighlightIconsOnlyOnTheHighlightedRow)
{
    ZefPtr<ZNFE_HighlightIconColumns> arrow = PictureTestRecord<ZNFE_HighlightIconColumns>();
    arrow->m_IconName = XString("ZNFE.ListLRArrows:1");
    arrow->m_ScaleX = 8.0f;
    arrow->m_ScaleY = 12.0f;
    arrow->m_AutoScale = false;
    arrow->m_TakeUpSpaceWhenNotHighlight = true;
    ZNFE_ListCell lit;
    const std::vector<ZNFE_CellPiece> shown = PiecesOf(arrow.Get(), PictureTestRow(true), &lit);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Picture, "ZNFE.ListLRArrows");
    EXPECT_EQ(shown[0].Frame, 1);
    EXPECT_FLOAT_EQ(shown[0].X, -150.0f + 8.0f);
    EXPECT_FLOAT_EQ(shown[0].HalfWidth, 8.0f);
    EXPECT_FLOAT_EQ(shown[0].HalfHeight, 12.0f);
    // Off the highlighted row it keeps its room but draws nothing.
    ZNFE_ListCell unlit;
    EXPECT_TRUE(PiecesOf(arrow.Get(), PictureTestRow(false), &unlit).empty());
    EXPECT_FLOAT_EQ(unlit.Width, 16.0f);
    // An icon kept out of the border draws nothing either; a text is drawn as a text.
    ZefPtr<ZNFE_IconColumns> hidden = PictureTestRecord<ZNFE_IconColumns>();
    hidden->m_IconName = XString("ZNFE.ListLRArrows");
    hidden->m_InvisibleToBorder = true;
    ZNFE_ListCell none;
    EXPECT_TRUE(PiecesOf(hidden.Get(), PictureTestRow(), &none).empty());
    ZefPtr<ZNFE_StringColumns> text = PictureTestRecord<ZNFE_StringColumns>();
    text->m_Text = XString("Words");
    ZNFE_ListCell words;
    EXPECT_TRUE(PiecesOf(text.Get(), PictureTestRow(), &words).empty());
}

TEST_F(ListCellPicturesTest, AMeshTakesTheColumnsScaleAndOrientation)
{
    ZefPtr<ZNFE_MeshColumns> column = PictureTestRecord<ZNFE_MeshColumns>();
    column->m_MeshId = XString("KQ.Grib");
    column->m_Scale = XVector3{2.0f, 3.0f, 4.0f};
    column->m_Orientation = XVector3{0.0f, 1.5f, 0.0f};
    column->m_Width = 50.0f;
    ZNFE_ListCell cell;
    const std::vector<ZNFE_CellPiece> pieces = PiecesOf(column.Get(), PictureTestRow(), &cell);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].Mesh);
    EXPECT_EQ(pieces[0].Picture, "KQ.Grib");
    EXPECT_FLOAT_EQ(pieces[0].X, -150.0f + 25.0f);
    EXPECT_FLOAT_EQ(pieces[0].HalfWidth, 2.0f);
    EXPECT_FLOAT_EQ(pieces[0].HalfHeight, 3.0f);
    EXPECT_FLOAT_EQ(pieces[0].ScaleZ, 4.0f);
    EXPECT_FLOAT_EQ(pieces[0].Orientation.y, 1.5f);
}

} // namespace
