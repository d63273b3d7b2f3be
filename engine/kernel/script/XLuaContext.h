#pragma once
// XLuaContext: one Lua state and the libraries opened into it. The state's memory comes from an
// arena of its own (16-byte aligned) within a per-state budget, never from the engine heap, and
// the arena hands out the same addresses (modulo 2^32) for the same script on every machine, so
// tables keyed by tables or userdata iterate in the same order everywhere. The state finds its
// context again through its allocator's user pointer (XLuaContext::FromState).
//
// Every call into Lua is protected: an error never unwinds into the engine. The error text goes
// to the error handler (the script service installs one), or else to the error log, and the
// operation returns E_FAIL.
//
//   ZefPtr<XLuaContext> context = XLuaContext::Create();
//   context->Initialise();
//   context->AddLibrary(XLuaBaseLibrary::kClassGuid);
//   context->ExecuteBuffer(text, length);
//   context->CallFunction("Initialise");
#include "engine/runtime/log/ZefRepeatedLineCauses.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct lua_Debug;
struct lua_State;
class XLuaCtrLibrary;
class XLuaLibrary;
class XStorage;
class ZefArena;

// The library classes a context can be given by class GUID. Naming them here links them into
// every program that makes contexts, so their classes are registered with the core.
extern ZefClass* const gLuaLibraryClasses[];
extern const int gLuaLibraryClassCount;

// Receives the text of every Lua error of the context's protected calls.
using XLuaErrorHandler = void (*)(void* user, const char* text);
// Called on every new line a script runs while it is installed (the script line debugger).
using XLuaLineHook = void (*)(void* user, lua_State* L, lua_Debug* ar);

