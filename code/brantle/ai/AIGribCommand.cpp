/*
 * Turns the planner's orders and bare input messages into records and hands them to the
 * registration service, giving up quietly when the message has no id or there is no service. The
 * record comes from ZefNewMessage first; when that yields null, a copy on the stack is sent
 * instead.
 */
#include "code/brantle/ai/AIGribCommand.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"

#include <map>
#include <string>

namespace {

MessageNameHandle sAIGribCommandIssue("AI.IssueGribCommand", MessageNameHandle::kStatic);
MessageNameHandle sAIGribCommandSomeInput("Input.SomeInputFrom", MessageNameHandle::kStatic);

} // namespace

uint16_t AIMessageId(const char* name)
{
    // Handles live for the program, one per name asked for (a handful of names).
    static auto* sHandles = new std::map<std::string, MessageNameHandle*>;
    auto found = sHandles->find(name);
    if (found == sHandles->end())
        found = sHandles->emplace(name, new MessageNameHandle(name, MessageNameHandle::kStatic)).first;
    // A name without an id gives -1, which leaves here as 0xffff, the value AIBroadcast tests for.
    const int16_t id = found->second->GetId(true);
    return id == -1 ? uint16_t(0xffff) : uint16_t(id);
}

GribCommandMessage AIMakeGribCommand(int32_t command)
{
    // An id of -1 is not caught here; AISendGribCommand makes that test before anything is sent.
    const int16_t id = sAIGribCommandIssue.GetId(true);
    return GribCommandMessage(uint16_t(id), command);
}

void AISendGribCommand(const GribCommandMessage& command)
{
    if (sAIGribCommandIssue.GetId(true) == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    if (GribCommandMessage* record = ZefNewMessage<GribCommandMessage>(command)) {
        (void)MessageRegistrationService::SendMessage(record);
        return;
    }
    GribCommandMessage local(command);
    (void)MessageRegistrationService::SendMessage(&local);
}

void AIBroadcast(const char* name)
{
    const uint16_t id = AIMessageId(name);
    if (id == 0xffff || MessageRegistrationService::Get() == nullptr)
        return;
    if (TaskMessage* record = ZefNewMessage<TaskMessage>(id)) {
        (void)MessageRegistrationService::SendMessage(record);
        return;
    }
    TaskMessage local(id);
    (void)MessageRegistrationService::SendMessage(&local);
}

void AIBroadcastSomeInput()
{
    // The text travels as the address of a string literal, which lives as long as the program.
    ZNBroadcastMessage<PointerMessage>(sAIGribCommandSomeInput, reinterpret_cast<uintptr_t>("GribMoving"));
}
