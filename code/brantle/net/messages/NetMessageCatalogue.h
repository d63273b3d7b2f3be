#pragma once
// The class tables of the net streams: a class's position in its table is its one-byte number on
// the wire, so both ends register the same classes in the same order.
//
// The network game service's table has 33 entries; SchemeData and WeaponSettingsData stand twice
// (19 and 31, 20 and 32): writers use 19 and 20, readers take either. The game browser keeps its
// own, shorter table for the lobby messages. PlayerMessage, ClientFeLoadCompleteMsg and
// BuggerOffMsg stand in neither, so a stream writes nothing for them.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class NetStream;

constexpr uint32_t kNetGameClassCount = 33;
constexpr uint32_t kLobbyMessageClassCount = 7;

// Registers the network game service's classes, in their order. E_FAIL (logged by the stream)
// when one is missing; the classes before it stay registered.
ZefResult ZNRegisterNetGameClasses(NetStream* stream);
// Registers the game browser's lobby classes: TeamMessage, BrowserWelcomeMessage,
// BrowserReadyStateMessage, Player, StoredTeamData, WeaponFactoryContainer, WeaponSettingsData.
ZefResult ZNRegisterLobbyMessageClasses(NetStream* stream);
