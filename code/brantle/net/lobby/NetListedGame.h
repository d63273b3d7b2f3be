#pragma once
// What the internet lobby reads from the matchmaking service's game listing and its chat: a
// listed server's record made into a game entry of the lobby, the server's unique id, and chat
// text made safe to show. Everything read here comes from the network and is only copied as text:
//
//   bool complete = false;
//   ZefPtr<GSNetworkGame> game = MakeNetListedGame({"hostname", "landscape"}, server, &complete);
//   // complete: the server named a "landscape"; an empty "password" reads "0"
#include "code/brantle/net/records/NetworkGame.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class ServerRecord;

// A listed server as a game entry: the keys named (absent ones empty, an empty "password" "0"),
// "uniqueId" and the server's addresses as "publicip" and "privateip". Complete unless
// "landscape" is empty; null when there is no server or no entry could be made.
ZefPtr<GSNetworkGame> MakeNetListedGame(const std::vector<std::string>& keyNames, ServerRecord* server, bool* complete);
// The public address, public port, private address and private port as unsigned decimals run
// together (addresses as held, ports in host order). 0, or 1 without a server or an output.
int32_t NetServerUniqueId(const ServerRecord* server, std::string* out);
// "/*" becomes "/ *" wherever it stands.
void EscapeNetChatText(std::string* text);
