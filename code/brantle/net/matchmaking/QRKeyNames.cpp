/*
 * Turns a one-byte key id into its name, from a constant table below 30 and from a run-time table,
 * shared by the whole program, for 50 to 254.
 */
#include "code/brantle/net/matchmaking/QRKeyNames.h"

#include "code/brantle/net/matchmaking/ChatText.h"

#include <string>

namespace {
const char* const kQRFixedKeyNames[30] = {
    "",           "hostname",  "gamename",     "gamever",  "hostport", "mapname",   "gametype",      "gamevariant",
    "numplayers", "numteams",  "maxplayers",   "gamemode", "teamplay", "fraglimit", "teamfraglimit", "timeelapsed",
    "timelimit",  "roundtime", "roundelapsed", "password", "groupid",  "player_",   "score_",        "skill_",
    "ping_",      "team_",     "deaths_",      "pid_",     "team_t",   "score_t"};

std::string* QRRegisteredKeyNames()
{
    static std::string names[256];
    return names;
}
} // namespace

const char* QRKeyName(uint8_t id)
{
    if (id < 30)
        return kQRFixedKeyNames[id];
    // The table has 256 entries, so a one-byte id cannot index outside it. The pointer returned
    // for a registered name may stop being valid once that name is registered again or cleared.
    const std::string& name = QRRegisteredKeyNames()[id];
    return id >= 50 && id <= 254 && !name.empty() ? name.c_str() : "unknown";
}

void RegisterReportKey(uint8_t id, const char16_t* name)
{
    if (id < 50 || id > 254 || name == nullptr)
        return;
    QRRegisteredKeyNames()[id] = ChatTextToUtf8(name);
}

void ClearReportKeys()
{
    for (int id = 0; id < 256; ++id)
        QRRegisteredKeyNames()[id].clear();
}
