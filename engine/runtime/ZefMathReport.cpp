/*
 * Formats file, line and message into one engine error report.
 */
#include "engine/runtime/ZefMathReport.h"

#include "engine/runtime/ZefReportError.h"

void ZefMathReport(const char* file, int line, const char* message)
{
    ZefReportErrorF(".\\%s (%d): %s", file, line, message);
}
