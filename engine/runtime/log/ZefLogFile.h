#pragma once
// The end of every log line: the debugger output (stderr here) and the log file "ZEF.log" in the
// user's state folder (ZefUserFolders.h).
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <string>

// Appends text to the debugger output (line-buffered, 1,024 characters a line) and, when file
// logging is on, to the log file. Safe to call at any time, also before start-up. The file keeps
// to its limit (32 MiB a run, what was kept from before included): the text that would pass it is
// replaced by one line saying the log ends there, and nothing more goes into the file.
void ZefLogToFile(const char* text);

// The "FileLogging" initialiser: reads the setting "ZEF.LogFile" into the log-file switch.
// The file itself opens on the first write.
ZefResult ZefFileLoggingInit();
// Its clean-up: closes the log file (a later init opens a fresh one). While the log still runs,
// the file closes only when the log ends, after its closing line.
ZefResult ZefFileLoggingCleanup();
// Called by the log's shut-down after its last line: closes a file whose clean-up has run.
void ZefLogFileLogEnded();

// Test hooks. A capture function sees every finished debugger line instead of stderr; the name
// of the log file in use ("" when none is open).
using ZefDebuggerOutputHook = void (*)(const char* line, void* user);
void ZefSetDebuggerOutputHook(ZefDebuggerOutputHook hook, void* user);
const char* ZefGetLogFileName();
// Its full path ("" when none is open).
std::string ZefGetLogFilePath();
// While set, an existing log file is kept instead of deleted (as when the folder refuses the
// delete); the size rule then applies.
void ZefSetLogFileKeepExisting(bool keep);
// The file's limit in bytes (0: the default, 32 MiB).
void ZefSetLogFileLimit(uint64_t bytes);
