// A sibling batch of the land drawn on Mesa's llvmpipe, seen from straight above under the sun:
// three small frames of one material that the land draws as one mesh through its head. Every
// member's top shows lit; a carve in the last member rebuilds the batch and its hole shows the
// ground behind; a member whose colours were lost comes back lit once the batch is relit. Each
// picture also fails when the members are not drawn through the batch (they stay black).
#include "tests/engine/render/RenderTestSupport.h"

#include "code/brantle/graphics/LandSceneMeshBuilder.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XTransform.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

constexpr float kVoxel = 6.0f;

// A window of the renderer's tests, opened and closed by the land test around it.
class BatchWindow : public RenderFrameTest
{
public:
    using RenderFrameTest::m_Bins;
    using RenderFrameTest::m_Manager;
    using RenderFrameTest::m_Render;
    using RenderFrameTest::SetUp;
    using RenderFrameTest::TearDown;
    void TestBody() override {}
    static constexpr uint32_t kFrameWidth = kWidth;
    static constexpr uint32_t kFrameHeight = kHeight;
};
constexpr uint32_t kWidth = BatchWindow::kFrameWidth;
constexpr uint32_t kHeight = BatchWindow::kFrameHeight;

// A pixel's colour from the read-back frame (rows bottom first, y up).
struct Pixel
{
    uint8_t r, g, b;
    bool Lit() const { return std::max({r, g, b}) >= 48; }
    bool Dark() const { return std::max({r, g, b}) <= 12; }
};

class LandBatchPicture : public LandFixture
{
protected:
    LandBatchPicture() : m_Real(std::make_unique<LandSceneMeshBuilder>()) {}
    ~LandBatchPicture() override
    {
        m_Window.TearDown();
        m_Real.reset();
    }

