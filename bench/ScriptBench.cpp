// Script binding costs: container fields read and written from Lua against the same loop over a
// plain Lua table, and global functions (empty, and a typical handler) called through the context
// against a bare lua_pcall.
#include "engine/kernel/script/XLuaBaseLibrary.h"
#include "engine/kernel/script/XLuaContext.h"
#include "engine/kernel/script/XLuaCtrLibrary.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"

#include <benchmark/benchmark.h>
#include <lua5.1/lua.hpp>

#include <cstring>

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

} // namespace
