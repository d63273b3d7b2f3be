/*
 * Looks a message name up in the registration service and keeps the id, so later comparisons are
 * plain integer tests. The kResolved flag tells whether m_Id is a final answer. The name pointer
 * aims either at outside text or into m_OwnedName, and copying has to keep the two cases apart.
 */
#include "engine/kernel/tasks/MessageNameHandle.h"

#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/base/ZefReportError.h"

MessageNameHandle::MessageNameHandle(const char* name) : m_OwnedName(name ? name : "")
{
    m_pName = name ? m_OwnedName.GetText() : nullptr;
}

MessageNameHandle::MessageNameHandle(const MessageNameHandle& other)
    : m_Id(other.m_Id), m_Flags(other.m_Flags), m_pName(other.m_pName), m_OwnedName(other.m_OwnedName)
{
    // The copied pointer may still aim at the other handle's buffer, so a name owned there is
    // turned to this handle's own copy.
    if (other.m_pName && other.m_pName == other.m_OwnedName.GetText())
        m_pName = m_OwnedName.GetText();
}

MessageNameHandle& MessageNameHandle::operator=(const MessageNameHandle& other)
{
    if (this != &other) {
        m_Id = other.m_Id;
        m_Flags = other.m_Flags;
        m_OwnedName = other.m_OwnedName;
        m_pName = other.m_pName && other.m_pName == other.m_OwnedName.GetText() ? m_OwnedName.GetText() : other.m_pName;
    }
    return *this;
}

void MessageNameHandle::Init(const char* staticName)
{
    m_Flags &= uint16_t(~kResolved);
    m_Id = -1;
    m_pName = staticName;
}

void MessageNameHandle::Reset()
{
    m_pName = nullptr;
}

int16_t MessageNameHandle::GetId(bool warn)
{
    if (m_Flags & kResolved)
        return m_Id;
    int16_t id = -1;
    MessageRegistrationService* service = MessageRegistrationService::Get();
    // Before the registration service exists nothing can be looked up yet: stay unresolved, so
    // a handle compared during start-up still finds its name once the names are registered.
    if (!service)
        return -1;
    if (m_pName && ZefSucceeded(service->FindMessage(m_pName, &id))) {
        m_Id = id;
        m_Flags |= kResolved;
        return id;
    }
    if (!warn)
        return -1;
    ZefReportError("Message not found : ");
    ZefReportError(m_pName ? m_pName : "(null)");
    ZefReportError("\n");
    // Marking -1 as resolved ends the lookups for good, even if the name is registered later.
    m_Id = -1;
    m_Flags |= kResolved;
    return -1;
}

bool MessageNameHandle::Matches(int id)
{
    int16_t mine = GetId(true);
    // Slot 5 is cached as -32763, so cutting id to 16 bits lets both 0x8005 and -32763 match.
    return mine != -1 && int16_t(uint16_t(uint32_t(id) & 0xffffu)) == mine;
}

bool ZefIsMessage(int id, MessageNameHandle& handle)
{
    return handle.Matches(id);
}
