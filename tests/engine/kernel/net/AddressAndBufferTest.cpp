/*
 * Checks the small building blocks under the network code: parsing, printing and ordering IPv4
 * addresses, a byte ring, a packet queue, socket error names and the test for this machine's own
 * addresses. The buffer tests are sequences in which each step depends on what the earlier ones
 * left behind, so their lines cannot be reordered. Addresses are held with the first dotted part
 * in the lowest byte, which decides both the hex values and the ordering expected here. The local
 * address tests ask the real machine and so compare properties rather than fixed lists.
 */
#include "engine/kernel/net/XCircularBuffer.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XPacketBuffer.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
struct AddressCase
{
    const char* Name;
    const char* Text;
    bool Parses;
    const char* Expected; // kind 2 text
};

class Ip4AddressText : public testing::TestWithParam<AddressCase>
{
};

TEST_P(Ip4AddressText, SetString)
{
    const AddressCase& c = GetParam();
    ZefPtr<XIp4Address> a;
    a = XIp4Address::Create();
    a->Set(0x04030201u, 7); // a failure must clear what was there
    // Only success or failure is compared, so the exact error code may change without breaking
    // this.
    EXPECT_EQ(ZefSucceeded(a->SetString(c.Text)), c.Parses);
    EXPECT_STREQ(a->GetString(XIp4Address::kAddressAndPort), c.Expected);
}

// A missing port reads as 0, and a port above 65535 is refused rather than wrapped. The host cases
// go through name lookup: localhost has to resolve, while names under .invalid are reserved and
// never do. The case names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, Ip4AddressText,
                         testing::Values(AddressCase{"AddressAndPort", "10.0.0.1:8080", true, "10.0.0.1:8080"},
                                         AddressCase{"AddressOnly", "192.168.1.20", true, "192.168.1.20:0"},
                                         AddressCase{"HostName", "localhost:23", true, "127.0.0.1:23"},
                                         AddressCase{"ThreeParts", "10.0.0", false, "0.0.0.0:0"},
                                         AddressCase{"PartTooLarge", "10.0.0.300", false, "0.0.0.0:0"},
                                         AddressCase{"TrailingJunk", "10.0.0.1x", false, "0.0.0.0:0"},
                                         AddressCase{"PortTooLarge", "1.2.3.4:70000", false, "0.0.0.0:0"},
                                         AddressCase{"PortNotANumber", "1.2.3.4:http", false, "0.0.0.0:0"},
                                         AddressCase{"UnknownHost", "no-such-host.invalid", false, "0.0.0.0:0"},
                                         AddressCase{"Empty", "", false, "0.0.0.0:0"}),
                         [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.Name); });

TEST(Ip4Address, KindsAndOrder)
{
    ZefPtr<XIp4Address> a, b;
    a = XIp4Address::Create();
    b = XIp4Address::Create();
    EXPECT_EQ(a->SetString("10.0.0.1:80"), S_OK);
    EXPECT_EQ(b->SetString("10.0.0.1:81"), S_OK);
    EXPECT_STREQ(a->GetString(XIp4Address::kAddress), "10.0.0.1");
    EXPECT_STREQ(a->GetString(XIp4Address::kPort), "80");
    EXPECT_EQ(a->GetAddress(), 0x0100000Au);
    // The addresses are equal here, so the port decides: 80 comes before 81.
    EXPECT_EQ(a->Compare(*b), -1);
    EXPECT_EQ(b->Compare(*a), 1);
    EXPECT_EQ(b->SetString("10.0.0.1:80"), S_OK);
    EXPECT_EQ(a->Compare(*b), 0);
    // The address compares as bytes a, b, c, d with a the least significant.
    EXPECT_EQ(b->SetString("9.0.0.2:80"), S_OK);
    EXPECT_EQ(a->Compare(*b), -1);
    // The capture has to exist before the bad call to catch its report. 7 is no known kind, and
    // the caller gets an empty string, not null.
    ErrorReportCapture errors;
    EXPECT_STREQ(a->GetString(7), "");
    EXPECT_EQ(errors.Text(), "Unrecognised enum value in XIp4Address::GetString\n");
}

TEST(CircularBuffer, FillsWrapsAndDrains)
{
    ZefPtr<XCircularBuffer> ring;
    ring = XCircularBuffer::Create();
    EXPECT_EQ(ring->GetFreeSpace(), 8192u);
    // Larger than the ring's 8192 bytes on purpose, so the first write cannot fit.
    std::vector<uint8_t> block(9000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 7);
    uint32_t written = 0;
    // A write that does not fit still stores what it can and tells how much: 8192 of 9000 bytes go
    // in, together with an error. A caller must look at the written count even on failure.
    EXPECT_EQ(ring->Write(block.data(), uint32_t(block.size()), &written), E_OUTOFMEMORY);
    EXPECT_EQ(written, 8192u);
    EXPECT_EQ(ring->GetFreeSpace(), 0u);
    // This leaves the last 192 bytes at the end of the storage and frees the front. Consume
    // returns 0 when it could drop all it was asked to.
    EXPECT_EQ(ring->Consume(8000), 0);
    // The next write wraps round the end: the view shows two pieces in order.
    EXPECT_EQ(ring->Write(block.data(), 100, &written), S_OK);
    const uint8_t *p1, *p2;
    uint32_t n1, n2;
    ring->GetReadView(&p1, &n1, &p2, &n2);
    // 192 bytes left over plus 100 new ones. The second piece must not be empty, or the data did
    // not wrap.
    EXPECT_EQ(n1 + n2, 292u);
    EXPECT_GT(n2, 0u);
    std::vector<uint8_t> out(400);
    uint32_t read = 0;
    EXPECT_EQ(ring->Read(out.data(), 400, &read, true), 1) << "fewer than asked";
    EXPECT_EQ(read, 292u);
    // Index 191 is the last byte of the first write, 8000 + 191 = 8191. Index 192 is where the
    // second write begins, so these checks sit on both sides of the seam.
    EXPECT_EQ(out[191], uint8_t(8191 * 7));
    EXPECT_EQ(out[192], block[0]);
    EXPECT_EQ(out[291], block[99]);
    // The read above was told to consume, so the ring is empty and even one byte is too many.
    EXPECT_EQ(ring->Consume(1), 1);
    EXPECT_EQ(ring->Reset(100), 8192u);
    // After a reset to 100 the free space is 99, one less than the size given.
    EXPECT_EQ(ring->GetFreeSpace(), 99u);
}

