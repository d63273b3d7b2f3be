// The border frames: the grid each frame kind lays out for a wanted size, the texels each vertex
// samples, the frame each border type makes, and frames on a real graphical resource manager
// (their own vertices per instance, the tint kept through attaching, the speech bubble's pointer, a
// menu's frame sized by its items).
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/engine/resources/TextTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/frontend/ZNFE_BaseMenu.h"
#include "code/brantle/frontend/ZNFE_BorderFrames.h"
#include "code/brantle/frontend/ZNFE_BorderResources.h"
#include "code/brantle/frontend/ZNFE_BubblePlacement.h"
#include "code/brantle/frontend/ZNFE_ButtonEntity.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "code/brantle/frontend/ZNFE_SpeechBubble.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct LayoutCase
{
    const char* Name;
    ZNFE_FrameShape Shape;
    float W, H, Margin;
    bool Exact;
    float OutW, OutH;
    // The first and last two grid x and y values.
    float X0, X1, Y0, Y1;
};

std::string LayoutCaseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    return info.param.Name;
}

class FrameLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(FrameLayout, LaysTheGridOutForTheWantedSize)
{
    const LayoutCase& c = GetParam();
    const ZNFE_FrameGrid g = ZNFE_LayoutFrameGrid(c.Shape, c.W, c.H, c.Margin, c.Exact);
    EXPECT_FLOAT_EQ(g.HalfWidth, c.OutW);
    EXPECT_FLOAT_EQ(g.HalfHeight, c.OutH);
    EXPECT_FLOAT_EQ(g.X[0], c.X0);
    EXPECT_FLOAT_EQ(g.X[1], c.X1);
    EXPECT_FLOAT_EQ(g.Y[0], c.Y0);
    EXPECT_FLOAT_EQ(g.Y[1], c.Y1);
}

INSTANTIATE_TEST_SUITE_P(
    BorderFrames, FrameLayout,
    ::testing::Values(
        // Margin 5 (the smaller side), then 10, raised to 21.
        LayoutCase{"PaperExactSmall", ZNFE_FrameShape::Paper, 5, 5, 8, true, 21, 21, -21, -1, 21, 1},
        LayoutCase{"PaperPadded", ZNFE_FrameShape::Paper, 100, 50, 4, false, 124, 74, -124, -104, 74, 54},
        LayoutCase{"NamePlate", ZNFE_FrameShape::NamePlate, 50, 20, 0, false, 61, 34.5f, -61, -50, 34.5f, 23.5f},
        LayoutCase{"ListMarginZeroCorners12", ZNFE_FrameShape::List, 50, 30, 0, false, 62, 42, -62, -50, 42, 30},
        LayoutCase{"ListNarrowCorners6", ZNFE_FrameShape::List, 6, 30, 0, false, 12, 36, -12, -6, 36, 30},
        LayoutCase{"TextExactWidened", ZNFE_FrameShape::TextStrip, 10, 10, 3, true, 29, 17, -29 - 1.6451613f,
                   -29 + 27 * (34.0f / 62.0f) - 1.6451613f, 17 - 5 * (34.0f / 62.0f), -17 - 5 * (34.0f / 62.0f)},
        LayoutCase{"CharcoalEnlarged", ZNFE_FrameShape::Charcoal, 100, 10, 7, false, 115, 15, -115, 115, 15, -15},
        LayoutCase{"CharcoalExactTiny", ZNFE_FrameShape::Charcoal, 1, 1, 0, true, 2.5f, 2.5f, -2.5f, 2.5f, 2.5f, -2.5f},
        LayoutCase{"ButtonAsGiven", ZNFE_FrameShape::WholeImage, 80, 20, 9, false, 80, 20, -80, 80, 20, -20},
        LayoutCase{"ArmouryShifted", ZNFE_FrameShape::Armoury, 100, 60, 0, false, 123.5f, 84.5f, -124.5f, -101.5f,
                   81.5f, 58.5f},
        LayoutCase{"ArmouryExactMinimum", ZNFE_FrameShape::Armoury, 10, 10, 0, true, 24.5f, 25.5f, -24.5f, -1.5f, 25.5f,
                   2.5f}),
    LayoutCaseName);

