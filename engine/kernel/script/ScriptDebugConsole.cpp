/*
 * Holds one process-wide console pointer that the setter overwrites and the getter returns,
 * without owning the object.
 */
#include "engine/kernel/script/ScriptDebugConsole.h"

namespace {
ScriptDebugConsole* sScriptDebugConsoleConsole = nullptr;
} // namespace

void ZefSetScriptDebugConsole(ScriptDebugConsole* console)
{
    sScriptDebugConsoleConsole = console;
}

ScriptDebugConsole* ZefGetScriptDebugConsole()
{
    return sScriptDebugConsoleConsole;
}
