#include "engine/kernel/script/XLuaContext.h"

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
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/memory/ZefArena.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <lua5.1/lua.hpp>

#include <cstring>
#include <string>

ZEF_IMPLEMENT_CLASS(XLuaContext, ZefNoParent)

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
constexpr uint32_t kLuaContextMaxScriptBytes = 16u << 20;
constexpr uint32_t kLuaContextReadStep = 16384;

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
    m_PlainGlobals = false;
    m_Arena.reset();
}

ZefPtr<XLuaContext> XLuaContext::Create()
{
    ZefPtr<XLuaContext> context;
    (void)ZefGetCore()->CreateInstanceAndQuery(kClassGuid, kIid, context.PutVoid()); // null when it fails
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
    ++self->m_HeapChanges;
    if (block == nullptr)
        oldSize = 0;
    if (newSize == 0) {
        self->m_Arena->Free(block, oldSize);
        self->m_MemoryInUse -= oldSize;
        return nullptr;
    }
    // Inside a call, growth is charged to the instruction count (copying a big string costs
    // like running code) and fails as a Lua memory error beyond the budget or once the count
    // is used up. Outside calls the engine's own few pushes are never refused: a failure there
    // would reach Lua's panic, which ends the program.
    if (newSize > oldSize && self->m_CallDepth > 0 && self->m_EngineWork == 0) {
        if (self->m_InstructionLimit > 0 &&
            !self->ChargeInstructions(kAllocationCost + int64_t((newSize - oldSize) / kBytesPerInstruction)))
            return nullptr;
        if (self->m_MemoryInUse - oldSize + newSize > self->m_MemoryBudget)
            return nullptr;
    }
    void* fresh = self->m_Arena->Resize(block, oldSize, newSize);
    if (fresh == nullptr)
        return nullptr;
    self->m_MemoryInUse = self->m_MemoryInUse - oldSize + newSize;
    return fresh;
}

XLuaContext::EngineWork::EngineWork(lua_State* L) : m_Context(FromState(L))
{
    if (m_Context != nullptr)
        ++m_Context->m_EngineWork;
}

XLuaContext::EngineWork::~EngineWork()
{
    if (m_Context != nullptr)
        --m_Context->m_EngineWork;
}

bool XLuaContext::ChargeOutside(size_t bytes)
{
    if (!FitsOutside(bytes))
        return false;
    m_OutsideInUse += bytes;
    return true;
}

void XLuaContext::RefundOutside(size_t bytes)
{
    m_OutsideInUse -= bytes < m_OutsideInUse ? bytes : m_OutsideInUse;
}

bool XLuaContext::ChargeInstructions(int64_t count)
{
    if (m_CallDepth == 0 || m_InstructionLimit <= 0)
        return true;
    m_CountLeft -= count;
    if (m_CountLeft <= 0)
        m_CountUsedUp = true;
    return !m_CountUsedUp;
}

ZefResult XLuaContext::Initialise()
{
    if (m_pState != nullptr)
        return E_FAIL;
    m_MemoryInUse = 0;
    m_Arena = std::make_unique<ZefArena>(kArenaBytes);
    if (!m_Arena->IsValid()) {
        m_Arena.reset();
        ZefReportError("XLuaContext: no address space for the Lua arena\n");
        return E_OUTOFMEMORY;
    }
    m_pState = lua_newstate(&XLuaContext::Allocate, this);
    if (m_pState == nullptr) {
        ZefReportError("XLuaContext: the Lua state could not be made\n");
        return E_OUTOFMEMORY;
    }
    // Every entry into Lua is protected, so this is never reached; should it be, the error is
    // reported (as a script error, through the handler) before Lua ends the program.
    lua_atpanic(m_pState, &XLuaContext::Panic);
    lua_pushcfunction(m_pState, &XLuaContext::MessageHandler);
    m_HandlerRef = luaL_ref(m_pState, LUA_REGISTRYINDEX);
    lua_pushcfunction(m_pState, &XLuaContext::NamedCallBody);
    m_NamedCallRef = luaL_ref(m_pState, LUA_REGISTRYINDEX);
    lua_pushcfunction(m_pState, &XLuaContext::CollectBody);
    m_CollectRef = luaL_ref(m_pState, LUA_REGISTRYINDEX);
    return S_OK;
}

XLuaLibrary* XLuaContext::AddLibrary(const ZefGuid& classGuid)
{
    ZefPtr<XLuaLibrary> library;
    (void)ZefGetCore()->CreateInstanceAndQuery(classGuid, XLuaLibrary::kIid, library.PutVoid());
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
    ZefReportErrorF("Lua error: %s\n", text);
}

