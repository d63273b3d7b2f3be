#pragma once
// The log: every report of the program is text written to one of the log streams.
//
// Two sink sets (set 0 serves the game's units, set 1 the engine's), each with an information,
// a warning and an error channel; a console stream per set writes to standard output. Each
// channel fans out to a discarding sink and, when the log mask lets it, to the time column:
// the debugger output (stderr) with "%7d | " milliseconds before every line, which also goes to
// "ZEF.log" when file logging is on.
//
// The streams are usable at any time: before ZefLogStartup (and after ZefLogShutdown) each one
// writes its lines straight to stderr (the console to stdout) with the same prefixes.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/io/XTextStream.h"

enum ZefLogChannel : int
{
    kZefLogInformation = 0,
    kZefLogConsole = 1,
    kZefLogWarning = 2,
    kZefLogError = 3,
};

// Sink sets.
constexpr int kZefLogGameSet = 0;
constexpr int kZefLogEngineSet = 1;

// Mask bits: which channels reach the debugger output.
constexpr uint32_t kZefLogGameInformation = 0x01;
constexpr uint32_t kZefLogGameWarning = 0x02;
constexpr uint32_t kZefLogGameError = 0x04;
constexpr uint32_t kZefLogEngineInformation = 0x08;
constexpr uint32_t kZefLogEngineError = 0x10;
constexpr uint32_t kZefLogEngineWarning = 0x20;
constexpr uint32_t kZefLogMaskAll = 63;

// The error stream of the game set: the stream the whole engine reports errors to
// (lines start "***Error   : "). Never null.
XTextStream* ZefGetLog();
// Any of the eight log streams; never null (an out-of-range set or channel gives ZefGetLog()).
XTextStream* ZefGetLogStream(int set, ZefLogChannel channel);

// Stores the mask; applied at once when logging runs, else at start-up. Initially 63.
void ZefSetLogMask(uint32_t mask);
uint32_t ZefGetLogMask();
// The masks of the "/LOG" switch values "ALL" (63), "WARN" (54) and "ERROR" (20), any case.
// E_INVALIDARG (and *mask unchanged) for any other text.
ZefResult ZefLogMaskFromName(const char* name, uint32_t* mask);

// Logging start-up and shut-down (once each, from the runtime's start-up and shut-down).
ZefResult ZefLogStartup();
ZefResult ZefLogShutdown();
bool ZefIsLogRunning();
