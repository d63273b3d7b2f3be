/*
 * Writes containers to bytes and reads them back, checking the exact wire form, the sizes reported
 * for it and the refusals. A container travels as a one-byte class index and then its fields in
 * schema order, little-endian, with 0xFF where a field holds no container and a two-byte count
 * before an array. The index is the class's place in the registration order, so writer and reader
 * must register alike before any packet passes. The fixture uses one stream for both directions:
 * Write copies the packet out, and Read points the stream at bytes the caller keeps alive.
 */
#include "code/brantle/net/stream/NetStream.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "engine/runtime/described/ZefGraphComparison.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/net/stream/WireTestRecords.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A stream with the test records at 0 to 2 and ClientMsg at 3.
class NetStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWireTestClasses(&m_Stream);
        ASSERT_EQ(m_Stream.RegisterClass(ClientMsg::kClassGuid), S_OK);
        // Fixes the table size: a record added to RegisterWireTestClasses would move ClientMsg
        // away from index 3, and is noticed here.
        ASSERT_EQ(m_Stream.GetClassCount(), 4u);
    }
    Bytes Write(const XContainer* container)
    {
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
        // compile in a function that returns Bytes.
        EXPECT_EQ(m_Stream.WriteToBuffer(container), S_OK);
        uint32_t length = 0;
        const uint8_t* data = m_Stream.GetWrittenData(&length);
        // The bytes are copied, so a test can hold one packet while it writes the next.
        return Bytes(data, data + length);
    }
    ZefPtr<XContainer> Read(const Bytes& bytes)
    {
        // The position stays on the caller's bytes after the return, so a test can still ask
        // GetBytesLeft or read on.
        m_Stream.SetReadPosition(bytes.data(), uint32_t(bytes.size()));
        return m_Stream.Read();
    }
    // True for two separate graphs with equal contents, which is what a written record and the one
    // the reader made must be.
    static bool SameGraph(XContainer* a, XContainer* b)
    {
        ZefGraphComparison comparison;
        comparison.SetReference(a);
        return comparison.Compare(b) == S_OK;
    }

    NetStream m_Stream;
};

TEST_F(NetStreamTest, AClientMsgIsItsIndexItsIdAndItsTime)
{
    NetStream stream;
    RegisterWireTestClasses(&stream);
    EXPECT_EQ(stream.RegisterClass(ClientMsg::kClassGuid), S_OK); // at 3; another stream puts it at 2
    NetStream spec;
    EXPECT_EQ(spec.RegisterClass(WireLeaf::kClassGuid), S_OK);
    EXPECT_EQ(spec.RegisterClass(WireSample::kClassGuid), S_OK);
    EXPECT_EQ(spec.RegisterClass(ClientMsg::kClassGuid), S_OK);
    ZefPtr<ClientMsg> message = NewRecord<ClientMsg>();
    message->m_DispatchTime = 1000;
    ASSERT_EQ(spec.WriteToBuffer(message.Get()), S_OK);
    uint32_t length = 0;
    const uint8_t* data = spec.GetWrittenData(&length);
    // Index 2, two bytes of id, both 0, then the time in four bytes: 1000 is 0x3E8, sent low byte
    // first as e8 03 00 00.
    EXPECT_EQ(Bytes(data, data + length), (Bytes{0x02, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00}));
    // The size leaves out the index byte of the container asked about: 7 bytes written, size 6.
    EXPECT_EQ(spec.GetContainerSize(message.Get()), 6u);
}

TEST_F(NetStreamTest, ADefaultRecordIsZerosEmptyArraysEmptyTextsAndEmptyFields)
{
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x00};     // index, Flag, Small, Half
    expected.insert(expected.end(), 12, 0x00);           // Word, Real, Mode
    expected.push_back(0x00);                            // Name: the empty text
    expected.insert(expected.end(), 12, 0x00);           // Where (Colour travels as nothing)
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0}); // Modes, Flags, Names: count 0
    expected.push_back(0xFF);                            // Leaf: none
    expected.insert(expected.end(), {0, 0});             // Leaves
    expected.push_back(0xFF);                            // Next: none
    EXPECT_EQ(Write(sample.Get()), expected);
    // 40 bytes on the wire and a size of 39, again without the leading index.
    EXPECT_EQ(m_Stream.GetContainerSize(sample.Get()), uint32_t(expected.size() - 1));
    ZefPtr<XContainer> back = Read(expected);
    ASSERT_NE(back.Get(), nullptr);
    // Holds for Colour as well, although it does not travel: the reader's new record starts from
    // the same default {1, 2, 3, 4}.
    EXPECT_TRUE(SameGraph(sample.Get(), back.Get()));
    EXPECT_EQ(m_Stream.GetBytesLeft(), 0u);
}

