#pragma once
// The program's message vocabulary: the names registered with the message registration service
// at start-up, before any game service exists, in four lists (the game's own, the front end's,
// the lobby's, the network game's). A name's id is the slot the registration gives it, so every
// machine that registers the same lists in the same order gives every name the same id.
// Registering them is also how a test or a headless run gets the ids the game has.
#include <cstddef>
#include <cstdint>

class MessageRegistrationService;

// Each list ends with a null entry.
extern const char* const kZNCoreMessageNames[];
extern const char* const kZNFrontEndMessageNames[];
extern const char* const kZNLobbyMessageNames[];
extern const char* const kZNNetworkMessageNames[];
// The level script's start record: the events it handles and its timers (each list ends with null).
extern const char* const kZNLevelScriptEvents[];
extern const char* const kZNLevelScriptTimers[];

constexpr size_t kZNCoreMessageCount = 792;
constexpr size_t kZNFrontEndMessageCount = 159;
constexpr size_t kZNLobbyMessageCount = 78;
constexpr size_t kZNNetworkMessageCount = 25;
constexpr size_t kZNMessageCount =
    kZNCoreMessageCount + kZNFrontEndMessageCount + kZNLobbyMessageCount + kZNNetworkMessageCount;

// The lists in their registration order.
constexpr size_t kZNMessageListCount = 4;
extern const char* const* const kZNMessageLists[kZNMessageListCount];

// The online plug-in's requests, which are in none of the four lists: the first part that sends or
// hears them registers them (ZNRegisterMessagesOnce), the plug-in bridge or a cut-scene, which
// holds the interrupt messages while it plays. They stand in the order of the plug-in's request
// table, which the online plug-in bridge forwards by index; the list ends with a null.
constexpr size_t kZNOnlineLinkMessageCount = 45;
extern const char* const kZNOnlineLinkMessageNames[kZNOnlineLinkMessageCount + 1];

// Registers each name of a null-ended list that is not registered yet (no log for the others);
// the number newly registered, 0 without a service.
uint32_t ZNRegisterMessagesOnce(MessageRegistrationService* service, const char* const* names);

// Registers every name of the four lists, list by list, name by name. A name the service refuses
// (already registered, table full: the service logs why) does not stop the others. The number of
// names registered; 0 without a service.
uint32_t ZNRegisterMessageCatalogue(MessageRegistrationService* service);
