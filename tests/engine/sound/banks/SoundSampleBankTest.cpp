// Sample banks in memory and streamed, their buffers, and broken bank files.
#include "engine/sound/banks/SoundSampleBank.h"
#include "engine/sound/banks/SoundInterleavedStream.h"
#include "engine/sound/banks/SoundSingleStream.h"
#include "engine/sound/support/SoundPoolList.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundStreamingService.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Writes sample banks into memory files, loads them through SoundSampleBank and takes their
// samples buffer by buffer. An in-memory sample has one buffer that points into the bank's data. A
// streamed one has nothing to give until the service's Step has read its blocks; buffers are then
// taken with GetFirstBuffer and GetNextBuffer and given back with ReleaseBuffer, whose answer
// tells whether more follows. The parts of an interleaved bank share one stream. The ramp made
// here counts up and wraps after 255.
SoundBytes SoundRamp(size_t n, uint8_t first)
{
    SoundBytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

// The 100 bytes of "one" are padded to the next multiple of 16, so "two" starts at data offset
// 112.
SoundTestSampleBank SoundThreeSamples()
{
    SoundTestSampleBank bank;
    bank.Id = 7;
    bank.Samples = {{1, 1, 22050, 0, 0, SoundRamp(100, 0), "one"},
                    {2, 2, 11025, 0, 0, SoundRamp(4096, 1), "two"},
                    {1, 2, 44100, 0, 0, SoundRamp(20, 9), "three"}};
    return bank;
}

// Banks are given pointers to the service and the buffer list. Both are fixture members, so they
// outlive a bank that is local to a test.
class SoundSampleBankTest : public ::testing::Test
{
protected:
    SoundMemoryFiles m_files;
    SoundStreamingService m_service;
    SoundPoolList m_buffers;
};

TEST_F(SoundSampleBankTest, AnInMemoryBankPointsEverySampleIntoItsData)
{
    SoundTestSampleBank source = SoundThreeSamples();
    source.Flags = 0x10;
    m_files.Put("Audio/fx.sab", SoundWriteSampleBank(source));
    SoundSampleBank bank(&m_service, &m_buffers);
    ASSERT_EQ(bank.Load("Audio/", "fx"), 0);
    EXPECT_EQ(bank.Id(), 7);
    // Sections start on multiples of 2048: 108 rounds up to 2048 for the names, and 2091 rounds up
    // to 4096 for the data.
    EXPECT_EQ(bank.DataStart(), 4096); // descriptions end at 108, the names at 2048 + 43
    EXPECT_EQ(m_files.OpenCount(), 0);
    ASSERT_EQ(bank.NameCount(), 3);
    EXPECT_STREQ(bank.Name(1)->Name, "two");
    const SoundSampleDescription* two = bank.Description(1);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->DataOffset, 112u);
    EXPECT_EQ(two->Data[0], 1);
    EXPECT_EQ(two->Data[4095], uint8_t(1 + 4095));
    SoundSample* sample = bank.GetSample(1);
    ASSERT_NE(sample, nullptr);
    EXPECT_FALSE(sample->IsStreamed());
    SoundSampleBuffer* buffer = sample->GetFirstBuffer();
    ASSERT_NE(buffer, nullptr);
    // The buffer points at the bank's data instead of copying it, so it must not be used after
    // Unload.
    EXPECT_EQ(buffer->Description().Data, two->Data);
    EXPECT_EQ(sample->GetFirstBuffer(), buffer);
    EXPECT_EQ(m_buffers.UsedCount(), 1);
    EXPECT_EQ(bank.GetSample(3), nullptr);
    EXPECT_EQ(bank.GetSample(-1), nullptr);
    EXPECT_TRUE(bank.Update());
    bank.Unload();
    EXPECT_EQ(m_buffers.UsedCount(), 0);
    EXPECT_EQ(bank.Id(), -1);
}

TEST_F(SoundSampleBankTest, ABankNameThatEndsInItsExtensionGetsNoSecondOne)
{
    m_files.Put("fx.sab", SoundWriteSampleBank(SoundThreeSamples()));
    SoundSampleBank bank(&m_service, &m_buffers);
    // Only fx.sab exists, so this load would fail to open its file if the extension were added
    // again.
    EXPECT_EQ(bank.Load("", "fx.sab"), 0);
    EXPECT_EQ(bank.Load("", "missing"), kSoundOpenFailed);
}