TEST(PacketBuffer, KeepsPacketsWithTheirObjects)
{
    ZefPtr<XPacketBuffer> packets;
    packets = XPacketBuffer::Create();
    ZefPtr<XIp4Address> from;
    from = XIp4Address::Create();
    EXPECT_EQ(packets->AddPacket("hello", 5, from.Get()), S_OK);
    EXPECT_EQ(packets->AddPacket("world!", 6, nullptr), S_OK);
    // Length and object describe the packet at the front, the oldest one, and not the one added
    // last.
    EXPECT_EQ(packets->GetPacketLength(), 5u);
    EXPECT_EQ(packets->GetPacketObject(), from.Get());
    char text[16] = {};
    uint32_t read = 0;
    EXPECT_EQ(packets->ReadPacket(text, 3, &read, true), S_OK) << "a partial read drops the whole packet";
    // The text is built from the count read, as the buffer's contents are not relied on to end in
    // a zero. The "lo" that was not read is gone.
    EXPECT_EQ(std::string(text, read), "hel");
    EXPECT_EQ(packets->GetPacketLength(), 6u);
    // With false the packet stays in front, which is why the DropPacket below still has something
    // to drop.
    EXPECT_EQ(packets->ReadPacket(text, sizeof(text), &read, false), S_OK);
    EXPECT_EQ(std::string(text, read), "world!");
    EXPECT_EQ(packets->DropPacket(), S_OK);
    EXPECT_EQ(packets->ReadPacket(text, sizeof(text), &read, true), E_FAIL);
    std::vector<uint8_t> big(9000);
    // The queue is empty here, so the refusal is due to the packet's size alone.
    EXPECT_EQ(packets->AddPacket(big.data(), uint32_t(big.size()), nullptr), E_FAIL);
}

TEST(SocketErrorNames, KnownAndUnknown)
{
    EXPECT_STREQ(ZefGetSocketErrorName(10035), "WSAEWOULDBLOCK");
    EXPECT_STREQ(ZefGetSocketErrorName(10004), "WSAEINTR");
    // The odd spelling is the name Winsock itself uses; correcting it would break the match.
    EXPECT_STREQ(ZefGetSocketErrorName(11024), "WSA_QOS_EUNKOWNPSOBJ");
    EXPECT_STREQ(ZefGetSocketErrorName(11031), "WSA_QOS_RESERVED_PETYPE");
    EXPECT_STREQ(ZefGetSocketErrorName(42), "[unknown]");
    EXPECT_STRNE(ZefGetHostName(), "");
}

// The machine's own addresses are its interfaces', the loop-back's among them, each a dotted
// address as the packet ports report a sender.
TEST(LocalAddresses, TheLoopbackIsAmongThemAndEachIsDotted)
{
    const std::vector<std::string> addresses = ZefGetLocalAddresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
    for (const std::string& address : addresses) {
        XIp4Address parsed;
        ASSERT_EQ(parsed.SetString(address.c_str()), S_OK) << address;
        // Parsing and printing must give the same text back. A port or a leading zero in the list
        // would still parse but would fail here.
        EXPECT_STREQ(parsed.GetString(XIp4Address::kAddress), address.c_str());
    }
}

// Another copy of the game on this machine publishes one of the machine's own addresses; it is
// told apart from another machine's by the machine's interfaces.
TEST(OwnAddresses, TheLoopbackAndTheInterfacesAreThisMachines)
{
    for (const char* own : {"127.0.0.1", "127.0.0.1:25900", "127.1.2.3"})
        EXPECT_TRUE(ZefIsOwnAddress(own)) << own;
    uint32_t first = 0;
    ASSERT_TRUE(PlatGetFirstIpv4(&first));
    // Network order puts the first dotted part at the lowest address, so reading byte by byte
    // gives the right text on any processor.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&first); // in network order
    const std::string interface = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                                  std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
    EXPECT_TRUE(ZefIsOwnAddress(interface.c_str())) << interface;
    EXPECT_TRUE(ZefIsOwnAddress((interface + ":25900").c_str())) << interface;
    // An address of the documentation's range no machine has, and texts that are no address.
    for (const char* other : {"203.0.113.77", "203.0.113.77:25900", "", "host", "999.1.1.1", "1.2.3", ":25900"})
        EXPECT_FALSE(ZefIsOwnAddress(other)) << other;
    // Null is allowed and counts as not ours, just as the empty text does.
    EXPECT_FALSE(ZefIsOwnAddress(nullptr));
}
} // namespace
