// Packets a hostile or broken peer may send: each is dropped whole with one log line, and nothing
// is read past its end (the sanitizers watch every case).
#include "code/brantle/net/stream/NetStream.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/net/stream/WireTestRecords.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of a WireSample with every field at its default, class index 1.
Bytes DefaultSample()
{
    // The sample takes 40 bytes: the index at 0, Flag, Small and Half at 1 to 4, Word, Real and
    // Mode at 5 to 16, then Name, Where, three array counts, Leaf, Leaves and Next. Colour has no
    // bytes here. The offsets below and the cases built on them count on this layout, so a new
    // field in WireSample means changing both.
    Bytes bytes = {0x01};
    bytes.insert(bytes.end(), 4 + 12, 0x00);
    bytes.push_back(0x00);
    bytes.insert(bytes.end(), 12, 0x00);
    bytes.insert(bytes.end(), 6, 0x00);
    // 0xFF in place of a class index means that the field holds no container.
    bytes.push_back(0xFF);
    bytes.insert(bytes.end(), 2, 0x00);
    bytes.push_back(0xFF);
    return bytes;
}

// 1 index byte + 4 + 12 bytes of numbers = 17. The empty text is a single zero byte, so Where
// starts at 18 and Modes at 18 + 12 = 30.
constexpr size_t kNameAt = 17;   // the Name text
constexpr size_t kModesAt = 30;  // the count of Modes
// Three two-byte counts follow one another from 30, which puts Leaf at 30 + 6 = 36.
constexpr size_t kLeafAt = 36;   // the Leaf field's class index
constexpr size_t kLeavesAt = 37; // the count of Leaves

struct HostileCase
{
    const char* Name;
    Bytes Packet;
    const char* Reason;
};

// Swaps `removed` bytes at `at` for the replacement, which may differ in length and so shift what
// follows. The packet is passed by value, which leaves the caller's sample as it was; at + removed
// must not pass its end.
Bytes With(Bytes bytes, size_t at, std::initializer_list<uint8_t> replacement, size_t removed = 1)
{
    bytes.erase(bytes.begin() + at, bytes.begin() + at + removed);
    bytes.insert(bytes.begin() + at, replacement);
    return bytes;
}

// A chain of WireSamples, each in the Next field of the one before.
Bytes Chain(uint32_t depth)
{
    Bytes bytes;
    // Runs depth + 1 times, since the top sample is at depth 0: Chain(0) equals DefaultSample, and
    // Chain(1) has 39 + 39 + 1 = 79 bytes.
    for (uint32_t i = 0; i <= depth; ++i) {
        Bytes one = DefaultSample();
        one.pop_back(); // its Next is the following sample
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.push_back(0xFF);
    return bytes;
}

// Reason is the end of the expected log line, so a case fixes which check refuses its packet and
// not merely that one does.
std::vector<HostileCase> HostileCases()
{
    const Bytes sample = DefaultSample();
    // Indexes 0 to 2 are registered, so 3 is the first beyond the table. AContainedLeafCut makes
    // Leaf a WireLeaf whose value takes the last four bytes, 01 00 00 FF, and the packet ends
    // where the count of Leaves is due. In the last case two elements of Leaves take the two 0xFF
    // bytes, and nothing is left for Next.
    return {
        {"Empty", {}, "it is empty"},
        {"IndexBeyondTable", {0x03}, "a class index is beyond the class table"},
        {"NoneAtTheTop", {0xFF}, "a class index is beyond the class table"},
        {"CutInAField", Bytes(sample.begin(), sample.begin() + 8), "it ends early"},
        {"CutBeforeTheLastField", Bytes(sample.begin(), sample.end() - 1), "it ends early"},
        {"TextWithoutEnd", Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}, "a text has no end"},
        {"ArrayCountBeyondThePacket", With(sample, kModesAt, {0xFF, 0xFF}, 2),
         "an array count is larger than the packet"},
        {"ContainerArrayCountBeyondThePacket", With(sample, kLeavesAt, {0xFF, 0xFF}, 2),
         "an array count is larger than the packet"},
        {"WrongClassInAField", With(sample, kLeafAt, {0x02}), "a field holds a container of another class"},
        {"EnumerationOutOfRange", With(sample, 13, {0x03, 0x00, 0x00, 0x00}, 4), "an enumeration is out of range"},
        {"NestedTooDeep", Chain(NetStream::kMaxDepth + 1), "its containers nest too deep"},
        {"AContainedLeafCut", With(sample, kLeafAt, {0x00, 0x01}), "it ends early"},
        {"NoneForAnArrayElementThenNothing", With(sample, kLeavesAt, {0x02, 0x00, 0xFF}, 2), "it ends early"},
    };
}

