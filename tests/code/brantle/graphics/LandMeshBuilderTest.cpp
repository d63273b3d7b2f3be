// The land mesh builder of the display: known voxels give the expected faces, triangles and
// split by material; built sets carry the box of their positions; an empty frame gives no mesh;
// a carve queues its chunk again and the next pass rebuilds it; a pass builds one chunk, the
// latest queued first; hostile material counts stay within the tables; and the landscape graphic
// entity owns the builder and the lights.
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/graphics/LandChunkSurface.h"
#include "code/brantle/graphics/LandFringe.h"
#include "code/brantle/graphics/LandLighting.h"
#include "code/brantle/graphics/LandSceneMeshBuilder.h"
#include "code/brantle/graphics/LandscapeGraphicEntity.h"
#include "code/brantle/land/LandPointTest.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "code/brantle/land/ZNIndexedShape.h"
#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XImageFormat.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// The real triangles of a strip (repeated-index ones left out), each in drawing order: odd
// positions swap their first two corners as the renderer does.
std::vector<std::array<uint16_t, 3>> MeshTestTriangles(const std::vector<uint16_t>& strip)
{
    std::vector<std::array<uint16_t, 3>> out;
    for (size_t i = 2; i < strip.size(); ++i) {
        const uint16_t a = strip[i - 2], b = strip[i - 1], c = strip[i];
        if (a == b || b == c || a == c)
            continue;
        out.push_back(i % 2 == 0 ? std::array<uint16_t, 3>{a, b, c} : std::array<uint16_t, 3>{b, a, c});
    }
    return out;
}

XVector3 MeshTestCross(const XVector3& u, const XVector3& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Every triangle of both passes' strips, by position, in drawing order.
std::vector<std::array<XVector3, 3>> SurfaceTestTriangles(const LandChunkSurface& surface, bool secondPass = false)
{
    std::vector<std::array<XVector3, 3>> out;
    for (const LandStrip& strip : secondPass ? surface.SecondStrips : surface.Strips)
        for (const auto& t : MeshTestTriangles(strip.Indices))
            out.push_back({surface.Positions[t[0]], surface.Positions[t[1]], surface.Positions[t[2]]});
    return out;
}

// Edges, as pairs of positions rounded to 1/1024, that are not matched by the same edge run the
// other way in another triangle: none for a closed surface whose faces all turn the same way.
size_t SurfaceTestOpenEdges(const std::vector<std::array<XVector3, 3>>& triangles)
{
    auto key = [](const XVector3& p) {
        return std::array<long, 3>{std::lround(p.x * 1024), std::lround(p.y * 1024), std::lround(p.z * 1024)};
    };
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
    for (const auto& t : triangles)
        for (int i = 0; i < 3; ++i) {
            const auto a = key(t[size_t(i)]), b = key(t[size_t((i + 1) % 3)]);
            if (a == b)
                continue;
            auto reverse = edges.find({b, a});
            if (reverse != edges.end() && reverse->second > 0) {
                if (--reverse->second == 0)
                    edges.erase(reverse);
            } else {
                ++edges[{a, b}];
            }
        }
    size_t open = 0;
    for (const auto& e : edges)
        open += size_t(e.second);
    return open;
}

class LandMeshBuilderTest : public LandFixture
{
protected:
    LandMeshBuilderTest() : m_Real(std::make_unique<LandSceneMeshBuilder>()) {}
    ~LandMeshBuilderTest() override { m_Real.reset(); }

    XInteriorNode* SharedList() { return m_Land->GetQuickShapeList(0); }
    // The shapes of the shared first-pass list.
    std::vector<ZNIndexedShape*> SharedShapes()
    {
        std::vector<ZNIndexedShape*> shapes;
        for (uint32_t i = 0; i < SharedList()->GetChildCount(); ++i)
            shapes.push_back(static_cast<ZNIndexedShape*>(SharedList()->GetChild(i)));
        return shapes;
    }
    static std::vector<uint16_t> Strip(const ZNIndexedShape* shape)
    {
        const auto* set = static_cast<const XIndexedTriangleStripSet*>(shape->m_Geometry);
        const auto* indices = static_cast<const XIndexSet*>(set->m_IndexSet);
        const uint16_t* data = indices->m_Index.GetData();
        EXPECT_EQ(set->m_StripLength.GetCount(), 1u);
        EXPECT_EQ(set->m_StripLength[0], indices->m_Index.GetCount());
        return std::vector<uint16_t>(data, data + indices->m_Index.GetCount());
    }
    static const XVector3* Positions(const ZNIndexedShape* shape)
    {
        const auto* set = static_cast<const XIndexedTriangleStripSet*>(shape->m_Geometry);
        return static_cast<const XCoord3fSet*>(set->m_CoordSet)->m_Coord.GetData();
    }
    // A row of voxels along x, each word giving solidity and material.
    void BuildRow(const std::vector<uint32_t>& words, uint32_t z = 1)
    {
        ZefPtr<LandFrameStore> store = MakeStore("Row", uint32_t(words.size()), 1, z, 0);
        uint32_t* voxels = store->m_Voxels.Edit(uint32_t(words.size()) * z);
        for (uint32_t k = 0; k < z; ++k)
            for (size_t i = 0; i < words.size(); ++i)
                voxels[i + words.size() * k] = words[i];
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {store.Get()});
        Build(root.Get());
    }

    // A frame of the given size whose voxel (x, y, z) holds solid(x, y, z) (0 for none, else the
    // voxel word), one chunk's surface of it built with the frame's own transform.
    void BuildShape(uint32_t xs, uint32_t ys, uint32_t zs, const std::function<uint32_t(int, int, int)>& solid,
                    bool falloff = false, bool crinkle = false)
    {
        ZefPtr<LandFrameStore> store = MakeStore("Shape", xs, ys, zs, 0);
        uint32_t* voxels = store->m_Voxels.Edit(xs * ys * zs);
        for (uint32_t z = 0; z < zs; ++z)
            for (uint32_t x = 0; x < xs; ++x)
                for (uint32_t y = 0; y < ys; ++y)
                    voxels[y + ys * (x + xs * z)] = solid(int(x), int(y), int(z));
        store->m_EdgeFalloff = falloff;
        store->m_EdgeCrinkle = crinkle;
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {store.Get()});
        Build(root.Get());
    }
    // The surface of chunk c of the frame built last, built again on its own.
    bool Surface(uint32_t c, LandChunkSurface* out)
    {
        const auto& frames = GetLandscapeState().Frames;
        LandFramePseudoEntity* last = frames.empty() ? nullptr : frames.back();
        const PC_LandFrame* f = last != nullptr ? last->GetFrame() : nullptr;
        const PC_LandChunk* chunk = f != nullptr ? last->GetChunk(c) : nullptr;
        return f != nullptr && chunk != nullptr && BuildLandChunkSurface(*f, *chunk, f->m_Transform, {}, out);
    }

    std::unique_ptr<LandSceneMeshBuilder> m_Real;
};

