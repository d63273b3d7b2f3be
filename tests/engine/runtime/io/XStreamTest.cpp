/*
 * Checks the behaviour callers may rely on from the runtime's streams: result codes, byte counts,
 * positions, and what reaches the file or stream underneath. File tests run through storage opened
 * by the fixture, and most checks of wrapping streams place them over a ProbeStream, whose stored
 * bytes and counters show what was passed down. Two helpers carry much of the reading and position
 * checking, and both expect S_OK, so cases about the end of the data or a failure call the stream
 * directly. Out-parameters often start at an odd value such as 99, which shows that the call
 * really wrote them.
 */
#include "tests/engine/runtime/io/StreamTestSupport.h"

#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XFileStream.h"
#include "engine/runtime/io/XLinePrefixStream.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XMultiStream.h"
#include "engine/runtime/io/XNullStream.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/XDebugOutputStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefEventLog.h"

using namespace streamtest;

namespace {

// Makes one Read call for up to n bytes and cuts the string to the count reported, so a result
// shorter than n means a short read. A stream already at its end makes the calling test fail here,
// because Read then returns ZEF_E_ENDOFDATA and not S_OK.
std::string ReadAll(XStream* s, uint32_t n)
{
    std::string out(n, '\0');
    uint32_t got = 0;
    EXPECT_EQ(s->Read(out.data(), n, &got), S_OK);
    out.resize(got);
    return out;
}

// Seek hands back the position from before the move, so a move of 0 from the current place reads
// the position without changing it.
uint64_t Position(XStream* s)
{
    uint64_t at = 0;
    EXPECT_EQ(s->Seek(0, kZefSeekCurrent, &at), S_OK);
    return at;
}

class XFileStreamTest : public TempFolderTest
{
protected:
    // A failed open is recorded with its path but does not stop the test. A test that cannot go on
    // without the stream must assert on the returned pointer itself.
    ZefPtr<XStream> Open(const char* path, uint32_t mode)
    {
        ZefPtr<XStream> s;
        EXPECT_EQ(m_Storage->OpenStream(path, mode, s.Put()), S_OK) << path;
        return s;
    }
    ZefPtr<XFileStorage> m_Storage = XFileStorage::Create("");
};

} // namespace

TEST_F(XFileStreamTest, ReadAfterWriteSeesTheBytesJustWritten)
{
    // Nothing in this test makes a.bin first, so opening for read and write together has to create
    // the file.
    ZefPtr<XStream> s = Open("a.bin", kZefOpenRead | kZefOpenWrite);
    ASSERT_TRUE(s);
    uint32_t written = 0;
    EXPECT_EQ(s->Write("abcdef", 6, &written), S_OK);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(s->Seek(2, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 3), "cde");
    // No Seek stands between this write and the read before it. The C library demands a reposition
    // when a FILE switches from reading to writing, so the stream has to cope with the switch
    // itself. The read of "cde" ended at 5, so "XY" replaces the "f" there and lengthens the file
    // to 7 bytes.
    EXPECT_EQ(s->Write("XY", 2, nullptr), S_OK) << "a write right after a read";
    EXPECT_EQ(s->Seek(0, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 100), "abcdeXY");
    XStreamStat stat{};
    EXPECT_EQ(s->Stat(&stat), S_OK);
    EXPECT_EQ(stat.Size, 7u);
    EXPECT_EQ(stat.Kind, kZefStreamKindFile);
    EXPECT_EQ(stat.Name, nullptr);
}

