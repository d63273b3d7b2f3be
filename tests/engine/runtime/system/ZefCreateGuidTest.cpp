/*
 * Checks that ZefCreateGuid makes version-1 GUIDs whose time stamps rise strictly while clock
 * sequence and node stay fixed within a process. Stamp rebuilds the 60-bit time for the ordering
 * tests, and a fake clock makes single steps predictable. A rerun of this same binary shows the
 * node changing between processes, and a Python script reads a million GUIDs back independently.
 */
#include "engine/runtime/system/ZefCreateGuid.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

static uint64_t Stamp(const ZefGuid& g)
{
    // Data1 gives the low 32 bits, Data2 the next 16 and Data3 the top 12. The version digit above
    // them is masked off: a Data3 of 0x11EE contributes 0x1EE.
    return uint64_t(g.Data1) | (uint64_t(g.Data2) << 32) | (uint64_t(g.Data3 & 0x0FFFu) << 48);
}

TEST(ZefCreateGuid, NullOutputIsRefused)
{
    EXPECT_EQ(ZefCreateGuid(nullptr), E_POINTER);
}

TEST(ZefCreateGuid, CarriesVersionVariantAndAStableNode)
{
    ZefGuid a{}, b{};
    ASSERT_EQ(ZefCreateGuid(&a), S_OK);
    ASSERT_EQ(ZefCreateGuid(&b), S_OK);
    for (const ZefGuid& g : {a, b}) {
        EXPECT_EQ(g.Data3 & 0xF000u, 0x1000u);
        EXPECT_EQ(g.Data4[0] & 0xC0u, 0x80u);
        EXPECT_EQ(g.Data4[2] & 0x01u, 0x01u) << "a made-up node carries the multicast bit";
    }
    EXPECT_EQ(0, memcmp(a.Data4, b.Data4, 8)) << "clock sequence and node hold for the run";
    EXPECT_GT(Stamp(b), Stamp(a));
}

// Prints this run's node; the test below runs it in two new processes.
TEST(ZefCreateGuid, NodeOfThisRun)
{
    ZefGuid g{};
    ASSERT_EQ(ZefCreateGuid(&g), S_OK);
    std::printf("node=%02x%02x%02x%02x%02x%02x\n", g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
}

// The node is drawn per run: another process gets another node, so saved GUIDs carry no
// fingerprint of the machine.
TEST(ZefCreateGuid, AnotherProcessGetsAnotherNode)
{
    char self[4096] = {};
    // readlink adds no terminator; reading one byte less than the zeroed buffer holds leaves one
    // in place.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The filter picks just the printing test, so the child does not start children of its own.
    const std::string command = std::string("'") + self + "' --gtest_filter=ZefCreateGuid.NodeOfThisRun 2>/dev/null";
    auto nodeOfNewProcess = [&command] {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char line[256];
            while (fgets(line, sizeof line, pipe))
                if (std::strncmp(line, "node=", 5) == 0)
                    out = line + 5;
            pclose(pipe);
        }
        return out;
    };
    const std::string first = nodeOfNewProcess();
    const std::string second = nodeOfNewProcess();
    // Twelve hex digits and the newline that fgets keeps. An empty string from a failed popen
    // stops here too.
    ASSERT_EQ(first.size(), 13u) << first;
    ASSERT_EQ(second.size(), 13u) << second;
    EXPECT_NE(first, second);
}

TEST(ZefCreateGuid, BackToBackStampsNeverRepeat)
{
    ZefGuid prev{};
    EXPECT_EQ(ZefCreateGuid(&prev), S_OK);
    for (int i = 0; i < 10000; ++i) {
        ZefGuid next{};
        EXPECT_EQ(ZefCreateGuid(&next), S_OK);
        ASSERT_GT(Stamp(next), Stamp(prev));
        prev = next;
    }
}

namespace {
uint64_t g_FakeMicroseconds = 0;
uint64_t FakeClock()
{
    return g_FakeMicroseconds;
}
} // namespace

