#pragma once
// Where the matchmaking service lives and the game's key at it. A player points the game at
// another service (a stand-in on this machine, say) in the user's settings file, under
// "SOFTWARE\Quorvane\Vorple\Matchmaking":
//
//   SOFTWARE\Quorvane\Vorple\Matchmaking\ChatHost = 127.0.0.1
//   SOFTWARE\Quorvane\Vorple\Matchmaking\ChatPort = 6667
//
// A name the file lacks is looked up as "Matchmaking.<name>" in the compiled settings table,
// and then the caller's default stays. The names: ChatHost, ChatPort, MasterDomain, MasterHost,
// MasterPort, ReportDomain, ReportHost, ReportPort, AvailabilityDomain, AvailabilityHost,
// AvailabilityPort, PingPort, SecretKey. A port outside 1 to 65535 or a host with a blank or a
// control character is refused with one log line naming the setting. The secret key is never
// written to any log.
#include <cstdint>
#include <string>

constexpr const char* kMatchServiceSettingsKey = "SOFTWARE\\Quorvane\\Vorple\\Matchmaking";

// Replaces *text with the setting when one is given; false (text unchanged) otherwise.
bool MatchServiceText(const char* name, std::string* text);
// The same for a host name or dotted address.
bool MatchServiceHost(const char* name, std::string* host);
// The same for a port.
bool MatchServicePort(const char* name, uint16_t* port);
// For tests: the settings file is read again on the next look-up.
void MatchServiceForgetSettings();
