// The draw action's debug views: the identification palette and colour table, the mip-level
// copies and their cache slots, the handler swaps of the switches, the bound-sphere mesh, and
// what the spheres and the collision view send to OpenGL.
#include "tests/engine/render/RecordingOgl.h"
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/draw/XOglDebugViews.h"
#include "engine/render/draw/XOglDrawAction.h"
#include "engine/scene/data/game/XCollisionGeometry.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"

#include <cmath>
#include <set>

namespace {

// One size and the cache slot expected for it, with -1 for a size that gets no slot.
struct SlotCase
{
    uint32_t Width, Height;
    int Slot;
};

class DebugViewsTest : public RenderFrameTest
{
protected:
    XOglDrawAction* Draw() { return m_Render->GetDrawAction(); }
    // The handlers are refreshed before the lookup, so the answer takes in a switch that was set
    // just before.
    XActionHandler HandlerOf(XContainerClass& cls)
    {
        Draw()->RefreshHandlers();
        return Draw()->HandlerFor(cls.GetContainerId());
    }
};

} // namespace

// The index works as a three-digit number in base 5, and each digit plus one is multiplied by 51.
// Index 5 has the digits 0, 1, 0, which become 1, 2, 1 and so the bytes 33, 66, 33 below a full
// alpha.
TEST(DebugViews, PaletteEntriesCountUpInFiftyOneSteps)
{
    EXPECT_EQ(XOglDebugViews::PaletteEntry(0), 0xFF333333u);
    EXPECT_EQ(XOglDebugViews::PaletteEntry(1), 0xFF333366u);   // c = 2 in the first byte
    EXPECT_EQ(XOglDebugViews::PaletteEntry(5), 0xFF336633u);   // b = 2
    // The largest index is 4 * 25 + 4 * 5 + 4 = 124, where the three bytes reach 5 * 51 = 255.
    EXPECT_EQ(XOglDebugViews::PaletteEntry(124), 0xFFFFFFFFu); // a = b = c = 5
}

// The valid cases fit ten times the base-two logarithm of the width, plus that of the height, plus
// one. For 256 x 64 that is 8 * 10 + 6 + 1 = 87. A width of 512 or of 0 gets no slot.
TEST(DebugViews, MipViewSlotsFollowTheSize)
{
    const SlotCase cases[] = {{256, 64, 87}, {256, 128, 88}, {1, 1, 1}, {2, 1, 11}, {512, 512, -1}, {0, 4, -1}};
    for (const SlotCase& c : cases) {
        EXPECT_EQ(XOglDebugViews::MipViewSlot(c.Width, c.Height), c.Slot) << c.Width << "x" << c.Height;
    }
}

// New keys take the next colour in turn, and the turn runs on from frame to frame. EndFrame drops
// the keys that were not asked for since BeginFrame.
TEST(DebugViews, ColourIndicesWrapAndKeysNotDrawnForAFrameAreForgotten)
{
    XOglDebugViews views;
    views.BeginFrame();
    for (uintptr_t key = 1; key <= 125; ++key) {
        EXPECT_EQ(views.ColourIndexOf(key), uint32_t(key - 1));
    }
    // This is the 126th key, and with 125 colours it starts again at 0. Two keys can therefore
    // share a colour.
    EXPECT_EQ(views.ColourIndexOf(1000), 0u);
    EXPECT_EQ(views.ColourIndexOf(7), 6u); // a key drawn again keeps its colour
    views.EndFrame();
    // 125 keys and key 1000 make 126 entries; asking for key 7 a second time adds none.
    EXPECT_EQ(views.GetColourEntryCount(), 126u);

    views.BeginFrame();
    EXPECT_EQ(views.ColourIndexOf(7), 6u);
    views.EndFrame();
    EXPECT_EQ(views.GetColourEntryCount(), 1u);
    views.BeginFrame();
    // 126 colours have been handed out by now, so the next one is 126 % 125 = 1, not the 2 that
    // this key had at first.
    EXPECT_EQ(views.ColourIndexOf(3), 1u); // back after a frame away: a new colour
}

