#pragma once
// Static registration records: static initialisers queue records before start-up; start-up
// files each into the numbered list it names (0..12) and runs its callback. Users find the
// records of a list by class GUID.
#include "engine/runtime/base/ZefTypes.h"

constexpr int kZefRegistrationListCount = 13;

struct ZefStaticRegistration
{
    ZefStaticRegistration* Next;
    int List;            // 0..12; the action dispatch uses list 5
    const ZefGuid* Guid; // the class the record is for
    const void* Data1;   // owned by the list's user
    const void* Data2;
    void (*Callback)(ZefStaticRegistration* record); // or null
};

struct ZefRegistryIterator
{
    ZefStaticRegistration* const* Current;
    ZefStaticRegistration* const* End;
    ZefGuid Guid;
    int List;

    // The record the iterator stands on, or null at the end.
    ZefStaticRegistration* Get() const { return Current != End ? *Current : nullptr; }
    // Moves to the next record of the list with the same GUID; null at the end.
    ZefStaticRegistration* Next();
};

// Links a chain of records (ended by a null Next) at the front of the global queue.
void ZefQueueStaticRegistration(ZefStaticRegistration* chain);
// Files every queued record into its list (records naming no valid list are refused and
// reported) and runs its callback; the queue is then empty.
ZefResult ZefFileStaticRegistrations();
// Positions it on the first record of list whose GUID equals guid; S_OK when found, else E_FAIL.
ZefResult ZefRegistryFindFirst(const ZefGuid& guid, int list, ZefRegistryIterator* it);
// Records filed into a list.
int ZefRegistrationCount(int list);
// Empties the lists and queues every record filed so far again, in the order they were filed,
// so the next start-up files the same records as the last one.
ZefResult ZefClearRegistrations();