TEST(ZefCreateGuid, StampsFollowTheClockAndStepByOneWhileItStandsStill)
{
    constexpr uint64_t kEpochTo1970 = 0x01B21DD213814000ull; // 100 ns units from 1582-10-15
    struct Step
    {
        const char* name;
        int64_t clockMove; // microseconds, before the GUID is made
        int64_t expected;  // stamp minus the first stamp
    };
    // The clock stands at 0, 0, 0, 1, -999999, -499999 and 100001 microseconds from the start. Ten
    // times that is the stamp if it lies past the last one; otherwise the last stamp goes up by
    // one. So 1 gives 10, the two steps behind give 11 and 12, and 100001 gives 1000010.
    const Step steps[] = {
        {"first", 0, 0},
        {"same tick", 0, 1},
        {"same tick again", 0, 2},
        {"one microsecond on", 1, 10},
        {"clock set back a second", -1000000, 11},
        {"still behind", 500000, 12},
        {"clock past the last stamp", 600000, 1000010},
    };
    // An hour ahead of the real clock, so no GUID made earlier in this run is later.
    g_FakeMicroseconds = uint64_t(time(nullptr) + 3600) * 1000000u;
    const uint64_t first = g_FakeMicroseconds * 10u + kEpochTo1970;
    ZefSetGuidClock(&FakeClock);
    for (const Step& s : steps) {
        g_FakeMicroseconds = uint64_t(int64_t(g_FakeMicroseconds) + s.clockMove);
        ZefGuid g{};
        ASSERT_EQ(ZefCreateGuid(&g), S_OK);
        EXPECT_EQ(int64_t(Stamp(g) - first), s.expected) << s.name;
        EXPECT_EQ(g.Data3 & 0xF000u, 0x1000u) << s.name;
        EXPECT_EQ(g.Data4[0] & 0xC0u, 0x80u) << s.name;
    }
    // Takes the fake clock out again; it stands still, and later tests in this process would be
    // stamped from it.
    ZefSetGuidClock(nullptr);
}

// A million GUIDs, unique here and read back as version-1 RFC 4122 UUIDs by Python's uuid module.
TEST(ZefCreateGuid, MillionAreUniqueAndReadByPythonAsVersionOne)
{
    const int kCount = 1000000;
    std::vector<ZefGuid> guids(kCount);
    for (ZefGuid& g : guids) {
        ASSERT_EQ(ZefCreateGuid(&g), S_OK);
    }
    // Sorting a copy keeps guids in the order of creation, which the script's last assertion
    // depends on.
    std::vector<ZefGuid> sorted = guids;
    std::sort(sorted.begin(), sorted.end(),
              [](const ZefGuid& x, const ZefGuid& y) { return ZefCompareGuid(x, y) < 0; });
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    ZEF_REQUIRE(system("command -v python3 >/dev/null 2>&1") == 0, "python3 is not installed");
    char path[] = "/tmp/zef_guids_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    ASSERT_NE(f, nullptr);
    for (const ZefGuid& g : guids)
        fprintf(f, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\n", g.Data1, g.Data2, g.Data3, g.Data4[0],
                g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    // Closing flushes the buffered lines and also closes fd; the script has to find the whole
    // file.
    fclose(f);
    // The node test reads bit 40 of the 48-bit node, the low bit of its first byte, which is the
    // multicast bit in Data4[2]. The count is written out here and must change with kCount. A
    // failed assertion makes python3 exit nonzero, which shows in rc.
    const char* script = "import sys, uuid\n"
                         "ids = [uuid.UUID(l.strip()) for l in open(sys.argv[1])]\n"
                         "assert len(ids) == 1000000, len(ids)\n"
                         "assert len(set(ids)) == len(ids), 'duplicates'\n"
                         "assert all(u.version == 1 and u.variant == uuid.RFC_4122 for u in ids), 'bits'\n"
                         "assert len(set(u.node for u in ids)) == 1 and ids[0].node >> 40 & 1, 'node'\n"
                         "assert len(set(u.clock_seq for u in ids)) == 1, 'clock sequence'\n"
                         "times = [u.time for u in ids]\n"
                         "assert times == sorted(times), 'order'\n";
    char scriptPath[] = "/tmp/zef_guid_check_XXXXXX";
    int sfd = mkstemp(scriptPath);
    ASSERT_GE(sfd, 0);
    ASSERT_EQ(write(sfd, script, strlen(script)), ssize_t(strlen(script)));
    close(sfd);
    std::string command = std::string("python3 ") + scriptPath + " " + path;
    int rc = system(command.c_str());
    unlink(path);
    unlink(scriptPath);
    EXPECT_EQ(rc, 0);
}