TEST(LandStripTest, TrianglesJoinTheStripWithTheRepeatsTheirParityNeeds)
{
    struct Case
    {
        const char* Name;
        std::vector<uint16_t> Before;
        uint8_t Parity;
        uint16_t A, B, C;
        uint8_t P;
        std::vector<uint16_t> After;
    };
    const Case cases[] = {
        {"EmptyMatching", {}, 0, 1, 2, 3, 0, {1, 2, 3}},
        {"EmptyNotMatching", {}, 0, 1, 2, 3, 1, {1, 1, 2, 3}},
        {"SharesTheLastEdge", {1, 2, 3}, 1, 2, 3, 4, 1, {1, 2, 3, 4}},
        {"StartsAtTheLastIndex", {1, 2, 3}, 1, 3, 5, 6, 1, {1, 2, 3, 3, 5, 6}},
        {"StartsAtTheLastIndexNotMatching", {1, 2, 3}, 1, 3, 5, 6, 0, {1, 2, 3, 3, 3, 5, 6}},
        {"Elsewhere", {1, 2, 3}, 1, 7, 8, 9, 1, {1, 2, 3, 3, 7, 7, 8, 9}},
        {"ElsewhereNotMatching", {1, 2, 3}, 1, 7, 8, 9, 0, {1, 2, 3, 3, 7, 7, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        LandStrip strip;
        strip.Indices = c.Before;
        strip.Parity = c.Parity;
        StripAppendTriangle(strip, c.A, c.B, c.C, c.P);
        EXPECT_EQ(strip.Indices, c.After) << c.Name;
        EXPECT_EQ(strip.Parity, 1 - c.P) << c.Name;
        // The new triangle is drawn as given at parity 0 and with its first two corners swapped
        // at parity 1 (callers list odd triangles that way).
        const auto triangles = MeshTestTriangles(strip.Indices);
        ASSERT_FALSE(triangles.empty()) << c.Name;
        const auto last = triangles.back();
        const uint16_t first = c.P == 0 ? c.A : c.B, second = c.P == 0 ? c.B : c.A;
        const bool same = (last == std::array<uint16_t, 3>{first, second, c.C}) ||
                          (last == std::array<uint16_t, 3>{second, c.C, first}) ||
                          (last == std::array<uint16_t, 3>{c.C, first, second});
        EXPECT_TRUE(same) << c.Name;
    }
}

TEST_F(LandMeshBuilderTest, TwoVoxelsMakeOneClosedOutwardMeshSplitByMaterial)
{
    // Material 0: floor T0, walls and roof T1; material 1: floor T2. Every other material repeats
    // material 1, so three shaders exist.
    ZefPtr<XTextureStage> t[3];
    for (auto& texture : t)
        texture = ZefPtr<XTextureStage>(ZefNewSceneObject<XTextureStage>());
    m_Real->AddMaterial(t[0].Get(), t[1].Get(), t[1].Get(), nullptr, t[0].Get());
    for (uint32_t m = 1; m < kLandMeshMaterials; ++m)
        m_Real->AddMaterial(t[2].Get(), t[1].Get(), t[1].Get(), nullptr, t[2].Get());
    ASSERT_EQ(m_Real->GetShaderCount(), 3u);

    BuildRow({1u, 1u | (1u << 2)});
    PC_LandChunk* chunk = Frame(0)->GetChunk(0u);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->m_VertexCount, 40u);
    EXPECT_EQ(chunk->m_Flags & (kChunkQueuedForRebuild | kChunkQueuedForRelight | kChunkChanged), 0);
    ASSERT_NE(chunk->m_HighDetailGeometry, nullptr);

    const std::vector<ZNIndexedShape*> shapes = SharedShapes();
    ASSERT_EQ(shapes.size(), 3u);
    // Together the three shapes close the two voxels, every face turned outwards.
    const XVector3* positions = Positions(shapes[0]);
    std::vector<std::array<XVector3, 3>> all;
    float top = -1e9f;
    for (uint32_t v = 0; v < 40; ++v)
        top = std::max(top, positions[v].y);
    for (uint32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(shapes[s]->m_Index, s);
        const auto triangles = MeshTestTriangles(Strip(shapes[s]));
        EXPECT_GT(triangles.size(), 0u) << s;
        for (const auto& t : triangles)
            all.push_back({positions[t[0]], positions[t[1]], positions[t[2]]});
    }
    EXPECT_EQ(SurfaceTestOpenEdges(all), 0u);
    // The floors of the two materials lie at the top.
    for (uint32_t s : {0u, 2u})
        for (uint16_t index : Strip(shapes[s]))
            EXPECT_EQ(positions[index].y, top) << s;
}

TEST_F(LandMeshBuilderTest, BuiltSetsKeepTheBoxOfTheirPositionsAndBoundTheirShapesAsAScanWould)
{
    BuildRow({1u, 1u | (1u << 2), 1u}, 2);
    const std::vector<ZNIndexedShape*> shapes = SharedShapes();
    ASSERT_FALSE(shapes.empty());
    const auto* coords = static_cast<const XCoord3fSet*>(static_cast<XGeoSet*>(shapes[0]->m_Geometry)->m_CoordSet);
    XBoundBox box;
    box.FromPoints(coords->m_Coord.GetData(), coords->m_Coord.GetCount());
    ASSERT_FALSE(box.IsEmpty());
    ZefPtr<XBoundAction> bound(ZefNewSceneObject<XBoundAction>());
    for (ZNIndexedShape* shape : shapes) {
        auto* set = static_cast<XGeoSet*>(shape->m_Geometry);
        EXPECT_EQ(set->m_BoundMode, uint32_t(kUpdateModeStatic));
        EXPECT_EQ(set->m_BoundBox.Min.x, box.Min.x);
        EXPECT_EQ(set->m_BoundBox.Min.y, box.Min.y);
        EXPECT_EQ(set->m_BoundBox.Min.z, box.Min.z);
        EXPECT_EQ(set->m_BoundBox.Max.x, box.Max.x);
        EXPECT_EQ(set->m_BoundBox.Max.y, box.Max.y);
        EXPECT_EQ(set->m_BoundBox.Max.z, box.Max.z);
        // The shape's sphere is the one a scan of the positions gives.
        ASSERT_EQ(bound->Apply(shape), S_OK);
        const XBoundSphere kept = shape->m_Bounds;
        set->m_BoundMode = kUpdateModeDynamic;
        ASSERT_EQ(bound->Apply(shape), S_OK);
        EXPECT_EQ(kept.Radius, shape->m_Bounds.Radius);
        EXPECT_EQ(kept.Centre.x, shape->m_Bounds.Centre.x);
        EXPECT_EQ(kept.Centre.y, shape->m_Bounds.Centre.y);
        EXPECT_EQ(kept.Centre.z, shape->m_Bounds.Centre.z);
    }
}

TEST_F(LandMeshBuilderTest, AnEmptyChunkMakesNoMeshAndAnEmptiedFrameLosesItsMesh)
{
    // Two chunks along x; only the first holds a voxel.
    std::vector<uint32_t> row(14, 0u);
    row[0] = 1u;
    BuildRow(row);
    PC_LandChunk* full = Frame(0)->GetChunk(0u);
    PC_LandChunk* empty = Frame(0)->GetChunk(1u);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_HighDetailGeometry, nullptr);
    EXPECT_EQ(empty->m_VertexCount, 0u);
    EXPECT_EQ(empty->GetChildCount(), 0u);
    EXPECT_EQ(full->m_VertexCount, 18u);
    EXPECT_EQ(SharedList()->GetChildCount(), 1u);

    // Removing the last voxel: the rebuild leaves the chunk without a mesh.
    ASSERT_TRUE(Frame(0)->ClearVoxel(Frame(0)->GetBaseVoxelId()));
    EXPECT_TRUE(m_Real->FlushRebuilds(true, 10));
    EXPECT_EQ(full->m_HighDetailGeometry, nullptr);
    EXPECT_EQ(full->m_VertexCount, 0u);
    EXPECT_EQ(SharedList()->GetChildCount(), 0u);

    // A frame counted as holding nothing solid loses its meshes without a build.
    Frame(0)->GetFrame()->m_SolidVoxelCount = 0;
    const uint32_t built = m_Real->GetChunksBuilt();
    Frame(0)->QueueAllChunks();
    EXPECT_FALSE(m_Real->FlushRebuilds(true, 10));
    EXPECT_TRUE(m_Real->GetRebuildQueue().empty());
    EXPECT_EQ(m_Real->GetChunksBuilt(), built);
}

TEST_F(LandMeshBuilderTest, ACarveQueuesTheChunkAndTheNextPassRebuildsIt)
{
    BuildRow({1u, 1u, 1u});
    PC_LandChunk* chunk = Frame(0)->GetChunk(0u);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->m_VertexCount, 62u);
    ASSERT_EQ(SharedList()->GetChildCount(), 1u);
    const XNode* before = SharedList()->GetChild(0);

    ASSERT_TRUE(Frame(0)->ClearVoxel(VoxelId(Frame(0)->GetBaseVoxelId() + 1)));
    ASSERT_EQ(m_Real->GetRebuildQueue().size(), 1u);
    EXPECT_EQ(m_Real->GetRebuildQueue()[0].Chunk, chunk);
    EXPECT_TRUE(m_Real->FlushRebuilds(true, 10));
    EXPECT_EQ(chunk->m_VertexCount, 36u); // two lone voxels
    // The old shape left the shared list; the new one is there once.
    ASSERT_EQ(SharedList()->GetChildCount(), 1u);
    EXPECT_NE(SharedList()->GetChild(0), before);
    EXPECT_EQ(MeshTestTriangles(Strip(SharedShapes()[0])).size(), 32u);
    // The relight that followed finishes in the next pass, which builds nothing.
    EXPECT_FALSE(m_Real->FlushRebuilds(true, 10));
    EXPECT_TRUE(m_Real->GetRelightQueue().empty());
    EXPECT_EQ(chunk->m_Flags & (kChunkQueuedForRebuild | kChunkQueuedForRelight), 0);
}

