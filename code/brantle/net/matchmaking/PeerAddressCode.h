#pragma once
// The 8-character codes that carry an IPv4 address in the peer module's texts: a player's user name
// ("X<code>X|<profile id>", first alphabet), cross-ping reports (first alphabet) and staging room
// names (second alphabet). Codes come from other players and the chat server, so decoding checks
// every character and fails rather than guess.
#include <cstdint>
#include <string>
#include <string_view>

enum PeerAddressAlphabet : int
{
    kPeerAlphabetPlayer = 0,
    kPeerAlphabetRoom = 1,
};

constexpr size_t kPeerAddressCodeLength = 8;

std::string PeerEncodeAddress(uint32_t value, int alphabet);
// False (and 0) unless the first 8 characters all belong to the alphabet.
bool PeerDecodeAddress(std::string_view code, int alphabet, uint32_t* value);

// "X<code>X|<profile id>" from an address in network order; and back, false for anything else.
std::string PeerWriteUserName(uint32_t addressNetworkOrder, int32_t profileId);
bool PeerReadUserName(std::string_view userName, uint32_t* addressNetworkOrder, int32_t* profileId);

// An address in network order (first octet first in memory) as a number whose first octet is the
// most significant, and the reverse.
uint32_t PeerAddressNumber(uint32_t addressNetworkOrder);
uint32_t PeerAddressFromNumber(uint32_t number);