TEST_F(NetStreamTest, EveryStreamedTypeComesBackAsItWent)
{
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    // The values show up a wrong width or sign: the negative numbers need sign extension,
    // 0xDEADBEEF sets the top bit of its word, and -0.375 has an exact binary form, so the float
    // can be compared for equality.
    sample->m_Flag = true;
    sample->m_Small = -5;
    sample->m_Half = -1234;
    sample->m_Word = 0xDEADBEEF;
    sample->m_Real = -0.375f;
    sample->m_Mode = kWireModeC;
    sample->m_Name = "Grib";
    sample->m_Where = XVector3{1.0f, -2.0f, 3.5f};
    // Edit(n) gives the array n elements and returns them for writing.
    WireModeEnum* modes = sample->m_Modes.Edit(3);
    modes[0] = kWireModeB, modes[1] = kWireModeC, modes[2] = kWireModeA;
    bool* flags = sample->m_Flags.Edit(2);
    flags[0] = true, flags[1] = false;
    XString* names = sample->m_Names.Edit(2);
    // An empty text inside an array still takes its zero byte; without it the reader would take
    // "second" for the first element.
    names[0] = "", names[1] = "second";
    ZefPtr<WireLeaf> leaf = NewRecord<WireLeaf>();
    leaf->m_Value = 77;
    sample->SetLeaf(leaf.Get());
    // The same leaf now sits in the field and in the array, so the writer meets one record twice.
    EXPECT_EQ(sample->m_Leaves.Append(leaf.Get()), S_OK);
    // A null element is sent as 0xFF and still counts, so the array has two elements on both
    // sides.
    EXPECT_EQ(sample->m_Leaves.Append(nullptr), S_OK);
    ZefPtr<WireSample> next = NewRecord<WireSample>();
    next->m_Name = "inner";
    sample->SetNext(next.Get());

    const Bytes bytes = Write(sample.Get());
    ZefPtr<XContainer> back = Read(bytes);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_TRUE(SameGraph(sample.Get(), back.Get()));
    auto* read = static_cast<WireSample*>(back.Get());
    ASSERT_EQ(read->m_Leaves.GetCount(), 2u);
    EXPECT_EQ(read->m_Leaves[1], nullptr) << "an empty element stays empty";
    EXPECT_NE(read->GetLeaf(), leaf.Get()) << "the reader makes its own records";
}

