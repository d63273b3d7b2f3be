/*
 * Checks at run time that a record is of the kind its reader expects and hands out its value only
 * then; otherwise the reader gets null or its fallback. Refusals go through one process-wide log
 * under a mutex, which counts each pair of message id and expected kind once. The number readers
 * rely on ZefMessageAs, while the text reader makes a stricter check itself.
 */
#include "engine/kernel/tasks/MessagePayload.h"

#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace {

struct RefusalLog
{
    std::mutex Lock;
    // The kind actually sent is not part of the key: a float and then a text arriving where an int
    // is expected give one line.
    std::set<std::pair<uint16_t, std::string>> Logged;
    uint32_t Count = 0;
};

RefusalLog& Refusals()
{
    static RefusalLog log;
    return log;
}

// The kind's name as it is written in the code, for the log line.
std::string KindName(const std::type_info& kind)
{
    int status = 0;
    // __cxa_demangle returns a malloc buffer, hence std::free; if it fails, the raw type name is
    // used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(kind.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(kind.name());
}

std::string MessageName(uint16_t id)
{
    const char* name = nullptr;
    const MessageRegistrationService* registry = MessageRegistrationService::Get();
    // An id without the registered bit has no entry in the name table, so id 12 is shown as
    // "message 12".
    if ((id & kMsgRegisteredBit) != 0 && registry != nullptr && ZefSucceeded(registry->GetMessageName(id, &name)) &&
        name != nullptr)
        return name;
    return "message " + std::to_string(id);
}

} // namespace

void ZefReportWrongMessageKind(const TaskMessage* message, const std::type_info& expected)
{
    if (message == nullptr)
        return;
    std::string expectedName = KindName(expected);
    RefusalLog& refusals = Refusals();
    {
        std::lock_guard<std::mutex> hold(refusals.Lock);
        // emplace answers false for a pair already present. The lock ends with this block, so the
        // name lookup and the logging run without holding it.
        if (!refusals.Logged.emplace(message->GetId(), expectedName).second)
            return;
        ++refusals.Count;
    }
    const std::string name = MessageName(message->GetId());
    const std::string sent = KindName(typeid(*message));
    ZefReportErrorF("Message '%.*s' refused: a %s where a %s was expected; not read\n", kZefReportEchoMax, name.c_str(),
                    sent.c_str(), expectedName.c_str());
}

uint32_t ZefWrongMessageKindReports()
{
    RefusalLog& refusals = Refusals();
    std::lock_guard<std::mutex> hold(refusals.Lock);
    return refusals.Count;
}

void ZefResetWrongMessageKindReports()
{
    RefusalLog& refusals = Refusals();
    std::lock_guard<std::mutex> hold(refusals.Lock);
    refusals.Logged.clear();
    refusals.Count = 0;
}

const char* ZefMessageText(const TaskMessage* message)
{
    if (message == nullptr)
        return nullptr;
    // typeid compares the exact type, where the dynamic_cast in ZefMessageAs would also let
    // derived records through.
    if (typeid(*message) != typeid(PointerMessage)) {
        ZefReportWrongMessageKind(message, typeid(PointerMessage));
        return nullptr;
    }
    return reinterpret_cast<const char*>(static_cast<const PointerMessage*>(message)->GetValue());
}

int32_t ZefMessageInt(const TaskMessage* message, int32_t fallback)
{
    const auto* record = ZefMessageAs<IntMessage>(message);
    return record != nullptr ? record->GetValue() : fallback;
}

float ZefMessageFloat(const TaskMessage* message, float fallback)
{
    const auto* record = ZefMessageAs<FloatMessage>(message);
    return record != nullptr ? record->GetValue() : fallback;
}
