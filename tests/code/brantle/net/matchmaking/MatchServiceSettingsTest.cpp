/*
 * Checks how the matchmaking parts pick up their hosts, ports and key from a settings file in the
 * user folder. The fixture gives each test an empty folder through ZEF_USER_DIR, and a test may
 * fill it with Write. The tests then call the parts' default-settings functions and compare the
 * results: no file, a full file, and a file of bad values. Settings are forgotten after each
 * change of folder or file, so that values from an earlier state don't carry over into the next
 * read.
 */
#include "code/brantle/net/matchmaking/MatchServiceSettings.h"
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// A user folder of the test's own (ZEF_USER_DIR), holding the settings file it is given.
class MatchServiceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getenv gives null for an unset variable; m_Old then stays empty, which TearDown takes as
        // the sign to unset it again.
        if (const char* old = std::getenv("ZEF_USER_DIR"))
            m_Old = old;
        // The test's name is part of the path, so tests of this fixture running at the same time
        // in separate processes don't share a settings file.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("brantle_match_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Folder);
        setenv("ZEF_USER_DIR", m_Folder.c_str(), 1);
        MatchServiceForgetSettings();
    }
    void TearDown() override
    {
        if (m_Old.empty())
            unsetenv("ZEF_USER_DIR");
        else
            setenv("ZEF_USER_DIR", m_Old.c_str(), 1);
        // With an error code, remove_all reports a failed removal here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        MatchServiceForgetSettings();
    }
    void Write(const std::string& lines)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the settings are forgotten and read anew.
        std::ofstream(m_Folder / "settings.conf") << lines;
        MatchServiceForgetSettings();
    }
    std::filesystem::path m_Folder;
    std::string m_Old;
};
} // namespace

TEST_F(MatchServiceSettingsTest, WithoutAFileTodaysServiceStays)
{
    MatchPeerSettings peer;
    MatchPeerDefaultSettings(&peer);
    EXPECT_EQ(peer.ChatHost, "peerchat.meetline.net");
    EXPECT_EQ(peer.ChatPort, 6667);
    EXPECT_EQ(peer.PingPort, 13139);
    AvailabilityProbeSettings probe;
    AvailabilityProbeDefaultSettings(&probe);
    EXPECT_EQ(probe.Port, 27900);
    EXPECT_EQ(probe.HostOverride, "");
    ServerListSettings list;
    ServerListDefaultSettings(&list);
    EXPECT_EQ(list.MasterPort, 28910);
    EXPECT_EQ(list.MasterHostOverride, "");
    QueryReporterSettings report;
    QueryReporterDefaultSettings(&report);
    EXPECT_EQ(report.MasterPort, 27900);
    // The variable holds the caller's default beforehand. With no setting, MatchServiceText must
    // return false and leave it untouched.
    std::string key = "Qm71Zt";
    EXPECT_FALSE(MatchServiceText("SecretKey", &key));
    EXPECT_EQ(key, "Qm71Zt");
}

TEST_F(MatchServiceSettingsTest, TheUserFilePointsEveryPartAtAnotherService)
{
    // The values differ from the defaults and the ports from one another, so a part reading its
    // neighbour's setting fails: the probe and the reporter share 27900 by default but get 27901
    // and 27902 here. The chatport line is in lower case to show that names match whatever their
    // case.
    Write("# a stand-in on this machine\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\ChatHost = 127.0.0.1\n"
          "software\\quorvane\\vorple\\matchmaking\\chatport = 16667\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\PingPort = 14139\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\AvailabilityHost = 127.0.0.2\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\AvailabilityPort = 27901\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\MasterHost = localhost\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\MasterPort = 28911\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\ReportHost = 127.0.0.3\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\ReportPort = 27902\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\SecretKey = Zz99Yy\n");
    ErrorReportCapture reports;
    MatchPeerSettings peer;
    MatchPeerDefaultSettings(&peer);
    EXPECT_EQ(peer.ChatHost, "127.0.0.1");
    EXPECT_EQ(peer.ChatPort, 16667);
    EXPECT_EQ(peer.PingPort, 14139);
    AvailabilityProbeSettings probe;
    AvailabilityProbeDefaultSettings(&probe);
    EXPECT_EQ(probe.HostOverride, "127.0.0.2");
    EXPECT_EQ(probe.Port, 27901);
    ServerListSettings list;
    ServerListDefaultSettings(&list);
    EXPECT_EQ(list.MasterHostOverride, "localhost");
    EXPECT_EQ(list.MasterPort, 28911);
    QueryReporterSettings report;
    QueryReporterDefaultSettings(&report);
    EXPECT_EQ(report.MasterHostOverride, "127.0.0.3");
    EXPECT_EQ(report.MasterPort, 27902);
    std::string key = "Qm71Zt";
    EXPECT_TRUE(MatchServiceText("SecretKey", &key));
    EXPECT_EQ(key, "Zz99Yy");
    // The key's value must not turn up in any error report.
    EXPECT_EQ(reports.Occurrences("Zz99Yy"), 0);
}

TEST_F(MatchServiceSettingsTest, BadPortsAndHostsKeepTheDefaultAndSaySo)
{
    // Ports must lie in 1 to 65535, so 0 and 65536 fall just outside. "12ab" would pass as 12 if
    // reading stopped at the first letter, and the twenty nines don't fit in 64 bits. The hosts
    // cover a name with a space in it and a blank value.
    Write("SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\ChatPort = 0\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\MasterPort = 65536\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\ReportPort = 12ab\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\AvailabilityPort = -1\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\PingPort = 99999999999999999999\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\ChatHost = two words\n"
          "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\MasterHost = \n");
    // Set up before the first settings call, so that complaints made while the values are read get
    // counted.
    ErrorReportCapture reports;
    MatchPeerSettings peer;
    MatchPeerDefaultSettings(&peer);
    EXPECT_EQ(peer.ChatPort, 6667);
    EXPECT_EQ(peer.PingPort, 13139);
    EXPECT_EQ(peer.ChatHost, "peerchat.meetline.net");
    ServerListSettings list;
    ServerListDefaultSettings(&list);
    EXPECT_EQ(list.MasterPort, 28910);
    EXPECT_EQ(list.MasterHostOverride, "");
    QueryReporterSettings report;
    QueryReporterDefaultSettings(&report);
    EXPECT_EQ(report.MasterPort, 27900);
    AvailabilityProbeSettings probe;
    AvailabilityProbeDefaultSettings(&probe);
    EXPECT_EQ(probe.Port, 27900);
    // Each bad value must be reported exactly once, under its own name. MasterHost is not in the
    // list, so this test demands no report for the blank host.
    for (const char* name : {"ChatPort", "PingPort", "ChatHost", "MasterPort", "ReportPort", "AvailabilityPort"})
        EXPECT_EQ(reports.Occurrences(std::string("setting ") + name + " is not"), 1) << name;
}