TEST_F(NetStreamTest, AnEnumArrayIsItsCountAndTwelveBytes)
{
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    WireModeEnum* modes = sample->m_Modes.Edit(3);
    modes[0] = kWireModeA, modes[1] = kWireModeB, modes[2] = kWireModeC;
    const Bytes bytes = Write(sample.Get());
    // The count 3 in two bytes, then the values 0, 1 and 2 in four bytes each: 2 + 12 = 14 bytes.
    const Bytes modesOnWire = {0x03, 0x00, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    // Stops the test before the iterators below could run past a packet that came out too short.
    ASSERT_GE(bytes.size(), 30u + modesOnWire.size());
    // With an empty Name the part before Modes has a fixed length: 1 + 4 + 12 + 1 + 12 = 30.
    EXPECT_EQ(Bytes(bytes.begin() + 30, bytes.begin() + 30 + modesOnWire.size()), modesOnWire);
    ZefPtr<XContainer> back = Read(bytes);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(static_cast<WireSample*>(back.Get())->m_Modes.GetCount(), 3u);
}

TEST_F(NetStreamTest, ATextIsCutAtItsFirstZeroByte)
{
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    // The explicit length puts all five characters into the text, the zero in the middle included.
    ASSERT_EQ(sample->m_Name.Assign("ab\0cd", 5), S_OK);
    const Bytes bytes = Write(sample.Get());
    // A default sample has 40 bytes and "ab" adds 2. Had the whole text been written, its "cd"
    // would be taken for the start of Where.
    EXPECT_EQ(bytes.size(), 42u) << "\"ab\" and its zero: the size agrees with the bytes";
    ZefPtr<XContainer> back = Read(bytes);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_STREQ(static_cast<WireSample*>(back.Get())->m_Name.GetText(), "ab");
}

TEST_F(NetStreamTest, AContainedContainerCountsItsOwnIndexByte)
{
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    const uint32_t empty = m_Stream.GetContainerSize(sample.Get());
    ZefPtr<WireLeaf> leaf = NewRecord<WireLeaf>();
    sample->SetLeaf(leaf.Get());
    // The leaf's index and value replace the one 0xFF byte of the empty field: 39 - 1 + 4 + 1 =
    // 43.
    EXPECT_EQ(m_Stream.GetContainerSize(sample.Get()), empty - 1 + m_Stream.GetContainerSize(leaf.Get()) + 1);
}

TEST_F(NetStreamTest, AClassRegisteredTwiceIsWrittenAtItsFirstPlaceAndReadAtEither)
{
    NetStream stream;
    EXPECT_EQ(stream.RegisterClass(WireLeaf::kClassGuid), S_OK);
    EXPECT_EQ(stream.RegisterClass(WireSample::kClassGuid), S_OK);
    // A repeated class is not refused and takes a place of its own, here index 2 beside index 0.
    EXPECT_EQ(stream.RegisterClass(WireLeaf::kClassGuid), S_OK);
    ZefPtr<WireLeaf> leaf = NewRecord<WireLeaf>();
    leaf->m_Value = 9;
    ASSERT_EQ(stream.WriteToBuffer(leaf.Get()), S_OK);
    uint32_t length = 0;
    const uint8_t* data = stream.GetWrittenData(&length);
    EXPECT_EQ(Bytes(data, data + length), (Bytes{0x00, 0x09, 0x00, 0x00, 0x00}));
    // The same leaf under the second index, built by hand because the writer uses the first.
    const Bytes second = {0x02, 0x09, 0x00, 0x00, 0x00};
    stream.SetReadPosition(second.data(), uint32_t(second.size()));
    ZefPtr<XContainer> back = stream.Read();
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(back->GetClass(), &WireLeaf::sClass);
    EXPECT_EQ(static_cast<WireLeaf*>(back.Get())->m_Value, 9);
}

TEST_F(NetStreamTest, MatricesTravelAndOtherTypesTravelAsNothing)
{
    ErrorReportCapture errors;
    ZefPtr<WireMatrix> matrix(static_cast<WireMatrix*>(WireMatrix::sClass.CreateInstance()));
    matrix->m_Matrix.SetIdentity();
    matrix->m_Matrix.m[13] = -7.5f;
    matrix->m_Big = 0x123456789LL;
    // Only the second matrix is set to identity, so its last element being 1 after the read shows
    // that the elements kept their order.
    matrix->m_Matrices.Edit(2)[1].SetIdentity();
    const Bytes bytes = Write(matrix.Get());
    // 1 index byte, 64 for the matrix, 2 for the count and 128 for the two matrices in the array
    // make 195.
    EXPECT_EQ(bytes.size(), 1u + 64u + 2u + 2u * 64u) << "the 64-bit number travels as nothing";
    // The report comes from GetContainerSize although the test only writes, so writing measures
    // the container first.
    EXPECT_EQ(errors.Occurrences("NetStream::GetContainerSize - container WireMatrix contains unstreamable data (Big)"),
              1);
    Write(matrix.Get());
    EXPECT_EQ(errors.Occurrences("contains unstreamable data (Big)"), 1) << "each field is reported once";
    ZefPtr<XContainer> back = Read(bytes);
    ASSERT_NE(back.Get(), nullptr);
    auto* read = static_cast<WireMatrix*>(back.Get());
    // Compares bit for bit, so the -7.5 must arrive in the same element, whatever layout the
    // matrix type has.
    EXPECT_EQ(std::memcmp(read->m_Matrix.m, matrix->m_Matrix.m, sizeof(XMatrix4)), 0);
    EXPECT_EQ(read->m_Big, 0) << "the reader keeps the default";
    ASSERT_EQ(read->m_Matrices.GetCount(), 2u);
    EXPECT_EQ(read->m_Matrices[1].m[15], 1.0f);
}

TEST_F(NetStreamTest, BackToBackContainersAreReadOneAfterAnother)
{
    ZefPtr<WireLeaf> first = NewRecord<WireLeaf>();
    first->m_Value = 1;
    ZefPtr<WireLeaf> second = NewRecord<WireLeaf>();
    second->m_Value = 2;
    Bytes bytes = Write(first.Get());
    const Bytes more = Write(second.Get());
    bytes.insert(bytes.end(), more.begin(), more.end());
    // Two packets of 5 bytes in one buffer. A read stops right behind its own container, so the
    // second read needs no new position.
    m_Stream.SetReadPosition(bytes.data(), uint32_t(bytes.size()));
    // The temporary ZefPtr keeps the record alive to the end of the full expression, long enough
    // to take its value.
    EXPECT_EQ(static_cast<WireLeaf*>(m_Stream.Read().Get())->m_Value, 1);
    EXPECT_EQ(m_Stream.GetBytesLeft(), 5u);
    EXPECT_EQ(static_cast<WireLeaf*>(m_Stream.Read().Get())->m_Value, 2);
}

TEST_F(NetStreamTest, AnUnregisteredMessageIsAPacketWithoutData)
{
    ErrorReportCapture errors;
    NetStream stream;
    EXPECT_EQ(stream.RegisterClass(WireSample::kClassGuid), S_OK);
    ZefPtr<WireLeaf> leaf = NewRecord<WireLeaf>();
    // S_FALSE is not a failure code: at the top level an unregistered class just leaves nothing to
    // send.
    EXPECT_EQ(stream.WriteToBuffer(leaf.Get()), S_FALSE);
    // Starts at a value that is not 0, so the check below shows that GetWrittenData has set it.
    uint32_t length = 99;
    stream.GetWrittenData(&length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(errors.Occurrences("The container WireLeaf has not been registered!\r\n"), 1);

    // Inside another container it would leave the bytes misaligned: the whole message is refused.
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    sample->SetLeaf(leaf.Get());
    EXPECT_EQ(stream.WriteToBuffer(sample.Get()), E_FAIL);
    stream.GetWrittenData(&length);
    EXPECT_EQ(length, 0u);
    // A size of 0 stands for a container that cannot be written because of something inside it.
    EXPECT_EQ(stream.GetContainerSize(sample.Get()), 0u);
    EXPECT_EQ(stream.WriteToBuffer(nullptr), E_FAIL);
}

TEST_F(NetStreamTest, AMessageLargerThanALinkFrameIsRefusedLoudly)
{
    ErrorReportCapture errors;
    ZefPtr<WireSample> sample = NewRecord<WireSample>();
    // A long task schedule fits.
    std::string text(40000, 'x');
    // 40 bytes of a default sample and 40000 of text make 40040, below the limit of 65531.
    sample->m_Name = text.c_str();
    EXPECT_EQ(m_Stream.WriteToBuffer(sample.Get()), S_OK);
    // Two of them do not.
    ZefPtr<WireSample> next = NewRecord<WireSample>();
    next->m_Name = text.c_str();
    // The inner sample takes the place of one 0xFF byte: 40039 + 40040 = 80079 bytes, above the
    // limit.
    sample->SetNext(next.Get());
    EXPECT_EQ(m_Stream.WriteToBuffer(sample.Get()), E_FAIL);
    uint32_t length = 0;
    m_Stream.GetWrittenData(&length);
    // The 40040 bytes of the earlier write must not stay available after the refusal, or a caller
    // could send them again.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(errors.Occurrences("more than the 65531 a link frame carries"), 1) << errors.Text();
}

TEST_F(NetStreamTest, NestingDeeperThanTheLimitIsRefused)
{
    ErrorReportCapture errors;
    ZefPtr<WireSample> top = NewRecord<WireSample>();
    // A plain pointer: the chain hanging from top keeps the records alive once the loop's own
    // ZefPtr has gone.
    WireSample* last = top.Get();
    // Adds kMaxDepth samples below top, which is itself at depth 0, so the last one lies exactly
    // at the limit.
    for (uint32_t i = 0; i < NetStream::kMaxDepth; ++i) {
        ZefPtr<WireSample> next = NewRecord<WireSample>();
        last->SetNext(next.Get());
        last = next.Get();
    }
    EXPECT_EQ(m_Stream.WriteToBuffer(top.Get()), S_OK) << "the limit itself is allowed";
    ZefPtr<WireSample> deeper = NewRecord<WireSample>();
    last->SetNext(deeper.Get());
    EXPECT_EQ(m_Stream.WriteToBuffer(top.Get()), E_FAIL);
    EXPECT_EQ(errors.Occurrences("nest deeper than 16"), 1) << errors.Text();
}

TEST_F(NetStreamTest, TheTableTakesNoUnknownClassAndNoMoreThan255)
{
    ErrorReportCapture errors;
    NetStream stream;
    EXPECT_EQ(stream.RegisterClass(ZefMakeGuid("{01234567-89ab-cdef-0123-456789abcdef}")), E_FAIL);
    // The report prints the class ID in upper case, although it was given in lower case.
    EXPECT_EQ(errors.Occurrences("Unable to determine class from class ID: {01234567-89AB-CDEF-0123-456789ABCDEF}\r\n"),
              1)
        << errors.Text();
    // The unknown class above took no place, so all 255 registrations still fit. They get indexes
    // 0 to 254, which leaves 0xFF free to mean "none".
    for (uint32_t i = 0; i < NetStream::kMaxClasses; ++i)
        ASSERT_EQ(stream.RegisterClass(WireLeaf::kClassGuid), S_OK);
    EXPECT_EQ(stream.RegisterClass(WireLeaf::kClassGuid), E_FAIL);
    // The refused registration leaves the count as it was.
    EXPECT_EQ(stream.GetClassCount(), NetStream::kMaxClasses);
    EXPECT_EQ(errors.Occurrences("NetStream::RegisterClass - the class table is full (255 classes)\r\n"), 1);
}

} // namespace