TEST_F(LandMeshBuilderTest, APassBuildsOneChunkTheLatestQueuedFirst)
{
    std::vector<uint32_t> row(14, 1u);
    BuildRow(row, 14); // two by two chunks
    const uint32_t built = m_Real->GetChunksBuilt();
    EXPECT_EQ(built, 4u);
    Frame(0)->QueueAllChunks();
    ASSERT_EQ(m_Real->GetRebuildQueue().size(), 4u);
    // Queueing again adds nothing.
    Frame(0)->QueueAllChunks();
    ASSERT_EQ(m_Real->GetRebuildQueue().size(), 4u);
    for (uint32_t pass = 0; pass < 4; ++pass) {
        const PC_LandChunk* latest = m_Real->GetRebuildQueue().back().Chunk;
        EXPECT_TRUE(m_Real->FlushRebuilds(true, 10)) << pass;
        EXPECT_EQ(m_Real->GetChunksBuilt(), built + pass + 1) << pass;
        EXPECT_EQ(m_Real->GetRebuildQueue().size(), 3u - pass) << pass;
        for (const auto& entry : m_Real->GetRebuildQueue())
            EXPECT_NE(entry.Chunk, latest) << pass;
    }
    EXPECT_EQ(m_Real->GetRelightQueue().size(), 4u);
    EXPECT_FALSE(m_Real->FlushRebuilds(true, 10));
    EXPECT_EQ(m_Real->GetLastRayBudget(), 10u);
    // Without lighting allowed the relights wait; FinishWork ends them.
    Frame(0)->QueueAllChunks();
    while (m_Real->FlushRebuilds(false, 10)) {
    }
    EXPECT_EQ(m_Real->GetRelightQueue().size(), 4u);
    m_Real->FinishWork();
    EXPECT_TRUE(m_Real->GetRelightQueue().empty());
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(Frame(0)->GetChunk(c)->m_Flags & (kChunkQueuedForRebuild | kChunkQueuedForRelight), 0) << c;
}

TEST(LandBatchStripTest, JoinedStripsStartAtEvenPlacesAndStayInsideTheLimits)
{
    struct Case
    {
        const char* Name;
        std::vector<uint16_t> Joined;
        std::vector<uint16_t> Next;
        uint16_t Offset;
        bool Fits;
        std::vector<uint16_t> After;
    };
    const Case cases[] = {
        {"IntoEmpty", {}, {0, 1, 2}, 5, true, {5, 6, 7}},
        {"NothingToAdd", {1, 2, 3}, {}, 5, true, {1, 2, 3}},
        {"AfterEvenLength", {0, 1, 2, 3}, {0, 1, 2}, 10, true, {0, 1, 2, 3, 3, 10, 10, 11, 12}},
        {"AfterOddLength", {0, 1, 2}, {0, 1, 2}, 10, true, {0, 1, 2, 2, 2, 10, 10, 11, 12}},
        {"PastTheIndexRange", {0, 1, 2}, {0, 1, 2}, 0xFFFE, false, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> joined = c.Joined;
        EXPECT_EQ(JoinBatchStrip(&joined, c.Next, c.Offset), c.Fits) << c.Name;
        EXPECT_EQ(joined, c.After) << c.Name;
    }
    // A strip that would pass the strip limit is refused whole.
    std::vector<uint16_t> joined(kLandStripLimit - 3, 1);
    EXPECT_FALSE(JoinBatchStrip(&joined, {0, 1, 2}, 0));
    EXPECT_EQ(joined.size(), kLandStripLimit - 3);
}

TEST_F(LandMeshBuilderTest, ASiblingBatchIsOneMeshThatACarveRebuildsAndARelightRetraces)
{
    // Three small frames of one material, side by side: the land draws them as one batch.
    {
        std::vector<ZefPtr<LandFrameStore>> stores;
        std::vector<LandFrameStore*> children;
        for (int i = 0; i < 3; ++i) {
            stores.push_back(MakeStore("Piece", 2, 1, 1, 1u));
            stores.back()->m_Position = {float(10 * i), 0.0f, 0.0f};
            children.push_back(stores.back().Get());
        }
        ZefPtr<LandFrameStore> root = MakeRoot("Level", children);
        Build(root.Get());
    }
    const PC_LandFrame* first = Frame(0)->GetFrame();
    ASSERT_EQ(first->m_Siblings.GetCount(), 3u);
    LandFramePseudoEntity* head = GetLandFrame(first->m_Siblings[0]);
    ASSERT_NE(head, nullptr);
    PC_LandChunk* headChunk = head->GetChunk(0u);
    std::vector<PC_LandChunk*> members;
    uint32_t total = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        members.push_back(GetLandFrame(first->m_Siblings[i])->GetChunk(0u));
        total += members.back()->m_VertexCount;
        if (members.back() != headChunk)
            EXPECT_EQ(members.back()->m_HighDetailGeometry, nullptr) << "a member draws through the batch";
    }
    const uint32_t each = members[0]->m_VertexCount;
    ASSERT_GT(each, 0u);
    EXPECT_EQ(headChunk->m_SiblingVertexCount, total);
    ASSERT_NE(headChunk->m_HighDetailGeometry, nullptr);
    ASSERT_EQ(headChunk->m_QuickAccessCoordSet->GetClass(), &XCoord3fSet::sClass);
    EXPECT_EQ(static_cast<XCoord3fSet*>(headChunk->m_QuickAccessCoordSet)->m_Coord.GetCount(), total);
    // One strip for the one shader; the joints draw nothing, and each member's triangles keep
    // their winding: the same shapes give the same triangles, moved by their vertex offset.
    ASSERT_EQ(SharedShapes().size(), 1u);
    const auto triangles = MeshTestTriangles(Strip(SharedShapes()[0]));
    std::vector<std::vector<std::array<uint16_t, 3>>> perMember(3);
    for (const auto& t : triangles) {
        const uint32_t k = t[0] / each;
        ASSERT_LT(k, 3u);
        EXPECT_EQ(t[1] / each, k);
        EXPECT_EQ(t[2] / each, k);
        perMember[k].push_back({uint16_t(t[0] - k * each), uint16_t(t[1] - k * each), uint16_t(t[2] - k * each)});
    }
    EXPECT_FALSE(perMember[0].empty());
    EXPECT_EQ(perMember[1], perMember[0]);
    EXPECT_EQ(perMember[2], perMember[0]);

    // A carve in the last member rebuilds the batch through its head; the batch is relit after and
    // takes a later relight again.
    LandFramePseudoEntity* last = GetLandFrame(first->m_Siblings[2]);
    ASSERT_TRUE(last->ClearVoxel(VoxelId(last->GetBaseVoxelId() + 1)));
    ASSERT_EQ(m_Real->GetRebuildQueue().size(), 1u);
    EXPECT_EQ(m_Real->GetRebuildQueue()[0].Chunk, headChunk);
    for (int pass = 0; pass < 100 && m_Real->FlushRebuilds(true, 10); ++pass) {
    }
    EXPECT_LT(members[2]->m_VertexCount, each);
    EXPECT_EQ(headChunk->m_SiblingVertexCount, 2 * each + members[2]->m_VertexCount);
    EXPECT_EQ(SharedShapes().size(), 1u);
    EXPECT_EQ(headChunk->m_Flags & (kChunkQueuedForRebuild | kChunkQueuedForRelight), 0);

    // A member whose shadow records lost their voxels is traced again through the batch: with
    // the sun straight above and nothing over the pieces, every vertex sees the sky.
    uint16_t* ids = members[1]->m_ShadingVoxelIds.Edit(members[1]->m_ShadingVoxelIds.GetCount());
    ASSERT_NE(ids, nullptr);
    for (uint32_t v = 0; v < members[1]->m_VertexCount; ++v)
        ids[v] = 0xFFFF;
    m_Real->QueueChunkRelight(GetLandFrame(first->m_Siblings[1]), members[1]);
    ASSERT_EQ(m_Real->GetRelightQueue().size(), 1u);
    EXPECT_EQ(m_Real->GetRelightQueue()[0].Chunk, headChunk);
    EXPECT_EQ(headChunk->m_VerticesToShadow, headChunk->m_SiblingVertexCount);
    for (int pass = 0; pass < 100 && m_Real->FlushRebuilds(true, 4); ++pass) {
    }
    for (uint32_t v = 0; v < members[1]->m_VertexCount; ++v)
        EXPECT_EQ(members[1]->m_ShadingVoxelIds[v], 0u) << v;
    EXPECT_EQ(headChunk->m_Flags & kChunkQueuedForRelight, 0);
    m_Real->QueueChunkRelight(head, headChunk);
    EXPECT_EQ(m_Real->GetRelightQueue().size(), 1u) << "the finished relight let go of its mark";
}