TEST(BorderFrames, EveryVertexStandsOnItsCellsCorner)
{
    // Cell (0, 0) of a 4 x 4 grid: top-left, bottom-right, bottom-left, top-left, top-right, bottom-right.
    const uint32_t expected[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (uint32_t v = 0; v < 6; ++v) {
        uint32_t c = 9;
        uint32_t r = 9;
        ZNFE_FrameVertexPoint(ZNFE_FrameShape::Paper, v, &c, &r);
        EXPECT_EQ(c, expected[v][0]) << v;
        EXPECT_EQ(r, expected[v][1]) << v;
    }
    // The last cell of the armoury's 3 x 4 cells ends at the bottom-right point.
    uint32_t c = 0;
    uint32_t r = 0;
    ZNFE_FrameVertexPoint(ZNFE_FrameShape::Armoury, 71, &c, &r);
    EXPECT_EQ(c, 3u);
    EXPECT_EQ(r, 4u);
    EXPECT_EQ(ZNFE_FrameVertexCount(ZNFE_FrameShape::Paper), 54u);
    EXPECT_EQ(ZNFE_FrameVertexCount(ZNFE_FrameShape::TextStrip), 18u);
    EXPECT_EQ(ZNFE_FrameVertexCount(ZNFE_FrameShape::Armoury), 72u);
    EXPECT_EQ(ZNFE_FrameVertexCount(ZNFE_FrameShape::PageArrow), 6u);
}

TEST(BorderFrames, TexelsPickTheBandAndTheIcon)
{
    float lowest = 999.0f;
    float highest = -1.0f;
    for (const ZNFE_Texel& t : ZNFE_FrameTexels(ZNFE_FrameShape::List, "Orange")) {
        lowest = std::min(lowest, t.Y);
        highest = std::max(highest, t.Y);
    }
    EXPECT_FLOAT_EQ(lowest, 33.0f);
    EXPECT_FLOAT_EQ(highest, 63.0f);
    lowest = 999.0f;
    highest = -1.0f;
    for (const ZNFE_Texel& t : ZNFE_FrameTexels(ZNFE_FrameShape::List, "Blue")) {
        lowest = std::min(lowest, t.Y);
        highest = std::max(highest, t.Y);
    }
    EXPECT_FLOAT_EQ(lowest, 1.0f);
    EXPECT_FLOAT_EQ(highest, 31.0f);
    // An unexpected page-arrow parameter (and none) samples the rightmost top icon.
    for (const char* parameter : {"x", "", static_cast<const char*>(nullptr)}) {
        const std::vector<ZNFE_Texel> t = ZNFE_FrameTexels(ZNFE_FrameShape::PageArrow, parameter);
        EXPECT_FLOAT_EQ(t[0].X, 128.0f);
        EXPECT_FLOAT_EQ(t[0].Y, 0.0f);
        EXPECT_FLOAT_EQ(t[1].X, 192.0f);
        EXPECT_FLOAT_EQ(t[1].Y, 64.0f);
    }
    // The name plate lies turned: a grid row walks the image's x.
    const std::vector<ZNFE_Texel> plate = ZNFE_FrameTexels(ZNFE_FrameShape::NamePlate, "ZNFE.Arm.Border");
    EXPECT_FLOAT_EQ(plate[2].X, 215.0f); // bottom-left of the first cell: row 1
    EXPECT_FLOAT_EQ(plate[2].Y, 189.0f); // column 0
    // The text strip's right cap is the image's middle piece.
    const std::vector<ZNFE_Texel> strip = ZNFE_FrameTexels(ZNFE_FrameShape::TextStrip, "");
    EXPECT_FLOAT_EQ(strip[12].X, 40.0f);
    EXPECT_FLOAT_EQ(strip[13].X, 71.0f);
}

TEST(BorderFrames, EachTypeMakesItsFrameAndOthersNone)
{
    for (uint32_t type : {0u, 47u, 48u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(ZNFE_CreateBorder(type, 30), nullptr) << type;
    // Without a display the frames exist without instances.
    for (uint32_t type = 1; type <= 46; ++type) {
        std::unique_ptr<ZNFE_GfxHandle> frame = ZNFE_CreateBorder(type, 30);
        ASSERT_NE(frame, nullptr) << type;
        EXPECT_EQ(frame->GetInstance(), nullptr);
    }
    EXPECT_STREQ(ZNFE_BorderResourceName(1), "ZNFE.Border.BlueList");
    EXPECT_STREQ(ZNFE_BorderResourceName(2), "ZNFE.Border.BlueList");
    EXPECT_STREQ(ZNFE_BorderResourceName(4), "ZNFE.Border.BlueList");
    EXPECT_STREQ(ZNFE_BorderResourceName(38), ZNFE_BorderResourceName(41));
    EXPECT_EQ(ZNFE_BorderResourceName(36), nullptr);
    EXPECT_NE(dynamic_cast<ZNFE_SpeechBubble*>(ZNFE_CreateBorder(37, 30).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZNFE_ListBorder*>(ZNFE_CreateBorder(2, 30).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZNFE_PaperBorder*>(ZNFE_CreateBorder(42, 30).get()), nullptr);
    // The see-through communication panel: alpha 240 in the menus (no flow: not in a game).
    EXPECT_EQ(ZNFE_CreateBorder(46, 30)->GetColour().a, 240);
    EXPECT_EQ(ZNFE_CreateBorder(40, 30)->GetColour().a, 255);
    // Every frame type names a registered row.
    uint32_t rows = 0;
    const ZefCustomResourceRow* table = ZNFE_GetBorderResourceRows(&rows);
    EXPECT_EQ(rows, 40u);
    // The titles' underline is a picture of the same table.
    uint32_t bitmaps = 0;
    const ZefBitmapResourceRow* pictures = ZNFE_GetBorderBitmapRows(&bitmaps);
    bool underline = false;
    for (uint32_t i = 0; i < bitmaps; ++i)
        underline = underline || std::strcmp(pictures[i].Name, "ZNFE.TitleUnderline") == 0;
    EXPECT_TRUE(underline);
    for (uint32_t type = 1; type <= 46; ++type) {
        const char* name = ZNFE_BorderResourceName(type);
        if (name == nullptr)
            continue;
        bool found = false;
        for (uint32_t i = 0; i < rows; ++i)
            found = found || std::strcmp(table[i].Name, name) == 0;
        EXPECT_TRUE(found) << name;
    }
}

TEST(BorderFrames, AHandleWithoutInstanceOnlyRemembers)
{
    ZNFE_ListBorder frame("", 30);
    EXPECT_EQ(frame.GetInstance(), nullptr);
    frame.SetColour(1, 2, 3, 4);
    frame.SetPosition(5.0f, 6.0f, 7.0f);
    frame.Layout(40.0f, 20.0f, 0.0f, false);
    frame.SetVisible(true);
    frame.AttachTo(nullptr);
    EXPECT_EQ(frame.GetColour().b, 3);
    EXPECT_FLOAT_EQ(frame.GetPosition().y, 6.0f);
    EXPECT_FLOAT_EQ(frame.GetHalfSize().x, 52.0f);
    // A bubble never laid out shows no pointer.
    ZNFE_SpeechBubble bubble(30);
    bubble.SetPointer(500.0f, true);
    EXPECT_EQ(bubble.GetSprite(10), nullptr);
}

struct BubbleCase
{
    const char* Name;
    float Px, Py, Fw, Fh, PosX, PosY;
    float X, Y, Pointer;
    bool OnLeft;
};

// A bubble stands beside the point on the side towards the screen's middle, kept on the screen,
// its pointer at the point's height; the menu's own position moves it further away.
TEST(BorderFrames, ABubbleStandsBesideThePointItTalksAbout)
{
    const BubbleCase cases[] = {
        {"RightPointBubbleOnItsLeft", 200.0f, 0.0f, 100.0f, 50.0f, 0.0f, 0.0f, 70.0f, 0.0f, 0.0f, false},
        {"LeftPointBubbleOnItsRight", -200.0f, 20.0f, 100.0f, 50.0f, 0.0f, 0.0f, -70.0f, 20.0f, 0.0f, true},
        {"NearTheLeftEdgeKeptOnScreen", 10.0f, 0.0f, 150.0f, 50.0f, 0.0f, 0.0f, -130.0f, 0.0f, 0.0f, false},
        {"NearTheRightEdgeKeptOnScreen", -10.0f, 0.0f, 150.0f, 50.0f, 0.0f, 0.0f, 130.0f, 0.0f, 0.0f, true},
        {"LowPointRaisedPointerDown", 100.0f, -170.0f, 50.0f, 40.0f, 0.0f, 0.0f, 20.0f, -135.0f, -35.0f, false},
        {"HighPointLoweredPointerUp", 100.0f, 200.0f, 50.0f, 40.0f, 0.0f, 0.0f, 20.0f, 170.0f, 30.0f, false},
        {"OwnPositionMovesItAway", 200.0f, 0.0f, 100.0f, 50.0f, 15.0f, 5.0f, 55.0f, 5.0f, 0.0f, false},
        {"OwnPositionMovesItAwayRight", -200.0f, 0.0f, 100.0f, 50.0f, 15.0f, 5.0f, -55.0f, 5.0f, 0.0f, true},
    };
    for (const BubbleCase& c : cases) {
        const ZNFE_BubblePlacement placed = ZNFE_PlaceBubble(c.Px, c.Py, c.Fw, c.Fh, 0.0f, 0.0f, c.PosX, c.PosY);
        EXPECT_FLOAT_EQ(placed.X, c.X) << c.Name;
        EXPECT_FLOAT_EQ(placed.Y, c.Y) << c.Name;
        EXPECT_FLOAT_EQ(placed.PointerHeight, c.Pointer) << c.Name;
        EXPECT_EQ(placed.PointerOnLeft, c.OnLeft) << c.Name;
    }
}

TEST(BorderFrames, TheFrameInFocusPulsesWithTheFrontEndsHighlight)
{
    ZNFE_ListBorder frame("", 30);
    frame.SetColour(255, 255, 255, 240);
    // Without a front end there is no pulse.
    ASSERT_EQ(FrontEndService::GetInstance(), nullptr);
    ZNFE_PulseHighlightFrame(&frame, true);
    EXPECT_EQ(frame.GetColour().r, 255);
    ZefPtr<FrontEndService> frontEnd(static_cast<FrontEndService*>(FrontEndService::sClass.CreateInstance()));
    ASSERT_TRUE(frontEnd);
    const Color4ub pulse = frontEnd->GetHighlightColour();
    ASSERT_LT(pulse.r, 255);
    ZNFE_PulseHighlightFrame(&frame, true);
    EXPECT_EQ(frame.GetColour().r, pulse.r);
    EXPECT_EQ(frame.GetColour().g, pulse.g);
    EXPECT_EQ(frame.GetColour().b, pulse.b);
    EXPECT_EQ(frame.GetColour().a, 240); // the frame's own see-through kept
    // The focus gone, the frame is drawn at full brightness again.
    ZNFE_PulseHighlightFrame(&frame, false);
    EXPECT_EQ(frame.GetColour().r, 255);
    EXPECT_EQ(frame.GetColour().a, 240);
}

class BorderFramesOnScreen : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The bubble alone takes fourteen bitmap instances.
        m_Resources = ZefGetGraphicalResourceManager();
        ASSERT_EQ(m_Resources->SetMaxInstances(kResourceKindBitmap, 32), S_OK);
        ASSERT_EQ(m_Resources->Initialise(nullptr), S_OK);
        XGraphicalResourceManager* manager = m_Resources;
        uint32_t bitmaps = 0;
        const ZefBitmapResourceRow* bitmapRows = ZNFE_GetBorderBitmapRows(&bitmaps);
        for (uint32_t i = 0; i < bitmaps; ++i)
            WriteTga(bitmapRows[i].ImageFile, 256, 256);
        ASSERT_EQ(manager->RegisterBitmapResources(bitmapRows, bitmaps), S_OK);
        uint32_t rows = 0;
        const ZefCustomResourceRow* customRows = ZNFE_GetBorderResourceRows(&rows);
        ASSERT_EQ(manager->RegisterCustomResources(customRows, rows), S_OK);
        const ZefNullResourceRow null{"NULL", 46, 8};
        ASSERT_EQ(manager->RegisterNullResources(&null, 1), S_OK);
        ASSERT_TRUE(ZefSucceeded(manager->LoadSection(46)));
        ASSERT_TRUE(ZefSucceeded(manager->LoadSection(2)));
    }
    // A menu of the shipped menu bank, or null.
    ZefPtr<ZNFE_MenuDescription> ShippedMenu(const char* name)
    {
        std::ifstream shipped(ZEF_DATA_DIR "/Tweak/MenuTwk.xml", std::ios::binary);
        EXPECT_TRUE(shipped);
        WriteFile("MenuTwk.xml", std::string(std::istreambuf_iterator<char>(shipped), {}));
        EXPECT_EQ(m_Data->LoadBank("MenuTwk.xml", 9, kADR_XmlFormat | kADR_Overwrite), S_OK);
        ZefPtr<XDataResource> resource;
        if (ZefFailed(m_Data->GetResource(XString(name), &resource)) || !resource)
            return {};
        return ZefPtr<ZNFE_MenuDescription>(dynamic_cast<ZNFE_MenuDescription*>(resource->GetContainer()));
    }
    // The pictures need the front end's font.
    void LoadFont()
    {
        ASSERT_EQ(texttest::SaveFont(Path("ZN Font.zef"), texttest::TestFont().Get()), S_OK);
        const ZefTextResourceRow font{ZNFE_MenuGraphic::kFontName, 47, 62, "ZN Font.zef", 0x204, 0.1f, -0.1f};
        ASSERT_EQ(m_Resources->RegisterTextResources(&font, 1), S_OK);
        ASSERT_TRUE(ZefSucceeded(m_Resources->LoadSection(47)));
    }
    static XGeoSet* FrameGeometry(ZNFE_GfxHandle& frame)
    {
        auto* instance = static_cast<XCustomInstance*>(frame.GetInstance());
        auto* node = static_cast<XInteriorNode*>(instance->GetNode());
        return static_cast<XGeoSet*>(static_cast<XShape*>(node->GetChild(0))->m_Geometry);
    }
};

TEST_F(BorderFramesOnScreen, TwoTextFramesKeepTheirOwnVertices)
{
    std::unique_ptr<ZNFE_GfxHandle> narrow = ZNFE_CreateBorder(6, 30);
    std::unique_ptr<ZNFE_GfxHandle> wide = ZNFE_CreateBorder(6, 30);
    ASSERT_NE(narrow->GetInstance(), nullptr);
    ASSERT_NE(wide->GetInstance(), nullptr);
    narrow->Layout(40.0f, 17.0f, 0.0f, true);
    wide->Layout(120.0f, 17.0f, 0.0f, true);
    auto* a = static_cast<XCoord3fSet*>(FrameGeometry(*narrow)->m_CoordSet);
    auto* b = static_cast<XCoord3fSet*>(FrameGeometry(*wide)->m_CoordSet);
    ASSERT_EQ(a->m_Coord.GetCount(), 18u);
    ASSERT_EQ(b->m_Coord.GetCount(), 18u);
    // Vertex 4 is the first cell's top-right point, on the left cap's inner edge: x1.
    const float s = 34.0f / 62.0f;
    const float e = -3.0f * s;
    EXPECT_FLOAT_EQ(a->m_Coord[0].x, -40.0f + e);
    EXPECT_FLOAT_EQ(b->m_Coord[0].x, -120.0f + e);
    EXPECT_FLOAT_EQ(a->m_Coord[4].x, -40.0f + 27.0f * s + e);
    EXPECT_FLOAT_EQ(FrameGeometry(*wide)->m_BoundBox.Max.x, 120.0f);
    // The texture coordinates are the image's: u = x / 256, v = 1 - y / 256.
    auto* uv = static_cast<XTexCoord2fSet*>(FrameGeometry(*narrow)->m_TexCoordSet);
    EXPECT_FLOAT_EQ(uv->m_TexCoord[0].x, 4.0f / 256.0f);
    EXPECT_FLOAT_EQ(uv->m_TexCoord[0].y, 1.0f - 1.0f / 256.0f);
}

// The communication panel is the HUD's twelve-cell frame: 13-unit corners, and without the
// no-margin flag it lies 13 outside the size asked for; its halves come from a 128-texel picture.
TEST_F(BorderFramesOnScreen, TheCommunicationPanelIsATwelveCellFrame)
{
    for (uint32_t type : {40u, 46u}) {
        std::unique_ptr<ZNFE_GfxHandle> frame = ZNFE_CreateBorder(type, 30);
        ASSERT_NE(frame->GetInstance(), nullptr) << type;
        frame->Layout(100.0f, 40.0f, 1.0f, false);
        EXPECT_FLOAT_EQ(frame->GetHalfSize().x, 113.0f);
        EXPECT_FLOAT_EQ(frame->GetHalfSize().y, 53.0f);
        auto* at = static_cast<XCoord3fSet*>(FrameGeometry(*frame)->m_CoordSet);
        ASSERT_EQ(at->m_Coord.GetCount(), 72u);
        EXPECT_FLOAT_EQ(at->m_Coord[0].x, -113.0f);
        EXPECT_FLOAT_EQ(at->m_Coord[1].x, -100.0f);
        EXPECT_FLOAT_EQ(at->m_Coord[1].y, 40.0f);
        EXPECT_FLOAT_EQ(at->m_Coord[6 + 4].x, 0.0f); // the second cell ends at the middle
        EXPECT_FLOAT_EQ(at->m_Coord[71].y, -53.0f);
        EXPECT_FLOAT_EQ(FrameGeometry(*frame)->m_BoundBox.Max.x, 113.0f);
        auto* uv = static_cast<XTexCoord2fSet*>(FrameGeometry(*frame)->m_TexCoordSet);
        EXPECT_FLOAT_EQ(uv->m_TexCoord[3 * 6 + 1].x, 127.0f / 128.0f);
        EXPECT_FLOAT_EQ(uv->m_TexCoord[3 * 6 + 1].y, 1.0f - 78.0f / 128.0f);
    }
    // The smallest frame, hugging the size: 28 x 28.
    std::unique_ptr<ZNFE_GfxHandle> least = ZNFE_CreateBorder(40, 30);
    least->Layout(2.0f, -5.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(least->GetHalfSize().x, 14.0f);
    EXPECT_FLOAT_EQ(least->GetHalfSize().y, 14.0f);
}

TEST_F(BorderFramesOnScreen, TheTintIsWrittenAgainAfterAttaching)
{
    std::unique_ptr<ZNFE_GfxHandle> frame = ZNFE_CreateBorder(5, 30);
    ASSERT_NE(frame->GetInstance(), nullptr);
    frame->SetColour(10, 20, 30, 40);
    auto* colours = static_cast<XColor4ubSet*>(FrameGeometry(*frame)->m_ColorSet);
    EXPECT_EQ(colours->m_Color[53].b, 30);
    GraphicalInstanceHolder parent;
    ASSERT_EQ(ZNSetGraphicalInstance("NULL", &parent, kDefaultSceneBin), S_OK);
    frame->Layout(50.0f, 20.0f, 0.0f, false);
    frame->SetPosition(1.0f, 2.0f, 0.0f);
    frame->AttachTo(parent.Get());
    colours = static_cast<XColor4ubSet*>(FrameGeometry(*frame)->m_ColorSet);
    EXPECT_EQ(colours->m_Color[0].a, 40);
    EXPECT_EQ(parent->GetChildCount(), 1u);
}

TEST_F(BorderFramesOnScreen, AHolderIsReplacedOnlyByAMadeInstance)
{
    GraphicalInstanceHolder holder;
    ASSERT_EQ(ZNSetGraphicalInstance("NULL", &holder, kDefaultSceneBin), S_OK);
    XGraphicalInstanceCore* first = holder.Get();
    EXPECT_TRUE(ZefFailed(ZNSetGraphicalInstance("No.Such.Resource", &holder, kDefaultSceneBin)));
    EXPECT_EQ(holder.Get(), first);
    ASSERT_EQ(ZNSetGraphicalInstance("ZNFE.Border.BlueList", &holder, kDefaultSceneBin), S_OK);
    EXPECT_NE(holder.Get(), first);
    EXPECT_EQ(holder->GetKind(), kResourceKindCustom);
}

TEST_F(BorderFramesOnScreen, TheBubblesPointerStaysOnItsEdgeAndSwitchesSides)
{
    ZNFE_SpeechBubble bubble(30);
    bubble.Layout(100.0f, 80.0f, 0.0f, false);
    ASSERT_NE(bubble.GetContainer(), nullptr);
    EXPECT_FLOAT_EQ(bubble.GetHalfSize().x, 116.0f);
    EXPECT_NE(bubble.GetSprite(9), nullptr);
    EXPECT_NE(bubble.GetBackground(), nullptr);
    bubble.SetPointer(500.0f, true);
    ASSERT_NE(bubble.GetSprite(10), nullptr);
    EXPECT_FLOAT_EQ(bubble.GetSprite(10)->GetPosition()[1], 96.0f - 50.0f);
    EXPECT_FLOAT_EQ(bubble.GetSprite(10)->GetPosition()[0], -116.0f + 5.0f);
    bubble.SetPointer(-10.0f, false);
    EXPECT_EQ(bubble.GetSprite(10), nullptr);
    ASSERT_NE(bubble.GetSprite(11), nullptr);
    EXPECT_FLOAT_EQ(bubble.GetSprite(11)->GetPosition()[1], -10.0f);
    // The edge bitmap was given its twelve frames, the vertical origin at the bottom.
    auto* edge = static_cast<XBitmapDescriptor*>(
        static_cast<XBaseResourceDescriptor*>(m_Resources->FindResource("ZNFE.Speech.Border.Edge")));
    ASSERT_EQ(edge->GetFrameCount(), 12u);
    EXPECT_FLOAT_EQ(edge->GetFrameCoords()[0].y, 1.0f - 78.0f / 256.0f - 76.0f / 256.0f);
}

} // namespace

// The controls menu's capture pop-up, as shipped, is a speech bubble: drawn, it stands beside the
// row in focus below it and points at it.
TEST_F(BorderFramesOnScreen, TheShippedCapturePopUpIsABubblePointingAtTheRowItBinds)
{
    ZefPtr<ZNFE_MenuDescription> d = ShippedMenu("ZNFEP.GetControllerInput");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->m_BorderType, kMT_BubbleBorder);
    const float row[3] = {150.0f, 60.0f, 0.0f};
    AddValue("ZNFE.InterestPosition", static_cast<const float*>(row));
    LoadFont();
    ZNFE_BaseMenu popUp;
    popUp.SetDescription(d.Get());
    popUp.SetLayer(1);
    ZNFE_MenuGraphic graphic;
    graphic.Add(&popUp);
    graphic.Refresh();
    auto* bubble = dynamic_cast<ZNFE_SpeechBubble*>(graphic.GetShownFrame(&popUp));
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(popUp.IsBubblePlaced());
    // Left of the row (which is right of the middle), its pointer on its right edge at the row's height.
    const float fw = bubble->GetHalfSize().x;
    EXPECT_FLOAT_EQ(popUp.GetBubbleX(), 150.0f - (fw + 30.0f) - d->m_Position.x);
    EXPECT_EQ(bubble->GetSprite(10), nullptr);
    ASSERT_NE(bubble->GetSprite(11), nullptr);
    EXPECT_FLOAT_EQ(bubble->GetSprite(11)->GetPosition()[0], fw - 9.0f);
    EXPECT_FLOAT_EQ(bubble->GetSprite(11)->GetPosition()[1], 60.0f - (popUp.GetBubbleY() - d->m_Position.y));
    // The frame stands where the pop-up now is.
    EXPECT_FLOAT_EQ(bubble->GetPosition().x, ZNFE_PlaceItem(&popUp).At.x);
    // A pop-up on the bottom layer is a menu of its own and stays where it stands.
    ZNFE_BaseMenu menu;
    menu.SetDescription(d.Get());
    graphic.Add(&menu);
    graphic.Refresh();
    EXPECT_FALSE(menu.IsBubblePlaced());
}

namespace {

template <class Record> ZefPtr<Record> NewFrameRecord(float x, float y, float w, float h)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    record->m_Position = XVector3{x, y, 0.0f};
    record->m_Scale = XVector3{w, h, 1.0f};
    return record;
}

void ExpectFrameBox(const ZNFE_FrameBox& box, float w, float h, float x, float y)
{
    EXPECT_FLOAT_EQ(box.W, w);
    EXPECT_FLOAT_EQ(box.H, h);
    EXPECT_FLOAT_EQ(box.X, x);
    EXPECT_FLOAT_EQ(box.Y, y);
}

} // namespace

// A frame that sizes itself holds its menu's items (each its Position +- Scale, children placed from
// their parent, a nested framed menu counting as its frame), widened by the menu's Scale on each
// side and centred on them: drawn, it grows as an item comes and shrinks as one goes. A frame that
// does not size itself keeps its Scale about the menu's place.
TEST_F(BorderFramesOnScreen, AnAutoSizedFrameFollowsItsItemsAndAFixedOneKeepsItsScale)
{
    ZefPtr<ZNFE_MenuDescription> d = NewFrameRecord<ZNFE_MenuDescription>(0.0f, 0.0f, 20.0f, 10.0f);
    d->m_BorderType = kMT_PaperNormalBorder;
    d->m_BorderAutoSize = true;
    ZefPtr<ZNFE_MenuButtonDesc> wide = NewFrameRecord<ZNFE_MenuButtonDesc>(-50.0f, 30.0f, 60.0f, 20.0f);
    ZefPtr<ZNFE_MenuButtonDesc> low = NewFrameRecord<ZNFE_MenuButtonDesc>(100.0f, -40.0f, 30.0f, 10.0f);
    ZNFE_BaseMenu menu;
    menu.SetDescription(d.Get());
    // Without items the frame keeps its Scale.
    ExpectFrameBox(menu.GetFrameBox(), 20.0f, 10.0f, 0.0f, 0.0f);
    ZNFE_BaseItem first;
    first.SetDescription(wide.Get());
    menu.AddChild(&first);
    ExpectFrameBox(menu.GetFrameBox(), 80.0f, 30.0f, -50.0f, 30.0f);
    LoadFont();
    ZNFE_MenuGraphic graphic;
    graphic.Add(&menu);
    graphic.Refresh();
    ZNFE_GfxHandle* frame = graphic.GetShownFrame(&menu);
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->GetHalfSize().x, 80.0f);
    EXPECT_FLOAT_EQ(frame->GetHalfSize().y, 30.0f);
    EXPECT_FLOAT_EQ(frame->GetPosition().x, -50.0f);
    EXPECT_FLOAT_EQ(frame->GetPosition().y, 30.0f);
    // A second item: the extents run from -110 to 130 and from -50 to 50.
    ZNFE_BaseItem second;
    second.SetDescription(low.Get());
    menu.AddChild(&second);
    graphic.Refresh();
    EXPECT_FLOAT_EQ(frame->GetHalfSize().x, 140.0f);
    EXPECT_FLOAT_EQ(frame->GetHalfSize().y, 60.0f);
    EXPECT_FLOAT_EQ(frame->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(frame->GetPosition().y, 0.0f);
    // A child is placed from its parent: (100 - 40, -40 - 30) +- 5 reaches -75.
    ZefPtr<ZNFE_MenuButtonDesc> under = NewFrameRecord<ZNFE_MenuButtonDesc>(-40.0f, -30.0f, 5.0f, 5.0f);
    ZNFE_BaseItem child;
    child.SetDescription(under.Get());
    second.AddChild(&child);
    ExpectFrameBox(menu.GetFrameBox(), 140.0f, 72.5f, 10.0f, -12.5f);
    child.Unlink();
    // The item goes: the frame shrinks back.
    second.Unlink();
    graphic.Refresh();
    EXPECT_FLOAT_EQ(frame->GetHalfSize().x, 80.0f);
    EXPECT_FLOAT_EQ(frame->GetHalfSize().y, 30.0f);
    EXPECT_FLOAT_EQ(frame->GetPosition().x, -50.0f);
    // A nested menu with a frame counts as its frame (its own item at (0, -100) +- 10, widened by
    // 5: -15 to 15 and -115 to -85), neither as its Scale nor as its items.
    ZefPtr<ZNFE_MenuDescription> innerDesc = NewFrameRecord<ZNFE_MenuDescription>(0.0f, 0.0f, 5.0f, 5.0f);
    innerDesc->m_BorderType = kMT_PaperNormalBorder;
    innerDesc->m_BorderAutoSize = true;
    ZefPtr<ZNFE_MenuButtonDesc> innerItem = NewFrameRecord<ZNFE_MenuButtonDesc>(0.0f, -100.0f, 10.0f, 10.0f);
    ZNFE_BaseMenu inner;
    inner.SetDescription(innerDesc.Get());
    ZNFE_BaseItem innerButton;
    innerButton.SetDescription(innerItem.Get());
    inner.AddChild(&innerButton);
    menu.AddChild(&inner);
    ExpectFrameBox(menu.GetFrameBox(), 82.5f, 92.5f, -47.5f, -32.5f);
    inner.Unlink();
    // A frame that does not size itself: its Scale about the menu's place, whatever its items.
    d->m_BorderAutoSize = false;
    d->m_Scale = XVector3{150.0f, 60.0f, 1.0f};
    ExpectFrameBox(menu.GetFrameBox(), 150.0f, 60.0f, 0.0f, 0.0f);
    graphic.Refresh();
    EXPECT_FLOAT_EQ(frame->GetHalfSize().x, 150.0f);
    EXPECT_FLOAT_EQ(frame->GetHalfSize().y, 60.0f);
    EXPECT_FLOAT_EQ(frame->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(frame->GetPosition().y, 0.0f);
}

// The shipped pop-ups' frames, sized by their items, are the size the menus were written with:
// the language question's paper is 200 x 90 (half extents) about its items, not twice that.
TEST_F(BorderFramesOnScreen, AShippedPopUpsFrameIsTheSizeItWasWrittenWith)
{
    ZefPtr<ZNFE_MenuDescription> d = ShippedMenu("ZNFEP.SelectLanguage");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->m_BorderAutoSize);
    ZNFE_BaseMenu popUp;
    popUp.SetDescription(d.Get());
    std::vector<std::unique_ptr<ZNFE_BaseItem>> items;
    for (uint32_t i = 0; i < d->m_ChildrenItems.GetCount(); ++i) {
        items.push_back(std::make_unique<ZNFE_BaseItem>());
        items.back()->SetDescription(d->m_ChildrenItems[i]);
        popUp.AddChild(items.back().get());
    }
    const ZNFE_FrameBox box = popUp.GetFrameBox();
    EXPECT_FLOAT_EQ(box.W, 200.0f);
    EXPECT_FLOAT_EQ(box.H, 90.0f);
    // Inside the screen's 640 x 480.
    EXPECT_LE(std::fabs(box.X) + box.W, 320.0f);
    EXPECT_LE(std::fabs(box.Y) + box.H, 240.0f);
}

// The flag buttons name the bitmap the game registers: the flag is their label, scaled to the
// button, white, and greyed when the button is disabled. The language question shows one only when
// there is a language to choose; the sound and video options, which the main menu opens on every
// install, show the language's flag too, and choosing it asks the question.
TEST_F(BorderFramesOnScreen, TheShippedFlagButtonsShowTheirFlag)
{
    const struct
    {
        const char* Menu;
        const char* Button;
    } cases[] = {{"ZNFEP.SelectLanguage", "English"}, {"ZNFE.SoundAndVideo", "Language"}};
    ZefPtr<ZNFE_MenuDescription> main = ShippedMenu("ZNFE.MainMenu");
    ASSERT_TRUE(main);
    bool opensOptions = false;
    for (uint32_t i = 0; i < main->m_ChildrenItems.GetCount(); ++i)
        if (auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(main->m_ChildrenItems[i]))
            for (uint32_t m = 0; m < button->m_Messages_Selected.GetCount(); ++m)
                opensOptions = opensOptions || std::string(button->m_Messages_Selected[m].c_str()) ==
                                                   "FE.ChangeMenu$ZNFE.SoundAndVideo";
    EXPECT_TRUE(opensOptions) << "the main menu opens the options page";
    LoadFont();
    for (const auto& c : cases) {
        ZefPtr<ZNFE_MenuDescription> d = ShippedMenu(c.Menu);
        ASSERT_TRUE(d) << c.Menu;
        ZNFE_MenuButtonDesc* flagButton = nullptr;
        for (uint32_t i = 0; i < d->m_ChildrenItems.GetCount(); ++i)
            if (auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(d->m_ChildrenItems[i]);
                button != nullptr && std::string(button->m_ItemName.c_str()) == c.Button)
                flagButton = button;
        ASSERT_NE(flagButton, nullptr) << c.Menu;
        const std::string flag = flagButton->m_ResourceName.c_str();
        ZefBitmapResourceRow row{};
        for (const ZefBitmapResourceRow& game : ZNGetGameBitmapRows())
            if (flag == game.Name)
                row = game;
        ASSERT_NE(row.Name, nullptr) << flag << " is a bitmap the game registers";
        row.Section = 47;
        WriteTga(row.ImageFile, 64, 32);
        (void)m_Resources->RegisterBitmapResources(&row, 1); // the second menu's flag is registered already
        ZNFE_ButtonEntity button;
        button.SetDescription(flagButton);
        button.Initialise();
        ZNFE_MenuGraphic graphic;
        graphic.Add(&button);
        graphic.Refresh();
        auto* label = dynamic_cast<XBitmapInstance*>(graphic.GetShownImage(&button));
        ASSERT_NE(label, nullptr) << c.Menu;
        EXPECT_FLOAT_EQ(label->GetScale()[0], flagButton->m_Scale.x);
        EXPECT_FLOAT_EQ(label->GetScale()[1], flagButton->m_Scale.y);
        EXPECT_EQ(label->GetColor().r, 255);
        button.SetEnabled(false);
        graphic.Refresh();
        EXPECT_EQ(label->GetColor().r, 180);
        EXPECT_EQ(label->GetColor().a, 255);
        const uint32_t count = flagButton->m_Messages_Selected.GetCount();
        ASSERT_GT(count, 0u);
        if (std::string(c.Menu) == "ZNFE.SoundAndVideo")
            EXPECT_EQ(std::string(flagButton->m_Messages_Selected[count - 1].c_str()),
                      "FE.ChangeMenu$ZNFEP.SelectLanguage");
    }
    ZNFE_MenuGraphic graphic;
    // A button naming no bitmap keeps its text label.
    ZNFE_ButtonEntity text;
    ZefPtr<ZNFE_MenuButtonDesc> plain(static_cast<ZNFE_MenuButtonDesc*>(ZNFE_MenuButtonDesc::sClass.CreateInstance()));
    plain->m_ResourceName = XString("FETXT.Language.English");
    text.SetDescription(plain.Get());
    text.Initialise();
    graphic.Add(&text);
    graphic.Refresh();
    EXPECT_EQ(graphic.GetShownImage(&text), nullptr);
}
