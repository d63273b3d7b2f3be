// The renderer: the cull-sort of 10,000 shapes per frame against a plain loop that tests the same
// spheres against the same planes and sorts the survivors; frames of a 2,000-shape scene drawn
// by the render manager on llvmpipe against a plain OpenGL loop that culls the same spheres
// against the same planes and draws the same shapes; and frames of a land of indexed strip sets
// against a plain loop drawing the same triangles from buffer objects made once.
#include "engine/render/device/XOglContext.h"
#include "engine/render/device/XOglWindow.h"
#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/draw/ZefFanStripTriangles.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/render/manager/XSceneBinSource.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct OffscreenVideo
{
    OffscreenVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
} g_offscreenVideo;

void StartOnce()
{
    static bool started = [] {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        (void)ZefFileStaticRegistrations();
        (void)ZefStartActionSystem();
        return true;
    }();
    (void)started;
}

template <class T> ZefPtr<T> Make()
{
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}

ZefPtr<XCamera> Camera()
{
    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    (void)camera->SetFrustum({-0.5f, 0.5f, -0.4f, 0.4f, 1.0f, 500.0f, false});
    (void)camera->SetPosition({0, 0, 0});
    (void)camera->SetTarget({0, 0, -1});
    (void)camera->SetUp({0, 1, 0});
    return camera;
}

// A grid of groups, each moved by a matrix core, each holding small triangle shapes.
struct Scene
{
    ZefPtr<XBinSelector> Root;
    std::vector<XBoundSphere> WorldSpheres;
    ZefPtr<XTriangleSet> Triangle;
};

Scene MakeScene(uint32_t groups, uint32_t perGroup)
{
    Scene scene;
    scene.Root = Make<XBinSelector>();
    scene.Root->m_OpaqueBin = 0;
    scene.Root->m_TransparentBin = 1;
    scene.Triangle = Make<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    XVector3* p = coords->m_Coord.Edit(3);
    p[0] = {-0.5f, -0.5f, 0};
    p[1] = {0.5f, -0.5f, 0};
    p[2] = {0, 0.5f, 0};
    scene.Triangle->SetCoordSet(coords.Get());
    scene.Triangle->m_PrimitiveCount = 1;
    ZefPtr<XConstColorSet> colour = Make<XConstColorSet>();
    colour->m_Color = {0.8f, 0.4f, 0.2f, 1.0f};
    scene.Triangle->SetColorSet(colour.Get());
    for (uint32_t g = 0; g < groups; ++g) {
        ZefPtr<XGroup> group = Make<XGroup>();
        ZefPtr<XMatrix> core = Make<XMatrix>();
        // Spread over a wide field: about half of it lies outside the view.
        const float x = float(int(g % 20) - 10) * 12.0f;
        const float y = float(int(g / 20 % 10) - 5) * 8.0f;
        core->m_Matrix.SetTranslation(x, y, -150.0f - float(g % 7) * 10.0f);
        group->SetCore(core.Get());
        group->m_Bounds = {{x, y, -150.0f - float(g % 7) * 10.0f}, 8.0f};
        group->m_BoundMode = kUpdateModeStatic;
        for (uint32_t s = 0; s < perGroup; ++s) {
            ZefPtr<XShape> shape = Make<XShape>();
            shape->SetGeometry(scene.Triangle.Get());
            const XVector3 local{float(s % 10) - 5.0f, float(s / 10 % 10) - 5.0f, float(s / 100)};
            shape->m_Bounds = {local, 0.8f};
            shape->m_BoundMode = kUpdateModeStatic;
            (void)group->AddChild(shape.Get());
            scene.WorldSpheres.push_back({local + group->m_Bounds.Centre, 0.8f});
        }
        (void)scene.Root->AddChild(group.Get());
    }
    // Bounds come first, as in a frame: the root's sphere lets the cull skip whole groups.
    ZefPtr<XBoundAction> bound = Make<XBoundAction>();
    (void)bound->Apply(scene.Root.Get());
    return scene;
}