TEST_F(LandMeshBuilderTest, AFringeShaderTestsItsClearTexelsAway)
{
    ZefPtr<XTextureStage> texture(ZefNewSceneObject<XTextureStage>());
    m_Real->AddMaterial(texture.Get(), texture.Get(), texture.Get(), texture.Get(), texture.Get());
    m_Real->AddMaterial(texture.Get(), texture.Get(), texture.Get(), nullptr, texture.Get());
    EXPECT_EQ(m_Real->GetFringeShader(1), nullptr);
    XSimpleShader* shader = m_Real->GetFringeShader(0);
    ASSERT_NE(shader, nullptr);
    const XAlphaTest* test = nullptr;
    bool blended = false;
    for (uint32_t i = 0; i < shader->m_Attributes.GetCount(); ++i) {
        XAttribute* attribute = shader->m_Attributes[i];
        if (attribute->GetClass()->IsDerivedFrom(&XAlphaTest::sClass))
            test = static_cast<const XAlphaTest*>(attribute);
        blended = blended || attribute->GetClass()->IsDerivedFrom(&XBlendModeGL::sClass);
    }
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->m_Enable);
    EXPECT_EQ(test->m_CompareFunction, kCompareFunctionGreater);
    EXPECT_EQ(test->m_RefValue, 0.0f);
    EXPECT_TRUE(blended);
}

TEST_F(LandMeshBuilderTest, HostileMaterialCountsStayInsideTheTables)
{
    // 300 materials of four new textures each: only 128 materials are taken, and the shader
    // numbers stay below 256.
    std::vector<ZefPtr<XTextureStage>> textures;
    for (int m = 0; m < 300; ++m) {
        XTextureStage* four[4];
        for (auto& texture : four) {
            textures.emplace_back(ZefNewSceneObject<XTextureStage>());
            texture = textures.back().Get();
        }
        m_Real->AddMaterial(four[0], four[1], four[2], nullptr, four[3]);
    }
    EXPECT_EQ(m_Real->GetMaterialCount(), kLandMeshMaterials);
    EXPECT_LE(m_Real->GetShaderCount(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_LT(m_Real->GetTables().Floor[i], m_Real->GetShaderCount());
        EXPECT_LT(m_Real->GetTables().Wall[i], m_Real->GetShaderCount());
    }
    // A chunk still builds with every face in a shader of its own material.
    BuildRow({1u | (5u << 2)});
    EXPECT_EQ(Frame(0)->GetChunk(0u)->m_VertexCount, 18u);
    m_Real->ClearMaterials();
    EXPECT_EQ(m_Real->GetMaterialCount(), 0u);
    // A zero sun vector is refused.
    m_Real->SetSunVector(0, 0, 0);
    EXPECT_EQ(m_Real->GetSunVector().y, -1.0f);
}

TEST_F(LandMeshBuilderTest, TheCornerClassTableIsTheLandsOwn)
{
    for (uint32_t mask = 0; mask < 256; ++mask)
        EXPECT_EQ(m_Real->GetCornerClassTable()[mask], LandVoxelShape::MaskClass(mask)) << mask;
    EXPECT_EQ(m_Real->GetCornerClassTable()[0x11], 7);
    EXPECT_EQ(m_Real->GetCornerClassTable()[0x0F], 4);
}

// The entity makes its own builder.
class LandscapeGraphicTest : public LandMeshBuilderTest
{
protected:
    LandscapeGraphicTest() { m_Real.reset(); }
};

// The effects the landscape's decorations started and stopped.
class LandEmitterEffects : public ZNParticleEffects
{
public:
    uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId owner) override
    {
        Started.push_back(std::string(effect) + " at " + std::to_string(int(position.x)) + " by " +
                          std::to_string(owner));
        return Started.size() + 100;
    }
    void DeleteParticleEffect(uint32_t effect) override { Deleted.push_back(effect); }
    std::vector<std::string> Started;
    std::vector<uint32_t> Deleted;
};