TEST_F(XFileStreamTest, ReadsReportTheEndOnlyWhenNothingCameBack)
{
    WriteFile("five.bin", "12345");
    ZefPtr<XStream> s = Open("five.bin", kZefOpenRead);
    char buffer[16];
    uint32_t got = 99;
    EXPECT_EQ(s->Read(buffer, 16, &got), S_OK) << "a short read is no failure";
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(Position(s.Get()), 5u);
    // The first read already returned all five bytes with S_OK. Only this next one, which gets
    // nothing, reports the end, and it must also set the count to 0.
    EXPECT_EQ(s->Read(buffer, 16, &got), ZEF_E_ENDOFDATA);
    EXPECT_EQ(got, 0u);
    // Asking for no bytes succeeds even at the end, so a zero-length read cannot be used to detect
    // it.
    EXPECT_EQ(s->Read(buffer, 0, &got), S_OK);
}

// The position after reading to the end: where the bytes read took a stream only read, at the
// end for one whose write went to the end of the file.
TEST_F(XFileStreamTest, AShortReadLeavesThePositionWhereTheFileStands)
{
    WriteFile("five.bin", "12345");
    ZefPtr<XStream> s = Open("five.bin", kZefOpenRead);
    EXPECT_EQ(s->Seek(3, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 16), "45");
    EXPECT_EQ(Position(s.Get()), 5u);
    // The move counts from 5, where the caller has read to, and lands on 4, so one byte is left to
    // read.
    EXPECT_EQ(s->Seek(-1, kZefSeekCurrent, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 16), "5");

    WriteFile("log.txt", "abc");
    s = Open("log.txt", kZefOpenRead | kZefOpenAppend);
    EXPECT_EQ(s->Seek(0, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 1), "a");
    // The read left the position at 1, but append mode puts the two bytes at offset 3, behind
    // "abc". The position follows the write to 5, so the next read finds nothing instead of "bc".
    EXPECT_EQ(s->Write("XY", 2, nullptr), S_OK);
    char buffer[16];
    EXPECT_EQ(s->Read(buffer, sizeof buffer, nullptr), ZEF_E_ENDOFDATA);
    EXPECT_EQ(Position(s.Get()), 5u) << "the write went to the end";
}

// Files larger than the stream's buffer read the same in small pieces and in large ones.
TEST_F(XFileStreamTest, ReadsAcrossTheBufferInPiecesOfAnySize)
{
    std::string bytes(10000, '\0');
    // 7 and 26 share no factor, so all 26 letters appear before the pattern repeats and
    // neighbouring bytes differ. Bytes swapped or shifted by one at a buffer edge therefore show
    // up.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i * 7 % 26);
    WriteFile("big.bin", bytes);
    // The sizes cover single bytes, pieces that do not divide the file evenly and one larger than
    // the whole file. With 4096 the reads return 4096, 4096 and 1808 bytes; with 20000 a single
    // short read returns all 10,000.
    for (uint32_t piece : {1u, 7u, 4096u, 9000u, 20000u}) {
        ZefPtr<XStream> s = Open("big.bin", kZefOpenRead);
        std::string read;
        std::string part(piece, '\0');
        uint32_t got = 0;
        // The last, short piece still comes with S_OK and is appended; the loop ends on the
        // following call, which reads nothing.
        while (s->Read(part.data(), piece, &got) == S_OK)
            read.append(part, 0, got);
        EXPECT_EQ(read, bytes) << piece;
        EXPECT_EQ(Position(s.Get()), bytes.size()) << piece;
    }
}

TEST_F(XFileStreamTest, SeekReportsTheOldPositionAndItsErrors)
{
    WriteFile("ten.bin", "0123456789");
    ZefPtr<XStream> s = Open("ten.bin", kZefOpenRead);
    uint64_t old = 99;
    EXPECT_EQ(s->Seek(4, kZefSeekSet, &old), S_OK);
    EXPECT_EQ(old, 0u);
    // Two before the end of ten bytes is offset 8. The old position reported is 4, from the seek
    // before, and reading "8" then moves the stream to 9.
    EXPECT_EQ(s->Seek(-2, kZefSeekEnd, &old), S_OK);
    EXPECT_EQ(old, 4u);
    EXPECT_EQ(ReadAll(s.Get(), 1), "8");
    // The old position is filled in even when the seek is refused.
    EXPECT_EQ(s->Seek(0, 3, &old), ZEF_E_BADSEEKORIGIN);
    EXPECT_EQ(old, 9u);
    // 9 - 20 lies before the start of the file, which gives the same error code as a target beyond
    // the end would in a string stream.
    EXPECT_EQ(s->Seek(-20, kZefSeekCurrent, nullptr), ZEF_E_SEEKPASTEND);
    EXPECT_EQ(Position(s.Get()), 9u) << "a failed seek keeps the position";
}

