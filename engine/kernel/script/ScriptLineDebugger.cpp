// The script service's line debugger: commands from the debug console, the line hook that stops
// at breakpoints, and the listings it shows.
#include "engine/kernel/script/ScriptDebugConsole.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/platform/time/PlatClock.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

namespace {
// Longest part of a string value, in bytes, that a listing shows; longer text is cut without a
// mark.
constexpr size_t kMaxValueText = 200;
// Pause in each round of the stop loop in OnLine, so a script standing at a breakpoint does not
// spin the processor.
constexpr uint32_t kStoppedPollMs = 10;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    // vsnprintf writes at most 767 characters and the ending zero, so a long source line or name
    // is cut off instead of overrunning the buffer.
    char buffer[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A whole decimal number (blanks around it allowed); false for anything else.
bool ReadInt(const std::string& text, int* out)
{
    const char* start = text.c_str();
    while (*start == ' ')
        ++start;
    if (!*start)
        return false;
    // strtol reports overflow only through errno and never clears it, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(start, &end, 10);
    while (end && *end == ' ')
        ++end;
    // The end pointer must have reached the end of the text: "12 " gives 12, while "12x" stops at
    // the x and is refused. The explicit bounds matter where long is wider than int; they also
    // leave out -2147483648. On failure *out keeps its old value.
    if (errno != 0 || !end || *end != '\0' || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL)
        return false;
    *out = int(v);
    return true;
}

// The listing text of the value on the top of the stack; false for values that have none
// (nil, tables, functions, threads).
bool ValueText(lua_State* L, int index, std::string* text)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        *text = lua_toboolean(L, index) ? "true" : "false";
        return true;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        *text = "USERDATA";
        return true;
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        lua_pushvalue(L, index); // lua_tostring turns a number into a string in place
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        text->assign(s ? s : "", s ? std::min(length, kMaxValueText) : 0);
        lua_pop(L, 1);
        return true;
    }
    default:
        return false;
    }
}

// Lua marks a chunk name with '@' for a file and '=' for a literal name. Dropping the mark turns
// "=Command" into "Command", and gives OnLine the plain name it looks up in m_Sources.
std::string SourceName(const char* source)
{
    if (!source)
        return std::string();
    if (source[0] == '=' || source[0] == '@')
        ++source;
    return source;
}
} // namespace

void XScriptService::DebugLine(const std::string& text, int colour)
{
    if (ScriptDebugConsole* console = ZefGetScriptDebugConsole())
        console->PrintLine(text.c_str(), colour);
    // Output has pushed the last prompt up the screen, so DebugCommandStep has to print a new one.
    m_Prompt = 1;
}

// The match is exact, case included, unlike the "file" command. Callers must check for -1, which
// also answers a null name.
int XScriptService::FindSource(const char* name) const
{
    for (size_t i = 0; name && i < m_Sources.size(); ++i)
        if (m_Sources[i].Name == name)
            return int(i);
    return -1;
}

void XScriptService::ListOpenFiles()
{
    for (const ScriptSource& source : m_Sources)
        DebugLine(Printf("OPEN: FILE %s", source.Name.c_str()));
    // Asks for a prompt even when no source is loaded and the loop printed nothing.
    m_Prompt = 1;
}

void XScriptService::DebugPoll()
{
    ScriptDebugConsole* console = ZefGetScriptDebugConsole();
    if (!console || !m_Context)
        return;
    if (console->NeedsRedraw())
        ListOpenFiles();
    DebugCommandStep(m_pState);
}

// Runs at most one waiting command; DebugPoll calls it while scripts run and OnLine while one
// stands at a breakpoint. The range check on m_CurrentSource is what lets RunDebugCommand index
// m_Sources without checking again.
void XScriptService::DebugCommandStep(lua_State* L)
{
    ScriptDebugConsole* console = ZefGetScriptDebugConsole();
    if (!console || m_CurrentSource < 0 || size_t(m_CurrentSource) >= m_Sources.size())
        return;
    if (m_Prompt) {
        console->Print(">", 9);
        m_Prompt = 0;
    }
    if (console->HasCommand())
        RunDebugCommand(console->GetCommand(), L);
}

