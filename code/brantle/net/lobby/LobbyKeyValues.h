#pragma once
// The lobby's peer messages as text: a sequence of pairs, each the byte 0x01, the key, the byte
// 0x02 and the value, sent with one terminating zero byte. The first pair is normally the tag
// "KQV" with the message type as its value:
//
//   std::string message;
//   AppendKeyUint(&message, "KQV", 1);
//   AppendKeyValue(&message, "room", "alice");
//   std::string room;
//   if (FindKeyValue(message, "room", &room) == 0) ...
//
// A received message is whatever a peer sent: the readers look only inside the text (up to its
// first zero byte or its end), never past it, and numbers are read without overflow. Writers
// leave the three separator bytes out of keys and values, so no text can forge a pair.
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kLobbyTagKey = "KQV";
constexpr char kLobbyKeyMark = '\x01';
constexpr char kLobbyValueMark = '\x02';

void AppendKeyValue(std::string* message, std::string_view key, std::string_view value);
// "%u", "%i" and the unsigned value of the low byte.
void AppendKeyUint(std::string* message, std::string_view key, uint32_t value);
void AppendKeyInt(std::string* message, std::string_view key, int32_t value);
void AppendKeyByte(std::string* message, std::string_view key, uint32_t value);

// 0 and the value of the first occurrence of the key (up to the next 0x01 or the end); 1 and
// the value untouched when the key does not occur.
int FindKeyValue(std::string_view message, std::string_view key, std::string* value);
// The value read as a decimal whole number (leading blanks and a sign allowed, reading stops at
// the first other character, a value beyond 32 bits stands at the nearest limit, none read is
// 0); the number untouched when the key does not occur. The answer is FindKeyValue's.
int FindKeyInt(std::string_view message, std::string_view key, int32_t* number);
// The tag's value as a number; 0 when the tag is missing.
int32_t GetLobbyMessageType(std::string_view message);
// The text of a received datagram: up to its first zero byte, or all of it without one.
std::string_view LobbyDatagramText(const uint8_t* bytes, uint32_t length);
// A decimal text as FindKeyInt reads it.
int32_t LobbyReadWholeNumber(std::string_view text);
