/*
 * Copies ring records to the heap and sends each copy once its due time has passed. RelayMessage
 * takes a free slot and files it in m_Pending by due time; Update or a cancel takes it out again
 * and returns the slot. A slot number is therefore either in m_FreeSlots or in m_Pending, never
 * both, and m_Slots is non-null just for the pending ones.
 */
#include "engine/kernel/tasks/XMessageRelayService.h"

#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"

#include <cstring>

static XMessageRelayService* s_pRelay = nullptr;

// Keeps slot + 256 * (generation + 1) inside a positive 32-bit handle.
static constexpr int32_t kMaxGeneration = 0x7FFFFE;

XMessageRelayService* XMessageRelayService::Get()
{
    return s_pRelay;
}

XMessageRelayService::XMessageRelayService()
{
    m_FreeSlots.reserve(kSlotCount);
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_FreeSlots.push_back(uint8_t(slot));
    m_Pending.reserve(kSlotCount);
    s_pRelay = this;
}

XMessageRelayService::~XMessageRelayService()
{
    CancelAll();
    if (s_pRelay == this)
        s_pRelay = nullptr;
}

int32_t XMessageRelayService::RelayMessage(TaskMessage* message, uint32_t dueTime)
{
    if (!message)
        return E_POINTER;
    TaskManager* manager = ZefGetTaskManager();
    uint32_t length = manager ? manager->GetMessageBlockLength(message) : 0;
    if (length == 0) {
        ZefReportErrorF("RelayMessage: message %04x is not a message-ring record\n", unsigned(message->GetId()));
        return E_INVALIDARG;
    }
    if (m_FreeSlots.empty()) {
        ZefReportErrorF("RelayMessage: %d messages already pending, message %04x refused\n", kSlotCount,
                        unsigned(message->GetId()));
        return E_FAIL;
    }
    uint8_t* block = static_cast<uint8_t*>(ZefAllocAligned(length, TaskMessageRing::kAlignment));
    // The header is copied along with the record, which keeps the record at the same aligned
    // offset. This is a plain byte copy and no destructor runs on it, so a relayed record must not
    // own resources.
    std::memcpy(block, reinterpret_cast<uint8_t*>(message) - TaskMessageRing::kHeaderSize, length);

    uint8_t slot = m_FreeSlots.back();
    m_FreeSlots.pop_back();
    size_t at = m_Pending.size();
    // Stopping at an equal due time places the new message behind the earlier ones, so messages
    // with the same due time go out in the order they were relayed.
    while (at > 0 && m_Slots[m_Pending[at - 1]]->Due > dueTime)
        --at;
    // The generation changes with each use of a slot, so an old handle does not cancel the slot's
    // next message. Slot 255 gives 255 + 256 * 1 = 511 at first use and 767 at the second.
    int32_t generation = m_Generations[slot];
    m_Generations[slot] = generation >= kMaxGeneration ? 0 : generation + 1;
    int32_t handle = int32_t(slot) + kSlotCount * (generation + 1);
    m_Slots[slot] = new Pending{dueTime, handle, block};
    m_Pending.insert(m_Pending.begin() + ptrdiff_t(at), slot);
    return handle;
}

// Takes a position in m_Pending, not a slot number. The slot goes to the back of the free list and
// is the next one reused.
void XMessageRelayService::FreeSlot(size_t pendingIndex)
{
    uint8_t slot = m_Pending[pendingIndex];
    m_Pending.erase(m_Pending.begin() + ptrdiff_t(pendingIndex));
    Pending* pending = m_Slots[slot];
    m_Slots[slot] = nullptr;
    m_FreeSlots.push_back(slot);
    ZefFree(pending->Block);
    delete pending;
}

int32_t XMessageRelayService::Update(uint32_t now)
{
    for (size_t i = 0; i < m_Pending.size();) {
        Pending* pending = m_Slots[m_Pending[i]];
        // The comparison is strict: a message due at 100 waits while now is 100 and goes out on
        // the first pass with a later time.
        if (pending->Due >= now) {
            ++i;
            continue;
        }
        // The message is fully unlinked before it is sent, so a handler can reuse the slot, and
        // cancelling this handle from a handler returns E_FAIL. The block itself is freed after
        // the send returns.
        uint8_t* block = pending->Block;
        pending->Block = nullptr;
        uint8_t slot = m_Pending[i];
        m_Pending.erase(m_Pending.begin() + ptrdiff_t(i));
        m_Slots[slot] = nullptr;
        m_FreeSlots.push_back(slot);
        delete pending;
        // Handlers may relay and cancel meanwhile; start again from the front afterwards.
        // A delayed message whose listeners are gone or fail it is delivered as far as it goes.
        (void)MessageRegistrationService::SendMessage(ZefMessageInByteCopy(block + TaskMessageRing::kHeaderSize));
        ZefFree(block);
        i = 0;
    }
    return kUpdateDelay;
}

ZefResult XMessageRelayService::CancelMessage(int32_t handle)
{
    for (size_t i = 0; i < m_Pending.size(); ++i) {
        if (m_Slots[m_Pending[i]]->Handle == handle) {
            FreeSlot(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

void XMessageRelayService::CancelAll()
{
    while (!m_Pending.empty())
        FreeSlot(0);
}

ZefResult XMessageRelayService::HandleMessage(TaskMessage* message)
{
    ZefResult result = Service::HandleMessage(message);
    if (message && message->GetId() == kMsgInitialise && ZefFailed(result))
        return E_FAIL;
    return result;
}

ZEF_IMPLEMENT_CLASS(XMessageRelayService, Service)