// googletest builds a new fixture for each case, so no read position is left over from another
// packet.
class NetStreamHostileTest : public ::testing::TestWithParam<HostileCase>
{
protected:
    NetStreamHostileTest() { RegisterWireTestClasses(&m_Stream); }
    NetStream m_Stream;
};

TEST_P(NetStreamHostileTest, IsDroppedWithOneLine)
{
    // Made before the read, so that it catches the line the read logs.
    ErrorReportCapture errors;
    const Bytes& packet = GetParam().Packet;
    // For the empty packet data() may be null, with a length of 0.
    m_Stream.SetReadPosition(packet.data(), uint32_t(packet.size()));
    EXPECT_EQ(m_Stream.Read().Get(), nullptr);
    EXPECT_EQ(m_Stream.GetBytesLeft(), 0u) << "the rest of the packet goes with it";
    EXPECT_EQ(errors.Count(), 1) << errors.Text();
    EXPECT_EQ(errors.Occurrences(std::string("NetStream::Read - packet dropped: ") + GetParam().Reason), 1)
        << errors.Text();
}

// googletest takes the test names from Name, so these must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Packets, NetStreamHostileTest, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.Name; });

TEST(NetStreamBoundsTest, TheLimitsThemselvesAreRead)
{
    NetStream stream;
    RegisterWireTestClasses(&stream);
    // One container fewer than in NestedTooDeep: the two tests fix the limit from both sides.
    const Bytes chain = Chain(NetStream::kMaxDepth);
    stream.SetReadPosition(chain.data(), uint32_t(chain.size()));
    EXPECT_NE(stream.Read().Get(), nullptr);
    Bytes sample = DefaultSample();
    sample[1] = 7; // any non-zero byte is a true Boolean
    // Three bytes replace the single zero of the empty text, the new terminating zero among them.
    sample = With(sample, kNameAt, {'o', 'k', 0x00});
    stream.SetReadPosition(sample.data(), uint32_t(sample.size()));
    ZefPtr<XContainer> read = stream.Read();
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_TRUE(static_cast<WireSample*>(read.Get())->m_Flag);
    // Looks at the stored byte itself: the 7 on the wire must have become 1, because a bool
    // holding another bit pattern is undefined behaviour when used.
    EXPECT_EQ(reinterpret_cast<const uint8_t&>(static_cast<WireSample*>(read.Get())->m_Flag), 1);
    EXPECT_STREQ(static_cast<WireSample*>(read.Get())->m_Name.GetText(), "ok");
}

TEST(NetStreamBoundsTest, EveryCutOfAFullPacketAndRandomBytesAreRefusedOrRead)
{
    NetStream stream;
    RegisterWireTestClasses(&stream);
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    sample->m_Name = "name";
    // Edit(3) gives three elements and the first two stay empty texts, so some cuts fall between
    // bare terminators.
    sample->m_Names.Edit(3)[2] = "third";
    EXPECT_EQ(sample->m_Leaves.Append(NewRecord<WireLeaf>().Get()), S_OK);
    sample->SetNext(NewRecord<WireSample>().Get());
    ASSERT_EQ(stream.WriteToBuffer(sample.Get()), S_OK);
    uint32_t length = 0;
    const uint8_t* data = stream.GetWrittenData(&length);
    // The packet has 96 bytes: 40 of a default sample, 4 more for the name, 8 for the three texts,
    // 5 for the leaf and 39 more for the inner sample.
    const Bytes full(data, data + length);
    ErrorReportCapture errors;
    for (uint32_t cut = 0; cut < length; ++cut) {
        // Each cut gets a heap block of exactly its size, so a read past it is caught.
        Bytes piece(full.begin(), full.begin() + cut);
        stream.SetReadPosition(piece.data(), cut);
        EXPECT_EQ(stream.Read().Get(), nullptr) << "cut at " << cut;
    }
    // Cuts run from 0 to length - 1, so one line for each gives length lines in total.
    EXPECT_EQ(errors.Count(), int(length));
    // A fixed seed gives the same packets on every run, so a failure can be repeated.
    std::mt19937 random(58);
    for (int i = 0; i < 5000; ++i) {
        Bytes packet(random() % 64);
        // About one byte in four is drawn from 0 to 2, which are registered class indexes and
        // small counts, so more packets get past the first checks than even noise would. The
        // result is ignored, since either outcome is allowed.
        for (uint8_t& byte : packet)
            byte = uint8_t(random() % 4 == 0 ? random() % 3 : random());
        stream.SetReadPosition(packet.data(), uint32_t(packet.size()));
        (void)stream.Read();
    }
}

} // namespace
