#include "engine/kernel/script/ScriptDebugConsole.h"

namespace {
ScriptDebugConsole* sConsole = nullptr;
} // namespace

void ZefSetScriptDebugConsole(ScriptDebugConsole* console)
{
    sConsole = console;
}

ScriptDebugConsole* ZefGetScriptDebugConsole()
{
    return sConsole;
}
