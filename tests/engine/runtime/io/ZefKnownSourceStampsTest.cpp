/*
 * Checks the record of which made file belongs to which source file, both told apart by their file
 * identities. It covers the byte format with its checksum tail, the rule for when a time stamp is
 * old enough to rely on, and the functions that remember and look up pairs. Those keep the pairs
 * in process memory and in a file; ZefForgetKnownSourceStamps drops only the memory, so the tests
 * call it to act as a newly started process.
 */
#include "engine/runtime/io/ZefKnownSourceStamps.h"

#include "engine/platform/fs/PlatFileIdentity.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "tests/engine/runtime/io/StreamTestSupport.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/SettledFiles.h"

#include <gtest/gtest.h>

using namespace streamtest;

namespace {

// Builds an identity without a real file. The inode also shifts size and modification time, so
// inode 3 gives size 1003, and two different inodes differ in several fields. Both times lie far
// in the past, which lets these identities count as settled.
PlatFileIdentity Identity(uint64_t inode)
{
    PlatFileIdentity identity;
    identity.Device = 0x801;
    identity.Inode = inode;
    identity.Size = 1000 + inode;
    identity.Modified = 1700000000123456789 + int64_t(inode);
    identity.Changed = -5; // before 1970: the times are signed
    return identity;
}

// Pair i gets inodes 2i+1 and 2i+2, so the first pair has 1 and 2, the second 3 and 4. No identity
// occurs twice, and a swapped or shifted pair shows up in a comparison.
std::vector<ZefKnownSourceStamp> Pairs(size_t count)
{
    std::vector<ZefKnownSourceStamp> pairs;
    for (size_t i = 0; i < count; ++i)
        pairs.push_back({Identity(2 * i + 1), Identity(2 * i + 2)});
    return pairs;
}

} // namespace

TEST(KnownSourceStampsFile, PairsReadBackAsWritten)
{
    for (size_t count : {size_t(0), size_t(1), size_t(7), kMaxKnownSourceStamps}) {
        const std::vector<uint8_t> bytes = ZefEncodeKnownSourceStamps(Pairs(count));
        // Starts with one pair in it, so decoding has to replace the contents; with a count of 0
        // it has to empty the vector.
        std::vector<ZefKnownSourceStamp> back = Pairs(1);
        ASSERT_TRUE(ZefDecodeKnownSourceStamps(bytes.data(), bytes.size(), &back)) << count;
        EXPECT_EQ(back, Pairs(count)) << count;
    }
    // More than the file keeps: the newest pairs are written.
    const std::vector<ZefKnownSourceStamp> many = Pairs(kMaxKnownSourceStamps + 3);
    const std::vector<uint8_t> bytes = ZefEncodeKnownSourceStamps(many);
    std::vector<ZefKnownSourceStamp> back;
    ASSERT_TRUE(ZefDecodeKnownSourceStamps(bytes.data(), bytes.size(), &back));
    // The oldest pairs stand at the front, so with three too many the first three are dropped and
    // the order of the rest stays.
    EXPECT_EQ(back, std::vector<ZefKnownSourceStamp>(many.begin() + 3, many.end()));
}

