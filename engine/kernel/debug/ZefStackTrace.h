#pragma once
// Stack traces for the debug pages and the crash report: the return addresses of a call stack,
// captured now and written later with symbol names, as text or (when the text stream makes
// links, as the debug pages' streams do) as an HTML table.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XTextStream;

struct ZefStackTrace
{
    static constexpr uint32_t kMaxFrames = 15;
    // The most frames a capture may be asked to skip.
    static constexpr uint32_t kMaxSkip = 4096;
    uint32_t Count = 0;
    void* Frames[kMaxFrames] = {};
};

// Fills the record from the calling thread's stack: the caller's caller first, after skipping
// framesToSkip more frames (an empty trace when the stack is not that deep; past kMaxSkip, an
// empty trace and one error line).
void ZefCaptureStackTrace(ZefStackTrace* record, uint32_t framesToSkip);
// Writes the trace (0 also for an empty one); trace writing is serialised by a lock of its own.
// As a table: File, Line and Symbol columns; as text: one "symbol\r\n" line per frame.
ZefResult ZefWriteStackTrace(const ZefStackTrace& record, XTextStream& stream);
// One address in the same form: "name+0x0000001F" ("name" at the symbol's start),
// "module+0x00001234" when the module exports no name for it, "0x%016llx" outside every module. Every text is
// HTML-escaped when the stream is in HTML mode or makes links.
ZefResult ZefWriteCodeAddress(XTextStream& stream, const void* address);

// The crash report's file name, in the user's state folder.
constexpr const char* kZefCrashReportName = "zef_core.dmp";
// Writes a report of the current stack to fileName now (created or truncated). E_FAIL when the
// file cannot be created.
ZefResult ZefWriteCrashDump(const char* fileName);
// Deletes the last run's "zef_core.dmp" from the user's state folder, so a report found there
// is always of the run that left it; a name that is no plain file (a link) goes too. S_OK when
// there is none afterwards.
ZefResult ZefClearCrashReport();
// Arranges that a fatal signal leaves the symbolised backtrace in "zef_core.dmp" in the user's
// state folder. E_FAIL (one log line) when the folder cannot be made or the handlers set.
ZefResult ZefInstallCrashDumpFilter();
