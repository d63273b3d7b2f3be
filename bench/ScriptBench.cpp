// Script binding costs: container fields read and written from Lua against the same loop over a
// plain Lua table; global functions (empty, and a typical handler) called through the context
// against a bare lua_pcall; and a registered message reaching a small script handler the way the
// game's messages do (built in the message ring, broadcast through the task manager and the
// message registry to the script service, which calls the handler of the message's name) against
// the same handler called with a bare lua_pcall.
#include "engine/kernel/script/XLuaBaseLibrary.h"
#include "engine/kernel/script/XLuaContext.h"
#include "engine/kernel/script/XLuaCtrLibrary.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"

#include <benchmark/benchmark.h>
#include <lua5.1/lua.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class BenchUnit : public XContainer
{
    ZEF_DECLARE_CLASS(BenchUnit, XContainer, "{5C1A7E10-0000-4000-8000-0000000000B1}")
public:
    int32_t m_Health = 100;
    float m_Speed = 1.0f;
};

} // namespace

ZEF_IMPLEMENT_CLASS(BenchUnit, XContainer, .Schema = true)

ZefResult BenchUnit::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(BenchUnit, m_Health, "Health", XVT_Int32), uint32_t(100));
    cls->Add(ZEF_FIELD(BenchUnit, m_Speed, "Speed", XVT_Float32), 1.0f);
    return cls->FinishSchema();
}