void XScriptService::RunDebugCommand(const std::string& typed, lua_State* L)
{
    // An empty line repeats the previous command.
    std::string line = typed.empty() ? m_LastCommand : typed;
    m_LastCommand = line;
    if (line.empty())
        return;
    const size_t blank = line.find(' ');
    // Without a blank, find answers npos and substr takes the whole line as the word.
    const std::string word = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    const char* file = m_Sources[size_t(m_CurrentSource)].Name.c_str();
    std::vector<SourceLine>& lines = m_Sources[size_t(m_CurrentSource)].Lines;
    int number = 0;

    if ((word == "break" || word == "b") && ReadInt(rest, &number)) {
        if (number < 1 || size_t(number) > lines.size()) {
            DebugLine(Printf("FAIL: line not found in FILE %s, command ignored", file));
            return;
        }
        // Lines are typed from 1 and stored from 0, so "b 12" marks Lines[11]. The check above
        // keeps 0 and negative numbers from wrapping in the cast.
        lines[size_t(number) - 1].Breakpoint = 1;
        DebugLine(Printf("BSET: breakpoint set at LINE %d in FILE %s", number, file));
    } else if ((word == "clear" || word == "c") && ReadInt(rest, &number)) {
        if (number < 1 || size_t(number) > lines.size()) {
            DebugLine(Printf("FAIL: line not found in FILE %s, command ignored", file));
            return;
        }
        lines[size_t(number) - 1].Breakpoint = 0;
        DebugLine(Printf("BCLR: breakpoint cleared at LINE %d in FILE %s", number, file));
    } else if ((line == "step" || line == "s" || line == "continue" || line == "c") && m_Ended) {
        // A script a fatal error ended stays stopped: its handlers must not run again.
        DebugLine("FAIL: script execution terminated, command ignored");
    } else if (line == "step" || line == "s") {
        // Ends the wait in OnLine and makes the next line hook in a known source stop, breakpoint
        // or not. Nothing is printed here; the prompt returns with the output of that stop.
        m_RunState = kStepping;
    } else if (line == "continue" || line == "c") {
        DebugLine("CONT: continuing...");
        m_RunState = kRunning;
    } else if ((word == "file" || word == "f") && !rest.empty()) {
        for (size_t i = 0; i < m_Sources.size(); ++i) {
            if (strcasecmp(m_Sources[i].Name.c_str(), rest.c_str()) == 0) {
                m_CurrentSource = int(i);
                DebugLine(Printf("FSET: Breakpoint file set to FILE %s", m_Sources[i].Name.c_str()));
                return;
            }
        }
        DebugLine("FAIL: script file not found, command ignored");
    } else if (line == "backtrace" || line == "bt") {
        ListBacktrace(L);
    } else if ((word == "getlocal" || word == "gl") && ReadInt(rest, &number)) {
        ListLocals(L, number);
        // A level may have no local worth listing, and then no DebugLine call has asked for the
        // prompt.
        m_Prompt = 1;
    } else if (line == "getglobal" || line == "gg") {
        ListGlobals(L);
        m_Prompt = 1;
    } else if ((word == "evaluate" || word == "e") && !rest.empty()) {
        // Only the first word: the value of one expression, echoed to the screen.
        RunTypedLua("echo(" + rest.substr(0, rest.find(' ')) + ")", L);
        m_Prompt = 1;
    } else if (line == "info b" || line == "i b") {
        for (const ScriptSource& source : m_Sources)
            for (size_t i = 0; i < source.Lines.size(); ++i)
                if (source.Lines[i].Breakpoint)
                    DebugLine(Printf("BSET: breakpoint set at LINE %d in FILE %s", int(i + 1), source.Name.c_str()));
        m_Prompt = 1;
    } else {
        DebugLine("????: passing to LUA...");
        RunTypedLua(line, L);
        m_Prompt = 1;
    }
}

void XScriptService::RunTypedLua(const std::string& text, lua_State* L)
{
    // The service's own state, with the level scripts' libraries only (the sandbox), text only.
    if (!m_Context || !ZefGetScriptDebugConsole())
        return;
    // The line hook is off while typed text runs and must be installed again afterwards, or no
    // later breakpoint would stop.
    m_Context->SetLineHook(nullptr, nullptr);
    m_Evaluating = true;
    ++m_CallDepth;
    // At a breakpoint Lua runs no hooks for code called from the line hook: the text runs in a
    // coroutine of its own, which keeps the instruction count (a typed endless loop ends).
    if (m_AtBreak && L != nullptr)
        (void)m_Context->RunChunkInThread(L, text.data(), text.size(), "=Command"); // errors reach the screen
    else
        (void)m_Context->RunChunk(text.data(), text.size(), "=Command", false);
    --m_CallDepth;
    m_Evaluating = false;
    // A termination mark raised during the typed text must not carry over to the script that runs
    // next.
    m_Terminating = false;
    m_Context->SetLineHook(&XScriptService::OnLine, this);
}

void XScriptService::ListBacktrace(lua_State* L)
{
    lua_Debug ar;
    // Level 0 is the function now running, and lua_getstack answers 0 once the level lies past the
    // outermost call.
    for (int level = 0; L && lua_getstack(L, level, &ar) != 0; ++level) {
        if (lua_getinfo(L, "nSl", &ar) == 0)
            continue;
        DebugLine(Printf("STAK: #%d FUNC %s FILE %s LINE %d", level, ar.name ? ar.name : "?",
                         SourceName(ar.source).c_str(), ar.currentline));
    }
}

