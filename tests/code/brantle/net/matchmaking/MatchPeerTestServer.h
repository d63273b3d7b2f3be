#pragma once
// The chat server as the peer module's tests play it: the scripted connection of the chat client
// with the CRYPT exchange done on the server's side, so lines go in and come out in plain text.
#include "code/brantle/net/matchmaking/ChatCipherState.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <string>
#include <vector>

class MatchPeer;

class MatchPeerTestServer
{
public:
    // Takes the connection the chat client made last; Handshake answers its CRYPT line.
    void Attach();
    // Answers "CRYPT", then "USRIP" with the address, then welcomes the nick; pumps the peer.
    void Welcome(MatchPeer* peer, const std::string& address, const std::string& nick);
    // Lines to the client, enciphered (each must end in "\r\n").
    void Send(const std::string& lines);
    // What the client sent since the last call, deciphered, one entry per line.
    std::vector<std::string> Take();
    // The lines sent since the last call that start with the prefix.
    std::vector<std::string> TakeStartingWith(const std::string& prefix);
    bool Closed() const { return Connection == nullptr || Connection->m_FakeState != XTcpConnection::kConnected; }
    void Drop() { Connection->m_FakeState = XTcpConnection::kDisconnected; }

    MatchTestConnection* Connection = nullptr;

private:
    bool m_CipherOn = false;
    ChatCipherState m_FromClient{};
    ChatCipherState m_ToClient{};
    std::string m_Partial;
};
