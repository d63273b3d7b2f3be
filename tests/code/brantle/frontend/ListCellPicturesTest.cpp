// The pictures of list cells: tally marks laid out and centred on their cell, the ten segments of
// a power bar lit and coloured by the value, a gap's line, icons with their frame, meshes with the
// column's scale (icons kept out of the row's frame too), and nothing for texts, plain gaps and
// icons hidden off the highlighted row.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/frontend/ZNFE_ListCellPictures.h"
#include "engine/resources/image/ZefTgaReader.h"
#include "engine/runtime/io/XMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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

// The built tally picture as the engine samples it (frame v from the bottom row of the loaded
// image): the gate of five and the unlimited sign fill their frames from side to side, where a
// frame showing single strokes would leave empty columns between them.
TEST_F(ListCellPicturesTest, TheTallyPictureHoldsEachMarkInItsFrame)
{
    std::ifstream file(ZEF_DATA_DIR "/FE_TallyCounters.tga", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
    ASSERT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    const std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), "tally", false);
    ASSERT_NE(tga, nullptr);
    ASSERT_EQ(tga->BytesPerTexel, 4u);
    const float w = float(tga->Width);
    const float h = float(tga->Height);
    // Frames as the lists give them (u, v from the top, width, height), the shares of the frame's
    // columns that hold ink (at least, at most) and of its rows (at least).
    struct FrameCase
    {
        float U, V, W, H;
        float LeastColumns, MostColumns, LeastRows;
    };
    const FrameCase frames[] = {
        {0.015625f, 0.5f, 0.5625f, 0.484375f, 0.8f, 1.0f, 0.6f},     // the gate of five
        {0.609375f, 0.5f, 0.375f, 0.484375f, 0.8f, 1.0f, 0.3f},      // unlimited
        {0.078125f, 0.015625f, 0.125f, 0.484375f, 0.2f, 0.7f, 0.6f}, // a single upright stroke
    };
    for (const FrameCase& f : frames) {
        const uint32_t x0 = uint32_t(f.U * w);
        const uint32_t x1 = uint32_t((f.U + f.W) * w);
        const uint32_t y0 = uint32_t((1.0f - f.V - f.H) * h); // the loaded image's rows from the bottom
        const uint32_t y1 = uint32_t((1.0f - f.V) * h);
        uint32_t inked = 0;
        uint32_t inkedRows = 0;
        for (uint32_t x = x0; x < x1; ++x) {
            bool any = false;
            for (uint32_t y = y0; y < y1 && !any; ++y)
                any = tga->Texels[(size_t(y) * tga->Width + x) * 4 + 3] > 128;
            inked += any ? 1u : 0u;
        }
        for (uint32_t y = y0; y < y1; ++y) {
            bool any = false;
            for (uint32_t x = x0; x < x1 && !any; ++x)
                any = tga->Texels[(size_t(y) * tga->Width + x) * 4 + 3] > 128;
            inkedRows += any ? 1u : 0u;
        }
        EXPECT_GE(float(inked), f.LeastColumns * float(x1 - x0)) << "frame at u " << f.U << ", v " << f.V;
        EXPECT_LE(float(inked), f.MostColumns * float(x1 - x0)) << "frame at u " << f.U << ", v " << f.V;
        EXPECT_GE(float(inkedRows), f.LeastRows * float(y1 - y0)) << "frame at u " << f.U << ", v " << f.V;
    }
}

// The team lists' pictures: three sheets of four frames across, each frame holding a picture of
// its own (the Grib counts, the computer's skills and the person all differ).
TEST_F(ListCellPicturesTest, TheTeamPicturesHoldTwelveDistinctFrames)
{
    std::vector<std::vector<uint8_t>> frames;
    for (const char* sheet : {"FE_TeamInfo01.tga", "FE_TeamInfo02.tga", "FE_TeamInfo03.tga"}) {
        std::ifstream file(std::string(ZEF_DATA_DIR "/") + sheet, std::ios::binary);
        ASSERT_TRUE(file.good()) << sheet;
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
        uint32_t written = 0;
        ASSERT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
        ASSERT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
        const std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), sheet, false);
        ASSERT_NE(tga, nullptr) << sheet;
        ASSERT_EQ(tga->BytesPerTexel, 4u);
        ASSERT_EQ(tga->Width, 4 * tga->Height) << sheet;
        for (uint32_t frame = 0; frame < 4; ++frame) {
            std::vector<uint8_t> alpha;
            for (uint32_t y = 0; y < tga->Height; ++y)
                for (uint32_t x = frame * tga->Height; x < (frame + 1) * tga->Height; ++x)
                    alpha.push_back(tga->Texels[(size_t(y) * tga->Width + x) * 4 + 3]);
            size_t inked = 0;
            for (uint8_t a : alpha)
                inked += a > 128 ? 1 : 0;
            EXPECT_GT(inked, alpha.size() / 20) << sheet << " frame " << frame;
            frames.push_back(alpha);
        }
    }
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b)
            EXPECT_NE(frames[a], frames[b]) << "frames " << a << " and " << b;
}