// The first loop checks the points, the second the indexes that join them into triangles.
TEST(DebugViews, TheSphereIsClosedAndOnTheUnitSphere)
{
    float points[XOglDebugViews::kSpherePoints][3];
    XOglDebugViews::BuildSpherePoints(points);
    for (const auto& p : points) {
        // The tolerance allows for rounding in the single-precision coordinates.
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-5f);
    }
    uint16_t indices[XOglDebugViews::kSphereIndices];
    XOglDebugViews::BuildSphereIndices(indices);
    // Each index is below the point count, so a set as large as that count means that no point is
    // left unused.
    std::set<uint16_t> used;
    for (uint16_t index : indices) {
        ASSERT_LT(index, XOglDebugViews::kSpherePoints);
        used.insert(index);
    }
    EXPECT_EQ(used.size(), size_t(XOglDebugViews::kSpherePoints));
    // Twenty triangles fill the top cap with indexes 0 to 59, so its last one starts at 57. It has
    // to return to point 1, the first of the ring, or the cap would keep a gap.
    EXPECT_EQ(indices[57], 0u); // the top cap's last triangle closes on point 1
    EXPECT_EQ(indices[59], 1u);
    // The last of the 1,080 / 3 = 360 triangles starts at index 1077.
    EXPECT_EQ(indices[1077], 181u); // the bottom cap's last triangle closes on point 180
    EXPECT_EQ(indices[1079], 180u);
}

// Each switch swaps handlers in the draw action when turned on and must bring the usual ones back
// when turned off.
TEST_F(DebugViewsTest, SwitchesSwapTheHandlersOnceAndBack)
{
    ASSERT_EQ(HandlerOf(XOglTextureMap::sClass), &XOglDrawAction::ApplyOglTextureMap);
    EXPECT_EQ(Draw()->SetShowMipLevels(true), S_OK);
    // The second call must change nothing. If it saved the current handler again it would save the
    // debug view, and turning the switch off could not bring the normal handler back.
    EXPECT_EQ(Draw()->SetShowMipLevels(true), S_OK);
    EXPECT_EQ(HandlerOf(XOglTextureMap::sClass), &XOglDebugViews::MipLevelView);
    EXPECT_EQ(Draw()->SetShowMipLevels(false), S_OK);
    EXPECT_EQ(HandlerOf(XOglTextureMap::sClass), &XOglDrawAction::ApplyOglTextureMap);
    // Turning off a switch that is already off must not disturb the normal handler either.
    EXPECT_EQ(Draw()->SetShowMipLevels(false), S_OK);
    EXPECT_EQ(HandlerOf(XOglTextureMap::sClass), &XOglDrawAction::ApplyOglTextureMap);

    EXPECT_EQ(Draw()->SetColourByShader(true), S_OK);
    EXPECT_EQ(HandlerOf(XSimpleShader::sClass), &XOglDebugViews::ColourByShaderView);
    EXPECT_EQ(HandlerOf(XMultiTexShader::sClass), &XOglDebugViews::ColourByShaderView);
    EXPECT_EQ(Draw()->SetColourByShader(false), S_OK);
    EXPECT_EQ(HandlerOf(XSimpleShader::sClass), &XOglDrawAction::ApplySimpleShader);

    // This switch replaces handlers of two kinds: the geometry is drawn in its own colour, and the
    // shader is skipped instead of applied. Both have to come back afterwards.
    EXPECT_EQ(Draw()->SetColourByGeometry(true), S_OK);
    EXPECT_EQ(HandlerOf(XIndexedTriangleSet::sClass), &XOglDebugViews::ColourByGeometryView);
    EXPECT_EQ(HandlerOf(XMultiTexShader::sClass), &XOglDebugViews::SkipShader);
    EXPECT_EQ(Draw()->SetColourByGeometry(false), S_OK);
    EXPECT_EQ(HandlerOf(XIndexedTriangleSet::sClass), &XOglDrawAction::DrawIndexedTriangles);
    EXPECT_EQ(HandlerOf(XMultiTexShader::sClass), &XOglDrawAction::ApplyMultiTexShader);
}