namespace {

struct BenchContext
{
    BenchContext()
    {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        context = XLuaContext::Create();
        (void)context->Initialise();
        context->AddLibrary(XLuaBaseLibrary::kClassGuid);
        context->AddLibrary(XLuaCtrLibrary::kClassGuid);
        unit = static_cast<BenchUnit*>(BenchUnit::sClass.CreateInstance());
        (void)context->GetContainerLibrary()->PushContainer(unit.Get());
        lua_setglobal(context->GetState(), "unit");
        const char* code =
            "plain = {Health = 100, Speed = 1}\n"
            "function Touch(t) for i = 1, 100 do t.Health = t.Health + 1; t.Speed = t.Speed * 1 end end\n"
            "function Nothing() end\n"
            "function Handler() local t = {} for i = 1, 50 do t[i % 8] = {i} end end\n";
        (void)context->ExecuteBuffer(code, std::strlen(code));
    }
    ~BenchContext()
    {
        unit.Reset();
        context.Reset();
        (void)ZefGetCore()->ReleaseAllServices();
    }
    void Call(const char* function, const char* argument)
    {
        lua_State* L = context->GetState();
        lua_getglobal(L, function);
        lua_getglobal(L, argument);
        (void)context->ProtectedCall(1, 0);
    }
    ZefPtr<XLuaContext> context;
    ZefPtr<BenchUnit> unit;
};

void BM_ContainerFields(benchmark::State& state)
{
    BenchContext bench;
    for (auto _ : state)
        bench.Call("Touch", "unit");
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ContainerFields);

void BM_Baseline_PlainTableFields(benchmark::State& state)
{
    BenchContext bench;
    for (auto _ : state)
        bench.Call("Touch", "plain");
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Baseline_PlainTableFields);

void BM_ContextCallFunction(benchmark::State& state)
{
    BenchContext bench;
    for (auto _ : state)
        (void)bench.context->CallFunction("Nothing");
}
BENCHMARK(BM_ContextCallFunction);

void BM_Baseline_RawPcall(benchmark::State& state)
{
    BenchContext bench;
    lua_State* L = bench.context->GetState();
    for (auto _ : state) {
        lua_getglobal(L, "Nothing");
        lua_pcall(L, 0, 0, 0);
    }
}
BENCHMARK(BM_Baseline_RawPcall);

// A typical message handler (a short loop making a few tables) called by name through the
// context, the look-up and the call protected and counted, against the same function called
// with a bare lua_pcall and no count: the ratio is what the protection and the shared count cost.
void BM_ContextCallHandler(benchmark::State& state)
{
    BenchContext bench;
    for (auto _ : state)
        (void)bench.context->CallFunction("Handler");
}
BENCHMARK(BM_ContextCallHandler);

void BM_Baseline_RawPcallHandler(benchmark::State& state)
{
    BenchContext bench;
    lua_State* L = bench.context->GetState();
    for (auto _ : state) {
        lua_getglobal(L, "Handler");
        lua_pcall(L, 0, 0, 0);
    }
}
BENCHMARK(BM_Baseline_RawPcallHandler);

// A level program whose handler of "Bench.Tick" counts the ticks, run by a script service in a
// task manager beside the message registry.
struct ScriptedLevel
{
    ScriptedLevel()
    {
        (void)ZefRegisterPendingClasses(); // a benchmark's set-up and timed calls: their status is not what it measures
        char pattern[] = "/tmp/zef_bench_script_XXXXXX";
        Folder = mkdtemp(pattern);
        std::ofstream(Folder / "level.lua") << "ticks = 0\nfunction Bench_Tick() ticks = ticks + 1 end\n";
        Storage = XFileStorage::Create((Folder.string() + "/").c_str());
        ZefPublishDefaultStorage(Storage.Get());
        Manager = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
        (void)Manager->Init();
        Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        Manager->AddTask(Registry.Get());
        (void)Registry->RegisterMessage("Bench.Tick");
        (void)Registry->FindMessage("Bench.Tick", &Tick);
        Service = static_cast<XScriptService*>(XScriptService::sClass.CreateInstance());
        Manager->AddTask(Service.Get());
        static const char* const kEvents[] = {"Bench.Tick", nullptr};
        ScriptStartInfo info;
        info.Scripts = "level";
        info.EventMessages = kEvents;
        Started = ZefSucceeded(Service->Start(info));
    }
    ~ScriptedLevel()
    {
        Service.Reset();
        Registry.Reset();
        (void)Manager->Shutdown();
        Manager.Reset();
        // The default storage is held from its first use: let go of it for the next level.
        ZefPublishDefaultStorage(nullptr);
        (void)ZefStorageCleanup();
        Storage.Reset();
        std::filesystem::remove_all(Folder);
        (void)ZefGetCore()->ReleaseAllServices();
    }
    // The handler's count, read from the script.
    double Ticks() const
    {
        lua_State* L = Service->GetContext()->GetState();
        lua_getglobal(L, "ticks");
        double ticks = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return ticks;
    }
    std::filesystem::path Folder;
    ZefPtr<XFileStorage> Storage;
    ZefPtr<TaskManager> Manager;
    ZefPtr<MessageRegistrationService> Registry;
    ZefPtr<XScriptService> Service;
    int16_t Tick = -1;
    bool Started = false;
};

void BM_MessageToScriptHandler(benchmark::State& state)
{
    ScriptedLevel level;
    if (!level.Started) {
        state.SkipWithError("the level program did not start");
        return;
    }
    for (auto _ : state)
        (void)MessageRegistrationService::SendMessage(ZefNewMessage<TaskMessage>(uint16_t(level.Tick)));
    if (level.Ticks() != double(state.iterations()))
        state.SkipWithError("the handler missed messages");
}
BENCHMARK(BM_MessageToScriptHandler);

// Baseline: the same handler in the same state, called by name with a bare lua_pcall.
void BM_Baseline_RawPcallTick(benchmark::State& state)
{
    ScriptedLevel level;
    if (!level.Started) {
        state.SkipWithError("the level program did not start");
        return;
    }
    lua_State* L = level.Service->GetContext()->GetState();
    for (auto _ : state) {
        lua_getglobal(L, "Bench_Tick");
        lua_pcall(L, 0, 0, 0);
    }
    if (level.Ticks() != double(state.iterations()))
        state.SkipWithError("the handler missed calls");
}
BENCHMARK(BM_Baseline_RawPcallTick);

} // namespace