// Each block releases its stream before ReadFile looks at the file, so the append and the cut need
// no Flush of their own to be seen.
TEST_F(XFileStreamTest, AppendWritesAtTheEndAndSetSizeCuts)
{
    WriteFile("log.txt", "abc");
    {
        ZefPtr<XStream> s = Open("log.txt", kZefOpenAppend);
        EXPECT_EQ(s->Write("def", 3, nullptr), S_OK);
    }
    EXPECT_EQ(ReadFile("log.txt"), "abcdef");
    {
        // Opening for read and write keeps what the file holds, which is why cutting to 2 leaves
        // "ab". The write mode used alone below empties the file on opening.
        ZefPtr<XStream> s = Open("log.txt", kZefOpenRead | kZefOpenWrite);
        EXPECT_EQ(s->SetSize(2), S_OK);
    }
    EXPECT_EQ(ReadFile("log.txt"), "ab");
    {
        ZefPtr<XStream> s = Open("log.txt", kZefOpenWrite);
        EXPECT_EQ(s->Flush(), S_OK);
    }
    EXPECT_EQ(ReadFile("log.txt"), "") << "write mode makes the file anew";
}

TEST_F(XFileStreamTest, AnswersReadWriteAndFlushInterfaces)
{
    ZefPtr<XStream> s = Open("x.bin", kZefOpenWrite);
    for (const ZefGuid* iid : {&kZefInputStreamIid, &kZefOutputStreamIid, &kZefFlushableStreamIid}) {
        ZefPtr<XStream> answer;
        EXPECT_EQ(s->QueryInterface(*iid, answer.PutVoid()), S_OK);
        // Every interface is answered with the same object pointer, and the input interface is
        // answered even though this file was opened for writing only.
        EXPECT_EQ(answer.Get(), s.Get());
    }
}

