#pragma once
// Turns message names into ids (slot | 0x8000 of an open-addressed name table) and broadcasts a
// registered message to every task that declared an interest in it: logic entities first, then
// services, then graphic entities, each group in registration order. A broadcast delivers to
// the interests as they stood when their group's turn came; a handler that registers or drops
// interests changes only the groups not yet reached. Main thread only.
#include "engine/kernel/tasks/MessageInterest.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <vector>

class TaskMessage;

using MessageInterestHolder = ZefPtr<MessageInterest>;

class MessageRegistrationService : public Service
{
    ZEF_DECLARE_CLASS(MessageRegistrationService, Service, "{d095a726-8438-4ea3-abce-547d4ece246f}")
public:
    MessageRegistrationService();
    ~MessageRegistrationService() override;

    ZefResult HandleMessage(TaskMessage* message) override;

    // E_FAIL (with a log line) when the name is taken or the table is full.
    ZefResult RegisterMessage(const char* name);
    // A null-terminated array; goes on after failures and returns the last one.
    ZefResult RegisterMessages(const char* const* names);
    // Sets *id to slot | 0x8000, or to -1 with E_FAIL and a log line.
    ZefResult FindMessage(const char* name, int16_t* id) const;
    // Whether the name is registered, without a log line either way (for code that registers the
    // names it needs when no one has yet).
    bool IsMessageRegistered(const char* name) const;
    ZefResult GetMessageName(uint16_t id, const char** name) const;
    // The interest lasts as long as the holder's reference. E_FAIL when the id names no
    // registered message, no record is free or the task is neither kind of task.
    ZefResult RegisterInterest(BaseTask* task, const uint16_t* id, MessageInterestHolder* holder);
    // The destroy step of an interest record.
    static void UnregisterInterest(MessageInterest* record);

    // Broadcasts through the service's own task; E_FAIL when there is no service.
    static ZefResult SendMessage(TaskMessage* message);

    static MessageRegistrationService* Get();

    uint32_t GetMaxMessages() const { return m_MaxMessages; }
    // How many slots past its hash's slot a registered name lies (what a lookup walks); -1 for
    // a name that is not registered.
    int32_t GetProbeLength(const char* name) const;
    // Free interest records left.
    static size_t GetFreeInterestCount();

private:
    // The name's slot, or -1 when it is not registered.
    int32_t FindSlot(const char* name) const;
    bool IsRegisteredId(uint16_t id) const;
    ZefResult Broadcast(TaskMessage* message);

    std::vector<char*> m_Names; // owned copies; null = empty slot
    uint32_t m_MaxMessages = 0;
};