    // Draws the land's first-pass shapes from straight above: window x is world x - m_Left and
    // window y (up) is m_Top - world z.
    void Draw()
    {
        m_Window.m_Bins.Bins.clear();
        ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
        EXPECT_EQ(camera->SetFrustum({0.0f, float(kWidth), 0.0f, float(kHeight), 1.0f, 400.0f, true}), S_OK);
        EXPECT_EQ(camera->SetPosition({m_Left, 200.0f, m_Top}), S_OK);
        EXPECT_EQ(camera->SetTarget({m_Left, 0.0f, m_Top}), S_OK);
        EXPECT_EQ(camera->SetUp({0.0f, 0.0f, -1.0f}), S_OK);
        EXPECT_EQ(m_Window.m_Manager->SetLayerCount(1), S_OK);
        EXPECT_EQ(m_Window.m_Manager->SetLayerCamera(0, static_cast<ZefObjectBase*>(camera.Get())), S_OK);
        XBinSelector* bin = m_Window.m_Bins.AddBin();
        XInteriorNode* shapes = m_Land->GetQuickShapeList(0);
        ASSERT_NE(shapes, nullptr);
        // Colours only: the land's material shaders want textures this test has none of.
        for (uint32_t i = 0; i < shapes->GetChildCount(); ++i)
            static_cast<XShape*>(shapes->GetChild(i))->SetShader(m_Plain.Get());
        // Hung as the land's graphics hang it: a group turned by a transform over the land's scene.
        ZefPtr<XTransform> transform(ZefNewSceneObject<XTransform>());
        ZefPtr<XGroup> group(ZefNewSceneObject<XGroup>());
        ASSERT_TRUE(transform && group);
        group->SetCore(transform.Get());
        EXPECT_EQ(group->AddChild(m_Land->CreateLandScene()), S_OK);
        EXPECT_EQ(bin->AddChild(group.Get()), S_OK);
        ASSERT_EQ(m_Window.m_Render->DrawFrame(16), S_OK);
        m_Frame = Make<XImage>();
        ASSERT_EQ(m_Window.m_Render->GetOglWindow()->ReadPixels(0, 0, int(kWidth), int(kHeight), m_Frame.Get()), S_OK);
        // Kept beside the test's other pictures, to be looked at when a check fails.
        std::ofstream out(::testing::TempDir() + "land_batch_" + std::to_string(m_Draws++) + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (int y = int(kHeight) - 1; y >= 0; --y)
            out.write(reinterpret_cast<const char*>(m_Frame->m_Data.GetData() + size_t(y) * m_Frame->m_Width * 3u),
                      kWidth * 3);
    }
    Pixel At(float worldX, float worldZ) const
    {
        const int x = int(worldX - m_Left);
        const int y = int(m_Top - worldZ);
        if (x < 0 || y < 0 || x >= int(kWidth) || y >= int(kHeight))
            return {255, 0, 255};
        const uint8_t* p = m_Frame->m_Data.GetData() + (size_t(y) * m_Frame->m_Width + size_t(x)) * 3u;
        return {p[0], p[1], p[2]};
    }
    // The middle of voxel i of member k, from the batch's own positions.
    float VoxelX(uint32_t k, uint32_t i) const { return m_MemberLeft[k] + (float(i) + 0.5f) * kVoxel; }

    std::unique_ptr<LandSceneMeshBuilder> m_Real;
    BatchWindow m_Window;
    ZefPtr<XSimpleShader> m_Plain = Make<XSimpleShader>();
    ZefPtr<XImage> m_Frame;
    float m_Left = 0.0f;
    float m_Top = 0.0f;
    float m_MiddleZ = 0.0f;
    float m_MemberLeft[3] = {0.0f, 0.0f, 0.0f};
    int m_Draws = 0;
};

TEST_F(LandBatchPicture, ACarvedBatchIsRebuiltAndARelitMemberShowsLitAgain)
{
    m_Window.SetUp();
    ASSERT_NE(m_Window.m_Render, nullptr);
    m_Real->SetSunVector(0, 1, 0);
    {
        std::vector<ZefPtr<LandFrameStore>> stores;
        std::vector<LandFrameStore*> children;
        for (int i = 0; i < 3; ++i) {
            stores.push_back(MakeStore("Piece", 2, 1, 1, 1u));
            stores.back()->m_Scale = {kVoxel, kVoxel, kVoxel};
            stores.back()->m_Tint = {255, 255, 255, 255}; // untinted: the palette's own colours
            stores.back()->m_Position = {float(20 * i), 0.0f, 0.0f};
            children.push_back(stores.back().Get());
        }
        ZefPtr<LandFrameStore> root = MakeRoot("Level", children);
        Build(root.Get());
    }
    // The land is lit by the passes after its build.
    for (int pass = 0; pass < 100 && m_Real->FlushRebuilds(true, 10); ++pass) {
    }
    const PC_LandFrame* first = Frame(0)->GetFrame();
    ASSERT_EQ(first->m_Siblings.GetCount(), 3u);
    PC_LandChunk* head = GetLandFrame(first->m_Siblings[0])->GetChunk(0u);
    PC_LandChunk* members[3];
    for (uint32_t k = 0; k < 3; ++k)
        members[k] = GetLandFrame(first->m_Siblings[k])->GetChunk(0u);
    ASSERT_EQ(head->m_SiblingVertexCount,
              members[0]->m_VertexCount + members[1]->m_VertexCount + members[2]->m_VertexCount);

    // Where the members lie, from the batch's positions: one block of vertices after another.
    const auto* coords = static_cast<XCoord3fSet*>(head->m_QuickAccessCoordSet);
    ASSERT_EQ(coords->m_Coord.GetCount(), head->m_SiblingVertexCount);
    float minZ = 1e9f, maxZ = -1e9f;
    uint32_t start = 0;
    for (uint32_t k = 0; k < 3; ++k) {
        float left = 1e9f;
        for (uint32_t v = start; v < start + members[k]->m_VertexCount; ++v) {
            left = std::min(left, coords->m_Coord[v].x);
            minZ = std::min(minZ, coords->m_Coord[v].z);
            maxZ = std::max(maxZ, coords->m_Coord[v].z);
        }
        m_MemberLeft[k] = left;
        start += members[k]->m_VertexCount;
    }
    m_Left = m_MemberLeft[0] - 4.0f;
    m_MiddleZ = 0.5f * (minZ + maxZ);
    m_Top = m_MiddleZ + 0.5f * float(kHeight);
    ASSERT_LT(VoxelX(2, 1) - m_Left, float(kWidth));

    // Built: both voxels of every member lit, the ground between them dark.
    Draw();
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_TRUE(At(VoxelX(k, i), m_MiddleZ).Lit()) << "member " << k << " voxel " << i;
    EXPECT_TRUE(At(m_MemberLeft[1] - 2.0f, m_MiddleZ).Dark());

    // A carve in the last member: rebuilt through the head, its hole shows the ground.
    LandFramePseudoEntity* last = GetLandFrame(first->m_Siblings[2]);
    ASSERT_TRUE(last->ClearVoxel(VoxelId(last->GetBaseVoxelId() + 1)));
    for (int pass = 0; pass < 100 && m_Real->FlushRebuilds(true, 10); ++pass) {
    }
    Draw();
    EXPECT_TRUE(At(VoxelX(2, 0), m_MiddleZ).Lit());
    EXPECT_TRUE(At(VoxelX(2, 1), m_MiddleZ).Dark()) << "the carved voxel is still drawn";
    for (uint32_t k = 0; k < 2; ++k)
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_TRUE(At(VoxelX(k, i), m_MiddleZ).Lit()) << "member " << k << " voxel " << i;

    // The middle member loses its colours and its shadow records: black until the batch is
    // relit, lit after.
    auto* colours = static_cast<XColor4ubSet*>(head->m_QuickAccessColorSet);
    ASSERT_NE(colours, nullptr);
    const uint32_t from = members[0]->m_VertexCount;
    ZefColor4ub* c = colours->m_Color.Edit(colours->m_Color.GetCount());
    uint16_t* ids = members[1]->m_ShadingVoxelIds.Edit(members[1]->m_ShadingVoxelIds.GetCount());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(ids, nullptr);
    for (uint32_t v = 0; v < members[1]->m_VertexCount; ++v) {
        c[from + v] = ZefColor4ub{0, 0, 0, 255};
        ids[v] = 0xFFFF;
    }
    Draw();
    EXPECT_TRUE(At(VoxelX(1, 0), m_MiddleZ).Dark()) << "the picture sees the lost colours";
    m_Real->QueueChunkRelight(GetLandFrame(first->m_Siblings[1]), members[1]);
    for (int pass = 0; pass < 100 && m_Real->FlushRebuilds(true, 4); ++pass) {
    }
    Draw();
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(At(VoxelX(1, i), m_MiddleZ).Lit()) << "relit voxel " << i;
    EXPECT_TRUE(At(VoxelX(0, 0), m_MiddleZ).Lit());
}

} // namespace
