#include "engine/kernel/script/XLuaContext.h"

#include "engine/kernel/KernelLog.h"
#include "engine/kernel/script/XLuaBaseLibrary.h"
#include "engine/kernel/script/XLuaCtrLibrary.h"
#include "engine/kernel/script/XLuaDbLibrary.h"
#include "engine/kernel/script/XLuaFuncLibrary.h"
#include "engine/kernel/script/XLuaIoLibrary.h"
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/kernel/script/XLuaMathLibrary.h"
#include "engine/kernel/script/XLuaStringLibrary.h"
#include "engine/kernel/script/XLuaTabLibrary.h"
#include "engine/kernel/script/XLuaZefLibrary.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/io/ZefStorage.h"

#include <lua5.1/lua.hpp>

#include <cstring>
#include <string>

ZEF_IMPLEMENT_CLASS(XLuaContext, "XLuaContext", "{D3337CF2-188C-4436-8887-C70D68558C35}", nullptr, kZefKindGeneric,
                    nullptr)

ZEF_BEGIN_INTERFACE_MAP(XLuaContext)
ZEF_INTERFACE_ENTRY(XLuaContext, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaContext, XLuaContext)
ZEF_END_INTERFACE_MAP()

ZefClass* const gLuaLibraryClasses[] = {
    &XLuaBaseLibrary::sClass,   &XLuaMathLibrary::sClass, &XLuaCtrLibrary::sClass,
    &XLuaStringLibrary::sClass, &XLuaFuncLibrary::sClass, &XLuaZefLibrary::sClass,
    &XLuaTabLibrary::sClass,    &XLuaIoLibrary::sClass,   &XLuaDbLibrary::sClass,
};
const int gLuaLibraryClassCount = int(sizeof gLuaLibraryClasses / sizeof gLuaLibraryClasses[0]);

namespace {

// Script files larger than this are refused rather than read.
constexpr uint32_t kMaxScriptBytes = 16u << 20;
constexpr uint32_t kReadStep = 16384;

bool IsBinaryChunk(const char* bytes, size_t count)
{
    return count > 0 && bytes[0] == LUA_SIGNATURE[0];
}

} // namespace

XLuaContext::XLuaContext() = default;

XLuaContext::~XLuaContext()
{
    Close();
}

void XLuaContext::Close()
{
    SetContainerLibrary(nullptr);
    // Libraries go before the state; containers still held by Lua values go with the state.
    std::vector<XLuaLibrary*> libraries;
    libraries.swap(m_Libraries);
    for (XLuaLibrary* library : libraries)
        library->Release();
    if (m_pState != nullptr) {
        lua_State* state = m_pState;
        m_pState = nullptr;
        lua_close(state);
    }
}

ZefPtr<XLuaContext> XLuaContext::Create()
{
    ZefPtr<XLuaContext> context;
    ZefGetCore()->CreateInstanceAndQuery(kClassGuid, kIid, context.PutVoid());
    return context;
}

XLuaContext* XLuaContext::FromState(lua_State* L)
{
    if (L == nullptr)
        return nullptr;
    void* user = nullptr;
    lua_Alloc alloc = lua_getallocf(L, &user);
    return alloc == &XLuaContext::Allocate ? static_cast<XLuaContext*>(user) : nullptr;
}

void* XLuaContext::Allocate(void* user, void* block, size_t oldSize, size_t newSize)
{
    XLuaContext* self = static_cast<XLuaContext*>(user);
    if (block == nullptr)
        oldSize = 0; // Lua passes a type code there for new blocks
    if (newSize == 0) {
        ZefFree(block);
        self->m_MemoryInUse -= oldSize;
        return nullptr;
    }
    // Growth beyond the budget fails as a Lua memory error instead of ending the program.
    if (newSize > oldSize && self->m_MemoryInUse - oldSize + newSize > self->m_MemoryBudget)
        return nullptr;
    void* fresh = ZefAllocAligned(newSize, 16);
    if (fresh == nullptr)
        return nullptr;
    if (block != nullptr) {
        std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
        ZefFree(block);
    }
    self->m_MemoryInUse = self->m_MemoryInUse - oldSize + newSize;
    return fresh;
}