void XScriptService::ListLocals(lua_State* L, int level)
{
    lua_Debug ar;
    if (!L || level < 0 || lua_getstack(L, level, &ar) == 0) {
        DebugLine("FAIL: no such level in the stack");
        return;
    }
    for (int i = 1;; ++i) {
        const char* name = lua_getlocal(L, &ar, i);
        if (!name)
            break;
        std::string text;
        // Lua gives its internal temporaries names that start with '(', such as "(*temporary)";
        // they are skipped.
        if (name[0] != '(' && ValueText(L, -1, &text))
            DebugLine(Printf("%s: %s: %s", "LCAL", name, text.c_str()));
        // lua_getlocal pushed a value along with the name, so each round pops it, listed or not. A
        // null name pushes nothing, which is why the break needs no pop.
        lua_pop(L, 1);
    }
}

void XScriptService::ListGlobals(lua_State* L)
{
    if (!L)
        return;
    // With the globals table pushed first, lua_next finds it at -2 beneath the key.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        std::string text;
        // The type is tested before lua_tostring, which would turn a number key into a string in
        // place and make lua_next lose its position in the table.
        if (lua_type(L, -2) == LUA_TSTRING) {
            const char* name = lua_tostring(L, -2);
            if (name && name[0] != '_' && ValueText(L, -1, &text))
                DebugLine(Printf("%s: %s: %s", "GLOB", name, text.c_str()));
        }
        // Pops the value and leaves the key, from which lua_next continues.
        lua_pop(L, 1);
    }
    // lua_next has already removed the last key, so only the table is left to pop.
    lua_pop(L, 1);
}

void XScriptService::ShowStop(lua_State* L, const std::string& source, int line)
{
    DebugLine(Printf("STOP: break in FILE %s at LINE %d: %s", source.c_str(), line,
                     GetSourceLine(source.c_str(), line).c_str()));
    ListBacktrace(L);
    ListGlobals(L);
    ListLocals(L, 0);
}

// Called by Lua before each new line. It looks up the running source, stops on a breakpoint or a
// step, and serves console commands until one of them changes m_RunState. Sources not in m_Sources
// run through without stopping.
void XScriptService::OnLine(void* user, lua_State* L, lua_Debug* ar)
{
    auto* self = static_cast<XScriptService*>(user);
    // Carries the decision out of the block, whose strings must be destroyed before luaL_error
    // leaves the function without returning.
    bool endScript = false;
    {
        // The wait loop compares against this pointer each round, so removing or replacing the
        // console also ends the stop.
        ScriptDebugConsole* console = ZefGetScriptDebugConsole();
        lua_Debug info;
        if (!console || self->m_AtBreak || lua_getstack(L, 0, &info) == 0 || lua_getinfo(L, "Sl", &info) == 0)
            return;
        const std::string source = SourceName(info.source);
        const int index = self->FindSource(source.c_str());
        if (index < 0)
            return;
        const int line = ar->currentline;
        std::vector<SourceLine>& lines = self->m_Sources[size_t(index)].Lines;
        // Lines has one entry per source line, so a number outside it means the loaded text and
        // the running chunk disagree; the script is ended.
        if (line < 1 || size_t(line) > lines.size()) {
            self->Fatal("Invalid line number", source.c_str(), -1);
            endScript = true;
        } else if (self->m_RunState == kStepping || lines[size_t(line) - 1].Breakpoint) {
            self->m_RunState = kStopped;
            // While this is set, further line hooks return at once and RunTypedLua uses a
            // coroutine.
            self->m_AtBreak = true;
            self->ShowStop(L, source, line);
            // The game waits here; only the console is served.
            while (self->m_RunState == kStopped && ZefGetScriptDebugConsole() == console) {
                if (console->NeedsRedraw()) {
                    self->ListOpenFiles();
                    self->ShowStop(L, source, line);
                }
                self->DebugCommandStep(L);
                // After a step or continue the script resumes at once, without another service
                // update and pause.
                if (self->m_RunState != kStopped)
                    break;
                console->ServeWhileStopped();
                PlatSleepMilliseconds(kStoppedPollMs);
            }
            self->m_AtBreak = false;
            // The console went away while the script stood here: it runs on, unless a fatal
            // error ended it meanwhile.
            if (self->m_RunState == kStopped && !self->m_Ended)
                self->m_RunState = kRunning;
            // Set by a fatal error, possibly while the script stood here; the script is then ended
            // instead of resumed.
            endScript = self->m_Ended;
        }
    }
    if (endScript) {
        // No C++ object is alive here: the error unwinds to the protected call.
        self->m_Terminating = true;
        luaL_error(L, XScriptService::kTerminatedText);
    }
}
