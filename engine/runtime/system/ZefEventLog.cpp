/*
 * Stores a sink with its user pointer and a table of tag names, but no events: a send answers
 * S_FALSE and recording reads false.
 */
#include "engine/runtime/system/ZefEventLog.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {
std::atomic<ZefEventLogSink> g_Sink{nullptr};
std::atomic<void*> g_SinkUser{nullptr};

std::mutex g_NameLock;
std::map<uint16_t, std::string>& TagNames()
{
    static std::map<uint16_t, std::string> names{{kZefEventTagText, "Text"}};
    return names;
}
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
    // The user goes in first, so a reader that loads the new sink and then the user gets this user
    // or a later one.
    g_SinkUser.store(user);
    g_Sink.store(sink);
}

ZefEventLogSink ZefGetEventLogSink()
{
    return g_Sink.load();
}

void* ZefGetEventLogSinkUser()
{
    return g_SinkUser.load();
}

void ZefSetEventLogTagName(uint16_t tag, const char* name)
{
    std::lock_guard<std::mutex> hold(g_NameLock);
    if (name != nullptr && name[0] != '\0')
        TagNames()[tag] = name;
    else
        TagNames().erase(tag);
}

std::string ZefGetEventLogTagName(uint16_t tag)
{
    std::lock_guard<std::mutex> hold(g_NameLock);
    // find, unlike the index operator, adds no empty entry for an unnamed tag.
    const auto found = TagNames().find(tag);
    return found != TagNames().end() ? found->second : std::string();
}
