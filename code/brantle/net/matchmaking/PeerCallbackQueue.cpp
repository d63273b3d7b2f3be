/*
 * Keeps the pending operations and the queued user callbacks, both in the order they were added.
 * Operations are found by pointer, id or kind and stay listed until removed, even when cancelled.
 * Callbacks are appended by Add, picked by Deliver and run by DeliverAt, which marks the running
 * record as InDelivery. A callback may therefore add, remove, clear or deliver again: the other
 * methods leave a marked record in place, and DeliverAt alone takes it out.
 */
#include "code/brantle/net/matchmaking/PeerCallbackQueue.h"

#include <algorithm>

PeerOperation* PeerOperationList::Add(MatchPeer* owner, int kind, void* param, int32_t id)
{
    auto operation = std::make_unique<PeerOperation>();
    operation->Owner = owner;
    operation->Kind = kind;
    operation->Param = param;
    operation->Id = id;
    m_Operations.push_back(std::move(operation));
    ++m_Added;
    // The list owns the record through a pointer of its own, so the address handed out survives
    // growth of the list and removal of other records.
    return m_Operations.back().get();
}

void PeerOperationList::Remove(PeerOperation* operation)
{
    for (size_t k = 0; k < m_Operations.size(); ++k) {
        if (m_Operations[k].get() == operation) {
            // Dropping the record closes a socket it still owns.
            m_Operations.erase(m_Operations.begin() + std::ptrdiff_t(k));
            ++m_Removed;
            return;
        }
    }
}

void PeerOperationList::Clear()
{
    m_Removed += m_Operations.size();
    m_Operations.clear();
}

bool PeerOperationList::CancelJoins(int roomKind)
{
    for (const auto& operation : m_Operations) {
        if ((operation->Kind == kPeerOpJoinRoom || operation->Kind == kPeerOpCreateStaging) &&
            operation->RoomKind == roomKind && !operation->Cancelled) {
            // Only the flag is set; the record stays listed for whoever holds it as context.
            // Skipping flagged records lets a second call cancel the next matching join.
            operation->Cancelled = true;
            return true;
        }
    }
    return false;
}

bool PeerOperationList::Contains(const PeerOperation* operation) const
{
    return std::any_of(m_Operations.begin(), m_Operations.end(),
                       [operation](const auto& o) { return o.get() == operation; });
}

bool PeerOperationList::HasId(int32_t id) const
{
    return std::any_of(m_Operations.begin(), m_Operations.end(), [id](const auto& o) { return o->Id == id; });
}

PeerOperation* PeerOperationList::FindKind(int kind)
{
    for (const auto& operation : m_Operations)
        if (operation->Kind == kind)
            return operation.get();
    return nullptr;
}

int32_t PeerCallbackQueue::Add(int kind, int32_t operationId, std::function<void(MatchPeer*)> call,
                               const ServerRecord* server)
{
    // An empty std::function would throw when called, so it never enters the queue.
    if (!call)
        return -1;
    auto record = std::make_shared<PeerQueuedCallback>();
    record->Kind = kind;
    record->OperationId = operationId;
    record->Server = server;
    record->Call = std::move(call);
    m_Records.push_back(std::move(record));
    ++m_Queued;
    return operationId;
}

void PeerCallbackQueue::DeliverAt(MatchPeer* peer, size_t index, int* depth)
{
    // The record stays alive through its call even when the callback clears the queue.
    std::shared_ptr<PeerQueuedCallback> record = m_Records[index];
    // The mark stops a nested Deliver from running this record a second time.
    record->InDelivery = true;
    ++*depth;
    record->Call(peer);
    --*depth;
    record->InDelivery = false;
    ++m_Delivered;
    // Looked up again because the callback may have changed the queue, so index can be out of
    // date.
    auto at = std::find(m_Records.begin(), m_Records.end(), record);
    if (at != m_Records.end())
        m_Records.erase(at);
}

void PeerCallbackQueue::Deliver(MatchPeer* peer, int32_t operationId, int* depth)
{
    if (operationId == -1) {
        // The position advances only past records already running in an outer call; otherwise
        // DeliverAt erases the record and the next one moves into its place. The size is read on
        // each turn, so callbacks queued meanwhile are reached too.
        size_t at = 0;
        while (at < m_Records.size()) {
            if (m_Records[at]->InDelivery) {
                ++at;
                continue;
            }
            DeliverAt(peer, at, depth);
        }
        return;
    }
    for (size_t k = 0; k < m_Records.size(); ++k) {
        const PeerQueuedCallback& record = *m_Records[k];
        // Whichever comes first wins: with a disconnect queued ahead of operation 5, Deliver for 5
        // runs the disconnect and leaves the operation's own record queued.
        if (!record.InDelivery && (record.OperationId == operationId || record.Kind == kPeerDisconnected)) {
            DeliverAt(peer, k, depth);
            return;
        }
    }
}

void PeerCallbackQueue::RemoveKind(int kind)
{
    m_Records.erase(std::remove_if(m_Records.begin(), m_Records.end(),
                                   [kind](const auto& r) { return r->Kind == kind && !r->InDelivery; }),
                    m_Records.end());
}

void PeerCallbackQueue::RemoveListingOfServer(const ServerRecord* server)
{
    m_Records.erase(std::remove_if(m_Records.begin(), m_Records.end(),
                                   [server](const auto& r) {
                                       // The server pointer is only compared, not followed.
                                       // Listing records that carry it must be dropped before
                                       // their calls could use a server that is gone.
                                       return r->Kind == kPeerListing && r->Server == server && !r->InDelivery;
                                   }),
                    m_Records.end());
}

bool PeerCallbackQueue::HasOperation(int32_t operationId) const
{
    return std::any_of(m_Records.begin(), m_Records.end(),
                       [operationId](const auto& r) { return r->OperationId == operationId; });
}

void PeerCallbackQueue::Clear()
{
    // Running records are kept so that their DeliverAt calls, still on the stack, find and erase
    // them. Dropped records stay in the queued count but never reach the delivered one.
    std::vector<std::shared_ptr<PeerQueuedCallback>> keep;
    for (auto& record : m_Records)
        if (record->InDelivery)
            keep.push_back(record);
    m_Records.swap(keep);
}