TEST_F(LandscapeGraphicTest, ADecorationsEmitterStartsItsEffectAndTheEffectsGoWithTheEntity)
{
    LandEmitterEffects effects;
    ZNSetParticleEffects(&effects);
    ZefPtr<LandscapeGraphicEntity> entity(
        static_cast<LandscapeGraphicEntity*>(LandscapeGraphicEntity::sClass.CreateInstance()));
    const TaskId task = m_Manager->AddTask(entity.Get());
    ASSERT_NE(task, kNoTask);
    LandPresentation* land = GetLandPresentation();
    ASSERT_EQ(land, static_cast<LandPresentation*>(entity.Get()));
    const uint32_t smoke = land->CreateEmitter({5, 0, 0}, "ZNP_ChimneySmoke");
    const uint32_t fire = land->CreateEmitter({9, 0, 0}, "ZNP_Torch");
    EXPECT_EQ(land->CreateEmitter({1, 0, 0}, ""), 0u) << "no effect named";
    EXPECT_EQ(effects.Started, (std::vector<std::string>{"ZNP_ChimneySmoke at 5 by " + std::to_string(task),
                                                         "ZNP_Torch at 9 by " + std::to_string(task)}));
    EXPECT_EQ(entity->GetEmitterCount(), 2u);
    land->DeleteEmitter(smoke, false);
    land->DeleteEmitter(smoke, false); // gone already: nothing
    land->DeleteEmitter(7, true);      // not the landscape's: nothing
    EXPECT_EQ(effects.Deleted, (std::vector<uint32_t>{smoke}));
    // The entity's end stops what still runs.
    m_Manager->RemoveAllTasks();
    EXPECT_EQ(effects.Deleted, (std::vector<uint32_t>{smoke, fire}));
    EXPECT_EQ(GetLandPresentation()->CreateEmitter({0, 0, 0}, "ZNP_Torch"), 0u) << "no landscape graphic: none";
    ZNSetParticleEffects(nullptr);
    // Without a particle handler there is no effect.
    ZefPtr<LandscapeGraphicEntity> again(
        static_cast<LandscapeGraphicEntity*>(LandscapeGraphicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(again.Get()), kNoTask);
    EXPECT_EQ(again->CreateEmitter({0, 0, 0}, "ZNP_Torch"), 0u);
    EXPECT_EQ(effects.Started.size(), 2u);
}

TEST_F(LandscapeGraphicTest, TheEntityOwnsTheBuilderWhileItLives)
{
    ZefPtr<LandscapeGraphicEntity> entity(
        static_cast<LandscapeGraphicEntity*>(LandscapeGraphicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(entity.Get()), kNoTask);
    ASSERT_NE(entity->GetBuilder(), nullptr);
    EXPECT_EQ(GetLandMeshBuilder(), static_cast<LandMeshBuilder*>(entity->GetBuilder()));
    EXPECT_EQ(LandscapeGraphicEntity::GetLive(), entity.Get());
    // A material file that does not open still gives the builder 128 materials.
    EXPECT_EQ(entity->LoadMaterials("Maps/NoSuchLevel.mat"), E_FAIL);
    EXPECT_EQ(entity->GetBuilder()->GetMaterialCount(), kLandMeshMaterials);
    EXPECT_EQ(entity->LoadMaterials(nullptr), E_FAIL);

    // Thirty lights, then none; a removed light frees its slot.
    for (uint32_t i = 0; i < kLandPointLights; ++i)
        EXPECT_EQ(entity->AddPointLight({float(i), 0, 0}, true, 0x00FF00u, 5.0f), uint8_t(i));
    EXPECT_EQ(entity->AddPointLight({0, 0, 0}, true, 0x0000FFu, 5.0f), kNoLandPointLight);
    entity->RemovePointLight(7);
    EXPECT_EQ(entity->AddPointLight({0, 0, 0}, true, 0x0000FFu, 5.0f), 7);
    entity->RemovePointLight(200);
    EXPECT_EQ(entity->GetPointLight(200), nullptr);

    // A light reaching a chunk's sphere marks the chunk and queues its rebuild; one short of
    // it does not.
    for (uint8_t i = 0; i < kLandPointLights; ++i)
        entity->RemovePointLight(i);
    BuildRow({1u});
    PC_LandChunk* chunk = Frame(0)->GetChunk(0u);
    const XVector3 centre = chunk->m_Bounds.Centre - GetLandscapeState().LandOffset;
    const float radius = chunk->m_Bounds.Radius;
    const uint8_t far = entity->AddPointLight(centre + XVector3{radius + 2.5f, 0, 0}, true, 0x00FF00u, 2.0f);
    entity->AssignPointLightsToChunks();
    EXPECT_EQ(chunk->m_PointLightIndex, kNoLandPointLight);
    const uint8_t near = entity->AddPointLight(centre + XVector3{radius + 1.5f, 0, 0}, true, 0x00FF00u, 2.0f);
    entity->AssignPointLightsToChunks();
    EXPECT_EQ(chunk->m_PointLightIndex, near);
    EXPECT_NE(chunk->m_Flags & kChunkChanged, 0);
    ASSERT_EQ(entity->GetBuilder()->GetRebuildQueue().size(), 1u);
    EXPECT_EQ(entity->GetPointLight(near)->Chunks.size(), 1u);
    EXPECT_TRUE(entity->GetPointLight(far)->Chunks.empty());
    // Switching the light queues the chunk for recolouring, which the next pass finishes.
    while (entity->GetBuilder()->FlushRebuilds(true, 10)) {
    }
    entity->SwitchPointLight(near, false);
    EXPECT_EQ(entity->GetBuilder()->GetRecolourQueue().size(), 1u);
    EXPECT_TRUE(entity->GetBuilder()->FlushRebuilds(true, 10));
    EXPECT_TRUE(entity->GetBuilder()->GetRecolourQueue().empty());

    // A frame that leaves takes its chunks out of the lights' lists: switching the light back on
    // queues nothing of it.
    m_Land->RemoveLandFrame(0);
    EXPECT_TRUE(entity->GetPointLight(near)->Chunks.empty());
    entity->SwitchPointLight(near, true);
    EXPECT_TRUE(entity->GetBuilder()->GetRecolourQueue().empty());

    // The frame's flush is the entity's update.
    BuildRow({1u});
    Frame(GetLandFrameCount() - 1)->QueueAllChunks();
    const uint32_t built = entity->GetBuilder()->GetChunksBuilt();
    EXPECT_EQ(entity->Update(0), kTaskEveryFrame);
    EXPECT_EQ(entity->GetBuilder()->GetChunksBuilt(), built + 1);
    EXPECT_EQ(entity->GetBuilder()->GetLastRayBudget(), 10u);
    // Clearing the whole land takes its shapes out of the shared list.
    EXPECT_GT(m_Land->GetQuickShapeList(0)->GetChildCount(), 0u);
    m_Land->ClearLand();
    EXPECT_EQ(m_Land->GetQuickShapeList(0)->GetChildCount(), 0u);

    m_Manager->RemoveAllTasks();
    EXPECT_EQ(LandscapeGraphicEntity::GetLive(), nullptr);
    EXPECT_EQ(GetLandMeshBuilder(), static_cast<LandMeshBuilder*>(GetRecordingLandMeshBuilder()));
}

} // namespace

TEST(LandLightingTest, GradientsComeFromEveryEighthTexelOfTheFirstRow)
{
    // An R8G8B8 row of 256 texels whose texel x is (x, 255 - x, 7); a second row is ignored.
    ZefPtr<XImage> image(ZefNewSceneObject<XImage>());
    image->m_Width = 256;
    image->m_Height = 2;
    image->m_Format = kImageFormat_R8G8B8;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    uint32_t size = 0;
    uint8_t* texels = image->GetData(0, 0, &size);
    ASSERT_NE(texels, nullptr);
    for (uint32_t x = 0; x < 256; ++x) {
        texels[x * 3] = uint8_t(x);
        texels[x * 3 + 1] = uint8_t(255 - x);
        texels[x * 3 + 2] = 7;
    }
    LandPalette palette = LandDefaultPalette();
    ASSERT_TRUE(LandPaletteFromImage(image.Get(), &palette));
    for (uint32_t i = 0; i < kLandPaletteSize; ++i) {
        EXPECT_EQ(palette.Colour[i].r, 8 * i);
        EXPECT_EQ(palette.Colour[i].g, 255 - 8 * i);
        EXPECT_EQ(palette.Colour[i].b, 7);
        EXPECT_EQ(palette.Colour[i].a, 0);
    }
    // Too narrow, another format or none: the palette stays.
    const LandPalette before = palette;
    ZefPtr<XImage> narrow(ZefNewSceneObject<XImage>());
    narrow->m_Width = 64;
    narrow->m_Height = 1;
    ASSERT_EQ(narrow->AllocateMipLevels(), S_OK);
    EXPECT_FALSE(LandPaletteFromImage(narrow.Get(), &palette));
    image->m_Format = kImageFormat_R5G6B5;
    EXPECT_FALSE(LandPaletteFromImage(image.Get(), &palette));
    EXPECT_FALSE(LandPaletteFromImage(nullptr, &palette));
    EXPECT_EQ(std::memcmp(&before, &palette, sizeof palette), 0);
}

TEST(LandLightingTest, LightWordsFollowTheTurnedNormalAndColoursAddTheSideGradient)
{
    const XVector3 up = {0, 1, 0};
    XMatrix43 scaled = XMatrix43::Identity;
    scaled.SetScale(8, 8, 8);
    struct Case
    {
        const char* Name;
        XVector3 Normal;
        const XMatrix43* Transform;
        uint32_t Sun, Side;
    };
    const Case cases[] = {
        {"Up", {0, 1, 0}, &XMatrix43::Identity, 255, 128},    {"Down", {0, -1, 0}, &XMatrix43::Identity, 1, 128},
        {"PlusX", {1, 0, 0}, &XMatrix43::Identity, 128, 255}, {"MinusXScaled", {-2, 0, 0}, &scaled, 128, 1},
        {"Zero", {0, 0, 0}, &XMatrix43::Identity, 128, 128},
    };
    for (const Case& c : cases) {
        const uint32_t word = LandLightWord(c.Normal, *c.Transform, up, 127);
        EXPECT_EQ(word & 0xFF, c.Sun) << c.Name;
        EXPECT_EQ((word >> 8) & 0xFF, 127u) << c.Name;
        EXPECT_EQ(word >> 24, c.Side) << c.Name;
    }
    // A yaw of a quarter turn takes a +x normal to -z: no side term left.
    XMatrix43 yaw = XMatrix43::Identity;
    yaw.SetRotation(0, 1, 0, 1.5707963f);
    EXPECT_NEAR(double(LandLightWord({1, 0, 0}, yaw, up, 0) >> 24), 128.0, 1.0);

    LandPalette main = LandDefaultPalette(), side = LandNeutralSidePalette();
    main.Colour[31] = {250, 100, 20, 0};
    side.Colour[31] = {200, 100, 60, 0};
    const ZefColor4ub lit = LandVertexColour(255u | (254u << 8) | (255u << 24), main, side);
    EXPECT_EQ(lit.r, 255); // 250 + 200 - 128, clamped
    EXPECT_EQ(lit.g, 72);
    EXPECT_EQ(lit.b, 0); // 20 + 60 - 128, clamped
    EXPECT_EQ(lit.a, 254);
    // A neutral side gradient leaves the main colour as it is.
    const ZefColor4ub plain = LandVertexColour(255u | (128u << 24), main, LandNeutralSidePalette());
    EXPECT_EQ(plain.r, 250);
    EXPECT_EQ(plain.g, 100);
    EXPECT_EQ(plain.b, 20);
}

TEST_F(LandMeshBuilderTest, HandMadeShapesMakeClosedSurfacesTurnedOutwards)
{
    struct Case
    {
        const char* Name;
        uint32_t X, Y, Z;
        std::function<uint32_t(int, int, int)> Solid;
        bool Falloff, Crinkle;
        uint32_t Vertices;
    };
    const Case cases[] = {
        {"OneVoxel", 1, 1, 1, [](int, int, int) { return 1u; }, false, false, 18},
        {"OneVoxelRounded", 1, 1, 1, [](int, int, int) { return 1u; }, true, true, 18},
        {"Row", 3, 1, 1, [](int, int, int) { return 1u; }, false, false, 0},
        {"Block", 3, 3, 3, [](int, int, int) { return 1u; }, false, false, 0},
        {"BlockRounded", 3, 3, 3, [](int, int, int) { return 1u; }, true, true, 0},
        {"Ell", 3, 2, 3, [](int x, int y, int z) { return uint32_t(x == 0 || (z == 0 && y == 0)); }, false, false, 0},
        {"Steps", 4, 4, 2, [](int x, int y, int) { return uint32_t(y <= x); }, true, false, 0},
        {"Ring", 3, 1, 3, [](int x, int, int z) { return uint32_t(!(x == 1 && z == 1)); }, false, false, 0},
        {"LoneColumnOnASlab", 3, 2, 3, [](int x, int y, int z) { return uint32_t(y == 0 || (x == 1 && z == 1)); }, true,
         false, 0},
    };
    for (const Case& c : cases) {
        BuildShape(c.X, c.Y, c.Z, c.Solid, c.Falloff, c.Crinkle);
        LandChunkSurface surface;
        ASSERT_TRUE(Surface(0, &surface)) << c.Name;
        if (c.Vertices != 0) {
            EXPECT_EQ(surface.GetVertexCount(), c.Vertices) << c.Name;
        }
        EXPECT_EQ(surface.DroppedVertices + surface.DroppedTriangles, 0u) << c.Name;
        const auto triangles = SurfaceTestTriangles(surface);
        EXPECT_GT(triangles.size(), 0u) << c.Name;
        EXPECT_EQ(SurfaceTestOpenEdges(triangles), 0u) << c.Name;
        // Every index names a vertex, and every height is a multiple of an eighth.
        for (const LandStrip& strip : surface.Strips)
            for (uint16_t i : strip.Indices)
                ASSERT_LT(i, surface.GetVertexCount()) << c.Name;
        for (const XVector3& p : surface.Positions)
            EXPECT_EQ(p.y * 8.0f, std::floor(p.y * 8.0f)) << c.Name;
        // The enclosed volume is positive: the faces turn outwards.
        double volume = 0;
        for (const auto& t : triangles) {
            const XVector3 n = MeshTestCross(t[1] - t[0], t[2] - t[0]);
            volume += double(n.x * t[0].x + n.y * t[0].y + n.z * t[0].z) / 6.0;
        }
        EXPECT_GT(volume, 0.0) << c.Name;
    }
}

TEST_F(LandMeshBuilderTest, LandsAtTheSizeLimitsStayInsideTheVertexAndIndexRanges)
{
    // 32 voxels every way; the checkerboards make the most exposed faces a chunk can have.
    struct Case
    {
        const char* Name;
        std::function<uint32_t(int, int, int)> Solid;
    };
    const Case cases[] = {
        {"Solid", [](int, int, int) { return 1u; }},
        {"Checkerboard", [](int x, int y, int z) { return uint32_t((x + y + z) % 2 == 0); }},
        {"Columns", [](int x, int, int z) { return uint32_t((x + z) % 2 == 0); }},
        {"SecondTextureCheckerboard", [](int x, int y, int z) { return (x + y + z) % 2 == 0 ? 1u | 0x300u : 0u; }},
    };
    for (const Case& c : cases) {
        BuildShape(32, 32, 32, c.Solid, true, true);
        const PC_LandFrame* f = GetLandscapeState().Frames.back()->GetFrame();
        ASSERT_NE(f, nullptr);
        uint32_t dropped = 0, largest = 0;
        LandChunkSurface first;
        for (uint32_t chunk = 0; chunk < f->GetChunkCount(); ++chunk) {
            LandChunkSurface surface;
            ASSERT_TRUE(Surface(chunk, &surface)) << c.Name;
            EXPECT_LE(surface.GetVertexCount(), kLandChunkVertexLimit) << c.Name;
            largest = std::max(largest, surface.GetVertexCount());
            dropped += surface.DroppedVertices;
            for (const auto* pass : {&surface.Strips, &surface.SecondStrips})
                for (const LandStrip& strip : *pass) {
                    EXPECT_LE(strip.Indices.size(), size_t(kLandStripLimit)) << c.Name;
                    for (uint16_t i : strip.Indices)
                        ASSERT_LT(i, surface.GetVertexCount()) << c.Name << " chunk " << chunk;
                }
            if (chunk == 0)
                first = surface;
        }
        // The same input gives the same surface.
        LandChunkSurface again;
        ASSERT_TRUE(Surface(0, &again));
        EXPECT_EQ(
            std::memcmp(again.Positions.data(), first.Positions.data(), sizeof(XVector3) * first.Positions.size()), 0)
            << c.Name;
        EXPECT_EQ(again.Strips.front().Indices, first.Strips.front().Indices) << c.Name;
        EXPECT_GT(largest, 0u) << c.Name;
        // A full checkerboard chunk needs more than the capacity: the rest is left out.
        if (std::string(c.Name) == "Checkerboard") {
            EXPECT_GT(dropped, 0u);
        }
    }
}

TEST_F(LandMeshBuilderTest, FringesHangFromDropsStandByWallsAndCrossCutCorners)
{
    bool fringed[128] = {};
    fringed[0] = true;
    struct Case
    {
        const char* Name;
        uint32_t X, Y, Z;
        std::function<uint32_t(int, int, int)> Solid;
        uint32_t Quads; // in the fringe of the chunk
        float TipRise;  // of every tip above its root, in frame units (scale 1)
    };
    // A lone floor voxel: four cut corners and no edge halves; its axes' bends cancel, so every
    // tip hangs straight down and out by 0.7 of the length.
    // A slab of 3 x 3: the centre voxel has floors all round, the edge voxels hang over the drop.
    // A floor beside a wall rising on its +x side: two standing quads there.
    // A material without a fringe texture grows none.
    const Case cases[] = {
        {"Lone", 1, 1, 1, [](int, int, int) { return 1u; }, 4, -0.7f},
        {"NoFringeTexture", 1, 1, 1, [](int, int, int) { return 1u | (1u << 2); }, 0, 0},
        {"BesideAWall", 2, 2, 1, [](int x, int y, int) { return uint32_t(y == 0 || x == 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        BuildShape(c.X, c.Y, c.Z, c.Solid, true, false);
        LandChunkSurface surface;
        ASSERT_TRUE(Surface(0, &surface)) << c.Name;
        std::vector<ZefColor4ub> colours(surface.GetVertexCount(), ZefColor4ub{10, 20, 30, 127});
        LandFringe fringe;
        BuildLandFringe(surface, colours.data(), XMatrix43::Identity, 1.0f, fringed, &fringe);
        uint32_t quads = 0;
        for (const auto& list : fringe.Indices)
            quads += uint32_t(list.size() / 6);
        EXPECT_EQ(fringe.Positions.size(), size_t(4 * quads)) << c.Name;
        EXPECT_EQ(fringe.Sources.size(), size_t(2 * quads)) << c.Name;
        for (const ZefColor4ub& colour : fringe.Colours)
            EXPECT_EQ(colour.a, 255) << c.Name;
        if (std::string(c.Name) == "BesideAWall") {
            // The floor voxel (0, 0) hangs on -z, -x and +z and stands on +x; the standing quads
            // rise by 0.5.
            uint32_t standing = 0;
            for (size_t q = 0; q < fringe.Positions.size(); q += 4)
                standing += fringe.Positions[q + 1].y - fringe.Positions[q].y > 0 ? 1 : 0;
            EXPECT_EQ(standing, 2u);
            continue;
        }
        EXPECT_EQ(quads, c.Quads) << c.Name;
        for (size_t q = 0; q < fringe.Positions.size(); q += 4) {
            EXPECT_NEAR(fringe.Positions[q + 1].y - fringe.Positions[q].y, c.TipRise, 1e-5f) << c.Name;
            EXPECT_NEAR(fringe.Positions[q + 2].y - fringe.Positions[q + 3].y, c.TipRise, 1e-5f) << c.Name;
        }
    }
}

TEST(LandLightingTest, PointLightsFadeWithDistanceAndFacingAndRecolourFromTheRecords)
{
    const XVector3 up = {0, 1, 0};
    LandLightSource light;
    light.Position = {0, 10, 0};
    light.Radius = 100;
    light.Colour = {200, 100, 0, 0};
    light.On = true;
    struct Case
    {
        const char* Name;
        XVector3 Normal, Position;
        uint32_t Intensity;
    };
    const Case cases[] = {
        // (1/10 - 1/100) x 10 x 500 = 450: capped.
        {"Close", {0, 1, 0}, {0, 0, 0}, 255},
        // d = 50, c = 50: (0.02 - 0.01) x 50 x 500 = 250.
        {"Middle", {0, 1, 0}, {0, -40, 0}, 250},
        {"Facing away", {0, -1, 0}, {0, -40, 0}, 0},
        {"Out of reach", {0, 1, 0}, {0, -90, 0}, 0},
    };
    for (const Case& c : cases) {
        const uint32_t word = LandLightWord(c.Normal, XMatrix43::Identity, up, 0, &light, c.Position);
        EXPECT_NEAR(double((word >> 16) & 0xFF), double(c.Intensity), 1.0) << c.Name;
    }
    // The build's colour and the colour from the record agree but for the record's coarser
    // intensity; a light switched off adds nothing.
    const LandPalette main = LandDefaultPalette(), side = LandNeutralSidePalette();
    const uint32_t word = LandLightWord({0, 1, 0}, XMatrix43::Identity, {0, 0.5f, 0.866f}, 0, &light, {0, -40, 0});
    const ZefColor4ub built = LandVertexColour(word, main, side, &light);
    const ZefColor4ub recoloured = LandColourFromShadowEntry(LandShadowEntry(77, word, 49), main, side, &light);
    EXPECT_NEAR(built.r, recoloured.r, 8);
    EXPECT_NEAR(built.g, recoloured.g, 8);
    EXPECT_EQ(built.b, recoloured.b);
    EXPECT_EQ(LandShadowEntry(77, word, 49) & 0xFFF, 77u);
    light.On = false;
    const ZefColor4ub dark = LandColourFromShadowEntry(LandShadowEntry(77, word, 49), main, side, &light);
    EXPECT_LT(dark.r, recoloured.r);
    EXPECT_EQ(dark.r, LandVertexColour(word, main, side).r);
    // A shadow code of 0 caps the sun level at 105.
    const ZefColor4ub shadowed = LandColourFromShadowEntry(LandShadowEntry(1, 255, 0), main, side, nullptr);
    EXPECT_EQ(shadowed.r, main.Colour[105 / 8].r);
    // Tints scale the palette; white leaves it as it is.
    const LandPalette tinted = LandTintedPalette(main, 128, 255, 0);
    EXPECT_EQ(tinted.Colour[31].r, main.Colour[31].r * 128 / 256);
    EXPECT_EQ(tinted.Colour[31].b, 0);
    const LandPalette white = LandTintedPalette(main, 255, 255, 255);
    EXPECT_EQ(std::memcmp(&main, &white, sizeof main), 0);
}

TEST(LandLightingTest, ASunRayCapsTheSunLightByHowNearItsOccluderIs)
{
    struct Case
    {
        const char* Name;
        uint32_t Sun, Distance, Expected;
    };
    const Case cases[] = {
        {"Nothing met: 149 + 105", 255, kLandSunRayReach, 254}, {"Occluder at the vertex", 255, 0, 105},
        {"Occluder 100 away: 15 + 105", 200, 100, 120},         {"Already darker than the cap", 100, 0, 100},
        {"Past the reach counts as none", 255, 5000, 254},
    };
    for (const Case& c : cases) {
        const uint32_t word = c.Sun | (77u << kLandLightAlphaShift) | (200u << kLandLightSideShift);
        const uint32_t shaded = LandShadowedWord(word, LandShadowLevel(c.Distance));
        EXPECT_EQ(shaded & kLandLightSunMask, c.Expected) << c.Name;
        EXPECT_EQ(shaded & ~kLandLightSunMask, word & ~kLandLightSunMask) << c.Name;
    }
}

TEST_F(LandMeshBuilderTest, RoofsShadeTheFloorBelowAndARelightRetracesOnlyWhatLostItsOccluder)
{
    // A floor under a roof that covers half of it, the sun straight above.
    // Voxels 20 units a side, so the rays start (10 units out) well inside the gap.
    m_Real->SetSunVector(0, 1, 0);
    {
        ZefPtr<LandFrameStore> store = MakeStore("Roofed", 4, 3, 4, 0);
        store->m_Scale = {20.0f, 20.0f, 20.0f};
        uint32_t* voxels = store->m_Voxels.Edit(4 * 3 * 4);
        for (uint32_t z = 0; z < 4; ++z)
            for (uint32_t x = 0; x < 4; ++x)
                for (uint32_t y = 0; y < 3; ++y)
                    voxels[y + 3 * (x + 4 * z)] = uint32_t(y == 0 || (y == 2 && z < 2));
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {store.Get()});
        Build(root.Get());
    }
    PC_LandChunk* chunk = Frame(0)->GetChunk(0u);
    ASSERT_NE(chunk, nullptr);
    const uint32_t n = chunk->m_VertexCount;
    ASSERT_GT(n, 0u);
    ASSERT_EQ(chunk->m_ShadingVoxelIds.GetCount(), n);
    ASSERT_EQ(chunk->m_ShadowCache.GetCount(), n + 1);
    const XVector3* p = static_cast<XCoord3fSet*>(chunk->m_QuickAccessCoordSet)->m_Coord.GetData();
    const ZefColor4ub* c = static_cast<XColor4ubSet*>(chunk->m_QuickAccessColorSet)->m_Color.GetData();
    float top = -1e9f;
    for (uint32_t v = 0; v < n; ++v)
        top = std::max(top, p[v].y);
    const LandPalette& main = m_Real->GetMainPalette();
    std::vector<uint32_t> shadowed;
    for (uint32_t v = 0; v < n; ++v) {
        const uint16_t id = chunk->m_ShadingVoxelIds[v];
        const uint32_t code = (chunk->m_ShadowCache[v] >> 12) & 63;
        if (p[v].y == top) {
            // The roof's top sees the open sky.
            EXPECT_EQ(id, 0u) << v;
            EXPECT_EQ(code, 49u) << v;
        }
        if (id == 0)
            continue;
        // A shadowed vertex names a voxel that is there and is darker than the open roof.
        shadowed.push_back(v);
        EXPECT_TRUE(IsVoxelPresent(id)) << v;
        EXPECT_LT(code, 49u) << v;
        EXPECT_LT(c[v].r, main.Colour[31].r) << v;
    }
    ASSERT_GE(shadowed.size(), 4u);
    const std::vector<uint16_t> traced(chunk->m_ShadingVoxelIds.GetData(), chunk->m_ShadingVoxelIds.GetData() + n);

    // Vertices whose records lost their voxel are traced again, three rays a pass, in range order;
    // the others keep their records without a ray.
    uint16_t* ids = chunk->m_ShadingVoxelIds.Edit(n);
    for (uint32_t v : shadowed)
        ids[v] = 0xFFFF;
    m_Real->QueueChunkRelight(Frame(0), chunk);
    EXPECT_TRUE(m_Real->FlushRebuilds(true, 3));
    uint32_t restored = 0;
    for (uint32_t v : shadowed)
        restored += chunk->m_ShadingVoxelIds[v] == traced[v] ? 1u : 0u;
    EXPECT_EQ(restored, 3u);
    EXPECT_EQ(chunk->m_ShadingVoxelIds[shadowed[0]], traced[shadowed[0]]);
    EXPECT_EQ(chunk->m_ShadingVoxelIds[shadowed.back()], 0xFFFF);
    ASSERT_EQ(m_Real->GetRelightQueue().size(), 1u);
    EXPECT_GT(chunk->m_VerticesToShadow, 0u);
    for (int pass = 0; pass < 100 && m_Real->FlushRebuilds(true, 3); ++pass) {
    }
    EXPECT_TRUE(m_Real->GetRelightQueue().empty());
    EXPECT_EQ(chunk->m_VerticesToShadow, 0u);
    EXPECT_EQ(chunk->m_Flags & kChunkQueuedForRelight, 0);
    for (uint32_t v = 0; v < n; ++v)
        EXPECT_EQ(chunk->m_ShadingVoxelIds[v], traced[v]) << v;
}

TEST_F(LandscapeGraphicTest, AWallKeepsThePointLightOffTheFloorBehindItAlsoWhenRecoloured)
{
    ZefPtr<LandscapeGraphicEntity> entity(
        static_cast<LandscapeGraphicEntity*>(LandscapeGraphicEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(entity.Get()), kNoTask);
    LandSceneMeshBuilder* builder = entity->GetBuilder();
    ASSERT_NE(builder, nullptr);
    // A floor five voxels long (20 units a side) with a wall on its middle; a green light stands
    // over the floor's first voxel, so the floor beyond the wall lies in the wall's shadow.
    ZefPtr<LandFrameStore> store = MakeStore("Walled", 5, 3, 1, 0);
    store->m_Scale = {20.0f, 20.0f, 20.0f};
    uint32_t* voxels = store->m_Voxels.Edit(5 * 3);
    for (uint32_t x = 0; x < 5; ++x)
        for (uint32_t y = 0; y < 3; ++y)
            voxels[y + 3 * x] = uint32_t(y == 0 || x == 2);
    ZefPtr<LandFrameStore> root = MakeRoot("Level", {store.Get()});
    Build(root.Get());
    PC_LandChunk* chunk = Frame(0)->GetChunk(0u);
    ASSERT_NE(chunk, nullptr);
    // The frame's centre is the origin: the floor's top lies at y -10, the wall spans x -10 to 10.
    const uint8_t light = entity->AddPointLight({-40.0f, 10.0f, 0.0f}, true, 0x00FF00u, 300.0f);
    entity->AssignPointLightsToChunks();
    ASSERT_EQ(chunk->m_PointLightIndex, light);
    for (int pass = 0; pass < 100 && builder->FlushRebuilds(true, 10); ++pass) {
    }
    const uint32_t n = chunk->m_VertexCount;
    ASSERT_EQ(chunk->m_PointLightShadingVoxelIds.GetCount(), n);
    const XVector3* p = static_cast<XCoord3fSet*>(chunk->m_QuickAccessCoordSet)->m_Coord.GetData();
    const XVector3 offset = GetLandscapeState().LandOffset;
    auto check = [&](const char* when) {
        const ZefColor4ub* c = static_cast<XColor4ubSet*>(chunk->m_QuickAccessColorSet)->m_Color.GetData();
        uint32_t lit = 0, dark = 0;
        for (uint32_t v = 0; v < n; ++v) {
            const XVector3 at = p[v] - offset;
            const uint16_t id = chunk->m_PointLightShadingVoxelIds[v];
            // The floor's top beyond the wall: hidden from the light by a voxel that is there.
            if (at.x > 15.0f && std::fabs(at.y + 10.0f) < 0.01f) {
                EXPECT_NE(id, 0u) << when << " " << v;
                EXPECT_TRUE(IsVoxelPresent(id)) << when << " " << v;
                EXPECT_EQ(c[v].g, c[v].r) << when << " " << v; // grey: no green light
                ++dark;
            }
            // The floor's top before the wall is lit green.
            if (at.x < -15.0f && std::fabs(at.y + 10.0f) < 0.01f) {
                EXPECT_EQ(id, 0u) << when << " " << v;
                EXPECT_GT(c[v].g, c[v].r) << when << " " << v;
                ++lit;
            }
        }
        EXPECT_GT(dark, 0u) << when;
        EXPECT_GT(lit, 0u) << when;
    };
    check("built");
    // Switching the light off and on recolours the chunk from its records: the shadow stays.
    entity->SwitchPointLight(light, false);
    (void)builder->FlushRebuilds(true, 10);
    entity->SwitchPointLight(light, true);
    (void)builder->FlushRebuilds(true, 10);
    EXPECT_TRUE(builder->GetRecolourQueue().empty());
    check("recoloured");
}

// A rebuilt chunk carries its shading over by slot key and casts no ray while it builds: with the
// sun moved in between, the rebuilt records are still the first build's, and the relight queued
// after the build keeps every record whose shadowing voxel is still there.
TEST_F(LandMeshBuilderTest, ARebuildCarriesTheShadingOverBySlotKey)
{
    m_Real->SetSunVector(0, 1, 0);
    {
        ZefPtr<LandFrameStore> store = MakeStore("Roofed", 4, 3, 4, 0);
        store->m_Scale = {20.0f, 20.0f, 20.0f};
        uint32_t* voxels = store->m_Voxels.Edit(4 * 3 * 4);
        for (uint32_t z = 0; z < 4; ++z)
            for (uint32_t x = 0; x < 4; ++x)
                for (uint32_t y = 0; y < 3; ++y)
                    voxels[y + 3 * (x + 4 * z)] = uint32_t(y == 0 || (y == 2 && z < 2));
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {store.Get()});
        Build(root.Get());
    }
    PC_LandChunk* chunk = Frame(0)->GetChunk(0u);
    ASSERT_NE(chunk, nullptr);
    const uint32_t n = chunk->m_VertexCount;
    ASSERT_GT(n, 0u);
    ASSERT_EQ(chunk->m_ShadowCache.GetCount(), n + 1);
    const std::vector<uint32_t> records(chunk->m_ShadowCache.GetData(), chunk->m_ShadowCache.GetData() + n + 1);
    const std::vector<uint16_t> ids(chunk->m_ShadingVoxelIds.GetData(), chunk->m_ShadingVoxelIds.GetData() + n);
    size_t shadowed = 0;
    for (uint16_t id : ids)
        shadowed += id != 0 ? 1u : 0u;
    ASSERT_GT(shadowed, 0u);

    // A sun from the side would shade every vertex otherwise.
    m_Real->SetSunVector(1, 0.05f, 0);
    chunk->m_Flags |= kChunkChanged;
    m_Real->QueueChunkRebuild(Frame(0), chunk);
    EXPECT_TRUE(m_Real->FlushRebuilds(true, 1000));
    ASSERT_EQ(chunk->m_VertexCount, n);
    ASSERT_EQ(chunk->m_ShadowCache.GetCount(), n + 1);
    // Slot key and shadow code of each record (the sun level beside them follows the new sun).
    constexpr uint32_t kKeyAndCode = 0x3FFFF;
    for (uint32_t v = 0; v < n; ++v)
        EXPECT_EQ(chunk->m_ShadowCache[v] & kKeyAndCode, records[v] & kKeyAndCode) << v;
    for (int pass = 0; pass < 100 && m_Real->FlushRebuilds(true, 1000); ++pass) {
    }
    EXPECT_TRUE(m_Real->GetRelightQueue().empty());
    for (uint32_t v = 0; v < n; ++v) {
        EXPECT_EQ(chunk->m_ShadingVoxelIds[v], ids[v]) << v;
        EXPECT_EQ(chunk->m_ShadowCache[v] & kKeyAndCode, records[v] & kKeyAndCode) << v;
    }
}
