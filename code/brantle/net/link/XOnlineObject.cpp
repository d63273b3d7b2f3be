/*
 * Keeps the requests, results and log lines that the link's objects share. Open, Close and Kill
 * only record what is wanted and mark the object unstable; the derived class's Update acts on it
 * later through StepClosed and CloseRequestToCleanUp, and ends with EndCleanUp. A nonzero m_Result
 * is what sends an object into clean-up, so the order in which results are set decides how it
 * ends.
 */
#include "code/brantle/net/link/XOnlineObject.h"

#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr size_t kXOnlineLogLineSize = 1024;

XTextStream* XOnlineInfoStream()
{
    return ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
}
} // namespace

uint32_t XOnlineObject::Now()
{
    // The cut to 32 bits makes the clock wrap after about 49.7 days. Differences survive that: at
    // 5, a time of 0xFFFFFFFB lies 10 ms back.
    return uint32_t(ZefGetTimeMs());
}

void XOnlineObject::Open()
{
    if (m_OpenRequest && !HasResult())
        return;
    LogInfo("Open", "open requested by client");
    m_OpenRequest = true;
    m_StateBits = (m_StateBits & ~((1u << kStateClosed) | (1u << kStateOpen))) | (1u << kStateUnstable);
}

void XOnlineObject::Close()
{
    if (HasResult())
        return;
    LogInfo("Close", "close requested by client");
    m_OpenRequest = false;
    m_Result = XONLINE_S_OK;
    // Bits other than closed and open stay until a step acts: a joinable open server goes from
    // 0x12 to 0x18.
    m_StateBits = (m_StateBits & ~((1u << kStateClosed) | (1u << kStateOpen))) | (1u << kStateUnstable);
}

// Unlike Close and Fail, this replaces a result that is already set, as long as the object is not
// dead.
void XOnlineObject::Kill(ZefResult code)
{
    if (m_OpenRequest)
        LogInfo("Kill", "forcing error");
    if (IsState(kStateDead))
        return;
    m_OpenRequest = false;
    m_Result = code != 0 ? code : XONLINE_E_FAIL;
    m_StateBits = (m_StateBits & ~((1u << kStateClosed) | (1u << kStateOpen))) | (1u << kStateUnstable);
}

const char* XOnlineObject::GetStateName(int state)
{
    switch (state) {
    case kStateClosed:
        return "kStateClosed";
    case kStateOpen:
        return "kStateOpen";
    case kStateDead:
        return "kStateDead";
    case kStateUnstable:
        return "kStateUnstable";
    default:
        return "[unknown]";
    }
}

void XOnlineObject::Fail(ZefResult code, int nextStep)
{
    // The first code wins, so a failure during clean-up does not hide the reason it began.
    if (!HasResult())
        m_Result = code;
    m_Step = nextStep;
    m_OpenRequest = false;
    m_StateBits = 1u << kStateUnstable;
}

void XOnlineObject::EndCleanUp()
{
    LogInfo("EndCleanUp", "succeeded");
    if (!HasResult())
        m_Result = XONLINE_S_OK;
    m_StateBits = 1u << kStateDead;
    m_Step = kStepNothing;
}

bool XOnlineObject::StepClosed(const char* operation, int openStep, int cleanUpStep)
{
    // An Open that comes after a Close or Kill starts nothing, because the result is still set.
    if (m_OpenRequest && !IsCloseRequested()) {
        LogInfo(operation, "open request detected");
        m_Step = openStep;
        return true;
    }
    return CloseRequestToCleanUp(operation, cleanUpStep);
}

bool XOnlineObject::CloseRequestToCleanUp(const char* operation, int cleanUpStep)
{
    if (!IsCloseRequested())
        return false;
    LogInfo(operation, "close request detected");
    m_OpenRequest = false;
    m_StateBits = 1u << kStateUnstable;
    m_Step = cleanUpStep;
    return true;
}

void XOnlineObject::LogInfo(const char* operation, const char* format, ...)
{
    char text[kXOnlineLogLineSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters; the name and operation are added afterwards and do
    // not count.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    (void)XOnlineInfoStream()->Printf("%s::%s : %s\n", GetName(), operation, text); // a lost log line changes nothing
}

void XOnlineObject::LogFailure(const char* operation, const char* format, ...)
{
    char text[kXOnlineLogLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    (void)XOnlineInfoStream()->Printf("%s::%s", GetName(), operation);
    (void)ZefGetLogStream(kZefLogGameSet, kZefLogError)->Printf(" : *** FAILURE ***\n\t...");
    (void)XOnlineInfoStream()->Printf("%s\n", text);
}

void XOnlineObject::LogReport(const char* operation, const char* format, ...)
{
    char text[kXOnlineLogLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    (void)XOnlineInfoStream()->Printf("%s::%s%s\n", GetName(), operation, text);
}
