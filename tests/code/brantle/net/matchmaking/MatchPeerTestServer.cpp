/*
 * Plays the server end of a chat connection for tests. Attach must come first, since the other
 * methods that move bytes go through Connection. Welcome then answers the client's opening lines
 * and, if the client asked for it, keys one cipher state per direction. From then on Send
 * enciphers and Take deciphers, so tests handle plain text.
 */
#include "tests/code/brantle/net/matchmaking/MatchPeerTestServer.h"

#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/MatchSecretKey.h"

void MatchPeerTestServer::Attach()
{
    Connection = MatchTestConnection::sLast;
    m_CipherOn = false;
    m_Partial.clear();
}

void MatchPeerTestServer::Welcome(MatchPeer* peer, const std::string& address, const std::string& nick)
{
    peer->Think();
    std::vector<std::string> first = Take();
    if (!first.empty() && first[0].rfind("CRYPT", 0) == 0) {
        // The server keys its states from the same challenges as the client.
        std::string a = "chal1XYZ", b = "chal2uvw";
        // Sent before the mixing below, which changes both strings in place; the client needs the
        // unmixed challenges.
        Connection->Feed(":s 705 1 " + a + " " + b + "\r\n");
        MixWithSecretKey(reinterpret_cast<uint8_t*>(a.data()), a.size(), "Qm71Zt");
        MixWithSecretKey(reinterpret_cast<uint8_t*>(b.data()), b.size(), "Qm71Zt");
        m_FromClient.Key(reinterpret_cast<const uint8_t*>(a.data()), a.size());
        m_ToClient.Key(reinterpret_cast<const uint8_t*>(b.data()), b.size());
        m_CipherOn = true;
        peer->Think();
        peer->Think();
    }
    Send(":s 302 :me=+user@" + address + "\r\n");
    peer->Think();
    peer->Think();
    Send(":s 001 " + nick + " :welcome\r\n");
    peer->Think();
}

void MatchPeerTestServer::Send(const std::string& lines)
{
    // Apply works in place, so the caller's text is copied first.
    std::string bytes = lines;
    if (m_CipherOn)
        m_ToClient.Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    Connection->Feed(bytes);
}

std::vector<std::string> MatchPeerTestServer::Take()
{
    std::string bytes = Connection->TakeOut();
    if (m_CipherOn)
        m_FromClient.Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    // An unfinished line waits here already deciphered: "A\r\nB" returns "A" and keeps "B" for the
    // next call.
    m_Partial += bytes;
    std::vector<std::string> lines;
    size_t end;
    while ((end = m_Partial.find("\r\n")) != std::string::npos) {
        lines.push_back(m_Partial.substr(0, end));
        m_Partial.erase(0, end + 2);
    }
    return lines;
}

// Goes through Take, so lines that don't match are used up too.
std::vector<std::string> MatchPeerTestServer::TakeStartingWith(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : Take())
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}
