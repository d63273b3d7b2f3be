/*
 * Checks the text codes that carry a 32-bit address in one of two alphabets, and the user names
 * built from such a code and a profile number. Good values are proved by reading them back, broken
 * ones by a refusal that also zeroes the outputs.
 */
#include "code/brantle/net/matchmaking/PeerAddressCode.h"

#include <gtest/gtest.h>

#include <set>

TEST(PeerAddressCodeTest, CodesRoundTripInBothAlphabetsAndDiffer)
{
    for (uint32_t value : {0u, 1u, 0x7F000001u, 0xC0A80105u, 0xFFFFFFFFu}) {
        for (int alphabet : {kPeerAlphabetPlayer, kPeerAlphabetRoom}) {
            const std::string code = PeerEncodeAddress(value, alphabet);
            ASSERT_EQ(code.size(), kPeerAddressCodeLength);
            uint32_t back = 0;
            EXPECT_TRUE(PeerDecodeAddress(code, alphabet, &back));
            EXPECT_EQ(back, value);
        }
        EXPECT_NE(PeerEncodeAddress(value, kPeerAlphabetPlayer), PeerEncodeAddress(value, kPeerAlphabetRoom));
    }
}

TEST(PeerAddressCodeTest, BrokenCodesAndUserNamesFailWithZero)
{
    const std::string good = PeerEncodeAddress(0x01020304u, kPeerAlphabetPlayer);
    const std::string other = PeerEncodeAddress(0x01020304u, kPeerAlphabetRoom);
    // In turn: empty, one character short, a foreign first character, a NUL in the middle at full
    // length, and the same address written in the other alphabet.
    for (const std::string& code : {std::string(), good.substr(0, 7), std::string("!") + good.substr(1),
                                    good.substr(0, 4) + std::string(1, '\0') + good.substr(5), other}) {
        // Starts at 99 so that the check for 0 proves the failed call wrote the output.
        uint32_t value = 99;
        EXPECT_FALSE(PeerDecodeAddress(code, kPeerAlphabetPlayer, &value)) << code;
        EXPECT_EQ(value, 0u);
    }

    // Address 1.2.3.4 (first octet first in memory), profile 77.
    const uint32_t address = 1u | 2u << 8 | 3u << 16 | 4u << 24;
    const std::string userName = PeerWriteUserName(address, 77);
    uint32_t read = 0;
    int32_t profile = 0;
    ASSERT_TRUE(PeerReadUserName(userName, &read, &profile));
    EXPECT_EQ(read, address);
    EXPECT_EQ(profile, 77);
    EXPECT_TRUE(PeerReadUserName(PeerWriteUserName(address, -5), &read, &profile));
    EXPECT_EQ(profile, -5);
    const std::string code = userName.substr(1, 8);
    // A good name is X, the code, X, a bar and a number. These lack the number, change the second
    // or first letter, add a letter after the number, overflow 32 bits, give a sign without
    // digits, drop the bar, and use a small x with the rest missing.
    for (const std::string& broken :
         {std::string("X") + code + "X|", std::string("X") + code + "Y|1", std::string("Y") + code + "X|1",
          std::string("X") + code + "X|1a", std::string("X") + code + "X|99999999999", std::string("X") + code + "X|-",
          std::string("X") + code + "X1", std::string("x") + code}) {
        EXPECT_FALSE(PeerReadUserName(broken, &read, &profile)) << broken;
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(profile, 0);
    }
}

TEST(PeerAddressCodeTest, AlphabetsHoldSixteenDistinctCharacters)
{
    for (int alphabet : {kPeerAlphabetPlayer, kPeerAlphabetRoom}) {
        std::set<char> seen;
        // The product repeats one hex digit in all eight places (10 gives 0xAAAAAAAA), so the
        // first character stands for that digit whichever end of the address is written first.
        for (uint32_t digit = 0; digit < 16; ++digit)
            seen.insert(PeerEncodeAddress(digit * 0x11111111u, alphabet)[0]);
        EXPECT_EQ(seen.size(), 16u);
    }
}