// The copies are kept by size. The 256 x 64 textures fall into slot 87 and share one copy, while
// the 256 x 128 one falls into slot 88 and gets its own.
TEST_F(DebugViewsTest, TexturesOfOneSizeShareOneColouredCopy)
{
    // The image keeps its default format, and its texels are not filled in because only the size
    // decides which copy is used.
    auto makeMap = [](uint16_t width, uint16_t height) {
        ZefPtr<XImage> image = Make<XImage>();
        image->m_Width = width;
        image->m_Height = height;
        image->m_MipLevels = 2;
        EXPECT_EQ(image->AllocateMipLevels(), S_OK);
        ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
        map->SetTexture(image.Get());
        return map;
    };
    ZefPtr<XOglTextureMap> a = makeMap(256, 64), b = makeMap(256, 64), c = makeMap(256, 128);
    XOglDebugViews& views = Draw()->DebugViews();
    XOglTextureMap* copy = views.MipViewMap(a.Get());
    ASSERT_NE(copy, a.Get());
    EXPECT_EQ(views.MipViewMap(b.Get()), copy);
    EXPECT_NE(views.MipViewMap(c.Get()), copy);
    XImage* coloured = copy->m_Texture;
    ASSERT_NE(coloured, a->m_Texture);
    EXPECT_EQ(coloured->m_Format, uint32_t(kImageFormat_A8R8G8B8));
    uint32_t size = 0;
    const uint8_t* level1 = coloured->GetData(1, 0, &size);
    ASSERT_NE(level1, nullptr);
    // Level 1 halves both sides of 256 x 64, which gives 128 x 32 texels of four bytes.
    ASSERT_EQ(size, 128u * 32u * 4u);
    // Looking at the last texel shows that the level is filled to its end: an opaque mid grey.
    EXPECT_EQ(std::vector<uint8_t>(level1 + size - 4, level1 + size), (std::vector<uint8_t>{128, 128, 128, 255}));
    EXPECT_EQ(a->m_Texture->m_Format, uint32_t(kImageFormat_R8G8B8)); // the original is untouched
}

// The triangle set has no indexes and so adds no DrawElements call; the one call recorded is the
// sphere's.
TEST_F(DebugViewsTest, BoundSpheresAreDrawnAfterTheShapes)
{
    ZefPtr<XTriangleSet> triangle = Triangles({0, 0, 10, 0, 5, 10}, -5);
    ZefPtr<XShape> shape = ShapeOf(triangle.Get());
    // The sphere view draws the bounds stored in the shape, so the test sets them by hand.
    shape->m_Bounds.Centre = {5.0f, 5.0f, -5.0f};
    shape->m_Bounds.Radius = 6.0f;
    Draw()->SetShowBoundSpheres(true);
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    const std::vector<std::string> draws = gl.Only({"DrawElements("});
    ASSERT_EQ(draws.size(), 1u);
    // 0x4 is GL_TRIANGLES and 0x438 is 1,080. Only the start of the text is compared, since the
    // rest of the call is not fixed by this test.
    EXPECT_EQ(draws[0].rfind("DrawElements(0x4,0x438,", 0), 0u) << draws[0]; // 1,080 indexes
    EXPECT_TRUE(Draw()->GetShowBoundSpheres());
    // The recorded spheres are used up by the traversal, so they do not pile up from one frame to
    // the next.
    EXPECT_EQ(Draw()->DebugViews().GetRecordedSphereCount(), 0u);
    Draw()->SetShowBoundSpheres(false);
}

// Drawing goes vertex by vertex here, so the recorded calls show exactly which triangles got
// through.
TEST_F(DebugViewsTest, CollisionTrianglesAreDrawnInColourAndBadIndexesLeftOut)
{
    ZefPtr<XCollisionGeometry> collision = Make<XCollisionGeometry>();
    // Nine floats are three vertices of x, y and z, so 0 to 2 are the valid vertex numbers.
    float* vertices = collision->m_Vertices.Edit(9);
    for (int i = 0; i < 9; ++i)
        vertices[i] = float(i) * 0.01f;
    // Two triangles: the first names vertices 0 to 2, the second a vertex beyond the array.
    uint16_t* indices = collision->m_Indices.Edit(8);
    // A triangle takes four entries, and the last three name its vertices. Vertex 9 in the second
    // group does not exist, so that whole triangle has to be dropped before the array is read.
    const uint16_t values[8] = {0, 0, 1, 2, 0, 0, 1, 9};
    std::copy(values, values + 8, indices);
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(collision.Get()), S_OK);
    // One triangle is left: three vertices, each with a colour of its own.
    EXPECT_EQ(gl.Only({"Vertex3f("}).size(), 3u);
    EXPECT_EQ(gl.Only({"Color3fv("}).size(), 3u);
    // One push and one pop: the view puts back the OpenGL attributes it changed.
    EXPECT_EQ(gl.Only({"PushAttrib(", "PopAttrib("}).size(), 2u);
}

