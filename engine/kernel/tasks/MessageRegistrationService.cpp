/*
 * Keeps a hash table of message names and, for each slot of it, the lists of tasks interested in
 * that message. A name's slot gives its id, and the same slot indexes the interest lists, so a
 * broadcast needs no search. Interest records come from a fixed pool shared by the whole process:
 * RegisterInterest takes one and files it by the task's class, and the last release of its holder
 * brings it back through UnregisterInterest. A name has to be registered before an interest in it
 * or a broadcast of it is accepted.
 */
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include "engine/kernel/KernelSettings.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/text/ZefNameHash.h"

#include <cstring>
#include <memory>

namespace {
// Delivery groups, in delivery order. Group 0 is never filled by registration.
enum InterestGroup
{
    kGroupZero = 0,
    kGroupLogic = 1,
    kGroupService = 2,
    kGroupGraphic = 3,
    kGroupCount = 4
};

// Interest records and lists: process-wide, and alive until the service is gone and every
// record is back (holders may outlive the service).
struct InterestPool
{
    std::unique_ptr<MessageInterest[]> Records;
    size_t RecordCount = 0;
    std::vector<MessageInterest*> Free;
    // Indexed by group and then by slot: a logic entity's interest in id 0x8005 is filed in
    // Lists[1][5].
    std::vector<std::vector<MessageInterest*>> Lists[kGroupCount];
    uint32_t MaxMessages = 0;
    bool ServiceAlive = false;
};

InterestPool* s_pPool = nullptr;
MessageRegistrationService* s_pService = nullptr;

// Largest slot count: slot 0x7fff would make id 0xffff, which reads as -1, "no message".
constexpr uint32_t kMaxSlots = 0x7fff;

// Delivers to the tasks of one interest list as it stands now. Task ids are copied first, so
// handlers may register and drop interests (and even end the service) meanwhile.
void DeliverToList(TaskMessage* message, const std::vector<MessageInterest*>& list)
{
    // Up to 64 ids fit on the stack; a list of 65 takes a heap buffer. Each call has its own copy,
    // so a handler may broadcast again from inside a delivery.
    constexpr size_t kInline = 64;
    TaskId inlineIds[kInline];
    std::vector<TaskId> heapIds;
    TaskId* ids = inlineIds;
    if (list.size() > kInline) {
        heapIds.resize(list.size());
        ids = heapIds.data();
    }
    // The list is read only in this first loop. Once sending starts a handler can grow, empty or
    // free it, so the second loop works from the copied ids alone.
    size_t count = 0;
    for (MessageInterest* record : list)
        if (record->GetRefCount() > 0)
            ids[count++] = record->GetTaskId();
    // A task that has gone meanwhile, or fails the message, does not keep it from the others.
    for (size_t i = 0; i < count; ++i)
        (void)ZefSendTaskMessage(message, ids[i], false);
}
} // namespace

MessageRegistrationService* MessageRegistrationService::Get()
{
    return s_pService;
}

size_t MessageRegistrationService::GetFreeInterestCount()
{
    return s_pPool ? s_pPool->Free.size() : 0;
}

MessageRegistrationService::MessageRegistrationService()
{
    m_MaxMessages = KernelSetting("MRS.MaxMessages", 500);
    // The size has to lie between 1 and 0x7fff, since it is the divisor of each hash and the slot
    // must fit in 15 bits: 0 becomes 1, and 40000 becomes 32767.
    if (m_MaxMessages == 0 || m_MaxMessages > kMaxSlots) {
        ZefReportErrorF("MRS.MaxMessages %u out of range, using %u\n", m_MaxMessages, m_MaxMessages ? kMaxSlots : 1u);
        m_MaxMessages = m_MaxMessages ? kMaxSlots : 1u;
    }
    m_Names.assign(m_MaxMessages, nullptr);
    // A pool kept alive by outstanding holders is taken over as it is, with its record count;
    // MRS.MaxInterests is read only when a new pool is built.
    if (!s_pPool) {
        uint32_t maxInterests = KernelSetting("MRS.MaxInterests", 4096);
        s_pPool = new InterestPool;
        s_pPool->Records.reset(new MessageInterest[maxInterests]);
        s_pPool->RecordCount = maxInterests;
        s_pPool->Free.reserve(maxInterests);
        for (uint32_t i = 0; i < maxInterests; ++i)
            s_pPool->Free.push_back(&s_pPool->Records[i]);
        s_pPool->MaxMessages = m_MaxMessages;
        for (auto& lists : s_pPool->Lists)
            lists.resize(m_MaxMessages);
    }
    // A pool left behind by an earlier service keeps its own list count.
    if (s_pPool->MaxMessages < m_MaxMessages) {
        for (auto& lists : s_pPool->Lists)
            lists.resize(m_MaxMessages);
        s_pPool->MaxMessages = m_MaxMessages;
    }
    s_pPool->ServiceAlive = true;
    s_pService = this;
}