TEST(KnownSourceStampsFile, BrokenFilesGiveNoPairs)
{
    const std::vector<uint8_t> good = ZefEncodeKnownSourceStamps(Pairs(2));
    // The bytes before the checksum tail, edited, then given a fitting tail again: only the
    // format's own checks can refuse them.
    auto retailed = [&](auto edit) {
        std::vector<uint8_t> body(good.begin(), good.end() - kZefChecksumTrailerSize);
        edit(body);
        ZefAppendChecksumTrailer(&body);
        return body;
    };
    std::vector<uint8_t> damaged = good;
    // One bit flipped while the old tail stays, so the checksum no longer fits.
    damaged[20] ^= 1;
    // The edits follow the layout: magic from byte 0, version at byte 4, pair count in bytes 8 to
    // 11 with the lowest byte first. The good file holds two pairs, so counts of 3 and 1 both
    // disagree with its length. Forty bytes are half a pair, and cutting to 8 bytes ends the data
    // just before the count.
    const struct
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"no checksum tail", std::vector<uint8_t>(good.begin(), good.end() - kZefChecksumTrailerSize)},
        {"a byte changed", damaged},
        {"another magic", retailed([](std::vector<uint8_t>& b) { b[0] = 'X'; })},
        {"another version", retailed([](std::vector<uint8_t>& b) { b[4] = 2; })},
        {"a count above the pairs", retailed([](std::vector<uint8_t>& b) { b[8] = 3; })},
        {"a count below the pairs", retailed([](std::vector<uint8_t>& b) { b[8] = 1; })},
        {"a count of four billion", retailed([](std::vector<uint8_t>& b) { b[8] = b[9] = b[10] = b[11] = 0xFF; })},
        {"a count above the most kept", retailed([](std::vector<uint8_t>& b) {
             // Only the two lower count bytes are set; the upper two stay zero from the good
             // file's count of 2.
             b[8] = uint8_t((kMaxKnownSourceStamps + 1) & 0xFF);
             b[9] = uint8_t((kMaxKnownSourceStamps + 1) >> 8);
         })},
        {"half a pair more", retailed([](std::vector<uint8_t>& b) { b.resize(b.size() + 40); })},
        {"only the header", retailed([](std::vector<uint8_t>& b) { b.resize(8); })},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so a refusal must also clear the vector and not leave old pairs for
        // the caller.
        std::vector<ZefKnownSourceStamp> pairs = Pairs(1);
        EXPECT_FALSE(ZefDecodeKnownSourceStamps(c.Bytes.data(), c.Bytes.size(), &pairs)) << c.Name;
        EXPECT_TRUE(pairs.empty()) << c.Name;
    }
    std::vector<ZefKnownSourceStamp> pairs;
    EXPECT_FALSE(ZefDecodeKnownSourceStamps(nullptr, 0, &pairs));
}

TEST(KnownSourceStampsFile, AStampSettlesAfterTheClockMovedOnFromIt)
{
    constexpr int64_t kSecond = 1000000000;
    // Half a second past a full second, so stamps derived from it by whole seconds keep a fraction
    // and count as fine ones.
    const int64_t now = 1800000000 * kSecond + 500000000;
    // A stamp without a fraction may come from a clock that counts whole seconds, so it needs a
    // longer wait. The one named 2 s ago is really 2.5 s back and still unsettled, while a fine
    // stamp is settled after 150 ms.
    const struct
    {
        const char* Name;
        int64_t Stamp;
        bool Settled;
    } cases[] = {
        {"fine, a second ago", now - kSecond, true},
        {"fine, 150 ms ago", now - 150000000, true},
        {"fine, 50 ms ago", now - 50000000, false},
        {"fine, now", now, false},
        {"fine, ahead", now + kSecond, false},
        {"whole seconds, 5 s ago", (now / kSecond - 5) * kSecond, true},
        {"whole seconds, 2 s ago", (now / kSecond - 2) * kSecond, false},
        {"whole seconds, this second", now / kSecond * kSecond, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlatStampSettled(c.Stamp, now), c.Settled) << c.Name;
}

class KnownSourceStamps : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The remembered pairs belong to the whole process; without this a test would start with
        // those of the one before.
        ZefForgetKnownSourceStamps();
    }
    void TearDown() override
    {
        ZefForgetKnownSourceStamps();
        TempFolderTest::TearDown();
    }
};