// Collision triangles count apart from the scene's: the debug count takes them (the index entries
// over three, as drawn), the triangle count does not, and both start again at each traversal.
TEST_F(DebugViewsTest, CollisionTrianglesAreCountedApartFromTheScenes)
{
    ZefPtr<XCollisionGeometry> collision = Make<XCollisionGeometry>();
    float* vertices = collision->m_Vertices.Edit(9);
    for (int i = 0; i < 9; ++i)
        vertices[i] = float(i) * 0.01f;
    uint16_t* indices = collision->m_Indices.Edit(12);
    const uint16_t values[12] = {0, 0, 1, 2, 0, 2, 1, 0, 0, 1, 1, 2};
    std::copy(values, values + 12, indices);
    RecordingOgl gl;
    ASSERT_EQ(Draw()->Apply(collision.Get()), S_OK);
    // The 12 index entries over three give 4.
    EXPECT_EQ(Draw()->GetDebugTriangleCount(), 4u);
    EXPECT_EQ(Draw()->GetTriangleCount(), 0u);
    ZefPtr<XShape> shape = ShapeOf(Triangles({0, 0, 10, 0, 5, 10}, -5).Get());
    // The second traversal draws one ordinary triangle and no collision geometry, so a debug count
    // carried over from the first would show here.
    ASSERT_EQ(Draw()->Apply(shape.Get()), S_OK);
    EXPECT_EQ(Draw()->GetDebugTriangleCount(), 0u);
    EXPECT_EQ(Draw()->GetTriangleCount(), 1u);
}

// With colour by geometry, one geometry drawn under groups whose cores are of different classes
// gets a colour for each; under two groups with cores of one class it keeps one colour. The group
// key is back to 0 once a group's subtree is drawn.
TEST_F(DebugViewsTest, ColourByGeometryTellsOneGeometryApartUnderDifferentlyClassedCores)
{
    ZefPtr<XIndexedTriangleSet> set = Make<XIndexedTriangleSet>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    XVector3* p = coords->m_Coord.Edit(3);
    p[0] = {0, 0, -5};
    p[1] = {10, 0, -5};
    p[2] = {0, 10, -5};
    ZefPtr<XIndexSet> indexes = Make<XIndexSet>();
    const uint16_t values[3] = {0, 1, 2};
    std::copy(values, values + 3, indexes->m_Index.Edit(3));
    set->SetCoordSet(coords.Get());
    set->SetIndexSet(indexes.Get());
    set->m_PrimitiveCount = 1;
    ZefPtr<XShape> shape = ShapeOf(set.Get());
    // Both groups get the same shape as their child, so the geometry is one object and only the
    // core above it differs.
    auto groupWith = [&](XCore* core) {
        ZefPtr<XGroup> group = Make<XGroup>();
        group->SetCore(core);
        EXPECT_EQ(group->AddChild(shape.Get()), S_OK);
        return group;
    };
    struct Case
    {
        const char* name;
        ZefPtr<XCore> first, second;
        size_t colours;
    };
    // The new ZefPtr takes hold of the matrix before the temporary that made it is gone, and gives
    // it the base type that Case stores.
    auto matrix = [] { return ZefPtr<XCore>(Make<XMatrix>().Get()); };
    // The second case uses two separate XMatrix objects. One colour is expected all the same,
    // because the class of the core counts and not the object.
    const Case cases[] = {
        {"cores of two classes", Make<XCore>(), matrix(), 2},
        {"cores of one class", matrix(), matrix(), 1},
    };
    ASSERT_EQ(Draw()->SetColourByGeometry(true), S_OK);
    for (const Case& c : cases) {
        // The trace adds the case's name to a failure inside the loop.
        SCOPED_TRACE(c.name);
        ZefPtr<XGroup> root = Make<XGroup>();
        ZefPtr<XGroup> a = groupWith(c.first.Get()), b = groupWith(c.second.Get());
        ASSERT_EQ(root->AddChild(a.Get()), S_OK);
        ASSERT_EQ(root->AddChild(b.Get()), S_OK);
        RecordingOgl gl;
        ASSERT_EQ(Draw()->Apply(root.Get()), S_OK);
        // The one-triangle shape is drawn once under each group. This rules out that a single
        // colour merely comes from a single visit.
        EXPECT_EQ(Draw()->GetTriangleCount(), 2u);
        EXPECT_EQ(Draw()->DebugViews().GetColourEntryCount(), c.colours);
        EXPECT_EQ(Draw()->GetGroupKey(), 0);
        // The next traversal forgets the keys this one does not draw.
        ASSERT_EQ(Draw()->Apply(Make<XGroup>().Get()), S_OK);
    }
    // The normal handlers come back before the fixture is taken down.
    ASSERT_EQ(Draw()->SetColourByGeometry(false), S_OK);
}
