/*
 * Counts references to a pooled record; the last release hands it back instead of deleting it.
 */
#include "engine/kernel/tasks/MessageInterest.h"

#include "engine/kernel/tasks/MessageRegistrationService.h"

ZefResult MessageInterest::QueryInterface(const ZefGuid&, void** out)
{
    if (out)
        *out = nullptr;
    return E_FAIL;
}

int MessageInterest::AddRef()
{
    return int(m_RefCount++);
}

int MessageInterest::Release()
{
    if (m_RefCount == 0)
        return 0;
    if (--m_RefCount == 0) {
        // This can delete the pool that holds the record, so no field is read afterwards.
        Destroy();
        return 0;
    }
    return int(m_RefCount);
}

void MessageInterest::Destroy()
{
    MessageRegistrationService::UnregisterInterest(this);
}