// A stream answers the output interface only when it can be written.
TEST_F(XFileStreamTest, ReadOnlyFilesDoNotAnswerTheOutputInterface)
{
    WriteFile("r.bin", "abc");
    const struct
    {
        const char* Name;
        uint32_t Mode;
        bool Output;
    } cases[] = {
        {"read", kZefOpenRead, false},
        {"write", kZefOpenWrite, true},
        {"read and write", kZefOpenRead | kZefOpenWrite, true},
        {"append", kZefOpenAppend, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The write case empties r.bin for the cases after it. That does no harm here, since only
        // the interfaces are looked at and never the contents.
        ZefPtr<XStream> s = Open("r.bin", c.Mode);
        ZefPtr<XStream> input, output;
        EXPECT_EQ(s->QueryInterface(kZefInputStreamIid, input.PutVoid()), S_OK);
        EXPECT_EQ(s->QueryInterface(kZefOutputStreamIid, output.PutVoid()) == S_OK, c.Output);
        // A refused query must leave the pointer null, so a caller may test the pointer instead of
        // the result code.
        EXPECT_EQ(bool(output), c.Output);
    }
}

TEST_F(XFileStreamTest, WrapperOverAForeignFileLeavesItOpen)
{
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    {
        // Passing false leaves the FILE in the caller's hands, so the test must close it itself at
        // the end.
        ZefPtr<XFileStream> s = XFileStream::Create(f, false);
        EXPECT_EQ(s->Write("kept", 4, nullptr), S_OK);
        EXPECT_EQ(s->Flush(), S_OK);
    }
    EXPECT_EQ(fseek(f, 0, SEEK_SET), 0) << "still open after the wrapper's release";
    char text[5] = {};
    EXPECT_EQ(fread(text, 1, 4, f), 4u);
    EXPECT_STREQ(text, "kept");
    fclose(f);
}

// With ten characters the valid positions are 0 to 10. Offset 11 and eleven before the end (-1)
// are both refused with the same code, and neither moves the stream.
TEST(XStringStream, SeekPastTheEndFailsAndKeepsThePosition)
{
    ZefPtr<XStringStream> s = XStringStream::Create("0123456789");
    EXPECT_EQ(s->Seek(4, kZefSeekSet, nullptr), S_OK);
    uint64_t old = 0;
    EXPECT_EQ(s->Seek(11, kZefSeekSet, &old), ZEF_E_SEEKPASTEND);
    EXPECT_EQ(old, 4u);
    EXPECT_EQ(Position(s.Get()), 4u);
    EXPECT_EQ(s->Seek(10, kZefSeekSet, nullptr), S_OK) << "the very end is a position";
    EXPECT_EQ(s->Seek(-11, kZefSeekEnd, nullptr), ZEF_E_SEEKPASTEND);
    EXPECT_EQ(s->Seek(0, 7, nullptr), ZEF_E_BADSEEKORIGIN);
    EXPECT_EQ(Position(s.Get()), 10u);
}

// A write cuts the text at the current position before adding its bytes: three characters are
// kept, "ab" follows, and "3456789" is gone. The text is then 5 long, so after reading three a
// request for ten returns two.
TEST(XStringStream, WritingInTheMiddleDiscardsTheRest)
{
    ZefPtr<XStringStream> s = XStringStream::Create("0123456789");
    EXPECT_EQ(s->Seek(3, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(s->Write("ab", 2, nullptr), S_OK);
    EXPECT_STREQ(s->GetString().GetText(), "012ab");
    EXPECT_EQ(s->Seek(0, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 3), "012");
    EXPECT_EQ(ReadAll(s.Get(), 10), "ab");
    uint32_t got = 7;
    char c;
    EXPECT_EQ(s->Read(&c, 1, &got), ZEF_E_ENDOFDATA);
    EXPECT_EQ(got, 0u);
}

TEST(XStringStream, SizeOnlyShrinksAndStatNamesTheStream)
{
    ZefPtr<XStringStream> s = XStringStream::Create("0123456789");
    EXPECT_EQ(s->Seek(0, kZefSeekEnd, nullptr), S_OK);
    EXPECT_EQ(s->SetSize(4), S_OK);
    // The position was 10 and is pulled back to the new end, so it never points beyond the text.
    EXPECT_EQ(Position(s.Get()), 4u);
    EXPECT_EQ(s->SetSize(8), E_NOTIMPL);
    XStreamStat stat{};
    EXPECT_EQ(s->Stat(&stat), S_OK);
    EXPECT_EQ(stat.Size, 4u);
    EXPECT_STREQ(stat.Name, "XStringStream");
}

TEST(XStringStream, WritePastTheTextLimitChangesNothing)
{
    ZefPtr<XStringStream> s = XStringStream::Create("abc");
    EXPECT_EQ(s->Seek(0, kZefSeekEnd, nullptr), S_OK);
    // The three characters already present push the total to kMaxLength + 3. The write must be all
    // or nothing: no part of the text is added and the count is set to 0.
    std::string big(XString::kMaxLength, 'x');
    uint32_t written = 9;
    EXPECT_TRUE(ZefFailed(s->Write(big.data(), uint32_t(big.size()), &written)));
    EXPECT_EQ(written, 0u);
    EXPECT_STREQ(s->GetString().GetText(), "abc");
}

namespace {
// Multiplying by 7, an odd number, gives every byte value once in each run of 256, and i / 256
// shifts each run by one: byte 0 is 0 and byte 256 is 1. A read that is off by one byte or by 256
// bytes therefore returns different values.
std::string Pattern(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}
} // namespace

TEST(XBufferedStream, ReadAcrossTwoBlocksFromOffset65000)
{
    struct Case
    {
        const char* name;
        size_t innerSize;
        uint32_t expected;
        int blocks;
    };
    // 65,000 to 135,000 touches the blocks at 0, 65,536 and 131,072.
    const Case cases[] = {
        {"all bytes exist", 200000, 70000, 3},
        {"the inner stream ends first", 100000, 35000, 2},
    };
    for (const Case& c : cases) {
        // Declared before the pointer, so the buffered stream is released before the probe it
        // reads from is destroyed. The tests below keep the same order.
        ProbeStream inner(Pattern(c.innerSize));
        ZefPtr<XBufferedStream> s = XBufferedStream::Create(&inner);
        EXPECT_EQ(s->Seek(65000, kZefSeekSet, nullptr), S_OK);
        std::string got(70000, '\0');
        uint32_t n = 0;
        EXPECT_EQ(s->Read(got.data(), 70000, &n), S_OK) << c.name;
        EXPECT_EQ(n, c.expected) << c.name;
        got.resize(n);
        EXPECT_EQ(got, inner.m_Bytes.substr(65000, c.expected)) << c.name;
        // One inner read is allowed for each block touched. The first case takes 536, 65,536 and
        // 3,928 bytes from its three blocks. The second takes 536 and 34,464, and the short second
        // block must end the read without a further call to the inner stream.
        EXPECT_EQ(inner.m_Reads, c.blocks) << c.name;
        EXPECT_EQ(Position(s.Get()), 65000u + c.expected);
    }
}

TEST(XBufferedStream, RereadsFromTheLoadedBlockAndEndsCleanly)
{
    ProbeStream inner(Pattern(1000));
    ZefPtr<XBufferedStream> s = XBufferedStream::Create(&inner);
    EXPECT_EQ(ReadAll(s.Get(), 10), inner.m_Bytes.substr(0, 10));
    EXPECT_EQ(s->Seek(500, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 10), inner.m_Bytes.substr(500, 10));
    // All 1000 bytes fit in one block, so moving to 500 and reading there is served from the block
    // loaded by the first read.
    EXPECT_EQ(inner.m_Reads, 1);
    EXPECT_EQ(s->Seek(-1, kZefSeekEnd, nullptr), S_OK) << "the end comes from the inner stream's size";
    EXPECT_EQ(ReadAll(s.Get(), 10), inner.m_Bytes.substr(999, 1));
    char c;
    uint32_t got = 5;
    EXPECT_EQ(s->Read(&c, 1, &got), ZEF_E_ENDOFDATA);
    EXPECT_EQ(got, 0u);
    // A bad origin gives E_INVALIDARG here, while file and string streams answer
    // ZEF_E_BADSEEKORIGIN.
    EXPECT_EQ(s->Seek(0, 3, nullptr), E_INVALIDARG);
    EXPECT_EQ(s->Seek(-5000, kZefSeekCurrent, nullptr), ZEF_E_SEEKPASTEND);
}

TEST(XBufferedStream, WritesGoToTheInnerStreamAndAreSeenByLaterReads)
{
    ProbeStream inner(Pattern(1000));
    ZefPtr<XBufferedStream> s = XBufferedStream::Create(&inner);
    // Loads the block first, so the write below changes bytes that are already buffered. Without
    // this read the test could not catch a stale block being returned afterwards.
    ReadAll(s.Get(), 100);
    EXPECT_EQ(s->Seek(10, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(s->Write("ZZ", 2, nullptr), S_OK);
    EXPECT_EQ(s->Seek(9, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.Get(), 4), inner.m_Bytes.substr(9, 1) + "ZZ" + inner.m_Bytes.substr(12, 1));
    // No Flush is called, so written bytes must reach the inner stream without one.
    EXPECT_EQ(inner.m_Bytes.substr(10, 2), "ZZ");
}

TEST(XNullStream, TakesEverythingAndReadsNothing)
{
    ZefPtr<XNullStream> s = XNullStream::Create();
    uint32_t n = 0;
    EXPECT_EQ(s->Write("abc", 3, &n), S_OK);
    EXPECT_EQ(n, 3u);
    char c;
    EXPECT_EQ(s->Read(&c, 1, &n), E_NOTIMPL);
    uint64_t old = 9;
    // Any target is accepted though the stream holds nothing, and the old position is 0 even after
    // three bytes were written: writes do not move it.
    EXPECT_EQ(s->Seek(100, kZefSeekSet, &old), S_OK);
    EXPECT_EQ(old, 0u);
    XStreamStat stat{};
    EXPECT_EQ(s->Stat(&stat), S_OK);
    EXPECT_EQ(stat.Size, 0u);
    EXPECT_STREQ(stat.Name, "null");
    EXPECT_EQ(stat.Kind, 2u);
    EXPECT_EQ(StaticNullStream()->AddRef(), 1);
    EXPECT_EQ(StaticNullStream()->Release(), 1);
    EXPECT_EQ(StaticNullStream()->Release(), 1) << "the static instance is never counted";
}

TEST(XMultiStream, WritesEveryStreamInOrderUntilOneFails)
{
    ZefPtr<XMultiStream> fan = XMultiStream::Create();
    ProbeStream first, failing, last;
    failing.m_FailWrites = true;
    EXPECT_EQ(fan->Add(nullptr), E_FAIL);
    // A fan-out stream holding itself would call its own Write without end, so Add refuses it.
    EXPECT_EQ(fan->Add(fan.Get()), E_FAIL);
    EXPECT_EQ(fan->Add(&first), S_OK);
    EXPECT_EQ(first.m_Refs, 2) << "held with a reference";
    EXPECT_EQ(fan->Write("one", 3, nullptr), S_OK);
    EXPECT_EQ(fan->Add(&failing), S_OK);
    EXPECT_EQ(fan->Add(&last), S_OK);
    // "two" has already reached the first stream when the second one fails, and it is not taken
    // back. After an error the streams may therefore hold different contents.
    EXPECT_EQ(fan->Write("two", 3, nullptr), E_FAIL);
    EXPECT_EQ(first.m_Bytes, "onetwo");
    EXPECT_EQ(failing.m_WriteSizes.size(), 1u);
    EXPECT_TRUE(last.m_WriteSizes.empty()) << "streams after a failure are not written";
    // The probes were declared after fan and are destroyed before it, so fan has to drop its
    // references to them while they still exist.
    fan->RemoveAll();
    EXPECT_EQ(first.m_Refs, 1);
}

TEST(XMultiStream, OnlyWrites)
{
    ZefPtr<XMultiStream> fan = XMultiStream::Create();
    char c;
    EXPECT_EQ(fan->Read(&c, 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(fan->Seek(0, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(fan->SetSize(0), E_NOTIMPL);
    XStreamStat stat{};
    EXPECT_EQ(fan->Stat(&stat), E_NOTIMPL);
    EXPECT_FALSE(ZefQuery<XStream>(fan.Get())) << "no input-stream interface";
    ZefPtr<XStream> out;
    EXPECT_EQ(fan->QueryInterface(kZefOutputStreamIid, out.PutVoid()), S_OK);
}

// Reads go through to the wrapped stream, so the input interface is answered when that one can be read.
TEST(XLinePrefixStream, AnswersTheInputInterfaceOfAReadableStream)
{
    ZefPtr<XStringStream> text = XStringStream::Create();
    ZefPtr<XLinePrefixStream> overText = XLinePrefixStream::Create(text.Get(), "> ");
    ZefPtr<XStream> input;
    EXPECT_EQ(overText->QueryInterface(kZefInputStreamIid, input.PutVoid()), S_OK);
    ZefPtr<XMultiStream> fan = XMultiStream::Create();
    ZefPtr<XLinePrefixStream> overFan = XLinePrefixStream::Create(fan.Get(), "> ");
    EXPECT_EQ(overFan->QueryInterface(kZefInputStreamIid, input.PutVoid()), E_NOINTERFACE);
    ZefPtr<XStream> output;
    EXPECT_EQ(overFan->QueryInterface(kZefOutputStreamIid, output.PutVoid()), S_OK);
}

// An origin other than start, current and end is refused, and the position stays.
TEST(XStreamSeek, AnUnknownOriginFailsAndKeepsThePosition)
{
    ZefPtr<XStringStream> text = XStringStream::Create();
    EXPECT_EQ(text->Write("0123456789", 10, nullptr), S_OK);
    ZefPtr<XMemoryStream> memory = XMemoryStream::Create();
    EXPECT_EQ(memory->Write("0123456789", 10, nullptr), S_OK);
    ZefPtr<XBufferedStream> buffered = XBufferedStream::Create(text.Get());
    // The casts give the list a single element type, which the loop needs because the three
    // pointers have different classes.
    for (XStream* s : {static_cast<XStream*>(text.Get()), static_cast<XStream*>(memory.Get()),
                       static_cast<XStream*>(buffered.Get())}) {
        ASSERT_EQ(s->Seek(3, kZefSeekSet, nullptr), S_OK);
        // Only failure is asked for, because the error code differs between stream classes. Had
        // the origin been taken for start, current or end, offset 1 would give 1, 4 or 11, so a
        // position of 3 shows that nothing moved.
        EXPECT_TRUE(ZefFailed(s->Seek(1, 7, nullptr)));
        EXPECT_EQ(Position(s), 3u);
    }
}

// The prefix goes out with the first byte of a line, not right after a line break, so text ending
// in a break has no prefix left hanging. Whether a line is open must be remembered between writes:
// "a", "b" and "c\n" share one prefix.
TEST(XLinePrefixStream, PrefixesEveryLineOnceHoweverItIsWritten)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> writes;
        const char* expected;
    };
    const Case cases[] = {
        {"one line", {"hello\n"}, "> hello\n"},
        {"two lines in one write", {"a\nb\n"}, "> a\n> b\n"},
        {"a line in pieces", {"a", "b", "c\n"}, "> abc\n"},
        {"an open line", {"a\nb"}, "> a\n> b"},
        {"an empty line", {"\n\n"}, "> \n> \n"},
    };
    for (const Case& c : cases) {
        ProbeStream inner;
        ZefPtr<XLinePrefixStream> s = XLinePrefixStream::Create(&inner, "> ");
        for (const std::string& w : c.writes) {
            uint32_t n = 0;
            EXPECT_EQ(s->Write(w.data(), uint32_t(w.size()), &n), S_OK) << c.name;
            // The count covers the caller's bytes only: "hello\n" reports 6 although 8 bytes reach
            // the inner stream. Counting the prefix would make callers believe more was written
            // than they passed.
            EXPECT_EQ(n, w.size()) << c.name;
        }
        EXPECT_EQ(inner.m_Bytes, c.expected) << c.name;
    }
}

TEST(XLinePrefixStream, TimePrefixFormatsEveryLine)
{
    ProbeStream inner;
    ZefPtr<XTimePrefixStream> s = XTimePrefixStream::Create(&inner, "[%7d] ");
    EXPECT_EQ(s->Write("x\ny\n", 4, nullptr), S_OK);
    // Each line is 12 bytes: a bracket, seven columns for the number, "] " and two bytes of text.
    // The second line's closing bracket is thus at 12 + 8 = 20. The number itself is not compared.
    // A wrong size stops the test here, since the offsets below would no longer fit.
    ASSERT_EQ(inner.m_Bytes.size(), 2u * 12);
    EXPECT_EQ(inner.m_Bytes[0], '[');
    EXPECT_EQ(inner.m_Bytes.substr(8, 4), "] x\n");
    EXPECT_EQ(inner.m_Bytes.substr(20, 4), "] y\n");
}

TEST(XLinePrefixStream, InnerFailureIsReturned)
{
    ProbeStream inner;
    inner.m_FailWrites = true;
    ZefPtr<XLinePrefixStream> s = XLinePrefixStream::Create(&inner, "> ");
    EXPECT_EQ(s->Write("a\n", 2, nullptr), E_FAIL);
}

// Adds nothing to its base; it gives the debug output test a suite name of its own while keeping
// the base's m_Lines, where the output is collected.
class XDebugOutputStreamTest : public TempFolderTest
{
};

TEST_F(XDebugOutputStreamTest, TextReachesTheDebuggerOutputWhileEnabled)
{
    ZefPtr<XDebugOutputStream> s = XDebugOutputStream::Create();
    std::string longLine(600, 'q');
    longLine += "\n";
    uint32_t n = 0;
    EXPECT_EQ(s->Write(longLine.data(), uint32_t(longLine.size()), &n), S_OK);
    EXPECT_EQ(n, longLine.size());
    // The length of 12 is eleven characters plus the terminating zero, which must not show up in
    // the collected text.
    EXPECT_EQ(s->Write("zero-ended\n", 12, nullptr), S_OK); // with its terminator
    s->SetEnabled(false);
    // While disabled, a write still reports success, so callers need not know about the switch;
    // the text is simply not passed on.
    EXPECT_EQ(s->Write("dropped\n", 8, nullptr), S_OK);
    // Comparing the whole list shows that the 601-byte line arrived as one entry, unsplit, and
    // that nothing was added after disabling.
    EXPECT_EQ(m_Lines, (std::vector<std::string>{longLine, "zero-ended\n"}));
    char c;
    EXPECT_EQ(s->Read(&c, 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(s->Seek(0, 0, nullptr), E_NOTIMPL);
}

namespace {
// Raised only by CountingSink and never reset, so a value of 0 means the sink has not been called
// at all.
int g_SinkCalls = 0;
void CountingSink(uint16_t, const void*, uint32_t, void*)
{
    ++g_SinkCalls;
}
} // namespace

TEST(XEventEchoStream, WritesLikeALinePrefixStreamWhileTheEventLogRecordsNothing)
{
    ZefSetEventLogSink(&CountingSink, nullptr);
    ProbeStream inner;
    ZefPtr<XEventEchoStream> s = XEventEchoStream::Create(&inner, "# ");
    std::string longLine(300, 'e');
    EXPECT_EQ(s->Write("first\nsec", 9, nullptr), S_OK);
    EXPECT_EQ(s->Write("ond\n", 4, nullptr), S_OK);
    EXPECT_EQ(s->Write(longLine.data(), uint32_t(longLine.size()), nullptr), S_OK);
    // "sec" and "ond" come from two writes but form one line with one prefix, and the 300
    // characters get theirs without needing a line break.
    EXPECT_EQ(inner.m_Bytes, "# first\n# second\n# " + longLine);
    // S_FALSE is a success code in COM terms, so a caller that only checks for failure is not
    // disturbed when nothing is recorded.
    EXPECT_EQ(ZefEventLogSend(kZefEventTagText, "x", 1), S_FALSE);
    EXPECT_FALSE(ZefEventLogIsRecording());
    EXPECT_EQ(g_SinkCalls, 0) << "without a record buffer no sink is called";
    // Removes the sink again, so that later tests in the same program do not run with it
    // installed.
    ZefSetEventLogSink(nullptr, nullptr);
}
