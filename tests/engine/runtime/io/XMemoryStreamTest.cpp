// XMemoryStream: growth in 16 KB steps, seeking rules, attached buffers.
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The test framework builds a new fixture for each test, so every test starts with an unused
// stream at position 0.
class XMemoryStreamTest : public ::testing::Test
{
protected:
    ZefPtr<XMemoryStream> m_Stream{XMemoryStream::Create()};

    uint32_t Capacity()
    {
        void* buffer = nullptr;
        uint32_t capacity = 0;
        EXPECT_EQ(m_Stream->GetBuffer(&buffer, &capacity), S_OK);
        return capacity;
    }

    // Reads from the start to the size and then puts the position back, so a test can look at the
    // contents between two writes without disturbing where the next one lands.
    std::vector<uint8_t> Contents()
    {
        uint64_t old = 0;
        EXPECT_EQ(m_Stream->Seek(0, kZefSeekSet, &old), S_OK);
        std::vector<uint8_t> bytes(m_Stream->GetSize());
        uint32_t count = 0;
        EXPECT_EQ(m_Stream->Read(bytes.data(), uint32_t(bytes.size()), &count), S_OK);
        EXPECT_EQ(count, bytes.size());
        EXPECT_EQ(m_Stream->Seek(int64_t(old), kZefSeekSet, nullptr), S_OK);
        return bytes;
    }
};

