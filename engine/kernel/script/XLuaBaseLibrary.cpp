#include "engine/kernel/script/XLuaBaseLibrary.h"

#include "engine/kernel/script/LuaExtras.h"
#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XLuaBaseLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaBaseLibrary)
ZEF_INTERFACE_ENTRY(XLuaBaseLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaBaseLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

namespace {

// Raises the time-limit error once the running call's count is used up.
void Charge(lua_State* L, int64_t instructions)
{
    XLuaContext* context = XLuaContext::FromState(L);
    if (context != nullptr && !context->ChargeInstructions(instructions))
        luaL_error(L, XLuaContext::kTooLongText);
}

// A new coroutine may run up to one hook interval before its first look at the count: that
// much is charged when it is made. Upvalue 1: the library's own function.
int ChargedCoroutine(lua_State* L)
{
    Charge(L, XLuaContext::kHookInterval);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// A protected call costs what setting up and unwinding it costs, so a loop of caught errors
// runs out as fast as a loop of plain calls. Upvalue 1: the library's pcall or xpcall.
int ChargedProtectedCall(lua_State* L)
{
    Charge(L, 100);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// print: the values joined as the library's print joins them (each through the global tostring,
// a tab between them), handed to the context, which logs a line per call site and counts its
// repeats (XLuaContext::Print), so a script that prints in a loop cannot flood the log. Output
// costs by its length.
int CountedPrint(lua_State* L)
{
    const int count = lua_gettop(L);
    int64_t bytes = 0;
    for (int i = 1; i <= count; ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            bytes += int64_t(lua_objlen(L, i));
    Charge(L, 1 + bytes / int64_t(XLuaContext::kBytesPerInstruction));
    lua_getglobal(L, "tostring");
    const int toString = lua_gettop(L);
    // Lua's own memory only below: an error may unwind from any call here.
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            luaL_addchar(&line, '\t');
        lua_pushvalue(L, toString);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER)
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    char where[160] = "?";
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar) != 0 && lua_getinfo(L, "Sl", &ar) != 0)
        std::snprintf(where, sizeof where, "%s:%d", ar.short_src, ar.currentline);
    if (XLuaContext* context = XLuaContext::FromState(L))
        context->Print(where, text, length);
    return 0;
}

// tostring names tables, functions, coroutines and userdata by the low 32 bits of their address:
// the context's arena makes those the same on every machine, the rest of the address is not.
// Values with a __tostring, and every other type, go to the library's own. Upvalue 1: that one.
int DeterministicToString(lua_State* L)
{
    luaL_checkany(L, 1);
    int type = lua_type(L, 1);
    bool named = type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TTHREAD || type == LUA_TUSERDATA;
    if (named && !luaL_getmetafield(L, 1, "__tostring")) {
        char text[64];
        std::snprintf(text, sizeof text, "%s: 0x%08x", luaL_typename(L, 1),
                      unsigned(reinterpret_cast<uintptr_t>(lua_topointer(L, 1))));
        lua_pushstring(L, text);
        return 1;
    }
    if (named)
        lua_pop(L, 1); // the metafield: the library's own calls it
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// collectgarbage: "count" as before; a collection ("collect", "step") costs by the memory it
// walks; the options that retune or stop the collector do nothing, since a collector made to
// work at every allocation would run for ever without running an instruction.
int ChargedCollectGarbage(lua_State* L)
{
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "count") == 0) {
        lua_pushnumber(L, lua_Number(lua_gc(L, LUA_GCCOUNT, 0)) + lua_Number(lua_gc(L, LUA_GCCOUNTB, 0)) / 1024);
        return 1;
    }
    if (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0) {
        int64_t kilobytes = lua_gc(L, LUA_GCCOUNT, 0);
        Charge(L, XLuaContext::kHookInterval + kilobytes * 1024 / 4);
        lua_gc(L, LUA_GCCOLLECT, 0);
        if (std::strcmp(option, "step") == 0) {
            lua_pushboolean(L, 1);
            return 1;
        }
        return 0;
    }
    if (std::strcmp(option, "stop") == 0 || std::strcmp(option, "restart") == 0 ||
        std::strcmp(option, "setpause") == 0 || std::strcmp(option, "setstepmul") == 0) {
        lua_pushnumber(L, 0);
        return 1;
    }
    return luaL_argerror(L, 1, lua_pushfstring(L, "invalid option '%s'", option));
}

// unpack as Lua's own, without its fault: Lua 5.1.5 counts the range in an int that overflows
// for ranges such as (-2^31, 2^31 - 1) or (0, 2^31 - 1), and the compiler may drop its overflow
// check, so the values are pushed far past the end of the stack. Here the range is counted in
// 64 bits and its ends are checked to be ints first. Each value pushed costs an instruction.
int CheckedUnpack(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int first = lua_isnoneornil(L, 2) ? 1 : LuaCheckIntArgument(L, 2);
    const size_t length = lua_objlen(L, 1);
    const int last =
        lua_isnoneornil(L, 3) ? int(length < size_t(INT_MAX) ? length : size_t(INT_MAX)) : LuaCheckIntArgument(L, 3);
    if (first > last)
        return 0;
    const int64_t count = int64_t(last) - int64_t(first) + 1;
    if (count >= int64_t(INT_MAX) || !lua_checkstack(L, int(count)))
        return luaL_error(L, "too many results to unpack");
    Charge(L, count);
    for (int64_t i = first; i <= last; ++i)
        lua_rawgeti(L, 1, int(i));
    return int(count);
}

// select's index and tonumber's base reach Lua as ints that wrap: select(2^32 + 1, 'a') would
// answer 'a', tonumber('10', 2^32 + 10) would read base 10. The numeric argument is checked
// first, then the library's own function (upvalue 1) runs.
template <int Argument> int IntArgumentGuard(lua_State* L)
{
    if (lua_type(L, Argument) == LUA_TNUMBER)
        LuaCheckIntArgument(L, Argument);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void Wrap(lua_State* L, int table, const char* name, lua_CFunction wrapper)
{
    lua_getfield(L, table, name);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, name);
}

} // namespace