MessageRegistrationService::~MessageRegistrationService()
{
    if (s_pService == this)
        s_pService = nullptr;
    if (s_pPool) {
        s_pPool->ServiceAlive = false;
        // Holders point straight into Records, so the pool can go now only if every record is
        // free. Otherwise the last UnregisterInterest deletes it.
        if (s_pPool->Free.size() == s_pPool->RecordCount) {
            delete s_pPool;
            s_pPool = nullptr;
        }
    }
    for (char* name : m_Names)
        if (name)
            ZefFree(name);
}

ZefResult MessageRegistrationService::RegisterMessage(const char* name)
{
    if (!name)
        return E_POINTER;
    // Collisions are resolved by stepping to the next slot, wrapping at the end: with 500 slots,
    // hash 1499 starts at 499 and goes on to 0. Coming back to the first slot means the table is
    // full.
    uint32_t first = ZefNameHash(name) % m_MaxMessages;
    uint32_t slot = first;
    for (;;) {
        if (!m_Names[slot]) {
            // The table keeps its own copy, so names built at run time stay valid.
            size_t length = std::strlen(name);
            char* copy = static_cast<char*>(ZefAlloc(length + 1));
            std::memcpy(copy, name, length + 1);
            m_Names[slot] = copy;
            return S_OK;
        }
        if (std::strcmp(m_Names[slot], name) == 0) {
            ZefReportError("Message name already registered : ");
            ZefReportError(name);
            ZefReportError("\n");
            return E_FAIL;
        }
        slot = (slot + 1) % m_MaxMessages;
        if (slot == first) {
            ZefReportError("Out of message spaces in MessageRegistrationService::RegisterMessage(), increase "
                           "MRS.MaxMessages\r\n");
            return E_FAIL;
        }
    }
}

ZefResult MessageRegistrationService::RegisterMessages(const char* const* names)
{
    if (!names)
        return E_POINTER;
    // One failed name does not undo the others, so after an error the remaining names may well be
    // registered. An empty array gives S_OK.
    ZefResult result = S_OK;
    for (; *names; ++names) {
        ZefResult r = RegisterMessage(*names);
        if (ZefFailed(r))
            result = r;
    }
    return result;
}

int32_t MessageRegistrationService::FindSlot(const char* name) const
{
    if (!name || m_MaxMessages == 0)
        return -1;
    const uint32_t first = ZefNameHash(name) % m_MaxMessages;
    uint32_t slot = first;
    do {
        // An empty slot ends the search because registration would have used it. This holds as
        // long as names are never removed one by one; clearing a slot would hide names stored
        // beyond it.
        if (!m_Names[slot])
            return -1;
        if (std::strcmp(m_Names[slot], name) == 0)
            return int32_t(slot);
        slot = (slot + 1) % m_MaxMessages;
    } while (slot != first);
    return -1;
}

ZefResult MessageRegistrationService::FindMessage(const char* name, int16_t* id) const
{
    if (!id)
        return E_POINTER;
    // The slot becomes an id by setting the top bit, so slot 5 is 0x8005, which reads as -32763 in
    // the signed result. Callers must not take a negative id for a failure; only -1 is one.
    const int32_t slot = FindSlot(name);
    if (slot >= 0) {
        *id = int16_t(uint16_t(uint32_t(slot) | kMsgRegisteredBit));
        return S_OK;
    }
    *id = -1;
    ZefReportError("Unable to find message : ");
    ZefReportError(name ? name : "(null)");
    ZefReportError("\n");
    return E_FAIL;
}

bool MessageRegistrationService::IsMessageRegistered(const char* name) const
{
    return FindSlot(name) >= 0;
}

int32_t MessageRegistrationService::GetProbeLength(const char* name) const
{
    const int32_t slot = FindSlot(name);
    if (slot < 0)
        return -1;
    const uint32_t first = ZefNameHash(name) % m_MaxMessages;
    // Adding the table size before subtracting keeps the unsigned difference right when the probe
    // wrapped: from first slot 498 to slot 2 of 500 it gives 4.
    return int32_t((uint32_t(slot) + m_MaxMessages - first) % m_MaxMessages);
}

bool MessageRegistrationService::IsRegisteredId(uint16_t id) const
{
    uint32_t slot = id & 0x7fffu;
    // The id 0xffff, which is -1 cut to 16 bits, is refused here: its slot 0x7fff is never below
    // m_MaxMessages.
    return (id & kMsgRegisteredBit) && slot < m_MaxMessages && m_Names[slot];
}

ZefResult MessageRegistrationService::GetMessageName(uint16_t id, const char** name) const
{
    if (!name)
        return E_POINTER;
    // The top bit is dropped without being tested, so 5 and 0x8005 give the same name. The text
    // belongs to the table and lives only as long as the service.
    uint32_t slot = id & 0x7fffu;
    *name = slot < m_MaxMessages ? m_Names[slot] : nullptr;
    return *name ? S_OK : E_FAIL;
}

