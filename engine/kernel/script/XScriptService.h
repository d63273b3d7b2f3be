#pragma once
// XScriptService: runs one match's level program, a Lua program, as a service task. Start loads
// the library scripts and the level scripts from the data folder and calls the start function;
// from then on every registered message the service receives calls the global function of the
// same name with dots written as underscores ("GameLogic.Turn.Ended" calls
// GameLogic_Turn_Ended). The program acts on the game only through the script functions:
//
//   SendMessage(name)  SendFloatMessage(name, x)  SendIntMessage(name, n)  SendStringMessage(name, s)
//   GetData(name)  SetData(name, value)  StartTimer(function, ms)  CancelTimer(handle)
//   EditContainer(name)  CloseContainer(edit)  QueryContainer(name)  CopyContainer(from, to)
//   echo(...)  log(...)
//
// Any misuse is a fatal script error: it is reported ("FAIL: ..." on the script screen,
// "SCRIPT ERROR: ..." in the error log), the running script code ends, the service stops for
// the rest of the match and the error message (when one is named) is sent; the game runs on.
//
// The service must be in the task manager before Start (its interests need its task id).
//
// Line debugger: while a debug console is installed (ScriptDebugConsole.h, the telnet screen
// "Script commands"), each update reads one command line of it: breakpoints by line of the
// breakpoint file, stepping, backtrace, locals and globals, and typed Lua, which runs in this
// service's sandboxed state. Breakpoints take effect once the debugger has run a piece of typed
// Lua (that installs the line hook); a script at a breakpoint holds the whole game while the
// console stays served.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/script/ScriptPermissionRules.h"
#include "engine/kernel/script/XLuaContext.h"
#include "engine/kernel/script/XLuaCtrLibrary.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <string>
#include <vector>

struct lua_Debug;
struct lua_State;

// What a match's level program consists of and may do. Texts are copied by Start.
struct ScriptStartInfo
{
    const char* Libraries = nullptr;                   // comma-separated library script names, loaded first
    const char* Scripts = nullptr;                     // comma-separated level script names
    const char* StartFunction = nullptr;               // global function called once at the end of Start
    const char* const* EventMessages = nullptr;        // null-terminated: messages that call the script
    const char* const* TimerMessages = nullptr;        // null-terminated: one timer per name
    const char* const* DeniedMessages = nullptr;       // null-terminated permission rules of the send functions
    const char* const* DeniedData = nullptr;           // null-terminated permission rules of GetData and SetData
    const char* const* RedefinableFunctions = nullptr; // null-terminated library functions scripts may redefine
    const char* ErrorMessage = nullptr;                // sent when a fatal script error ends the script; may be null
    uint8_t NoPermissionChecks = 0;                    // 1: the three lists are off
    uint8_t StartInDebugger = 0;                       // 1: stepping state before the start function runs
    int32_t InstructionLimit = 0; // instructions a call may run; 0: the context's default (fuzzing sets fewer)
};

// Receives each line for the script screen (colour 1 for failures, 0 otherwise).
using ScriptScreenWriter = void (*)(void* user, int colour, const char* line);

class XScriptService : public Service
{
    ZEF_DECLARE_CLASS(XScriptService, Service, "{AF14795D-7F8F-43CD-8370-A0207EA8AB62}")
public:
    static constexpr int32_t kUpdateDelay = 20;
    static constexpr int kMaxMessageNameLength = 255;
    static constexpr int kMaxLineTextLength = 255;
    static constexpr const char* kTerminatedText = "FAIL: script execution terminated";
    // Script calls that may be under way at once (a script sending a message it listens to).
    static constexpr int kMaxNestedCalls = 8;
    // Container edits one script may hold open at once.
    static constexpr size_t kMaxOpenEdits = 64;
    // Instructions each script function call is charged for the engine work behind it.
    static constexpr int kScriptFunctionCost = 100;

    enum RunState : int
    {
        kStepping = 0,
        kRunning = 1,
        kStopped = 2,
    };

    XScriptService();
    ~XScriptService() override;

    // Runs the garbage collector completely; next update in 20 ms.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // S_OK, or a failure that leaves the service stopped (scripts already loaded stay loaded).
    ZefResult Start(ScriptStartInfo info);

    void SetScreenWriter(ScriptScreenWriter writer, void* user);
    int GetRunState() const { return m_RunState; }
    XLuaContext* GetContext() const { return m_Context.Get(); }
    size_t GetOpenEditCount() const { return m_OpenEdits.size(); }
    size_t GetSourceCount() const { return m_Sources.size(); }
    const char* GetSourceName(size_t index) const;
    // Text of a 1-based line of a loaded source, at most 255 characters; "<source unavailable>"
    // when no source of that name was loaded from text or the line does not exist.
    std::string GetSourceLine(const char* name, int line) const;
    // The text the last echo built.
    const std::string& GetEchoText() const { return m_EchoText; }
    // The debugger's part of an update: runs one waiting command line of the console.
    void DebugPoll();
    bool IsAtBreakpoint() const { return m_AtBreak; }

private:
    friend struct ScriptFunctions;

