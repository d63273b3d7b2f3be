// The picker's turning preview as pictures: a castle landscape is generated on the preview
// heightmap, whose terrain hangs under the preview root, and drawn on Mesa's llvmpipe from
// straight above, before and after 90 turning steps. The second picture must be the first one
// turned a quarter about its middle (each pixel against the closest of the 3 x 3 pixels around
// its place, at most 0.5% differing by more than 40 in a channel), and must differ from the
// first unturned (the land is no round thing that looks the same every way).
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "code/brantle/land/generators/CamelotRandomLandGeneratorService.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "code/brantle/land/generators/RandomLandPreviewGraphicEntity.h"
#include "engine/resources/instances/XGraphicalInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kSide = 96;
constexpr SectionId kSection = 47;
constexpr uint8_t kFlat[3] = {125, 118, 91};
// The root shows the 3000 wide land at a fifth: the box holds it with a margin.
constexpr float kHalfBox = 330.0f;

class PreviewTurnPicture : public GeneratorFixture
{
protected:
    PreviewTurnPicture()
    {
        XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
        const ZefCustomResourceRow rows[] = {HeightmapResourceRow(kSection), RandomLandPreviewRootRow(kSection)};
        // Once per program: the manager outlives the tests.
        static const bool registered = ZefSucceeded(grm->RegisterCustomResources(rows, 2));
        EXPECT_TRUE(registered);
        // A heightmap made now has its terrain drawable (the fixture's came before the resource).
        (void)m_Heightmap->RemoveTask();
        ZefPtr<HeightmapLogicEntity> heightmap(
            static_cast<HeightmapLogicEntity*>(HeightmapLogicEntity::sClass.CreateInstance()));
        EXPECT_NE(ZNAddChildEntity(m_Land.Get(), heightmap.Get()), kNoTask);
        m_Heightmap = GetHeightmapLogicEntity();
    }
    ~PreviewTurnPicture() override
    {
        if (m_Manager) {
            m_Render->SetSceneBinSource(nullptr);
            EXPECT_EQ(m_Manager->Shutdown(), S_OK);
        }
        m_Bins.Bins.clear();
        m_Manager.Reset();
    }

    // The frame, top row first, three bytes a pixel.
    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> rgb;
        if (m_Render->DrawFrame(16) != S_OK)
            return rgb;
        ZefPtr<XImage> frame = Make<XImage>();
        if (m_Render->GetOglWindow()->ReadPixels(0, 0, int(kSide), int(kSide), frame.Get()) != S_OK)
            return rgb;
        const uint8_t* data = frame->m_Data.GetData();
        for (int y = int(kSide) - 1; y >= 0; --y)
            rgb.insert(rgb.end(), data + size_t(y) * frame->m_Width * 3u,
                       data + size_t(y) * frame->m_Width * 3u + kSide * 3);
        return rgb;
    }

    // Pixels of b that differ by more than 40 from every pixel around their place in a, where
    // place maps b's (x, y) to a's.
    template <class Place>
    static uint32_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Place place)
    {
        uint32_t differing = 0;
        for (int y = 0; y < int(kSide); ++y)
            for (int x = 0; x < int(kSide); ++x) {
                int ax = 0, ay = 0;
                place(x, y, &ax, &ay);
                int best = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sx = std::clamp(ax + dx, 0, int(kSide) - 1);
                        const int sy = std::clamp(ay + dy, 0, int(kSide) - 1);
                        int worst = 0;
                        for (int c = 0; c < 3; ++c)
                            worst =
                                std::max(worst, std::abs(int(b[(size_t(y) * kSide + size_t(x)) * 3 + size_t(c)]) -
                                                         int(a[(size_t(sy) * kSide + size_t(sx)) * 3 + size_t(c)])));
                        best = std::min(best, worst);
                    }
                if (best > 40)
                    ++differing;
            }
        return differing;
    }

    TestSceneBins m_Bins;
    ZefPtr<XAppRenderManager> m_Manager;
    XOpenGLRenderManager* m_Render = nullptr;
};

