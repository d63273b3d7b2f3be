// One task-manager pass and one broadcast, each next to the same number of plain virtual calls.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kServices = 80;
constexpr int kLogicEntities = 192;
constexpr int kEntities = 500;
constexpr int kInterests = 100;

class BenchService : public Service
{
    ZEF_DECLARE_CLASS(BenchService, Service, "{0d7e5a11-3b6c-4c4e-8f10-5be4c0000001}")
public:
    int32_t Update(uint32_t) override { return kTaskEveryFrame; }
    ZefResult HandleMessage(TaskMessage* message) override { return Service::HandleMessage(message); }
};

class BenchLogic : public LogicEntity
{
    ZEF_DECLARE_CLASS(BenchLogic, LogicEntity, "{0d7e5a11-3b6c-4c4e-8f10-5be4c0000002}")
public:
    int32_t Update(uint32_t) override { return 20; }
};

class BenchEntity : public Entity
{
    ZEF_DECLARE_CLASS(BenchEntity, Entity, "{0d7e5a11-3b6c-4c4e-8f10-5be4c0000003}")
public:
    int32_t Update(uint32_t) override { return kTaskEveryFrame; }
};

ZEF_IMPLEMENT_CLASS(BenchService, Service)
ZEF_IMPLEMENT_CLASS(BenchLogic, LogicEntity)
ZEF_IMPLEMENT_CLASS(BenchEntity, Entity)

template <class T> std::vector<ZefPtr<BaseTask>>& Make(std::vector<ZefPtr<BaseTask>>& into, int count)
{
    for (int i = 0; i < count; ++i)
        into.emplace_back(static_cast<BaseTask*>(T::sClass.CreateInstance()));
    return into;
}

struct Kernel
{
    Kernel()
    {
        Manager = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
        // A benchmark times the calls; their status is not what it measures.
        (void)Manager->Init();
    }
    ~Kernel() { (void)Manager->Shutdown(); }
    ZefPtr<TaskManager> Manager;
};

void BM_TaskManagerPass(benchmark::State& state)
{
    Kernel kernel;
    std::vector<ZefPtr<BaseTask>> tasks;
    Make<BenchService>(tasks, kServices);
    Make<BenchLogic>(tasks, kLogicEntities);
    Make<BenchEntity>(tasks, kEntities);
    for (auto& task : tasks)
        kernel.Manager->AddTask(task.Get());
    uint32_t time = 0;
    (void)kernel.Manager->Update(&time);
    for (auto _ : state) {
        time += 20;
        (void)kernel.Manager->Update(&time);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tasks.size()));
}
BENCHMARK(BM_TaskManagerPass);

// Baseline: the same number of Update calls straight through the virtual table. It skips the
// schedule the pass keeps (the timed queue of the 192 logic entities, the ids it resolves).
void BM_DirectUpdatesBaseline(benchmark::State& state)
{
    std::vector<ZefPtr<BaseTask>> tasks;
    Make<BenchService>(tasks, kServices);
    Make<BenchLogic>(tasks, kLogicEntities);
    Make<BenchEntity>(tasks, kEntities);
    uint32_t time = 0;
    for (auto _ : state) {
        time += 20;
        int32_t sum = 0;
        for (auto& task : tasks)
            sum += task->Update(time);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tasks.size()));
}
BENCHMARK(BM_DirectUpdatesBaseline);

void BM_BroadcastToInterests(benchmark::State& state)
{
    Kernel kernel;
    ZefPtr<MessageRegistrationService> service(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    kernel.Manager->AddTask(service.Get());
    (void)service->RegisterMessage("Bench.Ping");
    int16_t ping = -1;
    (void)service->FindMessage("Bench.Ping", &ping);
    // Interests of all three kinds, as a game message has them.
    std::vector<ZefPtr<BaseTask>> tasks;
    Make<BenchLogic>(tasks, 30);
    Make<BenchService>(tasks, 30);
    Make<BenchEntity>(tasks, kInterests - 60);
    std::vector<MessageInterestHolder> holders(kInterests);
    for (int i = 0; i < kInterests; ++i) {
        kernel.Manager->AddTask(tasks[size_t(i)].Get());
        uint16_t id = uint16_t(ping);
        (void)service->RegisterInterest(tasks[size_t(i)].Get(), &id, &holders[size_t(i)]);
    }
    for (auto _ : state) {
        TaskMessage* message = ZefNewMessage<TaskMessage>(uint16_t(ping));
        benchmark::DoNotOptimize(MessageRegistrationService::SendMessage(message));
    }
    state.SetItemsProcessed(state.iterations() * kInterests);
    holders.clear();
}
BENCHMARK(BM_BroadcastToInterests);

// Baseline: the same number of HandleMessage calls straight through the virtual table. It skips
// what a broadcast does besides: the message record in the ring, the registry's id checks and
// the lookup of each interested task by its id.
void BM_DirectHandleMessageBaseline(benchmark::State& state)
{
    std::vector<ZefPtr<BaseTask>> tasks;
    Make<BenchLogic>(tasks, 30);
    Make<BenchService>(tasks, 30);
    Make<BenchEntity>(tasks, kInterests - 60);
    TaskMessage message(kMsgWindowShow);
    for (auto _ : state) {
        int32_t sum = 0; // the statuses or-ed, so no call is optimised away
        for (auto& task : tasks)
            sum |= task->HandleMessage(&message);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInterests);
}
BENCHMARK(BM_DirectHandleMessageBaseline);

} // namespace
