/*
 * Keeps a connection wholly in memory: what the client writes piles up in one buffer until the
 * test takes it, and what the test feeds is handed out through read views that Consume moves past.
 * The settings functions put this class's GUID and the test clock gMatchTestNow into the modules
 * under test, so that they make this connection in place of a real one. Connect records its object
 * in sLast, which is how a test reaches a connection it did not make itself.
 */
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/Pinger.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "engine/runtime/object/ZefClass.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(MatchTestConnection, XTcpConnection)

MatchTestConnection* MatchTestConnection::sLast = nullptr;
int64_t gMatchTestNow = 1000;

MatchTestConnection* MatchTestConnection::Create()
{
    return static_cast<MatchTestConnection*>(ZefCreateObject<MatchTestConnection>(sClass));
}

ZefResult MatchTestConnection::Connect(const XUnknown*)
{
    sLast = this;
    m_FakeState = kConnected;
    return S_OK;
}

ZefResult MatchTestConnection::Disconnect()
{
    m_FakeState = kDisconnected;
    return S_OK;
}

int MatchTestConnection::GetState()
{
    return m_FakeState;
}

ZefResult MatchTestConnection::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    // Zeroed before the state check, so a refused write reports 0 bytes.
    if (written)
        *written = 0;
    if (m_FakeState != kConnected)
        return E_FAIL;
    m_Out.append(static_cast<const char*>(buffer), length);
    if (written)
        *written = length;
    return S_OK;
}

ZefResult MatchTestConnection::GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                           uint32_t* secondLength)
{
    // Bytes fed before a disconnect stay readable: the view fails only when the state is not
    // connected and nothing is left to consume. While connected with nothing waiting, it succeeds
    // with a length of 0.
    if (m_FakeState != kConnected && m_ReadAt == m_In.size())
        return E_FAIL;
    *first = m_In.data() + m_ReadAt;
    *firstLength = uint32_t(std::min<size_t>(m_In.size() - m_ReadAt, m_ViewLimit));
    *second = nullptr;
    *secondLength = 0;
    return S_OK;
}

int MatchTestConnection::Consume(uint32_t count)
{
    // Cut to the unread bytes so that m_ReadAt cannot pass the end of m_In; the subtraction in
    // GetReadView would wrap otherwise.
    const size_t take = std::min<size_t>(count, m_In.size() - m_ReadAt);
    m_ReadAt += take;
    return int(take);
}

std::string MatchTestConnection::TakeOut()
{
    std::string out;
    out.swap(m_Out);
    return out;
}

void MatchScriptedSettings()
{
    (void)ZefRegisterPendingClasses();
    ChatConnectionSettings& settings = ChatConnectionSharedSettings();
    ChatConnectionDefaultSettings(&settings);
    settings.ConnectionClass = MatchTestConnection::kClassGuid;
    settings.Clock = [] { return gMatchTestNow; };
}

void MatchPeerScriptedSettings()
{
    MatchPeerSettings& settings = MatchPeerSharedSettings();
    MatchPeerDefaultSettings(&settings);
    settings.ChatHost = "127.0.0.1";
    settings.Clock = [] { return gMatchTestNow; };
    // Sleeping moves the clock on instead of waiting, so a wait measured by this clock ends
    // without real time passing.
    settings.Sleep = [](uint32_t ms) { gMatchTestNow += ms; };
    settings.UniqueId = "abcd-EFGH-1234-wxyz";
    settings.OverridePrivateAddress = true;
    settings.PrivateAddress = MatchTestAddress(192, 168, 1, 5);
    settings.PingPort = 0;
    PingerSharedSettings().Clock = [] { return gMatchTestNow; };
    ServerListDefaultSettings(&ServerListSharedSettings());
    ServerListSharedSettings().ConnectionClass = MatchTestConnection::kClassGuid;
    ServerListSharedSettings().MasterHostOverride = "127.0.0.1";
}

void MatchDefaultSettings()
{
    ChatConnectionDefaultSettings(&ChatConnectionSharedSettings());
}