class XLuaContext : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XLuaContext, ZefNoParent, "{D3337CF2-188C-4436-8887-C70D68558C35}")
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{476463ED-A58E-410F-BB4C-4E0C0C3E64CC}");
    // Memory one state may hold; beyond it allocations fail as Lua memory errors.
    static constexpr size_t kDefaultMemoryBudget = size_t(64) << 20;
    // Address space the arena reserves: room for the budget with blocks rounded to their size
    // classes and freed blocks kept for their class.
    static constexpr size_t kArenaBytes = size_t(512) << 20;
    // Engine memory the state's scripts may hold through what they make (instances, copies)
    // while their values live, and the most one array a script fills may take.
    static constexpr size_t kDefaultOutsideBudget = size_t(16) << 20;
    // Lua instructions one outermost call may run before it fails as a Lua error, so a script
    // that never returns cannot hang the game. Every coroutine the call runs draws on the same
    // count, and work that runs no instructions (allocation, collection, new coroutines) is
    // charged to it as well.
    static constexpr int kDefaultInstructionLimit = 100000000;
    // Instructions between two looks at the count; a new coroutine is charged this much, the
    // most it can run before its first look.
    static constexpr int kHookInterval = 1000;
    // Bytes of new Lua memory that cost one instruction, and what any growth costs besides
    // (the allocation and the collector's share of work that comes with it).
    static constexpr size_t kBytesPerInstruction = 32;
    static constexpr int kAllocationCost = 16;
    // Bytes of two strings compared that cost one instruction, besides the one instruction
    // each comparison costs however short (Lua compares strings with embedded zeros piece by
    // piece).
    static constexpr size_t kComparedBytesPerInstruction = 4;
    static constexpr const char* kTooLongText = "script ran for too long";

    XLuaContext();
    ~XLuaContext() override;

    // Opens a new Lua state. E_FAIL when the context already has one.
    virtual ZefResult Initialise();
    // Creates the library by class GUID and adds it; the library (held by the context) or null.
    virtual XLuaLibrary* AddLibrary(const ZefGuid& classGuid);
    // Holds the library and calls its Register.
    virtual ZefResult AddLibraryObject(XLuaLibrary* library);
    virtual lua_State* GetState();
    // Reads the whole file through the storage (null: the default storage) and runs it.
    // Precompiled chunks are accepted only through the installed-data storage.
    virtual ZefResult ExecuteFile(const char* path, XStorage* storage);
    // Source text only, chunk name "inputchunk".
    virtual ZefResult ExecuteBuffer(const char* bytes, size_t count);
    // Calls a global function with the arguments (pointers as light userdata) and no results.
    // E_FAIL when the global is nil or the call fails.
    virtual ZefResult CallFunction2(const char* name, void* first, void* second);
    virtual ZefResult CallFunction1(const char* name, void* argument);
    virtual ZefResult CallFunctionFloat(const char* name, float value);
    virtual ZefResult CallFunction(const char* name);
    // S_OK when the global of that name is not nil, else E_FAIL. The look-up is protected.
    virtual ZefResult HasFunction(const char* name);
    // Source text only, chunk name "XLuaContext_ExecuteChunk".
    virtual ZefResult ExecuteChunk(const char* bytes, size_t count);

    // A new context made by class GUID through the runtime core (empty on failure).
    static ZefPtr<XLuaContext> Create();
    // The context whose state this is (null for states the engine did not make).
    static XLuaContext* FromState(lua_State* L);

    void SetErrorHandler(XLuaErrorHandler handler, void* user);
    // Looks the global function up and calls it with no arguments and no results, the look-up
    // (which may run metamethods) and the call both protected and within the instruction count.
    // *found tells whether the global was a non-nil value. E_FAIL when either failed.
    ZefResult CallGlobal(const char* name, bool* found);
    // A name made into a Lua string once and kept in the state (a registry reference), for a
    // function called by name again and again; kNoNameRef when the state has no room for it.
    static constexpr int kNoNameRef = -2;
    int MakeNameRef(const char* name);
    void DropNameRef(int ref);
    // CallGlobal by such a name. Once the globals are sealed with no __index of their own, the
    // look-up is a plain read of the globals table, done without a protected call of its own;
    // otherwise it is CallGlobal's protected look-up.
    ZefResult CallGlobalRef(int nameRef, bool* found);
    // Locks the metatables of the globals table and of every library table in it, so scripts
    // can neither replace nor read them.
    ZefResult SealGlobals();

    // Loads a chunk (binary only when allowed) and runs it protected. E_FAIL on a load error
    // (the handler gets Lua's message) or a run error.
    ZefResult RunChunk(const char* bytes, size_t count, const char* chunkName, bool allowBinary);
    // Loads source text and runs it in a new coroutine of L, for code that runs where Lua calls
    // no hooks (inside a hook): the coroutine draws on the running call's instruction count
    // like any other. A yield ends it quietly. E_FAIL on a load or run error (reported).
    ZefResult RunChunkInThread(lua_State* L, const char* bytes, size_t count, const char* chunkName);
    // lua_pcall with the context's message handler under the function and its arguments; the
    // handler gets the error text. E_FAIL on error (nothing left on the stack).
    ZefResult ProtectedCall(int argumentCount, int resultCount);
    // Where the last error of a protected call happened: the innermost Lua function with a
    // current line (empty source and line -1 when none had one).
    const XString& GetLastErrorSource() const { return m_LastErrorSource; }
    int GetLastErrorLine() const { return m_LastErrorLine; }
    // Reports text through the error handler (or the error log).
    void ReportError(const char* text);

    // Opens one of Lua's own libraries (a luaopen_ function) into the state.
    ZefResult OpenStandardLibrary(int (*open)(lua_State*), const char* name);

    XLuaCtrLibrary* GetContainerLibrary() const { return m_pContainerLibrary.Get(); }
    // Holds the library (set by its Register); null lets go.
    void SetContainerLibrary(XLuaCtrLibrary* library);

    size_t GetMemoryInUse() const { return m_MemoryInUse; }
    void SetMemoryBudget(size_t bytes) { m_MemoryBudget = bytes; }

    // 0 switches the limit off.
    void SetInstructionLimit(int count) { m_InstructionLimit = count; }
    // Charges work done outside Lua's instruction loop to the running call; false once the
    // count is used up (the caller then raises kTooLongText). Outside calls nothing is charged.
    bool ChargeInstructions(int64_t count);
    bool IsCountUsedUp() const { return m_CountUsedUp; }

    // While engine code runs inside a script call (a script function, a container method), its
    // own few allocations are not refused: a Lua memory error there would jump over its C++
    // frames. Engine code between Begin and End raises no Lua error itself; a script call it
    // makes meanwhile is limited as usual.
    class EngineWork
    {
    public:
        explicit EngineWork(lua_State* L);
        ~EngineWork();
        EngineWork(const EngineWork&) = delete;
        EngineWork& operator=(const EngineWork&) = delete;

    private:
        XLuaContext* m_Context;
    };

    // Engine memory held on behalf of the scripts: false (nothing charged) past the budget.
    bool ChargeOutside(size_t bytes);
    void RefundOutside(size_t bytes);
    // Whether that much more would still fit (nothing charged).
    bool FitsOutside(size_t bytes) const
    {
        return m_OutsideInUse <= m_OutsideBudget && bytes <= m_OutsideBudget - m_OutsideInUse;
    }
    size_t GetOutsideInUse() const { return m_OutsideInUse; }
    void SetOutsideBudget(size_t bytes) { m_OutsideBudget = bytes; }
    bool IsInCall() const { return m_CallDepth > 0; }
    // Charges the script call running on this thread for comparing that many bytes of two
    // strings; false once the call's count is used up (the call is ending, so what the
    // comparison says no longer matters). True outside script calls and during engine work.
    static bool ChargeStringOrder(size_t bytes);

    // Collects garbage completely. A collection that could find nothing is skipped: one right
    // after a collection that freed, resized and finalised nothing, with no allocation, script
    // run, finaliser or dropped reference since, would find the same heap.
    void CollectGarbage();
    // What changes the heap without allocating must be told: a finaliser run (the container
    // library's), a reference that C code drops outside script calls.
    void NoteHeapChange() { ++m_HeapChanges; }
    // For a state whose finalisers the context does not see (the io library's files): every
    // collection then runs.
    void NoteUnseenFinalisers() { m_UnseenFinalisers = true; }

    // A line a script printed from the call site `where` (its source and line): to the game's
    // information log the first time, then at the 10th, 100th, ... time from there with the
    // count, so a loop that prints cannot flood the log. Longer lines are cut at kMaxPrintedLine.
    static constexpr size_t kMaxPrintedLine = 1024;
    void Print(const std::string& where, const char* text, size_t length);

    // Installs (or with null removes) the line hook; it runs inside the context's calls, beside
    // the instruction count.
    void SetLineHook(XLuaLineHook hook, void* user);
    bool HasLineHook() const { return m_LineHook != nullptr; }