    struct SourceLine
    {
        uint8_t Breakpoint;
        uint32_t Start;
        uint32_t Length;
    };
    struct ScriptSource
    {
        std::vector<SourceLine> Lines;
        std::string Bytes;
        std::string Name;
    };
    struct ScriptTimer
    {
        XString Function;
        int32_t Handle = 0;
        MessageInterestHolder Interest;
        uint16_t MessageId = 0;
        bool Free = true;
    };
    struct LibrarySnapshot
    {
        std::string Name;
        int Reference; // the function, held in the Lua registry
    };
    struct OpenEdit
    {
        DataResourceEdit* Guard;
        ZefPtr<XDataResource> Resource; // kept while the edit is open
        uintptr_t Handle;               // what the script holds: a number, never an address
    };

    static void OnLuaError(void* user, const char* text);
    void RegisterGlobals();
    ZefResult LoadScriptList(const char* list);
    ZefResult LoadScript(const std::string& name);
    void AddSource(const std::string& name, const std::string& bytes);
    void SnapshotLibraryFunctions();
    ZefResult CheckRedefinitions(const char* const* redefinable);
    // Calls a global function with no arguments and no results; nil does nothing. With a name
    // reference of the context (XLuaContext::MakeNameRef) the name is not made again.
    void CallGlobal(const char* name, int nameRef = XLuaContext::kNoNameRef);
    // The name reference of the handler of a registered message ("A.B.C" calls A_B_C), made on
    // its first message; kNoNameRef when it cannot be made (the text goes to *function then).
    int HandlerNameRef(MessageRegistrationService* registry, uint16_t id, char (&function)[kMaxMessageNameLength + 1]);
    void DropHandlerNames();
    // Ends edits still open (their hooks run); true when there were any.
    bool CloseOpenEdits();
    // The fatal path: report, stop, send the error message. line < 0: no position.
    void Fatal(const char* text, const char* source, int line);
    // Fatal with the position of the innermost Lua level of L that has a current line.
    void FatalAt(lua_State* L, const char* text);
    void Screen(int colour, const char* line);
    void ReleaseAll();

    // The line debugger (ScriptLineDebugger.cpp). L is the state whose stack the listings show.
    static void OnLine(void* user, lua_State* L, lua_Debug* ar);
    void DebugCommandStep(lua_State* L);
    void RunDebugCommand(const std::string& line, lua_State* L);
    void RunTypedLua(const std::string& text, lua_State* L);
    void ListOpenFiles();
    void ShowStop(lua_State* L, const std::string& source, int line);
    void ListBacktrace(lua_State* L);
    void ListLocals(lua_State* L, int level);
    void ListGlobals(lua_State* L);
    void DebugLine(const std::string& text, int colour = 9);
    int FindSource(const char* name) const;
    std::vector<ScriptSource> m_Sources;
    int m_CurrentSource = -1;
    ZefPtr<XLuaContext> m_Context;
    ZefPtr<XLuaCtrLibrary> m_ContainerLibrary;
    lua_State* m_pState = nullptr;
    int m_RunState = kStopped;
    uint8_t m_Prompt = 0;
    std::string m_LastCommand;
    std::string m_EchoText;
    std::vector<OpenEdit> m_OpenEdits;
    uintptr_t m_LastEditHandle = 0;
    std::vector<MessageInterestHolder> m_EventInterests;
    // Handler name references by message slot, for the registry of that creation serial.
    std::vector<int> m_HandlerNames;
    uint32_t m_HandlerRegistry = 0;
    std::vector<ScriptTimer> m_Timers;
    std::vector<LibrarySnapshot> m_Snapshot;
    ScriptPermissionRules m_DeniedMessages;
    ScriptPermissionRules m_DeniedData;
    std::vector<std::string> m_Redefinable;
    uint8_t m_NoPermissionChecks = 0;
    MessageNameHandle m_ErrorMessage;
    bool m_HasErrorMessage = false;
    bool m_Terminating = false; // a fatal error is unwinding the running script code
    int m_CallDepth = 0;        // script calls under way
    bool m_AtBreak = false;     // the line hook holds the script at a breakpoint
    bool m_Ended = false;       // a fatal error ended the script: the debugger cannot run it again
    bool m_Evaluating = false;  // typed Lua runs: its errors go to the screen, never the fatal path
    ScriptScreenWriter m_ScreenWriter = nullptr;
    void* m_ScreenUser = nullptr;
};