ZefResult XLuaBaseLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    ZefResult r = context->OpenStandardLibrary(&luaopen_base, "");
    if (ZefFailed(r))
        return r;
    // Loading code is the script service's business: it takes files from the data folder only.
    // newproxy goes too: its userdata can carry a __gc of the script's own, which would run
    // inside whatever engine call happens to collect, outside any protected call. setfenv and
    // getfenv would let a script swap the globals the engine calls into, or reach a library's
    // own environment.
    static const char* const kRemoved[] = {"dofile",   "loadfile", "loadstring", "load",
                                           "newproxy", "setfenv",  "getfenv"};
    lua_State* L = context->GetState();
    for (const char* name : kRemoved) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // Work that runs no instructions is charged to the instruction count.
    Wrap(L, LUA_GLOBALSINDEX, "tostring", &DeterministicToString);
    lua_pushcfunction(L, &CountedPrint);
    lua_setglobal(L, "print");
    Wrap(L, LUA_GLOBALSINDEX, "pcall", &ChargedProtectedCall);
    Wrap(L, LUA_GLOBALSINDEX, "xpcall", &ChargedProtectedCall);
    lua_pushcfunction(L, &ChargedCollectGarbage);
    lua_setglobal(L, "collectgarbage");
    // Integer arguments Lua lets wrap are checked before they are used.
    lua_pushcfunction(L, &CheckedUnpack);
    lua_setglobal(L, "unpack");
    Wrap(L, LUA_GLOBALSINDEX, "select", &IntArgumentGuard<1>);
    Wrap(L, LUA_GLOBALSINDEX, "tonumber", &IntArgumentGuard<2>);
    lua_getglobal(L, "coroutine");
    if (lua_type(L, -1) == LUA_TTABLE) {
        int table = lua_gettop(L);
        Wrap(L, table, "create", &ChargedCoroutine);
        Wrap(L, table, "wrap", &ChargedCoroutine);
    }
    lua_pop(L, 1);
    return S_OK;
}
