// Mesh instances: creating and releasing one by name, for a static mesh that shares the
// resource's graph and for a mesh with clips that gets its own copy and animation, each against
// a baseline in the same run: a null instance by name (the pool and bin path alone) and a plain
// node copy of the same graph (the copy alone).
#include "tests/engine/resources/MeshTestSupport.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/actions/XCloneAction.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace meshtest;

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

// A body of 8 arms, each a moved group holding 4 shapes (32 shapes in all).
ZefPtr<XGroup> Body()
{
    ZefPtr<XGroup> body = New<XGroup>();
    ZefPtr<XSimpleShader> shader = New<XSimpleShader>();
    for (int a = 0; a < 8; ++a) {
        const std::string name = "arm" + std::to_string(a);
        ZefPtr<XGroup> arm = MovedGroup(body.Get(), name.c_str(), {float(a), 0.0f, 0.0f});
        for (int s = 0; s < 4; ++s)
            (void)arm->AddChild(ShapeOf(shader.Get(), Triangle(kNormals | kVertexColours).Get()).Get());
    }
    return body;
}

// A manager with a null resource, a static mesh and a mesh with clips, all loaded.
struct Meshes
{
    Meshes()
    {
        StartOnce();
        char pattern[] = "/tmp/zef_bench_meshes_XXXXXX";
        Folder = std::string(mkdtemp(pattern)) + "/";
        (void)ZefStorageCleanup();
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
        Graph = Body();
        (void)ZefSaveObject((Folder + "static.zef").c_str(), MeshGraphSet(Body().Get()).Get());
        (void)ZefSaveObject((Folder + "clips.zef").c_str(), MeshGraphSet(Body().Get(), MoveClips("arm3").Get()).Get());
        Grm = ZefGetGraphicalResourceManager();
        (void)Grm->SetMaxInstances(kResourceKindMesh, 4);
        (void)Grm->SetMaxInstances(kResourceKindNull, 4);
        (void)Grm->Initialise(nullptr);
        const ZefNullResourceRow marker = {"Marker", 12, 3};
        (void)Grm->RegisterNullResources(&marker, 1);
        const ZefMeshFileResourceRow rows[] = {{"Static", 12, 3, "static.zef", 0, nullptr},
                                               {"Clips", 12, 3, "clips.zef", 0, nullptr}};
        (void)Grm->RegisterMeshFileResources(rows, 2);
        (void)Grm->LoadSection(12);
    }
    ~Meshes()
    {
        (void)Grm->Shutdown();
        (void)ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid);
        // The attributes the preparation shared.
        if (XResourceManager* files = ZefGetResourceManager())
            (void)files->Purge(true);
        (void)ZefStorageCleanup();
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    void CreateAndRelease(benchmark::State& state, const char* name)
    {
        for (auto _ : state) {
            XGraphicalInstanceCore* instance = nullptr;
            (void)Grm->CreateInstance(name, &instance, kDefaultSceneBin, false);
            benchmark::DoNotOptimize(instance);
            if (instance == nullptr) {
                state.SkipWithError("no instance");
                break;
            }
            instance->Release();
        }
    }
    std::string Folder;
    ZefPtr<XFileStorage> Storage;
    ZefPtr<XGroup> Graph;
    XGraphicalResourceManager* Grm = nullptr;
};

void BM_NullInstanceBaseline(benchmark::State& state)
{
    Meshes meshes;
    meshes.CreateAndRelease(state, "Marker");
}
BENCHMARK(BM_NullInstanceBaseline);

void BM_StaticMeshInstance(benchmark::State& state)
{
    Meshes meshes;
    meshes.CreateAndRelease(state, "Static");
}
BENCHMARK(BM_StaticMeshInstance);

void BM_NodeCopyBaseline(benchmark::State& state)
{
    Meshes meshes;
    ZefPtr<XCloneAction> clone = New<XCloneAction>();
    (void)clone->SetCloneMode(XCloneAction::kCloneNodes);
    for (auto _ : state) {
        (void)clone->Apply(meshes.Graph.Get());
        benchmark::DoNotOptimize(clone->GetResult());
    }
}
BENCHMARK(BM_NodeCopyBaseline);

void BM_ClipMeshInstance(benchmark::State& state)
{
    Meshes meshes;
    meshes.CreateAndRelease(state, "Clips");
}
BENCHMARK(BM_ClipMeshInstance);

} // namespace
