// One second of heavy input, 1,000 device records, through the input translation and the replay
// store to the game's handlers, next to broadcasting the mapped messages straight away. The
// budget: the whole second of input costs at most 1 ms.
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecordsPerSecond = 1000;
// 1,000 / 50 gives 20 records per tick. The count must divide evenly, or fewer records would be
// sent than SetItemsProcessed reports.
constexpr int kTicks = 50; // 20 ms each
constexpr int kSpace = 57;

// The null ends the list. The pressed and released names must stay first, in this order, because
// Game looks up kNames[0] and kNames[1] for its Ids.
const char* const kNames[] = {
    "Input.FirePressed", "Input.FireReleased", "Input.SomeInput",     "Input.SomeInputFrom",  "Input.KeyTyped",
    "Input.EnableGroup", "Input.DisableGroup", "GameLogic.PauseGame", "GameLogic.ResumeGame", nullptr};

class BenchHandler : public Service
{
    ZEF_DECLARE_CLASS(BenchHandler, Service, "{9b0f3c52-6d0e-4e71-8a23-4f1e7c0d5a01}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        // Counts whatever arrives before passing it on; reading the count after the loop keeps the
        // work observable.
        ++Heard;
        return Service::HandleMessage(message);
    }
    uint64_t Heard = 0;
    // One holder for each entry of Game::Ids.
    MessageInterestHolder Interests[2];
};

ZEF_IMPLEMENT_CLASS(BenchHandler, Service)

void FireBindings(InputTranslationService*, ControlGroup* group, uint32_t index)
{
    // Only the group built with index 9 gets bindings; the others are left as they came.
    if (index != 9)
        return;
    group->Add("Input.FirePressed", kCMK_Key).Code = kSpace;
    // Both mappings listen to the same key. Trigger 0 ties this one to the records sent with 0,
    // the key going up, while the mapping above keeps its default trigger.
    ControlMapping& release = group->Add("Input.FireReleased", kCMK_Key);
    release.Code = kSpace;
    release.Trigger = 0;
}

struct Game
{
    // The names are registered before their ids are looked up, and the group builder is set before
    // the input service is created and its group enabled.
    Game()
    {
        Tasks = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
        (void)Tasks->Init(); // a benchmark's set-up and timed calls: their status is not what it measures
        (void)ZefGetDataResourceManager()->Reset();
        // A local game, as the default banks set it.
        (void)ZefGetDataResourceManager()->AddResource(XString("Game.Scope"), int32_t(0), 0, 0);
        Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        Tasks->AddTask(Registry.Get());
        (void)Registry->RegisterMessages(kNames);
        Handler = static_cast<BenchHandler*>(BenchHandler::sClass.CreateInstance());
        Tasks->AddTask(Handler.Get());
        // Ids[0] becomes the pressed message and Ids[1] the released one, which the baseline
        // relies on when it picks by r & 1.
        for (int i = 0; i < 2; ++i) {
            int16_t id = -1;
            (void)Registry->FindMessage(kNames[i], &id);
            Ids[i] = uint16_t(id);
            (void)Registry->RegisterInterest(Handler.Get(), &Ids[i], &Handler->Interests[i]);
        }
        InputTranslationService::SetGroupBuilder(&FireBindings);
        Store = static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance());
        Tasks->AddTask(Store.Get());
        Input = static_cast<InputTranslationService*>(InputTranslationService::sClass.CreateInstance());
        Tasks->AddTask(Input.Get());
        Input->EnableGroup("Fire", true);
        // One pass before any timing, which also starts Now at 10.
        Pass(10);
    }
    ~Game()
    {
        // The interests are dropped while the handler and the registry are both still there.
        for (MessageInterestHolder& interest : Handler->Interests)
            interest.Reset();
        Tasks->RemoveAllTasks();
        // The builder is set on the class and not on the instance, so it would otherwise outlast
        // this game.
        InputTranslationService::SetGroupBuilder(nullptr);
        (void)Tasks->Shutdown();
    }
    void Pass(uint32_t time)
    {
        // Kept in a member because the benchmarks work out the next time from it.
        Now = time;
        (void)Tasks->Update(&Now);
    }

    uint32_t Now = 0;
    uint16_t Ids[2] = {};
    ZefPtr<TaskManager> Tasks;
    ZefPtr<MessageRegistrationService> Registry;
    ZefPtr<BenchHandler> Handler;
    ZefPtr<ReplayMessageStoreService> Store;
    ZefPtr<InputTranslationService> Input;
};

void BM_InputRecordsThroughStore(benchmark::State& state)
{
    Game game;
    for (auto _ : state) {
        // One iteration is a whole second of input: 50 ticks of two passes, 10 ms apart, move Now
        // on by 1,000. The time per iteration can therefore be held directly against the 1 ms
        // budget.
        for (int tick = 0; tick < kTicks; ++tick) {
            for (int r = 0; r < kRecordsPerSecond / kTicks; ++r) {
                // Even r sends the key down and odd r sends it up, so a tick holds ten presses and
                // ten releases, and each press is released before the next.
                InputKeyMessage record(kSpace, r & 1 ? 0 : 1);
                (void)game.Input->HandleMessage(&record);
            }
            game.Pass(game.Now + 10);
            game.Pass(game.Now + 10);
        }
    }
    benchmark::DoNotOptimize(game.Handler->Heard);
    state.SetItemsProcessed(state.iterations() * kRecordsPerSecond);
}
BENCHMARK(BM_InputRecordsThroughStore);

// The mapped messages broadcast at once, with the same task passes.
void BM_DirectBroadcastBaseline(benchmark::State& state)
{
    // The same game with the same tasks added, so the passes cost both benchmarks alike and the
    // difference lies in translating and storing the records.
    Game game;
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick) {
            for (int r = 0; r < kRecordsPerSecond / kTicks; ++r) {
                // The same alternation as the records above: even r sends pressed, odd r released.
                TaskMessage message(game.Ids[r & 1]);
                (void)MessageRegistrationService::SendMessage(&message);
            }
            game.Pass(game.Now + 10);
            game.Pass(game.Now + 10);
        }
    }
    benchmark::DoNotOptimize(game.Handler->Heard);
    state.SetItemsProcessed(state.iterations() * kRecordsPerSecond);
}
BENCHMARK(BM_DirectBroadcastBaseline);

} // namespace
