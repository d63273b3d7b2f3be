#include "engine/runtime/math/ZefMathReport.h"

#include "engine/runtime/base/ZefReportError.h"

void ZefMathReport(const char* file, int line, const char* message)
{
    ZefReportErrorF(".\\%s (%d): %s", file, line, message);
}
