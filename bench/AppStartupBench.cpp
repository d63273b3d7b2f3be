// The game's start-up: registering the 1054 message names (the table is 88% full, so one name
// lies 239 slots past its hash) next to filling a hash set with the same names; looking up the
// farthest name next to one that lies in its own slot; and a loading phase behind the loading
// screen with the display's swap interval 1 and 0, next to the same work without a screen.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/runtime/system/ZefTimer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_set>

namespace {

struct Registration
{
    Registration()
    {
        Tasks = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
        (void)Tasks->Init(); // a benchmark's set-up and timed calls: their status is not what it measures
    }
    ~Registration() { (void)Tasks->Shutdown(); } // as every status here: not what is measured
    ZefPtr<TaskManager> Tasks;
};

void BM_RegisterMessageCatalogue(benchmark::State& state)
{
    Registration kernel;
    int32_t worst = 0;
    const char* farthest = "";
    for (auto _ : state) {
        ZefPtr<MessageRegistrationService> service(
            static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
        benchmark::DoNotOptimize(ZNRegisterMessageCatalogue(service.Get()));
        state.PauseTiming();
        if (worst == 0)
            for (const char* const* list : kZNMessageLists)
                for (const char* const* name = list; *name != nullptr; ++name)
                    if (service->GetProbeLength(*name) > worst) {
                        worst = service->GetProbeLength(*name);
                        farthest = *name;
                    }
        service.Reset();
        state.ResumeTiming();
    }
    state.counters["names"] = double(kZNMessageCount);
    state.counters["worst probe"] = double(worst);
    state.SetLabel(farthest);
}
BENCHMARK(BM_RegisterMessageCatalogue);

void BM_HashSetOfTheNames(benchmark::State& state)
{
    for (auto _ : state) {
        std::unordered_set<std::string> names;
        names.reserve(1105);
        for (const char* const* list : kZNMessageLists)
            for (const char* const* name = list; *name != nullptr; ++name)
                names.insert(*name);
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_HashSetOfTheNames)->Name("HashSetOfTheNames (baseline)");

// Looking up a name: arg 0 the farthest from its slot, arg 1 one in its own slot.
void BM_FindMessage(benchmark::State& state)
{
    Registration kernel;
    ZefPtr<MessageRegistrationService> service(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    ZNRegisterMessageCatalogue(service.Get());
    const char* chosen = nullptr;
    int32_t best = state.range(0) == 0 ? -1 : 1 << 30;
    for (const char* const* list : kZNMessageLists)
        for (const char* const* name = list; *name != nullptr; ++name) {
            const int32_t probe = service->GetProbeLength(*name);
            if ((state.range(0) == 0 && probe > best) || (state.range(0) == 1 && probe < best)) {
                best = probe;
                chosen = *name;
            }
        }
    int16_t id = -1;
    for (auto _ : state) {
        (void)service->FindMessage(chosen, &id);
        benchmark::DoNotOptimize(id);
    }
    state.counters["probe"] = double(best);
    state.SetLabel(chosen);
}
BENCHMARK(BM_FindMessage)->Arg(0)->Arg(1);

// ---------------------------------------------------------------------------------------------
// A loading phase: 300 pieces of work of half a millisecond each, a loading step after each.

constexpr int kPieces = 300;
constexpr uint64_t kPieceMicros = 500;

void Work()
{
    const uint64_t start = ZefGetTicks();
    while (ZefElapsedMicroseconds(start) < kPieceMicros) {
    }
}

// The game's application with its display and its loading screen's resources, from the built
// data folder.
struct Display
{
    Display()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (chdir(ZEF_BUILD_DIR) != 0)
            return;
        ZefPublishArguments({"/NOSOUND"});
        App = std::make_unique<BrantleApp>();
        Ready = ZefSucceeded(App->Init("AppStartupBench"));
        if (Ready) {
            AppDataService::MountDataFolders();
            (void)ZNLoadLoadingLanguageBank(kLanguageEnglish);
            Ready = ZefSucceeded(ZefGetGraphicalResourceManager()->LoadSection(0));
        }
    }
    ~Display()
    {
        if (App)
            (void)App->Shutdown();
        App.reset();
        ZefClearArguments();
        (void)ZefStorageCleanup();
        (void)ZefGetCore()->ReleaseAllServices();
    }
    std::unique_ptr<BrantleApp> App;
    bool Ready = false;
};

Display& TheDisplay()
{
    static Display display;
    return display;
}

// arg: the swap interval; -1 runs the work without the loading screen. drawEveryStep adds a frame
// after every step, as a loading screen without its 50 ms limit would draw.
void LoadingPhase(benchmark::State& state, bool drawEveryStep)
{
    Display& display = TheDisplay();
    auto* window = static_cast<PlatWindow*>(ZefGetMainWindow());
    if (!display.Ready || window == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const int interval = int(state.range(0));
    if (interval >= 0)
        window->SetSwapInterval(interval);
    const uint32_t framesBefore = ZNGetLoadingScreenFrameCount();
    for (auto _ : state) {
        if (interval >= 0)
            (void)ZNShowLoadingScreen();
        for (int i = 0; i < kPieces; ++i) {
            Work();
            if (interval >= 0)
                (void)ZNLoadingScreenStep();
            if (drawEveryStep)
                (void)ZefGetApp()->GetRenderManager()->RenderScene(0);
        }
        if (interval >= 0)
            (void)ZNHideLoadingScreen();
    }
    state.counters["frames"] =
        benchmark::Counter(double(ZNGetLoadingScreenFrameCount() - framesBefore), benchmark::Counter::kAvgIterations);
    state.counters["interval in use"] = double(window->GetSwapInterval());
    window->SetSwapInterval(0);
}
void BM_LoadingPhase(benchmark::State& state)
{
    LoadingPhase(state, false);
}
void BM_LoadingPhaseFrameEveryStep(benchmark::State& state)
{
    LoadingPhase(state, true);
}
BENCHMARK(BM_LoadingPhase)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadingPhaseFrameEveryStep)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LoadingPhase)
    ->Name("LoadingPhase without screen (baseline)")
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
