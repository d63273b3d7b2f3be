#pragma once
// The internet lobby's small conversions: the peer module's UTF-16 texts, addresses as the module
// keeps them (first byte first in memory) and the lobby's log.
#include "code/brantle/net/matchmaking/ChatText.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdint>
#include <string>

// A text of the service (null reads as empty).
inline std::string NetBrowserText(const char16_t* text)
{
    return text != nullptr ? ChatTextToUtf8(text) : std::string();
}

inline std::string NetBrowserDotted(uint32_t address)
{
    return std::to_string(address & 0xFF) + "." + std::to_string(address >> 8 & 0xFF) + "." +
           std::to_string(address >> 16 & 0xFF) + "." + std::to_string(address >> 24 & 0xFF);
}

// The room the peer module is asked about: "none" reads as the title room.
inline int NetBrowserRoomOr(int32_t room)
{
    return room >= 0 && room <= 2 ? int(room) : 0;
}

inline void NetBrowserLog(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}
