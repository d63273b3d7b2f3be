#pragma once
// A link client or server whose one machine runs over a scripted connection: the test (or fuzz
// target) plays the other end byte by byte. Used to check what the client and the server do with
// every command and packet a hostile peer may send.
#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineClient.h"
#include "code/brantle/net/link/XOnlineServer.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/code/brantle/net/link/LinkTestSupport.h"

#include <cstdint>
#include <vector>

// Settings for scripted runs: connections of the scripted class, every flush at once, short waits.
void LinkScriptedSettings();
void LinkDefaultSettings();

// A client connected to a scripted server; channels game~alice (remote, id 2) and game~bob (local,
// id 3) are open, group game has id 1.
struct LinkScriptedClient
{
    bool Start();
    void Update(int times = 4);
    // Feeds one frame with the payload from the server.
    void Feed(const std::vector<uint8_t>& payload);
    // Everything bob's channel receives, released at once, as texts.
    std::vector<std::string> DrainBob();

    ZefPtr<XOnlineClient> Client;
    ZefPtr<LinkTestConnection> Connection;
    ZefPtr<XOnlineChannel> Alice;
    ZefPtr<XOnlineChannel> Bob;
};

// A server connected out to one scripted client.
struct LinkScriptedServer
{
    bool Start();
    void Update(int times = 4);
    void Feed(const std::vector<uint8_t>& payload);

    ZefPtr<XOnlineServer> Server;
    ZefPtr<LinkTestConnection> Connection;
};

// The payload of a client's request to add group~owner.
std::vector<uint8_t> LinkRequestAdd(const char* group, const char* owner, uint8_t groupId = 0xFD,
                                    uint8_t ownerId = 0xFD);
// The payload of a server's announcement of group~owner with the ids.
std::vector<uint8_t> LinkAnnounce(uint8_t groupId, const char* group, uint8_t ownerId, const char* owner);