void BM_CullSort10000Shapes(benchmark::State& state)
{
    StartOnce();
    Scene scene = MakeScene(100, 100);
    ZefPtr<XCamera> camera = Camera();
    ZefPtr<XCullSortAction> cull = Make<XCullSortAction>();
    for (auto _ : state) {
        (void)cull->Reset();
        (void)cull->SetCamera(camera.Get(), nullptr);
        (void)cull->Apply(scene.Root.Get());
        benchmark::DoNotOptimize(cull->GetDrawStream()->GetCount());
    }
    state.counters["filed"] = cull->GetFiledCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_CullSort10000Shapes)->Unit(benchmark::kMicrosecond);

// Baseline: the same spheres, already in world space, tested against the same planes in a flat
// loop; the survivors are sorted by a key.
void BM_PlainCull10000Spheres(benchmark::State& state)
{
    StartOnce();
    Scene scene = MakeScene(100, 100);
    ZefPtr<XCamera> camera = Camera();
    ZefPtr<XCullSortAction> cull = Make<XCullSortAction>();
    (void)cull->Reset();
    (void)cull->SetCamera(camera.Get(), nullptr);
    (void)cull->Apply(scene.Root.Get()); // only to take its planes
    float planes[6][4];
    for (int i = 0; i < 6; ++i)
        std::copy(cull->GetPlane(i), cull->GetPlane(i) + 4, planes[i]);
    std::vector<std::pair<float, uint32_t>> kept;
    kept.reserve(scene.WorldSpheres.size());
    for (auto _ : state) {
        kept.clear();
        for (uint32_t i = 0; i < scene.WorldSpheres.size(); ++i) {
            const XBoundSphere& s = scene.WorldSpheres[i];
            bool outside = false;
            for (const auto& p : planes)
                outside = outside || p[0] * s.Centre.x + p[1] * s.Centre.y + p[2] * s.Centre.z + p[3] < -s.Radius;
            if (!outside)
                kept.emplace_back(s.Centre.z, i);
        }
        std::sort(kept.begin(), kept.end());
        benchmark::DoNotOptimize(kept.data());
    }
    state.counters["filed"] = double(kept.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_PlainCull10000Spheres)->Unit(benchmark::kMicrosecond);

class OneBin : public XSceneBinSource
{
public:
    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    ZefResult Initialise(XCullSortAction*) override { return S_OK; }
    ZefResult Update(float) override { return S_OK; }
    XContainer* GetSceneBin(const uint8_t* bin) override { return *bin == 0 ? Root : nullptr; }
    uint8_t GetFirstActiveBin() override { return 0; }
    uint8_t GetLastActiveBin() override { return 0; }
    XContainer* Root = nullptr;
};

struct Display
{
    ZefPtr<XAppRenderManager> Manager;
    XOpenGLRenderManager* Render = nullptr;
    OneBin Bins;
    Scene Shapes;
    ZefPtr<XCamera> View;
};

Display& TheDisplay()
{
    static Display display = [] {
        StartOnce();
        Display d;
        (void)ZefGetCore()->CreateInstanceAndQuery(kOpenGLRenderManagerClassGuid, XAppRenderManager::kIid,
                                                   d.Manager.PutVoid());
        d.Render = ZefGetRenderManager();
        XDisplaySettings settings;
        settings.Width = 320;
        settings.Height = 240;
        (void)d.Manager->SetDisplaySettings(&settings);
        (void)d.Manager->Initialize();
        d.Shapes = MakeScene(20, 100);
        d.Bins.Root = d.Shapes.Root.Get();
        d.Render->SetSceneBinSource(&d.Bins);
        d.View = Camera();
        (void)d.Manager->SetLayerCount(1);
        (void)d.Manager->SetLayerCamera(0, static_cast<ZefObjectBase*>(d.View.Get()));
        return d;
    }();
    return display;
}

void Finish()
{
    // Reading one pixel waits for llvmpipe to finish the frame.
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    benchmark::DoNotOptimize(pixel[0]);
}

void BM_EngineFrame2000Shapes(benchmark::State& state)
{
    Display& d = TheDisplay();
    for (auto _ : state) {
        (void)d.Render->DrawFrame(16);
        Finish();
    }
    state.counters["triangles"] = d.Render->GetLastTriangleCount();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_EngineFrame2000Shapes)->Unit(benchmark::kMillisecond);

// Baseline: the same triangles under the same matrices, drawn by a plain OpenGL loop. Like the
// engine it draws only the shapes inside the view: each frame tests every shape's sphere against
// the camera's planes (as the plain cull above does) and draws the ones that pass, so both sides
// draw the same set.
void BM_PlainGlFrame2000Shapes(benchmark::State& state)
{
    Display& d = TheDisplay();
    const XMatrix4& view = d.View->GetViewMatrix();
    std::vector<XMatrix4> matrices;
    for (uint32_t g = 0; g < d.Shapes.Root->GetChildCount(); ++g) {
        auto* group = static_cast<XGroup*>(d.Shapes.Root->GetChild(g));
        XMatrix4 m;
        XMatrix4::MultiplyMatrix43(view, static_cast<XMatrix*>(group->m_Core)->m_Matrix, m);
        for (uint32_t s = 0; s < group->GetChildCount(); ++s)
            matrices.push_back(m);
    }
    ZefPtr<XCullSortAction> cull = Make<XCullSortAction>();
    (void)cull->Reset(); // a benchmark's set-up and timed calls: their status is not what it measures
    (void)cull->SetCamera(d.View.Get(), nullptr);
    (void)cull->Apply(d.Shapes.Root.Get()); // only to take its planes
    float planes[6][4];
    for (int i = 0; i < 6; ++i)
        std::copy(cull->GetPlane(i), cull->GetPlane(i) + 4, planes[i]);
    const XVector3* coords = static_cast<XCoord3fSet*>(d.Shapes.Triangle->m_CoordSet)->m_Coord.GetData();
    uint32_t drawn = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(d.View->GetProjectionMatrix().m);
        glMatrixMode(GL_MODELVIEW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glColor4f(0.8f, 0.4f, 0.2f, 1.0f);
        drawn = 0;
        for (size_t i = 0; i < matrices.size(); ++i) {
            const XBoundSphere& s = d.Shapes.WorldSpheres[i];
            bool outside = false;
            for (const auto& p : planes)
                outside = outside || p[0] * s.Centre.x + p[1] * s.Centre.y + p[2] * s.Centre.z + p[3] < -s.Radius;
            if (outside)
                continue;
            glLoadMatrixf(matrices[i].m);
            glVertexPointer(3, GL_FLOAT, 0, coords);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++drawn;
        }
        Finish();
    }
    state.counters["triangles"] = drawn;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlainGlFrame2000Shapes)->Unit(benchmark::kMillisecond);

// A land as the game draws one: 8 x 8 chunks side by side in front of the camera, each a grid of
// 33 x 33 vertices drawn as 32 indexed triangle strips (2,048 triangles a chunk).
constexpr uint32_t kChunkGrid = 32;
constexpr uint32_t kChunkSide = kChunkGrid + 1;

struct Land
{
    ZefPtr<XBinSelector> Root;
    std::vector<ZefPtr<XIndexedTriangleStripSet>> Chunks;
};

Land MakeLand()
{
    Land land;
    land.Root = Make<XBinSelector>();
    land.Root->m_OpaqueBin = 0;
    land.Root->m_TransparentBin = 1;
    ZefPtr<XConstColorSet> colour = Make<XConstColorSet>();
    colour->m_Color = {0.3f, 0.6f, 0.2f, 1.0f};
    for (uint32_t chunk = 0; chunk < 64; ++chunk) {
        const float x0 = float(int(chunk % 8) - 4) * 10.0f;
        const float y0 = float(int(chunk / 8) - 4) * 10.0f;
        ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
        XVector3* p = coords->m_Coord.Edit(kChunkSide * kChunkSide);
        for (uint32_t v = 0; v < kChunkSide * kChunkSide; ++v)
            p[v] = {x0 + float(v % kChunkSide) * 10.0f / kChunkGrid, y0 + float(v / kChunkSide) * 10.0f / kChunkGrid,
                    -100.0f - float((v * 7) % 5)};
        ZefPtr<XIndexSet> indices = Make<XIndexSet>();
        uint16_t* index = indices->m_Index.Edit(kChunkGrid * 2 * kChunkSide);
        for (uint32_t row = 0; row < kChunkGrid; ++row)
            for (uint32_t column = 0; column < kChunkSide; ++column) {
                *index++ = uint16_t((row + 1) * kChunkSide + column);
                *index++ = uint16_t(row * kChunkSide + column);
            }
        ZefPtr<XIndexedTriangleStripSet> set = Make<XIndexedTriangleStripSet>();
        set->SetCoordSet(coords.Get());
        set->SetIndexSet(indices.Get());
        set->SetColorSet(colour.Get());
        uint16_t* lengths = set->m_StripLength.Edit(kChunkGrid);
        for (uint32_t row = 0; row < kChunkGrid; ++row)
            lengths[row] = uint16_t(2 * kChunkSide);
        set->m_PrimitiveCount = kChunkGrid;
        ZefPtr<XShape> shape = Make<XShape>();
        shape->SetGeometry(set.Get());
        shape->m_Bounds = {{x0 + 5.0f, y0 + 5.0f, -102.0f}, 8.0f};
        shape->m_BoundMode = kUpdateModeStatic;
        (void)land.Root->AddChild(shape.Get());
        land.Chunks.push_back(set);
    }
    ZefPtr<XBoundAction> bound = Make<XBoundAction>();
    (void)bound->Apply(land.Root.Get());
    return land;
}

void BM_EngineFrameLand64StripSets(benchmark::State& state)
{
    Display& d = TheDisplay();
    Land land = MakeLand();
    d.Bins.Root = land.Root.Get();
    for (auto _ : state) {
        (void)d.Render->DrawFrame(16);
        Finish();
    }
    state.counters["triangles"] = d.Render->GetLastTriangleCount();
    state.SetItemsProcessed(int64_t(state.iterations()));
    d.Bins.Root = d.Shapes.Root.Get();
}
BENCHMARK(BM_EngineFrameLand64StripSets)->Unit(benchmark::kMillisecond);

// Baseline: the same triangles drawn by a plain OpenGL loop from buffer objects filled once, the
// strips turned into triangle lists beforehand: what a frame costs when only the driver works.
void BM_PlainGlFrameLand64StripSets(benchmark::State& state)
{
    Display& d = TheDisplay();
    Land land = MakeLand();
    struct Chunk
    {
        GLuint Vertices = 0;
        GLuint Triangles = 0;
        GLsizei Count = 0;
    };
    std::vector<Chunk> chunks;
    for (const ZefPtr<XIndexedTriangleStripSet>& set : land.Chunks) {
        Chunk chunk;
        const auto* coords = static_cast<XCoord3fSet*>(set->m_CoordSet);
        const auto* indices = static_cast<XIndexSet*>(set->m_IndexSet);
        std::vector<uint32_t> triangles;
        ZefAppendStripTriangles({indices->m_Index.GetData(), 2}, set->m_StripLength.GetData(), set->m_PrimitiveCount,
                                &triangles);
        glGenBuffers(1, &chunk.Vertices);
        glBindBuffer(GL_ARRAY_BUFFER, chunk.Vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(coords->m_Coord.GetCount() * sizeof(XVector3)),
                     coords->m_Coord.GetData(), GL_STATIC_DRAW);
        glGenBuffers(1, &chunk.Triangles);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.Triangles);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles.size() * sizeof(uint32_t)), triangles.data(),
                     GL_STATIC_DRAW);
        chunk.Count = GLsizei(triangles.size());
        chunks.push_back(chunk);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(d.View->GetProjectionMatrix().m);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(d.View->GetViewMatrix().m);
        glEnableClientState(GL_VERTEX_ARRAY);
        glColor4f(0.3f, 0.6f, 0.2f, 1.0f);
        for (const Chunk& chunk : chunks) {
            glBindBuffer(GL_ARRAY_BUFFER, chunk.Vertices);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.Triangles);
            glDrawElements(GL_TRIANGLES, chunk.Count, GL_UNSIGNED_INT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        Finish();
    }
    for (Chunk& chunk : chunks) {
        glDeleteBuffers(1, &chunk.Vertices);
        glDeleteBuffers(1, &chunk.Triangles);
    }
    state.counters["triangles"] = double(chunks.size()) * double(kChunkGrid * kChunkGrid * 2);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlainGlFrameLand64StripSets)->Unit(benchmark::kMillisecond);

} // namespace
