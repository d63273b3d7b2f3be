/*
 * Carries one end of a link channel, named by a group tag and an owner tag, through closed,
 * waiting, open and clean-up steps. Initialise must run first, as it supplies the client and the
 * deadline; repeated Update calls then move the channel on at most one step each. Packets pass
 * through the client in both directions, and only while the channel is open. A packet held here
 * stays counted with the client until ReleasePacket.
 */
#include "code/brantle/net/link/XOnlineChannel.h"

#include "code/brantle/net/link/XOnlineClient.h"

#include <cstdio>

ZEF_IMPLEMENT_CLASS(XOnlineChannel, ZefNoParent)

XOnlineChannel::~XOnlineChannel()
{
    LogInfo("~XOnlineChannel", "dead");
}

XOnlineChannel* XOnlineChannel::Create()
{
    return static_cast<XOnlineChannel*>(ZefCreateObject<XOnlineChannel>(sClass));
}

const char* XOnlineChannel::GetName()
{
    std::snprintf(m_Name, sizeof m_Name, "XOnlineChannel<%s>[%s~%s]", m_Local ? "local" : "remote", m_GroupName,
                  m_OwnerName);
    return m_Name;
}

// The client must not be null, since its tag names are read at once. The single deadline spans
// both the closed and the waiting step: with a timeout of 5000 ms and an open request noticed
// after 3000, 2000 remain to come online.
void XOnlineChannel::Initialise(XOnlineClient* client, int groupTag, int ownerTag, bool local, uint32_t timeoutMs)
{
    m_Client = client;
    m_GroupTag = groupTag;
    m_OwnerTag = ownerTag;
    m_Local = local;
    m_Deadline = Now() + timeoutMs;
    std::snprintf(m_GroupName, sizeof m_GroupName, "%s", client->GetTagName(groupTag));
    std::snprintf(m_OwnerName, sizeof m_OwnerName, "%s", client->GetTagName(ownerTag));
}

uint8_t XOnlineChannel::GetGroupId() const
{
    return m_Client != nullptr ? m_Client->GetTagId(m_GroupTag) : XOnlineTagTable::kNoId;
}

uint8_t XOnlineChannel::GetOwnerId() const
{
    return m_Client != nullptr ? m_Client->GetTagId(m_OwnerTag) : XOnlineTagTable::kNoId;
}

// Only records the flag; a waiting channel opens at its next Update.
void XOnlineChannel::SignalOnLine(bool online)
{
    LogInfo("SignalOnLine", "%s", online ? "online" : "offline");
    m_Online = online;
}

void XOnlineChannel::Update()
{
    const uint32_t now = Now();
    switch (m_Step) {
    case kStepClosed:
        // The open request is tested before the deadline, so one found on a late pass still leads
        // to the waiting step.
        if (m_OpenRequest && !IsCloseRequested()) {
            LogInfo("UpdateClosed", "open request detected");
            m_Step = kStepWaiting;
        } else if (IsTimeAtOrPast(now, m_Deadline)) {
            LogFailure("UpdateClosed", "timed out");
            Fail(XONLINE_E_FAIL, kStepCleanUp);
        } else {
            (void)CloseRequestToCleanUp("UpdateClosed", kStepCleanUp);
        }
        break;
    case kStepWaiting:
        // Closing is tested first, so a channel asked to close does not open even if it is online.
        if (CloseRequestToCleanUp("UpdateWaitingOnLine", kStepCleanUp))
            break;
        if (m_Online) {
            SetStateBits(1u << kStateOpen);
            m_Step = kStepOpen;
        } else if (IsTimeAtOrPast(now, m_Deadline)) {
            Fail(XONLINE_E_FAIL, kStepCleanUp);
        }
        break;
    case kStepOpen:
        (void)CloseRequestToCleanUp("UpdateOpen", kStepCleanUp);
        break;
    case kStepCleanUp:
        // Must come before the clean-up ends, or the client would go on counting this channel as a
        // recipient.
        ReleasePacket();
        EndCleanUp();
        break;
    default:
        break;
    }
}

bool XOnlineChannel::SendToOwner(XOnlineChannel* target, const void* data, uint32_t length)
{
    return Send("SendToOwner", target, false, data, length);
}

bool XOnlineChannel::SendToGroup(XOnlineChannel* target, const void* data, uint32_t length)
{
    return Send("SendToGroup", target, true, data, length);
}

bool XOnlineChannel::Send(const char* operation, XOnlineChannel* target, bool toGroup, const void* data,
                          uint32_t length)
{
    if (!IsState(kStateOpen)) {
        LogReport(operation, "channel '%s' not open", GetName());
        return false;
    }
    if (target == nullptr || !target->IsState(kStateOpen)) {
        LogReport(operation, "channel '%s' not open", target != nullptr ? target->GetName() : "(none)");
        return false;
    }
    return m_Client != nullptr && m_Client->SendPacket(this, target, toGroup, data, length);
}

bool XOnlineChannel::Receive(XOnlineChannel** source, const uint8_t** data, uint32_t* length)
{
    *source = nullptr;
    *data = nullptr;
    *length = 0;
    if (!IsState(kStateOpen) || m_Client == nullptr)
        return false;
    return m_Client->LookUpPacket(this, source, data, length);
}

void XOnlineChannel::ReleasePacket()
{
    if (!m_HoldsPacket)
        return;
    // Cleared before the client is told, so a repeated call cannot count the same packet off
    // twice.
    m_HoldsPacket = false;
    if (m_Client != nullptr)
        m_Client->CountOffRecipient();
}