void XLuaContext::Print(const std::string& where, const char* text, size_t length)
{
    uint64_t count = 0;
    if (!m_Printed.Count(where, &count))
        return;
    const bool cut = length > kMaxPrintedLine;
    const std::string line(text, cut ? kMaxPrintedLine : length);
    XTextStream& log = *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
    log << line.c_str() << (cut ? " [cut]" : "");
    if (count > 1)
        log << "    [printed " << count << " times from " << where.c_str() << "]";
    log << "\n";
}

void XLuaContext::SetContainerLibrary(XLuaCtrLibrary* library)
{
    m_pContainerLibrary = library;
}

int XLuaContext::Panic(lua_State* L)
{
    if (XLuaContext* self = FromState(L))
        self->ReportError(lua_tostring(L, -1));
    return 0;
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

void XLuaContext::InstructionHook(lua_State* L, lua_Debug* ar)
{
    XLuaContext* self = FromState(L);
    if (ar != nullptr && ar->event == LUA_HOOKLINE) {
        if (self != nullptr && self->m_LineHook != nullptr)
            self->m_LineHook(self->m_LineHookUser, L, ar);
        return;
    }
    if (self != nullptr && self->ChargeInstructions(kHookInterval)) {
        // A coroutine made after an earlier call ran out still looks at every instruction.
        if (lua_gethookcount(L) != kHookInterval)
            lua_sethook(L, &XLuaContext::InstructionHook, lua_gethookmask(L) | LUA_MASKCOUNT, kHookInterval);
        return;
    }
    // From now on every instruction fails, so a script that catches the error with pcall and
    // loops on cannot keep the call alive; the outermost call clears the hook when it ends.
    lua_sethook(L, &XLuaContext::InstructionHook, LUA_MASKCOUNT, 1);
    luaL_error(L, kTooLongText);
}

namespace {
// The context whose outermost call runs on this thread, for costs Lua itself does not count.
thread_local XLuaContext* tRunning = nullptr;
} // namespace

bool XLuaContext::ChargeStringOrder(size_t bytes)
{
    XLuaContext* self = tRunning;
    if (self == nullptr || self->m_CallDepth == 0 || self->m_EngineWork != 0 || self->m_InstructionLimit <= 0)
        return true;
    if (self->m_CountUsedUp)
        return false;
    if (bytes == 0)
        return true;
    self->m_ComparedBytes += bytes;
    int64_t instructions = 1 + int64_t(self->m_ComparedBytes / kComparedBytesPerInstruction);
    self->m_ComparedBytes %= kComparedBytesPerInstruction;
    return self->ChargeInstructions(instructions);
}

void XLuaContext::BeginCall()
{
    ++m_HeapChanges; // script code may drop references without allocating
    if (m_CallDepth++ != 0)
        return;
    m_OuterRunning = tRunning;
    tRunning = this;
    m_ComparedBytes = 0;
    // The count is shared by every coroutine of the call: each copies the hook when it is made
    // and takes from the same count at each look.
    m_CountLeft = m_InstructionLimit;
    m_CountUsedUp = false;
    InstallHook();
}

void XLuaContext::InstallHook()
{
    int mask = 0;
    if (m_InstructionLimit > 0)
        mask |= LUA_MASKCOUNT;
    if (m_LineHook != nullptr)
        mask |= LUA_MASKLINE;
    if (mask != 0)
        lua_sethook(m_pState, &XLuaContext::InstructionHook, mask, kHookInterval);
    else
        lua_sethook(m_pState, nullptr, 0, 0);
}

void XLuaContext::SetLineHook(XLuaLineHook hook, void* user)
{
    m_LineHook = hook;
    m_LineHookUser = user;
    // Inside a call the new mask applies at once; otherwise with the next call.
    if (m_pState != nullptr && m_CallDepth > 0 && !m_CountUsedUp)
        InstallHook();
}

void XLuaContext::EndCall()
{
    if (--m_CallDepth != 0)
        return;
    tRunning = m_OuterRunning;
    m_OuterRunning = nullptr;
    lua_sethook(m_pState, nullptr, 0, 0);
}

ZefResult XLuaContext::ProtectedCall(int argumentCount, int resultCount)
{
    lua_State* L = m_pState;
    if (L == nullptr)
        return E_FAIL;
    int base = lua_gettop(L) - argumentCount; // the function's position
    if (base < 1)
        return E_INVALIDARG;
    // Taken from the registry: pushing it allocates nothing, so nothing here can raise an error
    // outside the protected call.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_HandlerRef);
    lua_insert(L, base);
    // Script code called from engine work is limited like any other.
    int engineWork = m_EngineWork;
    m_EngineWork = 0;
    BeginCall();
    int status = lua_pcall(L, argumentCount, resultCount, base);
    bool usedUp = m_CountUsedUp;
    EndCall();
    m_EngineWork = engineWork;
    lua_remove(L, base);
    if (status == 0)
        return S_OK;
    // Whatever the script made of the error on its way out, running out of count is the cause.
    ReportError(usedUp ? kTooLongText : lua_tostring(L, -1));
    lua_pop(L, 1);
    return status == LUA_ERRMEM && !usedUp ? E_OUTOFMEMORY : E_FAIL;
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

ZefResult XLuaContext::RunChunkInThread(lua_State* L, const char* bytes, size_t count, const char* chunkName)
{
    if (L == nullptr || m_pState == nullptr)
        return E_FAIL;
    if (bytes == nullptr && count != 0)
        return E_POINTER;
    if (IsBinaryChunk(bytes, count)) {
        ReportError("precompiled chunk refused");
        return E_FAIL;
    }
    const int top = lua_gettop(L);
    // Kept on L's stack while it runs, so the collector leaves it alone.
    lua_State* T = lua_newthread(L);
    ZefResult r = S_OK;
    if (luaL_loadbuffer(T, count ? bytes : "", count, chunkName) != 0) {
        ReportError(lua_tostring(T, -1));
        r = E_FAIL;
    } else {
        if (m_InstructionLimit > 0)
            lua_sethook(T, &XLuaContext::InstructionHook, LUA_MASKCOUNT, kHookInterval);
        ++m_HeapChanges;
        const int status = lua_resume(T, 0);
        if (status != 0 && status != LUA_YIELD) {
            ReportError(m_CountUsedUp ? kTooLongText : lua_tostring(T, -1));
            r = E_FAIL;
        }
    }
    lua_settop(L, top);
    return r;
}

ZefResult XLuaContext::ExecuteFile(const char* path, XStorage* storage)
{
    if (path == nullptr)
        return E_POINTER;
    if (!ZefIsContainedPath(path)) {
        ZefReportErrorF("XLuaContext::ExecuteFile: path refused: %s\n", path);
        return E_INVALIDARG;
    }
    // Precompiled chunks only from the program's own installed data (Lua does not verify them).
    bool fromData = storage != nullptr && storage == ZefGetInstalledDataStorage();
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
        char buffer[kLuaContextReadStep];
        uint32_t got = 0;
        r = stream->Read(buffer, kLuaContextReadStep, &got);
        if (got > 0)
            bytes.append(buffer, got);
        if (bytes.size() > kLuaContextMaxScriptBytes) {
            ZefReportErrorF("XLuaContext::ExecuteFile: %s is too large\n", path);
            return E_FAIL;
        }
        if (ZefFailed(r) || got < kLuaContextReadStep)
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

// One call of a global function by name, run inside the protected call.
struct XLuaNamedCall
{
    const char* Name;
    int ArgumentCount;
    void* Pointers[2];
    bool IsNumber;
    lua_Number Number;
    bool LookUpOnly;
    bool Found;
};

int XLuaContext::NamedCallBody(lua_State* L)
{
    auto* call = static_cast<XLuaNamedCall*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // The look-up may run an __index of the globals: it counts and fails like any script code.
    lua_getfield(L, LUA_GLOBALSINDEX, call->Name);
    if (lua_isnil(L, -1))
        return 0;
    call->Found = true;
    if (call->LookUpOnly)
        return 0;
    if (call->IsNumber)
        lua_pushnumber(L, call->Number);
    else
        for (int i = 0; i < call->ArgumentCount; ++i)
            lua_pushlightuserdata(L, call->Pointers[i]);
    lua_call(L, call->IsNumber ? 1 : call->ArgumentCount, 0);
    return 0;
}

ZefResult XLuaContext::CallNamed(XLuaNamedCall* call)
{
    lua_State* L = m_pState;
    if (L == nullptr || call->Name == nullptr)
        return E_FAIL;
    call->Found = false;
    // Neither push allocates: the function and its one argument are set up outside any
    // protection without the risk of a memory error.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_NamedCallRef);
    lua_pushlightuserdata(L, call);
    ZefResult r = ProtectedCall(1, 0);
    if (ZefFailed(r))
        return r;
    return call->Found ? S_OK : E_FAIL;
}

ZefResult XLuaContext::CallGlobal(const char* name, bool* found)
{
    XLuaNamedCall call{name, 0, {nullptr, nullptr}, false, 0, false, false};
    ZefResult r = CallNamed(&call);
    if (found != nullptr)
        *found = call.Found;
    return call.Found ? r : (ZefFailed(r) && r != E_FAIL ? r : ZefResult(E_FAIL));
}

namespace {
struct NameRefCall
{
    const char* Name;
    int Ref;
};

int MakeNameRefBody(lua_State* L)
{
    auto* call = static_cast<NameRefCall*>(lua_touserdata(L, 1));
    lua_pushstring(L, call->Name);
    call->Ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}
} // namespace

int XLuaContext::MakeNameRef(const char* name)
{
    if (m_pState == nullptr || name == nullptr)
        return kNoNameRef;
    // Interning the text may fail for memory: protected.
    NameRefCall call{name, kNoNameRef};
    if (lua_cpcall(m_pState, &MakeNameRefBody, &call) != 0) {
        lua_pop(m_pState, 1);
        return kNoNameRef;
    }
    return call.Ref >= 0 ? call.Ref : kNoNameRef;
}

void XLuaContext::DropNameRef(int ref)
{
    if (m_pState != nullptr && ref >= 0) {
        luaL_unref(m_pState, LUA_REGISTRYINDEX, ref);
        NoteHeapChange();
    }
}

ZefResult XLuaContext::CallGlobalRef(int nameRef, bool* found)
{
    lua_State* L = m_pState;
    if (found != nullptr)
        *found = false;
    if (L == nullptr || nameRef < 0)
        return E_FAIL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, nameRef);
    if (!m_PlainGlobals) {
        // The look-up may run metamethods: CallGlobal protects it.
        const char* name = lua_tostring(L, -1);
        XString text(name != nullptr ? name : "");
        lua_pop(L, 1);
        return CallGlobal(text.GetText(), found);
    }
    // Neither step allocates, raises an error or runs script code.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return E_FAIL;
    }
    if (found != nullptr)
        *found = true;
    return ProtectedCall(0, 0);
}

ZefResult XLuaContext::CallFunction2(const char* name, void* first, void* second)
{
    XLuaNamedCall call{name, 2, {first, second}, false, 0, false, false};
    return CallNamed(&call);
}

ZefResult XLuaContext::CallFunction1(const char* name, void* argument)
{
    XLuaNamedCall call{name, 1, {argument, nullptr}, false, 0, false, false};
    return CallNamed(&call);
}

ZefResult XLuaContext::CallFunctionFloat(const char* name, float value)
{
    XLuaNamedCall call{name, 1, {nullptr, nullptr}, true, lua_Number(value), false, false};
    return CallNamed(&call);
}

ZefResult XLuaContext::CallFunction(const char* name)
{
    XLuaNamedCall call{name, 0, {nullptr, nullptr}, false, 0, false, false};
    return CallNamed(&call);
}

ZefResult XLuaContext::HasFunction(const char* name)
{
    XLuaNamedCall call{name, 0, {nullptr, nullptr}, false, 0, true, false};
    return CallNamed(&call);
}

namespace {

int SealOne(lua_State* L, int table)
{
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "locked");
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, table);
    return 0;
}

