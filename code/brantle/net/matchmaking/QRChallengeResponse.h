#pragma once
// The answer to the master server's challenge: the challenge enciphered with the game's secret key
// and written in the Base64 alphabet (groups of three bytes, the last one zero-filled, no padding).
#include <string>
#include <string_view>

std::string QRChallengeResponse(std::string_view challenge, std::string_view secretKey);