TEST_F(XMemoryStreamTest, StartsEmptyWithoutBuffer)
{
    EXPECT_EQ(m_Stream->GetSize(), 0u);
    EXPECT_EQ(Capacity(), 0u);
    XStreamStat stat{};
    ASSERT_EQ(m_Stream->Stat(&stat), S_OK);
    EXPECT_EQ(stat.Size, 0u);
    EXPECT_EQ(stat.Name, nullptr);
    EXPECT_EQ(stat.Kind, 2u);
    uint8_t byte = 0;
    uint32_t count = 99;
    // Reading at the end is a success with a count of zero. The count starts at 99 to show that
    // the stream really writes it.
    EXPECT_EQ(m_Stream->Read(&byte, 1, &count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(XMemoryStreamTest, GrowsInSixteenKilobyteSteps)
{
    std::vector<uint8_t> data(0x4000, 0xAB);
    uint32_t written = 0;
    ASSERT_EQ(m_Stream->Write(data.data(), 10, &written), S_OK);
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(m_Stream->GetSize(), 10u);
    // Ten bytes already take a whole step of 0x4000, which is 16384 bytes.
    EXPECT_EQ(Capacity(), 0x4000u);
    ASSERT_EQ(m_Stream->Write(data.data(), 0x4000, &written), S_OK);
    // 10 + 0x4000 is 0x400A, ten bytes more than one step holds, so the capacity goes to two
    // steps.
    EXPECT_EQ(m_Stream->GetSize(), 0x400Au);
    EXPECT_EQ(Capacity(), 0x8000u);
    ASSERT_EQ(m_Stream->SetSize(0x10), S_OK); // shrinking keeps the capacity
    EXPECT_EQ(Capacity(), 0x8000u);
    // The position stood at 0x400A and is pulled back to the new size, so it does not stay past
    // the end.
    EXPECT_EQ(m_Stream->GetPosition(), 0x10u);
}

TEST_F(XMemoryStreamTest, SeekRules)
{
    // Ten bytes make 10 the last position that can be reached and 11 the first that is refused.
    ASSERT_EQ(m_Stream->Write("0123456789", 10, nullptr), S_OK);
    ASSERT_EQ(m_Stream->Seek(4, kZefSeekSet, nullptr), S_OK);
    const struct
    {
        const char* Name;
        int64_t Offset;
        uint32_t Origin;
        ZefResult Expect;
        uint32_t PositionAfter;
    } cases[] = {
        {"to the size", 10, kZefSeekSet, S_OK, 10},
        {"one past the size", 11, kZefSeekSet, ZEF_E_SEEKPASTEND, 4},
        {"unknown origin", 0, 3, ZEF_E_BADSEEKORIGIN, 4},
        {"back from the end", -3, kZefSeekEnd, S_OK, 7},
        {"forward from here", 2, kZefSeekCurrent, S_OK, 6},
        {"before the start", -5, kZefSeekCurrent, E_INVALIDARG, 4},
        {"huge offset", int64_t(1) << 62, kZefSeekCurrent, ZEF_E_SEEKPASTEND, 4},
        {"huge negative offset", -(int64_t(1) << 62), kZefSeekEnd, E_INVALIDARG, 4},
    };
    for (const auto& c : cases) {
        // Each case starts from 4 again, so the cases do not depend on each other. From there, 2
        // forward gives 6 and 5 back would give -1; 3 back from the end gives 10 - 3 = 7.
        ASSERT_EQ(m_Stream->Seek(4, kZefSeekSet, nullptr), S_OK);
        uint64_t old = 99;
        EXPECT_EQ(m_Stream->Seek(c.Offset, c.Origin, &old), c.Expect) << c.Name;
        // The old position is reported even when the seek is refused, and a refused seek leaves
        // the stream at 4.
        EXPECT_EQ(old, 4u) << c.Name;
        EXPECT_EQ(m_Stream->GetPosition(), c.PositionAfter) << c.Name;
    }
}

TEST_F(XMemoryStreamTest, WritesOverwriteAndExtend)
{
    ASSERT_EQ(m_Stream->Write("abcdef", 6, nullptr), S_OK);
    ASSERT_EQ(m_Stream->Seek(4, kZefSeekSet, nullptr), S_OK);
    // Starting at 4 in six bytes, the three new ones replace "ef" and add one, which makes the
    // size 7.
    ASSERT_EQ(m_Stream->Write("XYZ", 3, nullptr), S_OK);
    std::vector<uint8_t> bytes = Contents();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdXYZ");
    char piece[4] = {};
    uint32_t count = 0;
    ASSERT_EQ(m_Stream->Seek(5, kZefSeekSet, nullptr), S_OK);
    EXPECT_EQ(m_Stream->Read(piece, 4, &count), S_OK);
    // Four bytes are asked for at position 5 of 7, so two come back, and the short read still
    // counts as a success.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(piece, count), "YZ");
    EXPECT_EQ(m_Stream->Write(nullptr, 3, &count), E_POINTER);
}

TEST_F(XMemoryStreamTest, SetSizeGrowsWithZeros)
{
    ASSERT_EQ(m_Stream->Write("ab", 2, nullptr), S_OK);
    // 0x5000 lies beyond the first step of 0x4000, so the zeros have to cover the rest of the old
    // block as well as what the growth adds.
    ASSERT_EQ(m_Stream->SetSize(0x5000), S_OK);
    std::vector<uint8_t> bytes = Contents();
    ASSERT_EQ(bytes.size(), 0x5000u);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[1], 'b');
    for (size_t i = 2; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    EXPECT_EQ(m_Stream->SetSize(uint64_t(1) << 40), E_OUTOFMEMORY);
    // A size that cannot be had changes nothing: the stream keeps the size it had before the call.
    EXPECT_EQ(m_Stream->GetSize(), 0x5000u);
}

TEST_F(XMemoryStreamTest, AttachedBufferIsUsedNeverFreed)
{
    uint8_t own[8] = {'h', 'e', 'l', 'l', 'o', '!', '!', '!'};
    ASSERT_EQ(m_Stream->Write("old", 3, nullptr), S_OK);
    ASSERT_EQ(m_Stream->AttachBuffer(own), S_OK);
    // AttachBuffer is given no length. The size set here is what tells the stream how much of the
    // buffer it may use, and the earlier "old" is replaced by the caller's bytes.
    ASSERT_EQ(m_Stream->SetSize(5), S_OK);
    void* buffer = nullptr;
    uint32_t capacity = 0;
    ASSERT_EQ(m_Stream->GetBuffer(&buffer, &capacity), S_OK);
    EXPECT_EQ(buffer, own);
    EXPECT_EQ(capacity, 5u); // exactly what the caller vouched for
    std::vector<uint8_t> bytes = Contents();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");

    // Growing moves to a block of the stream's own, contents kept; the caller's bytes stay.
    ASSERT_EQ(m_Stream->Seek(0, kZefSeekEnd, nullptr), S_OK);
    // 5 + 6 is 11 bytes, more than the 5 vouched for, although the array itself has 8.
    ASSERT_EQ(m_Stream->Write(" world", 6, nullptr), S_OK);
    ASSERT_EQ(m_Stream->GetBuffer(&buffer, &capacity), S_OK);
    EXPECT_NE(buffer, own);
    EXPECT_EQ(capacity, 0x4000u);
    bytes = Contents();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello world");
    // The sixth byte is where the space of " world" would have landed had the stream written on
    // into the caller's array.
    EXPECT_EQ(own[5], '!');
}

TEST_F(XMemoryStreamTest, AWriteThatGrowsTakesThePendingAttachedBuffer)
{
    // One byte longer than the first write, so the last one shows whether anything runs past the
    // five bytes.
    uint8_t own[6] = {};
    ASSERT_EQ(m_Stream->AttachBuffer(own), S_OK);
    uint32_t written = 0;
    // No SetSize comes between: the write itself gives the attached buffer its size, here 5.
    ASSERT_EQ(m_Stream->Write("brant", 5, &written), S_OK);
    EXPECT_EQ(written, 5u);
    void* buffer = nullptr;
    uint32_t capacity = 0;
    ASSERT_EQ(m_Stream->GetBuffer(&buffer, &capacity), S_OK);
    EXPECT_EQ(buffer, own);
    EXPECT_EQ(capacity, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(own), 5), "brant");
    // Past what the caller vouched for, the stream moves to a block of its own.
    ASSERT_EQ(m_Stream->Write("le", 2, nullptr), S_OK);
    ASSERT_EQ(m_Stream->GetBuffer(&buffer, &capacity), S_OK);
    EXPECT_NE(buffer, own);
    std::vector<uint8_t> bytes = Contents();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "brantle");
    EXPECT_EQ(own[5], 0);
}

TEST(XMemoryStreamFreshBlockTest, RepeatedGrowthKeepsContents)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create(true));
    std::vector<uint8_t> data(0x9000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31);
    // Nine writes of 0x1000 bytes cross the marks at 0x4000 and 0x8000, so what was written
    // earlier has to survive the move to a larger block.
    for (size_t at = 0; at < data.size(); at += 0x1000) {
        ASSERT_EQ(stream->Write(data.data() + at, 0x1000, nullptr), S_OK);
    }
    ASSERT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    std::vector<uint8_t> back(data.size());
    uint32_t count = 0;
    ASSERT_EQ(stream->Read(back.data(), uint32_t(back.size()), &count), S_OK);
    EXPECT_EQ(count, data.size());
    EXPECT_TRUE(back == data);
}

TEST(XMemoryStreamInterfaceTest, ReadableAndWritable)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    for (const ZefGuid* iid : {&kZefInputStreamIid, &kZefOutputStreamIid}) {
        void* answer = nullptr;
        ASSERT_EQ(stream->QueryInterface(*iid, &answer), S_OK);
        // Both interfaces are answered with the same XStream pointer, which is why the cast back
        // from void* below is valid.
        EXPECT_EQ(answer, static_cast<XStream*>(stream.Get()));
        // A successful query hands out a reference, which has to be given back.
        static_cast<XStream*>(answer)->Release();
    }
    EXPECT_EQ(stream->GetClass(), &XMemoryStream::sClass);
}

} // namespace