// Every table among the globals (the libraries) and the globals table itself; *plain is set when
// the globals got the lock (so they have no __index).
int SealBody(lua_State* L)
{
    bool* plain = static_cast<bool*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // Looked at first: the walk below seals the globals too when it meets _G.
    if (lua_getmetatable(L, 1) == 0)
        *plain = true;
    else
        lua_pop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        if (lua_type(L, -1) == LUA_TTABLE) {
            if (lua_getmetatable(L, -1) != 0)
                lua_pop(L, 1); // has one already (the container metatables guard themselves)
            else
                SealOne(L, lua_gettop(L));
        }
        lua_pop(L, 1);
    }
    if (lua_getmetatable(L, 1) == 0)
        SealOne(L, 1);
    return 0;
}

} // namespace

ZefResult XLuaContext::SealGlobals()
{
    if (m_pState == nullptr)
        return E_FAIL;
    bool plain = false;
    if (lua_cpcall(m_pState, &SealBody, &plain) != 0) {
        ReportError(lua_tostring(m_pState, -1));
        lua_pop(m_pState, 1);
        return E_FAIL;
    }
    // Locked, the globals' metatable stays the one given here.
    m_PlainGlobals = m_PlainGlobals || plain;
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

int XLuaContext::CollectBody(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

void XLuaContext::CollectGarbage()
{
    lua_State* L = m_pState;
    if (L == nullptr)
        return;
    // A collection that changed nothing left only live objects, and nothing has touched them
    // since: this one would free, resize and finalise nothing either.
    if (!m_UnseenFinalisers && m_HeapChanges == m_SettledChanges && lua_gettop(L) == m_SettledTop)
        return;
    const uint64_t before = m_HeapChanges;
    // Protected: a finaliser that fails must not reach Lua's panic, which ends the program. The
    // body comes from the registry, so the call itself leaves no garbage behind.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_CollectRef);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        ReportError(lua_tostring(L, -1));
        lua_pop(L, 1);
        NoteHeapChange();
    }
    if (m_HeapChanges == before) {
        m_SettledChanges = m_HeapChanges;
        m_SettledTop = lua_gettop(L);
    }
}