TEST_F(PreviewTurnPicture, NinetyStepsTurnThePictureAQuarterAboutItsMiddle)
{
    ZefPtr<RandomLandGeneratorService> generator = CreateThemeLandGenerator("CAMELOT");
    ASSERT_TRUE(generator);
    ASSERT_NE(ZNAddChildEntity(m_Land.Get(), generator.Get()), kNoTask);
    auto* preview = static_cast<RandomLandPreviewGraphicEntity*>(generator->GetPreview());
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetRoot(), nullptr);
    generator->Seed(11);
    GenerateCurrentLandscape();
    ASSERT_FALSE(generator->HasFailed());

    auto* drawing = static_cast<HeightmapGraphicEntity*>(GetHeightmapPresentation());
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(drawing->GetStrips(0), nullptr);
    auto* terrain = static_cast<XGraphicalInstance*>(drawing->GetDrawable());
    ASSERT_NE(terrain, nullptr);
    ASSERT_EQ(terrain->GetParent(), preview->GetRoot());
    // One opaque colour for every vertex: the picture shows where the land is.
    XColor4ubSet* colours = drawing->GetColours(0);
    const uint32_t count = colours->m_Color.GetCount();
    ZefColor4ub* c = colours->m_Color.Edit(count);
    for (uint32_t v = 0; v < count; ++v)
        c[v] = {kFlat[0], kFlat[1], kFlat[2], 255};
    ZefMarkModified(colours);

    ASSERT_EQ(OpenTestRenderWindow(kSide, kSide, &m_Bins, &m_Manager), S_OK);
    m_Render = ZefGetRenderManager();
    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    ASSERT_EQ(camera->SetFrustum({-kHalfBox, kHalfBox, -kHalfBox, kHalfBox, 1.0f, 4000.0f, true}), S_OK);
    ASSERT_EQ(camera->SetPosition({0.0f, 2000.0f, 0.0f}), S_OK);
    ASSERT_EQ(camera->SetTarget({0.0f, 0.0f, 0.0f}), S_OK);
    ASSERT_EQ(camera->SetUp({0.0f, 0.0f, -1.0f}), S_OK);
    ASSERT_EQ(m_Manager->SetLayerCount(1), S_OK);
    ASSERT_EQ(m_Manager->SetLayerCamera(0, static_cast<ZefObjectBase*>(camera.Get())), S_OK);
    // The terrain's base layer placed where the preview puts it: under the turning root.
    ZefPtr<XMatrix> placement = Make<XMatrix>();
    ZefPtr<XGroup> placed = Make<XGroup>();
    placed->SetCore(placement.Get());
    ASSERT_EQ(placed->AddChild(ShapeOf(drawing->GetStrips(0), drawing->GetShape(0)->m_Shader).Get()), S_OK);
    ASSERT_EQ(m_Bins.AddBin()->AddChild(placed.Get()), S_OK);

    ASSERT_EQ(terrain->GetWorldMatrix(&placement->m_Matrix), S_OK);
    const std::vector<uint8_t> before = Frame();
    ASSERT_EQ(before.size(), size_t(kSide) * kSide * 3);
    size_t land = 0;
    for (size_t p = 0; p < before.size(); p += 3)
        land += before[p] == kFlat[0] && before[p + 1] == kFlat[1] && before[p + 2] == kFlat[2] ? 1 : 0;
    EXPECT_GT(land, size_t(kSide) * kSide / 20) << "too little land in the picture to see it turn";

    for (int step = 0; step < 90; ++step)
        EXPECT_EQ(preview->Update(uint32_t(step) * 20u), RandomLandPreviewGraphicEntity::kTurnMs);
    EXPECT_NEAR(preview->GetTurn(), 1.5707964f, 1e-5f);
    ASSERT_EQ(terrain->GetWorldMatrix(&placement->m_Matrix), S_OK);
    ZefMarkModified(placement.Get());
    const std::vector<uint8_t> after = Frame();
    ASSERT_EQ(after.size(), before.size());

    const uint32_t limit = kSide * kSide / 200;
    const auto same = [](int x, int y, int* ax, int* ay) {
        *ax = x;
        *ay = y;
    };
    // Seen from above with north up, a turn about y carries east to north.
    const auto quarter = [](int x, int y, int* ax, int* ay) {
        *ax = int(kSide) - 1 - y;
        *ay = x;
    };
    EXPECT_GT(Differing(before, after, same), limit) << "the picture did not turn";
    EXPECT_LE(Differing(before, after, quarter), limit);

    // The heightmap goes (the picker is left): the root lets its terrain go at its next turn.
    ASSERT_EQ(preview->GetRoot()->GetChildCount(), 1u);
    ASSERT_EQ(m_Heightmap->RemoveTask(), S_OK);
    m_Heightmap = nullptr;
    (void)preview->Update(0);
    EXPECT_EQ(preview->GetRoot()->GetChildCount(), 0u);
}

