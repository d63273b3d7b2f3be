/*
 * Turns IPv4 addresses into short letter codes and back, and builds and parses the user names that
 * carry them. Encoding XORs the number with a fixed mask and maps each of its eight hex digits to
 * a letter; decoding looks the letters up and undoes the XOR. The user name functions add the step
 * between network order and a plain number, so both directions must use the same mask, alphabet
 * and byte order.
 */
#include "code/brantle/net/matchmaking/PeerAddressCode.h"

#include <cstdio>

namespace {
constexpr uint32_t kPeerAddressMask = 0x5A17C3E9u;
// Each alphabet needs 16 different letters, one per hex digit, or decoding could not reverse
// encoding.
constexpr const char* kPeerAddressAlphabets[2] = {"aFk3Qz7mTb9pLx2W", "Rd5hYs8cNv4gJe6u"};
constexpr const char* kPeerAddressFallback = "aaaaaaaa";

int PeerAddressHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

uint32_t PeerAddressNumber(uint32_t addressNetworkOrder)
{
    const uint32_t a = addressNetworkOrder;
    return (a & 0xFFu) << 24 | (a >> 8 & 0xFFu) << 16 | (a >> 16 & 0xFFu) << 8 | (a >> 24 & 0xFFu);
}

uint32_t PeerAddressFromNumber(uint32_t number)
{
    // Reversing the bytes twice restores them, so one function serves both ways.
    return PeerAddressNumber(number);
}

std::string PeerEncodeAddress(uint32_t value, int alphabet)
{
    const char* letters = kPeerAddressAlphabets[alphabet == kPeerAlphabetRoom ? 1 : 0];
    char hex[16];
    // Zero padding guarantees eight digits. 0xC0A8010A gives "9abfc2e3", whose first digit picks
    // the letter at index 9.
    std::snprintf(hex, sizeof(hex), "%08x", unsigned(value ^ kPeerAddressMask));
    std::string code;
    for (size_t k = 0; k < kPeerAddressCodeLength; ++k) {
        const int digit = PeerAddressHexValue(hex[k]);
        if (digit < 0)
            return kPeerAddressFallback;
        code.push_back(letters[digit]);
    }
    return code;
}

bool PeerDecodeAddress(std::string_view code, int alphabet, uint32_t* value)
{
    *value = 0;
    if (code.size() < kPeerAddressCodeLength)
        return false;
    const std::string_view letters = kPeerAddressAlphabets[alphabet == kPeerAlphabetRoom ? 1 : 0];
    uint32_t number = 0;
    for (size_t k = 0; k < kPeerAddressCodeLength; ++k) {
        const size_t digit = letters.find(code[k]);
        if (digit == std::string_view::npos || code[k] == '\0')
            return false;
        // The first letter ends up as the highest four bits, matching the order in which encoding
        // wrote them.
        number = number << 4 | uint32_t(digit);
    }
    *value = number ^ kPeerAddressMask;
    return true;
}

std::string PeerWriteUserName(uint32_t addressNetworkOrder, int32_t profileId)
{
    return "X" + PeerEncodeAddress(PeerAddressNumber(addressNetworkOrder), kPeerAlphabetPlayer) + "X|" +
           std::to_string(profileId);
}

bool PeerReadUserName(std::string_view userName, uint32_t* addressNetworkOrder, int32_t* profileId)
{
    *addressNetworkOrder = 0;
    *profileId = 0;
    // 'X', 8 code characters, 'X', '|', then a decimal number that fits 32 bits.
    if (userName.size() < 12 || userName.size() > 22 || userName[0] != 'X' || userName[9] != 'X' || userName[10] != '|')
        return false;
    uint32_t number = 0;
    if (!PeerDecodeAddress(userName.substr(1, kPeerAddressCodeLength), kPeerAlphabetPlayer, &number))
        return false;
    std::string_view digits = userName.substr(11);
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    // Ten digits are enough for any 32-bit number and keep the int64_t sum below from overflowing.
    // A lone "-" is refused here as well.
    if (digits.empty() || digits.size() > 10)
        return false;
    int64_t profile = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        profile = profile * 10 + (c - '0');
    }
    if (negative)
        profile = -profile;
    // Ten digits can still exceed 32 bits: -2147483648 passes, 2147483648 does not. The outputs
    // stay 0 until every check has passed.
    if (profile > INT32_MAX || profile < INT32_MIN)
        return false;
    *addressNetworkOrder = PeerAddressFromNumber(number);
    *profileId = int32_t(profile);
    return true;
}
