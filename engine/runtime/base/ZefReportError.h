#pragma once
// One funnel for the runtime core's error reports (strings, classes, units).
// Every report is one piece of text for the error stream; a test can capture it.

// Writes text to the error sink as it is (never used as a format).
void ZefReportError(const char* text);

// Formats the whole report (never cut), then reports it. Outside text echoed in a report is
// bounded by the caller ("%.*s" with kZefReportEchoMax), so the report's own words survive.
void ZefReportErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The most bytes of outside text (names, paths, file content) a report echoes.
constexpr int kZefReportEchoMax = 256;

// Test hook: while set, reports go to the hook instead of the error stream. Null restores the stream.
using ZefErrorReportHook = void (*)(const char* text, void* user);
void ZefSetErrorReportHook(ZefErrorReportHook hook, void* user);

// Where reports go when no test hook is set. The log installs its error stream here as it
// starts (the log sits above this funnel); until then, and after a null sink, reports go to
// standard error.
using ZefErrorReportSink = void (*)(const char* text);
void ZefSetErrorReportSink(ZefErrorReportSink sink);