struct DurationCase
{
    uint32_t Format, Channels, Rate, Length;
    int32_t Ms;
};

TEST(SoundSampleBuffer, DurationsAndChannelLimits)
{
    // Format 1 takes 2 bytes per value: 88200 / (22050 * 2 * 2) is one second. Format 2 takes one:
    // 4000 / 8000 is half a second. Times round down, so 44 bytes at 88200 per second, about 0.499
    // ms, give 0. Format 3, no channels and a zero rate also give 0; the last two would otherwise
    // divide by zero.
    const DurationCase cases[] = {{1, 2, 22050, 88200, 1000}, {2, 1, 8000, 4000, 500}, {1, 1, 44100, 44, 0},
                                  {3, 1, 44100, 44100, 0},    {1, 0, 44100, 100, 0},   {1, 1, 0, 100, 0}};
    for (const DurationCase& c : cases) {
        SoundSampleDescription d;
        d.Format = c.Format;
        d.Channels = c.Channels;
        d.Rate = c.Rate;
        d.Length = c.Length;
        EXPECT_EQ(SoundSampleDurationMs(d), c.Ms) << c.Format << " " << c.Length;
    }
    SoundSampleDescription seven;
    seven.Channels = 7;
    (void)SoundTakePendingResult();
    // The pending result was taken just before, so the one read next comes from this call, which
    // refuses seven channels.
    EXPECT_EQ(SoundSampleBuffer::Create(seven, nullptr), nullptr);
    EXPECT_EQ(SoundTakePendingResult(), kSoundShortFile);
    SoundSampleDescription own;
    own.Channels = 1;
    own.Length = 64;
    own.Format = kSoundFormatSpecial;
    SoundSampleBuffer* buffer = SoundSampleBuffer::Create(own, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->BufferFlags(), uint32_t(SoundSampleBuffer::kDescribed | SoundSampleBuffer::kOwnsData |
                                              SoundSampleBuffer::kSpecialFormat));
    buffer->SetUncounted();
    buffer->AddRef();
    EXPECT_EQ(SoundTakePendingResult(), kSoundUncountedRef);
    buffer->Release();
}

// One way to damage a good bank, with the code Load has to return for it.
struct BrokenBank
{
    const char* Name;
    int32_t Code;
    std::function<void(SoundBytes&)> Break;
};

