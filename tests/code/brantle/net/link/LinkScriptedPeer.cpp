/*
 * Brings a link client or server to a working state against a peer whose bytes the caller
 * supplies, so no socket is involved. Start builds the link object, updates it until it has
 * connected a LinkTestConnection, picks that up through sLast, feeds the peer's handshake and
 * checks the state reached. LinkScriptedSettings has to run before Start, because it makes the
 * link objects create that connection class; LinkDefaultSettings puts the shared settings back
 * afterwards. Feed just queues bytes, which the link object gets to see at a later Update.
 */
#include "tests/code/brantle/net/link/LinkScriptedPeer.h"

#include "code/brantle/net/link/XOnlineMachine.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/object/ZefClass.h"

void LinkScriptedSettings()
{
    (void)ZefRegisterPendingClasses(); // a class that cannot register fails the first start
    XOnlineMachineSettings machine;
    XOnlineMachine::GetDefaultMachineSettings(&machine);
    machine.FlushIntervalMs = 0;
    machine.CloseLingerMs = 0;
    machine.CleanUpTimeoutMs = 0;
    XOnlineMachine::SetMachineSettings(machine);
    XOnlineClientSettings client;
    XOnlineClient::GetDefaultClientSettings(&client);
    client.ConnectionClass = LinkTestConnection::kClassGuid;
    client.Listen = 0;
    XOnlineClient::SetClientSettings(client);
    XOnlineServerSettings server;
    XOnlineServer::GetDefaultServerSettings(&server);
    server.ConnectionClass = LinkTestConnection::kClassGuid;
    server.Listen = 0;
    XOnlineServer::SetServerSettings(server);
}

void LinkDefaultSettings()
{
    XOnlineMachineSettings machine;
    XOnlineMachine::GetDefaultMachineSettings(&machine);
    XOnlineMachine::SetMachineSettings(machine);
    XOnlineClientSettings client;
    XOnlineClient::GetDefaultClientSettings(&client);
    XOnlineClient::SetClientSettings(client);
    XOnlineServerSettings server;
    XOnlineServer::GetDefaultServerSettings(&server);
    XOnlineServer::SetServerSettings(server);
}

std::vector<uint8_t> LinkRequestAdd(const char* group, const char* owner, uint8_t groupId, uint8_t ownerId)
{
    // Three leading bytes and two 33-byte tags make 69 bytes, so LinkFrame sends this in its short
    // form with a length byte of 70.
    std::vector<uint8_t> payload = {0xFE, 0xFF, 1};
    const std::vector<uint8_t> g = LinkTagBytes(groupId, group);
    const std::vector<uint8_t> o = LinkTagBytes(ownerId, owner);
    payload.insert(payload.end(), g.begin(), g.end());
    payload.insert(payload.end(), o.begin(), o.end());
    return payload;
}

std::vector<uint8_t> LinkAnnounce(uint8_t groupId, const char* group, uint8_t ownerId, const char* owner)
{
    // The layout after the leading bytes matches LinkRequestAdd, group tag before owner tag, but
    // the parameters here put each id ahead of its name.
    std::vector<uint8_t> payload = {0xFF, 0xFE, 2};
    const std::vector<uint8_t> g = LinkTagBytes(groupId, group);
    const std::vector<uint8_t> o = LinkTagBytes(ownerId, owner);
    payload.insert(payload.end(), g.begin(), g.end());
    payload.insert(payload.end(), o.begin(), o.end());
    return payload;
}

bool LinkScriptedClient::Start()
{
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    // The address only has to parse: LinkTestConnection::Connect ignores it and succeeds.
    if (ZefFailed(address->SetString("10.9.8.7:1024")))
        return false;
    Client = XOnlineClient::Create();
    Client->Setup(nullptr, address.Get());
    Client->Open();
    // Cleared so that a connection from an earlier run is not taken for this one. As this comes
    // after Open, the loop relies on the connect happening inside Update.
    LinkTestConnection::sLast = nullptr;
    for (int i = 0; i < 10 && LinkTestConnection::sLast == nullptr; ++i)
        Update(1);
    Connection = LinkTestConnection::sLast;
    if (!Connection)
        return false;
    Connection->Feed(LinkPeerHandshake("server-host", XOnlineMachine::GetMachineSettings().ApplicationTag));
    Update(8);
    if (!Client->IsState(XOnlineObject::kStateOpen))
        return false;
    Alice = Client->CreateChannel("game", "alice", false);
    Bob = Client->CreateChannel("game", "bob", true);
    Alice->Open();
    Bob->Open();
    // The server hands out the ids, so the script picks them here; both announcements carry 1 for
    // the group because the two channels share it.
    Feed(LinkAnnounce(1, "game", 2, "alice"));
    Feed(LinkAnnounce(1, "game", 3, "bob"));
    Update();
    return Alice->IsState(XOnlineObject::kStateOpen) && Bob->IsState(XOnlineObject::kStateOpen);
}

void LinkScriptedClient::Update(int times)
{
    for (int i = 0; i < times; ++i)
        Client->Update();
}

void LinkScriptedClient::Feed(const std::vector<uint8_t>& payload)
{
    // Needs the Connection that Start stores.
    Connection->Feed(LinkFrame(payload));
}

std::vector<std::string> LinkScriptedClient::DrainBob()
{
    std::vector<std::string> heard;
    XOnlineChannel* source = nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // The bound stops a run whose Receive keeps succeeding. Each text is copied before
    // ReleasePacket, since data is borrowed from the channel.
    for (int i = 0; i < 1000 && Bob->Receive(&source, &data, &length); ++i) {
        heard.emplace_back(reinterpret_cast<const char*>(data), length);
        Bob->ReleasePacket();
    }
    return heard;
}

bool LinkScriptedServer::Start()
{
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    if (ZefFailed(address->SetString("10.9.8.6:1024")))
        return false;
    Server = XOnlineServer::Create();
    Server->Setup(nullptr);
    Server->Open();
    if (Server->AddClient(address.Get()) != XONLINE_S_OK)
        return false;
    Server->SetJoinable(true);
    // Same pattern as in LinkScriptedClient::Start: the server connects out to the added address
    // during Update, and sLast then names the new connection.
    LinkTestConnection::sLast = nullptr;
    for (int i = 0; i < 10 && LinkTestConnection::sLast == nullptr; ++i)
        Update(1);
    Connection = LinkTestConnection::sLast;
    if (!Connection)
        return false;
    Connection->Feed(LinkPeerHandshake("client-host", XOnlineMachine::GetMachineSettings().ApplicationTag));
    Update(8);
    return Server->GetOpenMachineCount() == 1;
}

void LinkScriptedServer::Update(int times)
{
    for (int i = 0; i < times; ++i)
        Server->Update();
}

void LinkScriptedServer::Feed(const std::vector<uint8_t>& payload)
{
    Connection->Feed(LinkFrame(payload));
}
