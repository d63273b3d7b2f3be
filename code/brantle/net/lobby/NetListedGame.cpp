/*
 * Turns a server's record into a game for the lobby list by copying the asked keys from the record
 * as text, with an identity made from its addresses and ports. A null server or a failed creation
 * gives a null game, with complete set to false.
 */
#include "code/brantle/net/lobby/NetListedGame.h"

#include "code/brantle/net/lobby/ShownText.h"

#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdio>

ZefPtr<GSNetworkGame> MakeNetListedGame(const std::vector<std::string>& keyNames, ServerRecord* server, bool* complete)
{
    ZefPtr<GSNetworkGame> game;
    if (complete != nullptr)
        *complete = false;
    if (server == nullptr)
        return game;
    game = ZefPtr<GSNetworkGame>(static_cast<GSNetworkGame*>(GSNetworkGame::sClass.CreateInstance()));
    if (!game)
        return game;
    std::string unique;
    (void)NetServerUniqueId(server, &unique);
    (void)game->SetKey("uniqueId", unique.c_str());
    bool whole = true;
    for (const std::string& key : keyNames) {
        std::string value = server->GetStringValue(key.c_str(), "");
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << (key + " <---- " + value + "\r\n").c_str();
        // A game without a level is still returned; only complete tells the caller that the record
        // is not whole yet.
        if (key == "landscape" && value.empty())
            whole = false;
        // An empty password is stored as "0", so the key always has text.
        if (key == "password" && value.empty())
            value = "0";
        (void)game->SetKey(key.c_str(), value.c_str());
    }
    // The game keys hold the addresses too: the server's record has the last word.
    (void)game->SetKey("publicip", server->GetPublicAddressText());
    (void)game->SetKey("privateip", server->GetPrivateAddressText());
    if (complete != nullptr)
        *complete = whole;
    return game;
}

int32_t NetServerUniqueId(const ServerRecord* server, std::string* out)
{
    if (server == nullptr || out == nullptr)
        return 1;
    char text[48];
    // The four numbers run together without separators. Each has at most ten digits, so 40 and the
    // final zero fit the 48 bytes.
    std::snprintf(text, sizeof text, "%u%u%u%u", server->GetPublicAddress(), unsigned(server->GetPublicPort()),
                  server->GetPrivateAddress(), unsigned(server->GetPrivatePort()));
    *out = text;
    return 0;
}

void EscapeNetChatText(std::string* text)
{
    if (text != nullptr)
        *text = ShownAsText(*text);
}
