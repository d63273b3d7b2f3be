/*
 * Collects registration records in a linked queue, then files them into numbered lists that can be
 * searched by GUID. Queueing only links records; filing detaches the whole queue, appends each
 * record to its list and runs its callback. Clearing empties the lists and rebuilds the queue from
 * the filing order, so the next filing repeats the work, callbacks included. The records are
 * linked through their own Next fields and are never copied, so they must outlive their
 * registration.
 */
#include "engine/runtime/object/ZefStaticRegistration.h"

#include "engine/runtime/base/ZefReportError.h"

#include <mutex>
#include <vector>

namespace {
// Constant initialised, so static initialisers of any translation unit may queue.
ZefStaticRegistration* sQueue = nullptr;

std::mutex& Lock()
{
    // Built on first call, so a static initialiser elsewhere can queue before this file's own
    // initialisers have run.
    static std::mutex lock;
    return lock;
}
std::vector<ZefStaticRegistration*>* Lists()
{
    static std::vector<ZefStaticRegistration*> lists[kZefRegistrationListCount];
    return lists;
}
// Every record taken from the queue, in the order it was filed (refused ones too, so a restart
// reports them again).
std::vector<ZefStaticRegistration*>& FiledOrder()
{
    static std::vector<ZefStaticRegistration*> order;
    return order;
}

ZefStaticRegistration* const* Scan(ZefStaticRegistration* const* from, ZefStaticRegistration* const* end,
                                   const ZefGuid& guid)
{
    // Records without a GUID are filed and counted but never match.
    for (; from != end; ++from)
        if ((*from)->Guid && *(*from)->Guid == guid)
            return from;
    return end;
}
} // namespace

void ZefQueueStaticRegistration(ZefStaticRegistration* chain)
{
    if (!chain)
        return;
    ZefStaticRegistration* last = chain;
    while (last->Next)
        last = last->Next;
    std::lock_guard<std::mutex> lock(Lock());
    // The chain goes in front with its inner order kept: queueing A-B and then C gives C, A, B.
    // Its records must not be queued already, or the links would form a loop.
    last->Next = sQueue;
    sQueue = chain;
}

ZefResult ZefFileStaticRegistrations()
{
    ZefStaticRegistration* queue;
    {
        // Once detached, the queue is walked without the lock; anything a callback queues waits
        // for the next call.
        std::lock_guard<std::mutex> lock(Lock());
        queue = sQueue;
        sQueue = nullptr;
    }
    ZefResult result = S_OK;
    while (queue) {
        ZefStaticRegistration* record = queue;
        // Read before the callback runs, because queueing or clearing from there may rewrite Next.
        queue = record->Next;
        {
            std::lock_guard<std::mutex> lock(Lock());
            FiledOrder().push_back(record);
        }
        if (record->List < 0 || record->List >= kZefRegistrationListCount) {
            ZefReportErrorF("Static registration for list %d refused: lists are 0 to %d\n", record->List,
                            kZefRegistrationListCount - 1);
            // One bad record does not stop the rest; the error is returned after the whole queue
            // has been handled.
            result = E_INVALIDARG;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(Lock());
            Lists()[record->List].push_back(record);
        }
        // Called with the lock free, since the mutex is not recursive and a callback may queue or
        // count records.
        if (record->Callback)
            record->Callback(record);
    }
    return result;
}

ZefResult ZefRegistryFindFirst(const ZefGuid& guid, int list, ZefRegistryIterator* it)
{
    if (!it)
        return E_POINTER;
    if (list < 0 || list >= kZefRegistrationListCount) {
        // Equal ends make a later Next return null.
        it->Current = it->End = nullptr;
        return E_INVALIDARG;
    }
    const auto& records = Lists()[list];
    // The iterator points into the vector's storage, so filing into this list or clearing it makes
    // the iterator invalid.
    it->End = records.data() + records.size();
    it->Guid = guid;
    it->List = list;
    it->Current = Scan(records.data(), it->End, guid);
    return it->Current != it->End ? S_OK : E_FAIL;
}

ZefStaticRegistration* ZefRegistryIterator::Next()
{
    if (Current == End)
        return nullptr;
    Current = Scan(Current + 1, End, Guid);
    return Get();
}

int ZefRegistrationCount(int list)
{
    if (list < 0 || list >= kZefRegistrationListCount)
        return 0;
    std::lock_guard<std::mutex> lock(Lock());
    return int(Lists()[list].size());
}

ZefResult ZefClearRegistrations()
{
    std::lock_guard<std::mutex> lock(Lock());
    for (int i = 0; i < kZefRegistrationListCount; ++i) {
        Lists()[i].clear();
        Lists()[i].shrink_to_fit();
    }
    // Filed records go back to the head of the queue in filing order, before anything queued
    // since, which was queued after them.
    std::vector<ZefStaticRegistration*>& filed = FiledOrder();
    ZefStaticRegistration* head = sQueue;
    // Walking backwards while prepending restores the order: filed A, B with C queued becomes A,
    // B, C.
    for (size_t i = filed.size(); i-- > 0;) {
        filed[i]->Next = head;
        head = filed[i];
    }
    sQueue = head;
    filed.clear();
    filed.shrink_to_fit();
    return S_OK;
}
