#pragma once
// One task's interest in one registered message. The record belongs to the registration
// service's pool; a holder (MessageInterestHolder) owns one reference, and releasing it files
// the record out of its interest list and returns it to the pool.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/base/XUnknown.h"

class MessageInterest : public XUnknown
{
public:
    // Interest records answer no interface.
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    int AddRef() override;
    int Release() override;
    // Run when the count falls to zero.
    virtual void Destroy();

    TaskId GetTaskId() const { return m_TaskId; }
    uint16_t GetMessageId() const { return m_MessageId; }
    int GetRefCount() const { return int(m_RefCount); }

private:
    friend class MessageRegistrationService;
    TaskId m_TaskId = kNoTask;
    uint16_t m_MessageId = 0;
    uint32_t m_RefCount = 0;
    uint8_t m_Active = 1;
};