private:
    static void* Allocate(void* user, void* block, size_t oldSize, size_t newSize);
    static int MessageHandler(lua_State* L);
    static int Panic(lua_State* L);
    static void InstructionHook(lua_State* L, lua_Debug* ar);
    static int NamedCallBody(lua_State* L);
    static int CollectBody(lua_State* L);
    void Close();
    // The count of one outermost call: the hook goes on with the first call and off with the last.
    void BeginCall();
    void EndCall();
    ZefResult CallNamed(struct XLuaNamedCall* call);

    lua_State* m_pState = nullptr;
    std::unique_ptr<ZefArena> m_Arena;
    std::vector<XLuaLibrary*> m_Libraries; // each held by one reference
    ZefPtr<XLuaCtrLibrary> m_pContainerLibrary;
    void InstallHook();

    ZefRepeatedLineCauses m_Printed;
    XLuaLineHook m_LineHook = nullptr;
    void* m_LineHookUser = nullptr;
    XLuaErrorHandler m_ErrorHandler = nullptr;
    void* m_ErrorUser = nullptr;
    XString m_LastErrorSource;
    int m_LastErrorLine = -1;
    size_t m_MemoryInUse = 0;
    size_t m_MemoryBudget = kDefaultMemoryBudget;
    int m_InstructionLimit = kDefaultInstructionLimit;
    size_t m_OutsideInUse = 0;
    size_t m_OutsideBudget = kDefaultOutsideBudget;
    int m_EngineWork = 0;
    int64_t m_CountLeft = 0;
    bool m_CountUsedUp = false;
    int m_CallDepth = 0;
    size_t m_ComparedBytes = 0;            // compared but not yet a whole instruction's worth
    XLuaContext* m_OuterRunning = nullptr; // the call this thread ran before this context's
    int m_HandlerRef = -1;                 // MessageHandler and NamedCallBody, kept in the registry so a
    int m_NamedCallRef = -1;               // call pushes them without allocating
    bool m_PlainGlobals = false;           // sealed by SealGlobals with a metatable of its own, no __index
    int m_CollectRef = -1;                 // the collection's body, kept like the two above
    // Allocator calls, script runs, finalisers and dropped references: while it stays at the
    // value a collection that changed nothing left (with the stack as it left it), the heap holds
    // no garbage and the next collection is skipped.
    uint64_t m_HeapChanges = 0;
    uint64_t m_SettledChanges = ~uint64_t(0);
    int m_SettledTop = -1;
    bool m_UnseenFinalisers = false;
};