// The handicap, allied-group and objective icons: eight square frames across, each inked and
// each its own (the four groups' shields differ in colour and in their dots).
TEST_F(ListCellPicturesTest, TheHandicapAndAllyIconsHoldEightDistinctFrames)
{
    const char* sheet = "FE_HandicapAllies.tga";
    std::ifstream file(std::string(ZEF_DATA_DIR "/") + sheet, std::ios::binary);
    ASSERT_TRUE(file.good()) << sheet;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
    ASSERT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    const std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), sheet, false);
    ASSERT_NE(tga, nullptr);
    ASSERT_EQ(tga->BytesPerTexel, 4u);
    ASSERT_EQ(tga->Width, 8 * tga->Height);
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t frame = 0; frame < 8; ++frame) {
        std::vector<uint8_t> texels;
        size_t inked = 0;
        for (uint32_t y = 0; y < tga->Height; ++y)
            for (uint32_t x = frame * tga->Height; x < (frame + 1) * tga->Height; ++x) {
                const uint8_t* t = &tga->Texels[(size_t(y) * tga->Width + x) * 4];
                texels.insert(texels.end(), t, t + 4);
                inked += t[3] > 128 ? 1 : 0;
            }
        EXPECT_GT(inked, size_t(tga->Height * tga->Height) / 10) << "frame " << frame;
        frames.push_back(texels);
    }
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b)
            EXPECT_NE(frames[a], frames[b]) << "frames " << a << " and " << b;
}

// Both dark blots: 128 x 64, dark and nearly opaque in the middle, clear at the corners, and
// two different shapes rather than one stamp twice.
TEST_F(ListCellPicturesTest, TheTwoBlotsAreDarkRaggedAndDifferent)
{
    std::vector<std::vector<uint8_t>> alphas;
    for (const char* name : {"/FE_BlackSplodge1.tga", "/FE_BlackSplodge2.tga"}) {
        std::ifstream file(std::string(ZEF_DATA_DIR) + name, std::ios::binary);
        ASSERT_TRUE(file.good()) << name;
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
        uint32_t written = 0;
        ASSERT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
        ASSERT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
        const std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), "blot", false);
        ASSERT_NE(tga, nullptr) << name;
        ASSERT_EQ(tga->Width, 128u);
        ASSERT_EQ(tga->Height, 64u);
        ASSERT_EQ(tga->BytesPerTexel, 4u);
        std::vector<uint8_t> alpha(128 * 64);
        for (size_t i = 0; i < alpha.size(); ++i) {
            const uint8_t* t = &tga->Texels[i * 4];
            alpha[i] = t[3];
            if (t[3] != 0)
                EXPECT_LT(int(t[0]) + t[1] + t[2], 3 * 40) << name << " texel " << i;
        }
        EXPECT_GT(alpha[32 * 128 + 64], 200) << name;
        for (size_t corner : {size_t(0), size_t(127), size_t(63 * 128), size_t(63 * 128 + 127)})
            EXPECT_EQ(alpha[corner], 0) << name;
        alphas.push_back(alpha);
    }
    ASSERT_EQ(alphas.size(), 2u);
    size_t differing = 0;
    for (size_t i = 0; i < alphas[0].size(); ++i)
        differing += alphas[0][i] != alphas[1][i] ? 1 : 0;
    EXPECT_GT(differing, 200u);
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
    // An icon kept out of the border is still drawn (only the frame leaves it out); a text is
    // drawn as a text.
    ZefPtr<ZNFE_IconColumns> outside = PictureTestRecord<ZNFE_IconColumns>();
    outside->m_IconName = XString("ZNFE.ListLRArrows");
    outside->m_InvisibleToBorder = true;
    ZNFE_ListCell kept;
    const std::vector<ZNFE_CellPiece> drawn = PiecesOf(outside.Get(), PictureTestRow(), &kept);
    EXPECT_FALSE(kept.HasGraphic);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Picture, "ZNFE.ListLRArrows");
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