ZefResult MessageRegistrationService::RegisterInterest(BaseTask* task, const uint16_t* id,
                                                       MessageInterestHolder* holder)
{
    if (!holder)
        return E_POINTER;
    // The holder's previous interest is given up first, even if the new one is then refused. Its
    // record can thus be free again in time for this registration.
    holder->Reset();
    if (!task || !id)
        return E_POINTER;
    // An unregistered name's id (-1) or any id outside the table names no list.
    if (!IsRegisteredId(*id)) {
        ZefReportErrorF("Interest in unregistered message id %04x refused\n", unsigned(*id));
        return E_FAIL;
    }
    if (!s_pPool || s_pPool->Free.empty()) {
        ZefReportError("Out of message interests, increase MRS.MaxInterests\n");
        return E_FAIL;
    }
    MessageInterest* record = s_pPool->Free.back();
    s_pPool->Free.pop_back();
    // The fields are filled in before the record is filed, because delivery reads the task id and
    // the later removal finds the list by the message id.
    record->m_TaskId = task->GetTaskId();
    record->m_MessageId = *id;
    record->m_Active = 1;
    *holder = record;

    // The group comes from the task's class and fixes when the task is reached in a broadcast.
    // Appending to the list keeps registration order within the group.
    ZefClass* cls = task->GetClass();
    int group;
    if (cls && cls->IsDerivedFrom(&LogicEntity::sClass))
        group = kGroupLogic;
    else if (cls && cls->IsDerivedFrom(&Entity::sClass))
        group = kGroupGraphic;
    else if (cls && cls->IsDerivedFrom(&Service::sClass))
        group = kGroupService;
    else
        return E_FAIL; // the record stays with the holder, filed nowhere
    s_pPool->Lists[group][*id & 0x7fffu].push_back(record);
    return S_OK;
}

void MessageRegistrationService::UnregisterInterest(MessageInterest* record)
{
    InterestPool* pool = s_pPool;
    if (!pool || !record)
        return;
    uint32_t slot = record->m_MessageId & 0x7fffu;
    bool found = false;
    // The record itself is looked for (not the first record of its task), so a task with two
    // interests in one message drops the right one.
    static const int kSearchOrder[] = {kGroupLogic, kGroupGraphic, kGroupZero, kGroupService};
    if (slot < pool->MaxMessages) {
        for (int group : kSearchOrder) {
            std::vector<MessageInterest*>& list = pool->Lists[group][slot];
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i] == record) {
                    // erase closes the gap and keeps the others in order. A list that becomes
                    // empty is swapped with a new one to give its memory back.
                    list.erase(list.begin() + ptrdiff_t(i));
                    if (list.empty())
                        std::vector<MessageInterest*>().swap(list);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    // A record whose task matched none of the three classes was never filed and also ends here; it
    // still goes back to the free list below.
    if (!found)
        ZefReportError("Attempted to unregister a message interest that does not exist!\r\n");
    record->m_TaskId = kNoTask;
    record->m_MessageId = 0;
    record->m_RefCount = 0;
    record->m_Active = 1;
    pool->Free.push_back(record);
    // With the service gone, the last record to return takes the pool with it. The record's own
    // memory goes too, so neither this function nor its callers may touch it afterwards.
    if (!pool->ServiceAlive && pool->Free.size() == pool->RecordCount) {
        delete pool;
        s_pPool = nullptr;
    }
}

ZefResult MessageRegistrationService::Broadcast(TaskMessage* message)
{
    // A withheld message counts as success although no task receives it.
    if (message->IsWithheldFromBroadcast())
        return S_OK;
    uint16_t id = message->GetId();
    if (!IsRegisteredId(id)) {
        ZefReportErrorF("Broadcast of unregistered message id %04x refused\n", unsigned(id));
        return E_FAIL;
    }
    for (int group = 0; group < kGroupCount; ++group) {
        // The pool may go away while a handler runs; look it up for each group.
        if (!s_pPool || (id & 0x7fffu) >= s_pPool->MaxMessages)
            break;
        DeliverToList(message, s_pPool->Lists[group][id & 0x7fffu]);
    }
    return S_OK;
}

ZefResult MessageRegistrationService::HandleMessage(TaskMessage* message)
{
    if (!message)
        return E_POINTER;
    uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base handler runs first on initialise, and any failure it reports is turned into
        // plain E_FAIL.
        ZefResult result = Service::HandleMessage(message);
        return ZefFailed(result) ? E_FAIL : result;
    }
    if (id & kMsgRegisteredBit) {
        AddRef(); // a handler may remove this service
        // Interested tasks get the message before the base handler does, and the base handler runs
        // even if the broadcast was refused. The added reference keeps this object alive until
        // both are done.
        ZefResult broadcast = Broadcast(message);
        ZefResult result = Service::HandleMessage(message);
        Release();
        // A refused broadcast outweighs the base handler's result. Failures of single receivers do
        // not show up here, since DeliverToList drops them.
        return ZefFailed(broadcast) ? broadcast : result;
    }
    return Service::HandleMessage(message);
}

ZefResult MessageRegistrationService::SendMessage(TaskMessage* message)
{
    if (!s_pService)
        return E_FAIL;
    // Sending to the service's own task leads to HandleMessage, which broadcasts ids that carry
    // the registered bit.
    return ZefSendTaskMessage(message, s_pService->GetTaskId(), false);
}

ZEF_IMPLEMENT_CLASS(MessageRegistrationService, Service)
