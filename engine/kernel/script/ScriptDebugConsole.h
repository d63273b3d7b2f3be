#pragma once
// Where the script line debugger talks to the developer: the "Script commands" screen of the
// telnet console, installed by the console's side while it is on. Without one the debugger does
// nothing (no breakpoint stops, no typed Lua runs).
#include <string>

class ScriptDebugConsole
{
public:
    // True once after a client newly attached to the screen.
    virtual bool NeedsRedraw() = 0;
    virtual bool HasCommand() = 0;
    // The oldest command line ("" when none).
    virtual std::string GetCommand() = 0;
    // Colour 9 for debugger output, 1 for failures.
    virtual void Print(const char* text, int colour) = 0;
    virtual void PrintLine(const char* text, int colour) = 0;
    virtual bool IsConnected() = 0;
    // Keeps the console served while a script stands at a breakpoint (one service update).
    virtual void ServeWhileStopped() = 0;

protected:
    ~ScriptDebugConsole() = default;
};

// The process-wide console (null: none). The installer keeps it alive until it removes it.
void ZefSetScriptDebugConsole(ScriptDebugConsole* console);
ScriptDebugConsole* ZefGetScriptDebugConsole();