ZefResult XLuaContext::Initialise()
{
    if (m_pState != nullptr)
        return E_FAIL;
    m_MemoryInUse = 0;
    m_pState = lua_newstate(&XLuaContext::Allocate, this);
    if (m_pState == nullptr) {
        KernelLogError("XLuaContext: the Lua state could not be made\n");
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

XLuaLibrary* XLuaContext::AddLibrary(const ZefGuid& classGuid)
{
    ZefPtr<XLuaLibrary> library;
    ZefGetCore()->CreateInstanceAndQuery(classGuid, XLuaLibrary::kIid, library.PutVoid());
    if (!library)
        return nullptr;
    if (ZefFailed(AddLibraryObject(library.Get())))
        return nullptr;
    return library.Get(); // the context's reference keeps it
}

ZefResult XLuaContext::AddLibraryObject(XLuaLibrary* library)
{
    if (library == nullptr)
        return E_POINTER;
    if (m_pState == nullptr)
        return E_FAIL;
    library->AddRef();
    m_Libraries.push_back(library);
    return library->Register(this);
}

lua_State* XLuaContext::GetState()
{
    return m_pState;
}

void XLuaContext::SetErrorHandler(XLuaErrorHandler handler, void* user)
{
    m_ErrorHandler = handler;
    m_ErrorUser = user;
}

void XLuaContext::ReportError(const char* text)
{
    if (text == nullptr)
        text = "(no message)";
    if (m_ErrorHandler != nullptr) {
        m_ErrorHandler(m_ErrorUser, text);
        return;
    }
    KernelLogErrorF("Lua error: %s\n", text);
}

void XLuaContext::SetContainerLibrary(XLuaCtrLibrary* library)
{
    if (library != nullptr)
        library->AddRef();
    XLuaCtrLibrary* old = m_pContainerLibrary;
    m_pContainerLibrary = library;
    if (old != nullptr)
        old->Release();
}

int XLuaContext::MessageHandler(lua_State* L)
{
    // Runs before the stack unwinds: note the innermost Lua level that has a current line.
    XLuaContext* self = FromState(L);
    if (self != nullptr) {
        self->m_LastErrorSource = "";
        self->m_LastErrorLine = -1;
        lua_Debug ar;
        for (int level = 0; lua_getstack(L, level, &ar) != 0; ++level) {
            if (lua_getinfo(L, "Sl", &ar) == 0 || ar.currentline < 0)
                continue;
            const char* source = ar.source != nullptr ? ar.source : "";
            if (source[0] == '=' || source[0] == '@')
                ++source;
            self->m_LastErrorSource = source;
            self->m_LastErrorLine = ar.currentline;
            break;
        }
    }
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        lua_settop(L, 0);
        lua_pushstring(L, "(error object is not a string)");
    }
    return 1;
}

void XLuaContext::InstructionHook(lua_State* L, lua_Debug*)
{
    // From now on every instruction fails, so a script that catches the error with pcall and
    // loops on cannot keep the call alive; the outermost call clears the hook when it ends.
    lua_sethook(L, &XLuaContext::InstructionHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "script ran for too long");
}

ZefResult XLuaContext::ProtectedCall(int argumentCount, int resultCount)
{
    lua_State* L = m_pState;
    if (L == nullptr)
        return E_FAIL;
    int base = lua_gettop(L) - argumentCount; // the function's position
    if (base < 1)
        return E_INVALIDARG;
    lua_pushcfunction(L, &XLuaContext::MessageHandler);
    lua_insert(L, base);
    // The limit counts from the outermost call; nested calls (scripts calling the engine calling
    // scripts) share it.
    if (m_CallDepth++ == 0 && m_InstructionLimit > 0)
        lua_sethook(L, &XLuaContext::InstructionHook, LUA_MASKCOUNT, m_InstructionLimit);
    int status = lua_pcall(L, argumentCount, resultCount, base);
    if (--m_CallDepth == 0)
        lua_sethook(L, nullptr, 0, 0);
    lua_remove(L, base);
    if (status == 0)
        return S_OK;
    ReportError(lua_tostring(L, -1));
    lua_pop(L, 1);
    return status == LUA_ERRMEM ? E_OUTOFMEMORY : E_FAIL;
}

ZefResult XLuaContext::RunChunk(const char* bytes, size_t count, const char* chunkName, bool allowBinary)
{
    lua_State* L = m_pState;
    if (L == nullptr)
        return E_FAIL;
    if (bytes == nullptr && count != 0)
        return E_POINTER;
    if (!allowBinary && IsBinaryChunk(bytes, count)) {
        std::string text = std::string("precompiled chunk refused: ") + (chunkName ? chunkName : "?");
        ReportError(text.c_str());
        return E_FAIL;
    }
    if (luaL_loadbuffer(L, count ? bytes : "", count, chunkName) != 0) {
        ReportError(lua_tostring(L, -1));
        lua_pop(L, 1);
        return E_FAIL;
    }
    return ProtectedCall(0, 0);
}

ZefResult XLuaContext::ExecuteFile(const char* path, XStorage* storage)
{
    if (path == nullptr)
        return E_POINTER;
    if (!ZefIsContainedPath(path)) {
        KernelLogErrorF("XLuaContext::ExecuteFile: path refused: %s\n", path);
        return E_INVALIDARG;
    }
    bool fromData = storage == nullptr;
    if (storage == nullptr)
        storage = ZefGetDefaultStorage();
    if (storage == nullptr)
        return E_FAIL;
    ZefPtr<XStream> stream;
    ZefResult r = storage->OpenStream(path, kZefOpenRead, stream.Put());
    if (ZefFailed(r) || !stream)
        return ZefFailed(r) ? r : E_FAIL;
    std::string bytes;
    for (;;) {
        char buffer[kReadStep];
        uint32_t got = 0;
        r = stream->Read(buffer, kReadStep, &got);
        if (got > 0)
            bytes.append(buffer, got);
        if (bytes.size() > kMaxScriptBytes) {
            KernelLogErrorF("XLuaContext::ExecuteFile: %s is too large\n", path);
            return E_FAIL;
        }
        if (ZefFailed(r) || got < kReadStep)
            break;
    }
    if (ZefFailed(r) && r != ZEF_E_ENDOFDATA)
        return r;
    std::string chunkName = std::string("=") + path;
    return RunChunk(bytes.data(), bytes.size(), chunkName.c_str(), fromData);
}

ZefResult XLuaContext::ExecuteBuffer(const char* bytes, size_t count)
{
    return RunChunk(bytes, count, "inputchunk", false);
}

ZefResult XLuaContext::ExecuteChunk(const char* bytes, size_t count)
{
    return RunChunk(bytes, count, "XLuaContext_ExecuteChunk", false);
}

namespace {

// Pushes the global; false (and nothing pushed) when it is nil.
bool PushGlobal(lua_State* L, const char* name)
{
    if (L == nullptr || name == nullptr)
        return false;
    lua_getglobal(L, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

} // namespace

ZefResult XLuaContext::CallFunction2(const char* name, void* first, void* second)
{
    if (!PushGlobal(m_pState, name))
        return E_FAIL;
    lua_pushlightuserdata(m_pState, first);
    lua_pushlightuserdata(m_pState, second);
    return ProtectedCall(2, 0);
}

ZefResult XLuaContext::CallFunction1(const char* name, void* argument)
{
    if (!PushGlobal(m_pState, name))
        return E_FAIL;
    lua_pushlightuserdata(m_pState, argument);
    return ProtectedCall(1, 0);
}

ZefResult XLuaContext::CallFunctionFloat(const char* name, float value)
{
    if (!PushGlobal(m_pState, name))
        return E_FAIL;
    lua_pushnumber(m_pState, lua_Number(value));
    return ProtectedCall(1, 0);
}

ZefResult XLuaContext::CallFunction(const char* name)
{
    if (!PushGlobal(m_pState, name))
        return E_FAIL;
    return ProtectedCall(0, 0);
}

ZefResult XLuaContext::HasFunction(const char* name)
{
    if (!PushGlobal(m_pState, name))
        return E_FAIL;
    lua_pop(m_pState, 1);
    return S_OK;
}

ZefResult XLuaContext::OpenStandardLibrary(int (*open)(lua_State*), const char* name)
{
    if (m_pState == nullptr || open == nullptr)
        return E_FAIL;
    lua_pushcfunction(m_pState, open);
    lua_pushstring(m_pState, name ? name : "");
    return ProtectedCall(1, 0);
}

namespace {
int CollectAll(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
} // namespace

void XLuaContext::CollectGarbage()
{
    if (m_pState == nullptr)
        return;
    // Protected: a finaliser that fails must not reach Lua's panic, which ends the program.
    if (lua_cpcall(m_pState, &CollectAll, nullptr) != 0) {
        ReportError(lua_tostring(m_pState, -1));
        lua_pop(m_pState, 1);
    }
}