// Writes v over four existing bytes, lowest byte first. The array is not grown, so at + 3 must be
// a valid index.
void SoundSet32(SoundBytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(SoundSampleBankTest, BrokenBanksAreRefusedAndKeepNothing)
{
    // The header takes 24 bytes, with the sample count at 8, the alignment at 12 and the block
    // count at 16. Descriptions of 28 bytes follow, with the length 12 bytes in and the data
    // offset 24 bytes in. A cut at 60 leaves one whole description and part of the second.
    const SoundBytes good = SoundWriteSampleBank(SoundThreeSamples());
    // The offset 0xFFFFFF00 plus the sample's 4096 bytes wraps to 3840 in 32 bits, which lies
    // inside the data, so the end has to be worked out in a wider type.
    const BrokenBank cases[] = {
        {"empty", kSoundShortFile, [](SoundBytes& b) { b.clear(); }},
        {"header cut", kSoundShortFile, [](SoundBytes& b) { b.resize(23); }},
        {"older magic", kSoundBadMagic, [](SoundBytes& b) { b[3] = '1'; }},
        {"other magic", kSoundBadMagic, [](SoundBytes& b) { b[0] = 'X'; }},
        {"other version", kSoundBadMagic, [](SoundBytes& b) { b[7] = 3; }},
        {"interleaved without streaming", kSoundBadMagic, [](SoundBytes& b) { b[4] = 4; }},
        {"interleaved parts past the data", kSoundShortFile,
         [](SoundBytes& b) {
             // Interleaved (4) goes with streaming (2) here, so the flags are accepted and the
             // part count is what fails: 65536 parts of one 2048-byte block each would need 128
             // MiB.
             b[4] = 6;
             SoundSet32(b, 8, 0x10000);
         }},
        {"description cut", kSoundShortFile, [](SoundBytes& b) { b.resize(60); }},
        {"huge sample count", kSoundShortFile, [](SoundBytes& b) { SoundSet32(b, 8, 0xFFFFFFFF); }},
        {"alignment 0", kSoundShortFile, [](SoundBytes& b) { SoundSet32(b, 12, 0); }},
        {"huge block count", kSoundShortFile, [](SoundBytes& b) { SoundSet32(b, 16, 0xFFFFFFFF); }},
        {"data size past 64 bits", kSoundShortFile,
         [](SoundBytes& b) {
             // Alignment times block count is about 1.84e19, far past 32 bits and nearly twice the
             // largest signed 64-bit value.
             SoundSet32(b, 12, 0xFF000040);
             SoundSet32(b, 16, 0xFFFF0000);
         }},
        {"data cut", kSoundShortFile, [](SoundBytes& b) { b.resize(b.size() - 1); }},
        {"offset past the data", kSoundShortFile, [](SoundBytes& b) { SoundSet32(b, 24 + 28 + 24, 0xFFFFFF00); }},
        {"length past the data", kSoundShortFile, [](SoundBytes& b) { SoundSet32(b, 24 + 12, 0x7FFFFFFF); }},
        {"names cut", kSoundShortFile,
         [](SoundBytes& b) {
             // The good bank is written without names. With this bit set, the sample data at 2048
             // is taken for the name count: bytes 0, 1, 2, 3 make 50462976 names, and the file
             // ends right after them.
             b[4] |= 0x10;
             b.resize(2048 + 4);
         }},
        {"huge name count", kSoundShortFile,
         [](SoundBytes& b) {
             b[4] |= 0x10;
             SoundSet32(b, 2048, 0xFFFFFFFF);
         }},
    };
    for (const BrokenBank& c : cases) {
        SoundBytes bytes = good;
        c.Break(bytes);
        m_files.Put("bad.sab", bytes);
        ErrorReportCapture errors;
        SoundSampleBank bank(&m_service, &m_buffers);
        EXPECT_EQ(bank.Load("", "bad"), c.Code) << c.Name;
        EXPECT_EQ(bank.Id(), -1) << c.Name;
        EXPECT_EQ(bank.SampleCount(), 0) << c.Name;
        EXPECT_EQ(m_files.OpenCount(), 0) << c.Name;
        EXPECT_EQ(errors.Occurrences("sample bank \"bad\""), 1) << c.Name;
    }
}

TEST_F(SoundSampleBankTest, AStreamedSampleIsReadAheadBlockByBlock)
{
    SoundStreamSettings settings;
    settings.BlockSize = 1024;
    settings.BlocksPerStream = 3;
    m_service.TakeSettings(settings);
    SoundTestSampleBank source;
    source.Flags = 2;
    source.Alignment = 512;
    // The 2500 bytes split into blocks of 1024, 1024 and 452, so three blocks hold the whole first
    // sample.
    source.Samples = {{1, 1, 22050, 0, 0, SoundRamp(2500, 3), ""}, {1, 1, 22050, 0, 0, SoundRamp(300, 7), ""}};
    m_files.Put("music.sab", SoundWriteSampleBank(source));
    SoundSampleBank bank(&m_service, &m_buffers);
    ASSERT_EQ(bank.Load("", "music"), 0);
    EXPECT_TRUE(bank.IsStreamed());
    SoundSample* sample = bank.GetSample(0);
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->IsStreamed());
    EXPECT_EQ(bank.OpenStreamCount(), 1);
    EXPECT_EQ(sample->GetFirstBuffer(), nullptr); // nothing read yet
    m_service.Step();                             // reads all three blocks in one run
    SoundSampleBuffer* first = sample->GetFirstBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Description().Length, 1024u);
    EXPECT_EQ(first->Description().Data[0], 3);
    SoundSampleBuffer* second = sample->GetNextBuffer();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Description().Data[0], uint8_t(3 + 1024));
    EXPECT_EQ(sample->ReleaseBuffer(first), kSoundSampleMoreFollows);
    SoundSampleBuffer* third = sample->GetNextBuffer();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Description().Length, 2500u - 2048u);
    // Nothing is left to read, but the stream loops: the late block is covered by silence.
    sample->SetLoop(true);
    SoundSampleBuffer* late = sample->GetNextBuffer();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Description().Length, 1024u);
    EXPECT_EQ(late->Description().Data, SoundSilenceBlock(1));
    EXPECT_EQ(sample->ReleaseBuffer(late), kSoundSampleMoreFollows);
    sample->IssueRead(); // back to the start of the sample
    m_service.Step();
    SoundSampleBuffer* again = sample->GetNextBuffer();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Description().Data[0], 3);
    // The bank is streamed and not interleaved, so its sample is a SoundSingleStream. After Finish
    // and then Update the stream is gone, although three buffers were not given back.
    static_cast<SoundSingleStream*>(sample)->Finish();
    EXPECT_TRUE(bank.Update());
    EXPECT_EQ(bank.OpenStreamCount(), 0);
    EXPECT_EQ(m_service.StreamCount(), 0);
}

