#pragma once
// Holds copies of message records until a given task-manager time, then broadcasts them. Used
// for everything that is to happen some milliseconds later (fuses, retreat times, timers);
// pending messages are cancelled by the handle RelayMessage returns. Up to 256 pending.
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <vector>

class TaskMessage;

class XMessageRelayService : public Service
{
    ZEF_DECLARE_CLASS(XMessageRelayService, Service, "{fd662d6a-59e4-4aa7-b68b-cc3cc3654249}")
public:
    static constexpr int kSlotCount = 256;
    // Delivery runs every 10 ms of task-manager time.
    static constexpr int32_t kUpdateDelay = 10;

    XMessageRelayService();
    ~XMessageRelayService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The record must come from the task manager's message ring (its whole block is copied).
    // Returns the handle (256 or more), or a failure: E_INVALIDARG for a record that is not a
    // ring record, E_FAIL when 256 messages are already pending.
    int32_t RelayMessage(TaskMessage* message, uint32_t dueTime);
    // E_FAIL when no pending message has the handle.
    ZefResult CancelMessage(int32_t handle);
    void CancelAll();

    size_t GetPendingCount() const { return m_Pending.size(); }

    static XMessageRelayService* Get();

private:
    struct Pending
    {
        uint32_t Due;
        int32_t Handle;
        uint8_t* Block; // copy of the ring block: header, then the record
    };

    void FreeSlot(size_t pendingIndex);

    Pending* m_Slots[kSlotCount] = {};
    int32_t m_Generations[kSlotCount] = {};
    std::vector<uint8_t> m_FreeSlots; // top is the back
    std::vector<uint8_t> m_Pending;   // slots by due time, earliest first
};
