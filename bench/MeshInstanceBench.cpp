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
        ZefRegisterPendingClasses();
        ZefFileStaticRegistrations();
        ZefStartActionSystem();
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
            arm->AddChild(ShapeOf(shader.Get(), Triangle(kNormals | kVertexColours).Get()).Get());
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
        ZefStorageCleanup();
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
        Graph = Body();
        ZefSaveObject((Folder + "static.zef").c_str(), MeshGraphSet(Body().Get()).Get());
        ZefSaveObject((Folder + "clips.zef").c_str(), MeshGraphSet(Body().Get(), MoveClips("arm3").Get()).Get());
        Grm = ZefGetGraphicalResourceManager();
        Grm->SetMaxInstances(kResourceKindMesh, 4);
        Grm->SetMaxInstances(kResourceKindNull, 4);
        Grm->Initialise(nullptr);
        const ZefNullResourceRow marker = {"Marker", 12, 3};
        Grm->RegisterNullResources(&marker, 1);
        const ZefMeshFileResourceRow rows[] = {{"Static", 12, 3, "static.zef", 0, nullptr},
                                               {"Clips", 12, 3, "clips.zef", 0, nullptr}};
        Grm->RegisterMeshFileResources(rows, 2);
        Grm->LoadSection(12);
    }
    ~Meshes()
    {
        Grm->Shutdown();
        ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid);
        // The attributes the preparation shared.
        if (XResourceManager* files = ZefGetResourceManager())
            files->Purge(true);
        ZefStorageCleanup();
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    void CreateAndRelease(benchmark::State& state, const char* name)
    {
        for (auto _ : state) {
            XGraphicalInstanceCore* instance = nullptr;
            Grm->CreateInstance(name, &instance, kDefaultSceneBin, false);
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
    clone->SetCloneMode(XCloneAction::kCloneNodes);
    for (auto _ : state) {
        clone->Apply(meshes.Graph.Get());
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