TEST_F(KnownSourceStamps, APairOfSettledFilesIsKnownAtTheNextStart)
{
    WriteFile("Bank.xml", "<source/>");
    WriteFile("Bank.zef", "made");
    // Needed before remembering: a pair with a file changed just now is not taken.
    WaitUntilFilesSettled({"Bank.xml", "Bank.zef"});
    const PlatFileIdentity source = FileIdentityAt("Bank.xml");
    const PlatFileIdentity made = FileIdentityAt("Bank.zef");
    ASSERT_TRUE(PlatFileIdentitySettled(source) && PlatFileIdentitySettled(made));
    EXPECT_FALSE(ZefSourceStampKnown(source, made));

    ZefRememberSourceStamp(source, made);
    EXPECT_TRUE(ZefSourceStampKnown(source, made));
    // A new process reads what this one wrote.
    ZefForgetKnownSourceStamps();
    // Memory is empty here, so the answer can only come from the file.
    EXPECT_TRUE(ZefSourceStampKnown(source, made));
    EXPECT_TRUE(fs::exists(ZefKnownSourceStampsPath()));

    // Either file written again is another identity.
    WriteFile("Bank.xml", "<edited/>");
    // Only one half of the pair is new in each of these two checks: first the source, then the
    // made file. Either change alone must make the pair unknown.
    EXPECT_FALSE(ZefSourceStampKnown(FileIdentityAt("Bank.xml"), made));
    WriteFile("Bank.zef", "again");
    EXPECT_FALSE(ZefSourceStampKnown(source, FileIdentityAt("Bank.zef")));

    // A pair of the same source replaces the one before it.
    PlatFileIdentity other = made;
    // Only the inode changes, so the times stay settled and the pair is accepted.
    other.Inode += 1000;
    ZefRememberSourceStamp(source, other);
    EXPECT_FALSE(ZefSourceStampKnown(source, made));
    EXPECT_TRUE(ZefSourceStampKnown(source, other));
}

TEST_F(KnownSourceStamps, FilesChangedJustNowAreNotRemembered)
{
    WriteFile("Bank.xml", "<source/>");
    WriteFile("Bank.zef", "made");
    PlatFileIdentity source = FileIdentityAt("Bank.xml");
    PlatFileIdentity made = FileIdentityAt("Bank.zef");
    // Dated a minute ahead: whatever the machine's pace, the change is not behind the clock yet.
    source.Changed += int64_t(60) * 1000000000;
    ZefRememberSourceStamp(source, made);
    EXPECT_FALSE(ZefSourceStampKnown(source, made));
    // An unsettled pair is left out of memory and file alike; the file is not even created.
    EXPECT_FALSE(fs::exists(ZefKnownSourceStampsPath()));
}

TEST_F(KnownSourceStamps, ABrokenFileIsPassedOverAndWrittenAnew)
{
    fs::create_directories(fs::path(ZefKnownSourceStampsPath()).parent_path());
    WriteFile(ZefKnownSourceStampsPath(), "ZSTC broken");
    // Made-up identities are enough here, since remembering a pair does not need the files to
    // exist.
    const PlatFileIdentity source = Identity(1);
    const PlatFileIdentity made = Identity(2);
    EXPECT_FALSE(ZefSourceStampKnown(source, made));
    ZefRememberSourceStamp(source, made);
    // Forgetting forces a read from disk, which shows that the broken file was replaced by a
    // readable one.
    ZefForgetKnownSourceStamps();
    EXPECT_TRUE(ZefSourceStampKnown(source, made));

    // A folder where the file should be: nothing is known, and the first pair that cannot be
    // written says so once; later pairs are known to this process only.
    fs::remove(ZefKnownSourceStampsPath());
    fs::create_directories(ZefKnownSourceStampsPath());
    // Without this the pair from above would still be in memory and the next check would find it.
    ZefForgetKnownSourceStamps();
    EXPECT_FALSE(ZefSourceStampKnown(source, made));
    ErrorReportCapture capture;
    ZefRememberSourceStamp(source, made);
    // This write fails as well but must stay silent, so the count below is 1 and not 2.
    ZefRememberSourceStamp(Identity(3), Identity(4));
    EXPECT_EQ(capture.Occurrences("Source stamps: writing"), 1);
    EXPECT_TRUE(ZefSourceStampKnown(Identity(3), Identity(4)));
}