TEST_F(SoundSampleBankTest, ASampleShorterThanABlockComesOnItsFirstBlockAndEnds)
{
    SoundStreamSettings settings;
    settings.BlockSize = 1024;
    m_service.TakeSettings(settings);
    SoundTestSampleBank source;
    source.Flags = 2;
    source.Samples = {{2, 1, 8000, 0, 0, SoundRamp(300, 7), ""}};
    m_files.Put("short.sab", SoundWriteSampleBank(source));
    SoundSampleBank bank(&m_service, &m_buffers);
    ASSERT_EQ(bank.Load("", "short"), 0);
    SoundSample* sample = bank.GetSample(0);
    ASSERT_NE(sample, nullptr);
    m_service.Step();
    SoundSampleBuffer* only = sample->GetFirstBuffer();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->Description().Length, 300u);
    // The 300 bytes fit in one block and the sample does not loop, so no next buffer comes, not
    // even silence, and giving back this one ends the sample.
    EXPECT_EQ(sample->GetNextBuffer(), nullptr);
    EXPECT_EQ(sample->ReleaseBuffer(only), kSoundSampleEnded);
    bank.Unload();
    EXPECT_EQ(m_service.StreamCount(), 0);
}

TEST_F(SoundSampleBankTest, AStreamWhoseFileFailsEndsInsteadOfRetrying)
{
    SoundStreamSettings settings;
    settings.BlockSize = 256;
    m_service.TakeSettings(settings);
    SoundTestSampleBank source;
    source.Flags = 2;
    source.Samples = {{1, 1, 8000, 0, 0, SoundRamp(2000, 0), ""}};
    m_files.Put("fail.sab", SoundWriteSampleBank(source));
    SoundSampleBank bank(&m_service, &m_buffers);
    ASSERT_EQ(bank.Load("", "fail"), 0);
    SoundSample* sample = bank.GetSample(0);
    ASSERT_NE(sample, nullptr);
    // Set after Load, so the header and descriptions are read normally and the failure falls on
    // the stream's own reads.
    m_files.FailReadsAfter(0);
    m_service.Step();
    EXPECT_EQ(sample->GetFirstBuffer(), nullptr);
    EXPECT_EQ(sample->GetNextBuffer(), nullptr);
    EXPECT_EQ(sample->ReleaseBuffer(nullptr), kSoundSampleEnded);
}
// Three parts of 600 bytes in blocks of 256: block j of part p holds bytes p * 16 + j + 1.
SoundBytes SoundInterleavedBank()
{
    SoundBytes out;
    SoundPutText(out, "CSW2");
    SoundPut32(out, 0x02000006);
    SoundPut32(out, 3);   // parts
    SoundPut32(out, 256); // alignment and block size
    SoundPut32(out, 9);   // blocks
    SoundPut32(out, 30);  // id
    // One description serves all three parts. The last word, 12345, stands where a data offset
    // belongs and must be ignored: the loaded offset is 0.
    for (uint32_t word : {1u, 1u, 22050u, 600u, 0u, 0u, 12345u})
        SoundPut32(out, word);
    SoundPadTo(out, 256);
    // Block j of every part comes before any block j + 1, so block j of part p starts at 256 + 256
    // * (3 * j + p). Block 1 of part 2 lies at 1536 and is filled with 34.
    for (int j = 0; j < 3; ++j)
        for (int p = 0; p < 3; ++p)
            out.insert(out.end(), 256, uint8_t(p * 16 + j + 1));
    return out;
}