// The pieces' preview models: one under the preview's root for every piece whose STRIP template
// names a model there is, standing where the piece does (its preview place turned with it, in
// world units), and gone again when the picker lets the piece sets go. A model the resources lack
// is no model and no trouble.
TEST_F(PreviewTurnPicture, PreviewModelsStandOnTheirPiecesUntilTheSetsAreLetGo)
{
    const ZefCustomResourceRow stone = {"Preview.Stone",
                                        kSection,
                                        5,
                                        &RandomLandPreviewGraphicEntity::LoadResource,
                                        &RandomLandPreviewGraphicEntity::BuildScene,
                                        nullptr,
                                        0};
    static const bool registered = ZefSucceeded(ZefGetGraphicalResourceManager()->RegisterCustomResources(&stone, 1));
    ASSERT_TRUE(registered);

    ZefPtr<RandomLandGeneratorService> generator = CreateThemeLandGenerator("CAMELOT");
    ASSERT_TRUE(generator);
    ASSERT_NE(ZNAddChildEntity(m_Land.Get(), generator.Get()), kNoTask);
    auto* preview = static_cast<RandomLandPreviewGraphicEntity*>(generator->GetPreview());
    ASSERT_NE(preview, nullptr);
    XGraphicalInstanceCore* root = preview->GetRoot();
    ASSERT_NE(root, nullptr);
    const uint32_t before = root->GetChildCount(); // the terrain (and water, where there is some)
    generator->Seed(11);
    GenerateCurrentLandscape();
    ASSERT_FALSE(generator->HasFailed());

    const auto* castle = static_cast<CamelotRandomLandGeneratorService*>(generator.Get());
    uint32_t pieces = 0;
    for (const PlacementList* list : {&castle->GetCastlePieces(), &castle->GetOuterPieces()})
        for (const std::unique_ptr<TemplatePlacement>& placement : *list) {
            XGraphicalInstanceCore* model = placement->GetPreviewInstance();
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->GetParent(), root);
            const XMatrix3 r = placement->GetRotation();
            const XVector3& p = placement->GetTemplate()->m_PreviewPos;
            const XVector3 at = (XVector3{p.x * r.m[0][0] + p.y * r.m[1][0] + p.z * r.m[2][0],
                                          p.x * r.m[0][1] + p.y * r.m[1][1] + p.z * r.m[2][1],
                                          p.x * r.m[0][2] + p.y * r.m[1][2] + p.z * r.m[2][2]} +
                                 placement->GetPosition()) *
                                generator->GetScale();
            EXPECT_NEAR(model->GetPosition()[0], at.x, 1e-3f);
            EXPECT_NEAR(model->GetPosition()[1], at.y, 1e-3f);
            EXPECT_NEAR(model->GetPosition()[2], at.z, 1e-3f);
            EXPECT_NEAR(model->GetScale()[1], placement->GetTemplate()->m_PreviewScale.y * generator->GetScale(),
                        1e-3f);
            ++pieces;
        }
    ASSERT_GT(pieces, 0u);
    EXPECT_EQ(root->GetChildCount(), before + pieces);

    // A new generation replaces the models; letting the sets go takes them away.
    generator->Seed(12);
    GenerateCurrentLandscape();
    uint32_t again = 0;
    for (const PlacementList* list : {&castle->GetCastlePieces(), &castle->GetOuterPieces()})
        again += uint32_t(list->size());
    EXPECT_EQ(root->GetChildCount(), before + again);
    generator->ReleasePieceSets();
    EXPECT_EQ(root->GetChildCount(), before);

    // The city's models ("Preview.Sand") are not among the resources: no models, a landscape all the same.
    ASSERT_EQ(generator->RemoveTask(), S_OK);
    ZefPtr<RandomLandGeneratorService> city = CreateThemeLandGenerator("ARABIAN");
    ASSERT_TRUE(city);
    ASSERT_NE(ZNAddChildEntity(m_Land.Get(), city.Get()), kNoTask);
    auto* cityPreview = static_cast<RandomLandPreviewGraphicEntity*>(city->GetPreview());
    ASSERT_NE(cityPreview, nullptr);
    const uint32_t cityBefore = cityPreview->GetRoot()->GetChildCount();
    city->Seed(3);
    GenerateCurrentLandscape();
    EXPECT_FALSE(city->HasFailed());
    EXPECT_FALSE(city->GetBoxLists().Boxes.empty());
    EXPECT_EQ(cityPreview->GetRoot()->GetChildCount(), cityBefore);
    (void)city->RemoveTask();
}

} // namespace
