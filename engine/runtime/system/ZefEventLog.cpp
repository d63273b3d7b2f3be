#include "engine/runtime/system/ZefEventLog.h"

#include <atomic>

namespace {
std::atomic<ZefEventLogSink> g_Sink{nullptr};
std::atomic<void*> g_SinkUser{nullptr};
} // namespace

ZefResult ZefEventLogSend(uint16_t, const void*, uint32_t)
{
    // No record buffer exists, so there is nothing to record into.
    return S_FALSE;
}

bool ZefEventLogIsRecording()
{
    return false;
}

void ZefSetEventLogSink(ZefEventLogSink sink, void* user)
{
    g_SinkUser.store(user);
    g_Sink.store(sink);
}

ZefEventLogSink ZefGetEventLogSink()
{
    return g_Sink.load();
}
