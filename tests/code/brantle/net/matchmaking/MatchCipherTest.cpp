/*
 * Checks the chat cipher, the secret key mix, the list cipher with its challenge mix, and the
 * password digest, with no network involved. The cipher tests key separate sending and receiving
 * states from the same mixed challenge, encipher in one call and decipher in pieces, so a state
 * that failed to carry over between calls would show as garbled text. The mixes and the digest are
 * pinned to fixed expected values.
 */
#include "code/brantle/net/matchmaking/ChatCipherState.h"
#include "code/brantle/net/matchmaking/ListCipherState.h"
#include "code/brantle/net/matchmaking/MatchPasswordDigest.h"
#include "code/brantle/net/matchmaking/MatchSecretKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MatchCipher, ChatLineRoundTripsAndCarriesStateAcrossCalls)
{
    std::string challenge = "aB3dE5gH9jK1";
    MixWithSecretKey(reinterpret_cast<uint8_t*>(challenge.data()), challenge.size(), "Qm71Zt");
    ChatCipherState send{};
    ChatCipherState receive{};
    // Both ends are keyed from the same mixed bytes but keep their own state, as each state moves
    // on with the bytes it handles.
    send.Key(reinterpret_cast<const uint8_t*>(challenge.data()), challenge.size());
    receive.Key(reinterpret_cast<const uint8_t*>(challenge.data()), challenge.size());
    std::string line = "USER x 127.0.0.1 host :full\r\n";
    const std::string plain = line;
    send.Apply(reinterpret_cast<uint8_t*>(line.data()), line.size());
    // Without this check a cipher that changes nothing would pass the round trip.
    EXPECT_NE(line, plain);
    // Deciphered one byte per call.
    for (char& c : line)
        receive.Apply(reinterpret_cast<uint8_t*>(&c), 1);
    EXPECT_EQ(line, plain);
    // The start order is a permutation, and keying leaves the indices at 0.
    bool seen[256] = {};
    // 256 entries can set all 256 flags only if no value repeats.
    for (int k = 0; k < 256; ++k)
        seen[ChatCipherStartOrder()[k]] = true;
    for (bool s : seen)
        EXPECT_TRUE(s);
    ChatCipherState fresh{};
    fresh.Key(reinterpret_cast<const uint8_t*>("k"), 1);
    EXPECT_EQ(fresh.I, 0);
    EXPECT_EQ(fresh.J, 0);
}

TEST(MatchCipher, SecretKeyMixRepeatsTheKey)
{
    // From zero bytes the mix leaves the key text itself: eight bytes of a three-character key
    // stop after its second character.
    uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    MixWithSecretKey(bytes, sizeof(bytes), "abc");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), "abcabcab");
    // An empty key must leave the bytes alone, so the 'a' of the mix before is still there.
    MixWithSecretKey(bytes, sizeof(bytes), "");
    EXPECT_EQ(bytes[0], 'a');
}

TEST(MatchCipher, ListCipherDecipheresSplitReplyAsOnePiece)
{
    const uint8_t salt[] = {'s', 'a', 'l', 't', 'X', '9', 'q', 'Z', 'z', '1'};
    // The full challenge, no key bytes at all, and a single one; the three states must get the
    // same length to agree.
    for (size_t keyLength : {size_t(8), size_t(0), size_t(1)}) {
        uint8_t challenge[kListChallengeLength] = {1, 2, 3, 4, 5, 6, 7, 8};
        MixListChallenge(challenge, "Qm71Zt", salt, sizeof(salt));
        ListCipherState server{};
        ListCipherState whole{};
        ListCipherState pieces{};
        server.Key(challenge, keyLength);
        whole.Key(challenge, keyLength);
        pieces.Key(challenge, keyLength);
        std::string reply;
        // 31 is odd, so the low byte takes all 256 values before the pattern repeats, and 700
        // bytes go round more than twice.
        for (int k = 0; k < 700; ++k)
            reply.push_back(char(k * 31 + 7));
        std::string wire = reply;
        server.Encipher(reinterpret_cast<uint8_t*>(wire.data()), wire.size());
        EXPECT_NE(wire, reply);
        std::string once = wire;
        whole.Decipher(reinterpret_cast<uint8_t*>(once.data()), once.size());
        EXPECT_EQ(once, reply) << keyLength;
        std::string split = wire;
        // The pieces are 1, 4, 13, 40, 24 bytes and so on; std::min cuts the last one to what is
        // left.
        for (size_t at = 0, step = 1; at < split.size(); at += step, step = step * 3 % 97 + 1)
            pieces.Decipher(reinterpret_cast<uint8_t*>(split.data() + at), std::min(step, split.size() - at));
        EXPECT_EQ(split, reply) << keyLength;
    }
}

TEST(MatchCipher, ListChallengeMixFollowsKeyAndSalt)
{
    uint8_t challenge[kListChallengeLength] = {0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t salt[] = {0x10, 0x20};
    // n = 0: index (0 * 'b') mod 8 = 0 gets challenge[0] ^ 0x10; n = 1: index (1 * 'c') mod 8 = 3.
    MixListChallenge(challenge, "bc", salt, sizeof(salt));
    // 'c' is 99, and 99 mod 8 is 3, which puts the second salt byte at index 3.
    const uint8_t expected[kListChallengeLength] = {0x10, 0, 0, 0x20, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(challenge, expected, sizeof(expected)));
}

TEST(MatchCipher, PasswordDigestIsLowerCaseMd5)
{
    // The last password has 80 characters, more than one 64-byte MD5 block; the first has none.
    struct Case
    {
        const char* Password;
        const char* Digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        char digest[kMatchDigestTextSize];
        MatchPasswordDigest(c.Password, digest);
        EXPECT_STREQ(digest, c.Digest) << c.Password;
    }
}