TEST_F(SoundSampleBankTest, InterleavedPartsPlayInStepAndAPartWithoutAReaderStillMoves)
{
    SoundStreamSettings settings;
    // This size does not shape the buffers below: they hold 256 bytes, the block size written in
    // the bank.
    settings.BlockSize = 4096;
    // A slot holds one block of each of the three parts, so three slots take all nine blocks and
    // one Step reads the whole bank.
    settings.BufferCount = 3;
    m_service.TakeSettings(settings);
    m_files.Put("bed.sab", SoundInterleavedBank());
    SoundSampleBank bank(&m_service, &m_buffers);
    ASSERT_EQ(bank.Load("", "bed"), 0);
    EXPECT_EQ(bank.SampleCount(), 3);
    EXPECT_EQ(bank.Description(0)->DataOffset, 0u);
    EXPECT_EQ(bank.GetSample(1), nullptr); // part 0 opens the stream
    SoundSample* first = bank.GetSample(0);
    SoundSample* third = bank.GetSample(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(bank.GetSample(0), nullptr); // one reader per part
    ASSERT_NE(bank.InterleavedStream(), nullptr);
    EXPECT_EQ(bank.InterleavedStream()->ReaderCount(), 2);
    m_service.Step();

    SoundSampleBuffer* a = first->GetFirstBuffer();
    SoundSampleBuffer* c = third->GetFirstBuffer();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->Description().Data[0], 1);
    EXPECT_EQ(c->Description().Data[255], 2 * 16 + 1);
    // For both parts the next buffer is taken before the one in hand is given back. The last block
    // holds only 600 - 512 = 88 bytes of sound.
    for (int j = 1; j < 3; ++j) {
        SoundSampleBuffer* nextA = first->GetNextBuffer();
        SoundSampleBuffer* nextC = third->GetNextBuffer();
        ASSERT_NE(nextA, nullptr) << j;
        ASSERT_NE(nextC, nullptr) << j;
        EXPECT_EQ(nextA->Description().Data[0], j + 1);
        EXPECT_EQ(nextC->Description().Data[0], 2 * 16 + j + 1);
        EXPECT_EQ(nextA->Description().Length, j == 2 ? 600u - 512u : 256u);
        EXPECT_EQ(first->ReleaseBuffer(a), kSoundSampleMoreFollows);
        EXPECT_EQ(third->ReleaseBuffer(c), kSoundSampleMoreFollows);
        a = nextA;
        c = nextC;
    }
    EXPECT_EQ(first->ReleaseBuffer(a), kSoundSampleEnded);
    EXPECT_EQ(third->ReleaseBuffer(c), kSoundSampleEnded);
    first->Finish();
    third->Finish();
    EXPECT_TRUE(bank.Update());
    EXPECT_EQ(bank.InterleavedStream(), nullptr);
    EXPECT_EQ(m_service.StreamCount(), 0);
    EXPECT_EQ(m_buffers.UsedCount(), 0);
}

TEST_F(SoundSampleBankTest, APartWhoseBlockIsLateGetsSilenceOfItsLength)
{
    SoundStreamSettings settings;
    settings.BufferCount = 2;
    m_service.TakeSettings(settings);
    m_files.Put("bed.sab", SoundInterleavedBank());
    SoundSampleBank bank(&m_service, &m_buffers);
    ASSERT_EQ(bank.Load("", "bed"), 0);
    SoundSample* first = bank.GetSample(0);
    ASSERT_NE(first, nullptr);
    m_service.Step(); // six of the nine blocks: two slots of three parts
    SoundSampleBuffer* a = first->GetFirstBuffer();
    ASSERT_NE(a, nullptr);
    SoundSampleBuffer* b = first->GetNextBuffer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first->ReleaseBuffer(a), kSoundSampleMoreFollows);
    SoundSampleBuffer* late = first->GetNextBuffer(); // the third block is not read yet
    ASSERT_NE(late, nullptr);
    // The silence is as long as the missing block, 88 bytes and not a full 256, so the part keeps
    // its total length. The real block would be filled with 3.
    EXPECT_EQ(late->Description().Length, 600u - 512u);
    EXPECT_EQ(late->Description().Data[0], 0);
    // Two buffers are still out here, and Unload has to drop the stream all the same.
    bank.Unload();
    EXPECT_EQ(m_service.StreamCount(), 0);
}
} // namespace
