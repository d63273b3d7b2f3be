// Whole matches without a display, driven by recorded input: turns follow each other with their
// clocks, the next Grib of the other side takes each turn, a match ends with a winner, the state
// of a turn can be written out, and hostile input or level scripts leave a log line and a match
// that goes on or ends cleanly.
#include "tools/brantlematch/MatchDriver.h"
#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandKeywords.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/TriggerLogicEntity.h"
#include "code/brantle/weapons/BomberLogicEntity.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/platform/input/PlatInputSource.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/display/XCamera.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/InfoLogCapture.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int32_t DataInt(const char* name)
{
    int32_t value = -1;
    (void)ZNGetDataInt(name, &value); // a missing value reads -1
    return value;
}

// The value of "<key>=" in a turn-end line, as a number.
long long Field(const std::string& line, const std::string& key)
{
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 2);
}

// A value of each Grib in a turn-end line ("grib<n>=" lists them: 1 the team, 4 the weapon, 5 the
// energy).
std::vector<long long> GribValues(const std::string& line, int index)
{
    std::vector<long long> values;
    for (size_t at = line.find(" grib0="); at != std::string::npos; at = line.find(" grib", at + 1)) {
        size_t value = line.find('=', at) + 1;
        for (int comma = 0; comma < index && value != 0; ++comma)
            value = line.find(',', value) + 1;
        values.push_back(value != 0 ? std::atoll(line.c_str() + value) : -1);
    }
    return values;
}

// The walking of the standard input without its shots: a turn that plays its whole clock.
const char* const kWalkOnly = "*  600 Input.SomeInputFrom \"GribMoving\"\n"
                              "*  600 Input.MoveY 1.0\n"
                              "* 1400 Input.MoveY 0.0\n";

class MatchDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game finds its data folder in the folder it runs in.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        std::string error;
        ASSERT_TRUE(m_Options.Input.Parse(ReadText(MATCH_INPUT_PATH), &error)) << error;
        // Level scripts of the user's own (untrusted) come from here.
        m_UserFolder = std::filesystem::temp_directory_path() /
                       ("brantlematch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_UserFolder);
        if (const char* previous = std::getenv("ZEF_USER_DIR"))
            m_PreviousUserDir = previous;
        setenv("ZEF_USER_DIR", m_UserFolder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_PreviousUserDir.empty())
            unsetenv("ZEF_USER_DIR");
        else
            setenv("ZEF_USER_DIR", m_PreviousUserDir.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_UserFolder, ec);
        std::filesystem::current_path(m_Previous);
    }
    void AddInput(const std::string& lines)
    {
        std::string text = ReadText(MATCH_INPUT_PATH) + lines, error;
        ASSERT_TRUE(m_Options.Input.Parse(text, &error)) << error;
    }
    void UseInput(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(m_Options.Input.Parse(text, &error)) << error;
    }
    MatchResult Play()
    {
        MatchDriver driver;
        EXPECT_EQ(driver.Run(std::move(m_Options)), S_OK);
        return driver.GetResult();
    }

    MatchOptions m_Options;
    std::filesystem::path m_Previous;
    std::filesystem::path m_UserFolder;
    std::string m_PreviousUserDir;
};

// One suite per concern, so that each runs as a test of its own beside the others.
class MatchTurns : public MatchDriverTest
{
};
class MatchClocks : public MatchDriverTest
{
};
class MatchHostileInput : public MatchDriverTest
{
};
class MatchHostileScripts : public MatchDriverTest
{
};
class MatchState : public MatchDriverTest
{
};
class MatchShots : public MatchDriverTest
{
};
class MatchDestruction : public MatchDriverTest
{
protected:
    // A blast at the middle of the team's keep (the land coded "TM0<team>") reaching the given
    // share of the keep's bounding radius; it hurts and pushes no Grib.
    static void BlastKeep(int32_t team, float reach)
    {
        const std::string code = "TM0" + std::to_string(team);
        uint32_t key = 0;
        ASSERT_TRUE(ReadTextKey(code.c_str(), 0, &key));
        const LandscapeState& land = GetLandscapeState();
        for (const LandFramePseudoEntity* frame : land.Frames) {
            const uint16_t index = frame != nullptr ? frame->GetCodeIndex() : 0;
            if (index == 0 || index > land.CodeCount || land.CodeKeys[index] != key || frame->GetFrame() == nullptr)
                continue;
            const XBoundSphere& bounds = frame->GetFrame()->m_Bounds;
            const XVector3 centre = bounds.Centre - land.LandOffset;
            ExplosionMessage blast(centre, centre, XVector3{}, 0.0f, 0.0f, 0.0f, bounds.Radius * reach, 0.0f, 1000, 0,
                                   0);
            EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&blast)));
            return;
        }
        ADD_FAILURE() << "the level has no keep " << code;
    }
};

TEST_F(MatchTurns, TwoSidesOfTwoGribsTakeTurnsUntilOneSideWins)
{
    std::map<int32_t, int32_t> teamOfTurn, gribOfTurn;
    int32_t gribsAtStart = -1;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t) {
        if (turn > 0 && teamOfTurn.count(turn) == 0) {
            teamOfTurn[turn] = DataInt("CurrentTeamIndex");
            gribOfTurn[turn] = DataInt("ActiveGribIndex");
        }
        if (turn == 1 && gribsAtStart < 0) {
            gribsAtStart = 0;
            for (int32_t slot = 0; slot < kGribSlotCount; ++slot)
                gribsAtStart += GetGrib(slot) != nullptr ? 1 : 0;
        }
    };
    const MatchResult result = Play();
    ASSERT_EQ(result.Outcome.rfind("win ", 0), 0u) << result.Outcome;
    ASSERT_GE(result.Turns, 4);
    ASSERT_EQ(result.Lines.size(), size_t(result.Turns));
    EXPECT_EQ(gribsAtStart, 4);
    // The level's mines may already have taken a Grib in the first turn.
    EXPECT_GE(Field(result.Lines[0], "gribs"), 1) << result.Lines[0];
    EXPECT_LE(Field(result.Lines[0], "gribs"), 4) << result.Lines[0];
    for (int32_t turn = 1; turn <= result.Turns; ++turn) {
        const std::string& line = result.Lines[size_t(turn - 1)];
        EXPECT_EQ(line.rfind("turn " + std::to_string(turn) + " time=", 0), 0u) << line;
        EXPECT_NE(line.find(" land="), std::string::npos) << line;
        EXPECT_EQ(Field(line, "grib"), gribOfTurn[turn]) << line;
        if (turn > 1) {
            // The sides take turns, and a side's Gribs take its turns in order.
            EXPECT_NE(teamOfTurn[turn], teamOfTurn[turn - 1]) << "turn " << turn;
            EXPECT_GT(Field(line, "time"), Field(result.Lines[size_t(turn - 2)], "time"));
        }
        if (turn > 2 && Field(result.Lines[size_t(turn - 3)], "gribs") == 4) {
            EXPECT_NE(gribOfTurn[turn], gribOfTurn[turn - 2]) << "turn " << turn;
        }
    }
    // The shots hurt Gribs, carve the land and kill: the side left standing wins, and the game
    // ends its own way, back to the front end, naming the winner.
    bool hurt = false, carved = false;
    for (int32_t turn = 1; turn <= result.Turns; ++turn) {
        const std::string& line = result.Lines[size_t(turn - 1)];
        for (long long energy : GribValues(line, 5))
            hurt = hurt || (energy > 0 && energy < 100);
        if (turn > 1)
            carved = carved || line.substr(line.find(" land=")) !=
                                   result.Lines[size_t(turn - 2)].substr(result.Lines[size_t(turn - 2)].find(" land="));
    }
    EXPECT_TRUE(hurt);
    EXPECT_TRUE(carved);
    const std::string& last = result.Lines.back();
    ASSERT_GE(Field(last, "gribs"), 1);
    EXPECT_LT(Field(last, "gribs"), 4);
    for (long long team : GribValues(last, 1))
        EXPECT_EQ(result.Outcome, "win " + std::to_string(team)) << last;
    EXPECT_TRUE(result.GameEnded);
    EXPECT_FALSE(result.Winner.empty());
}

TEST_F(MatchClocks, TheHotSeatLastsUntilTheFirstInputAndTheTurnClockEndsTheTurn)
{
    UseInput(kWalkOnly);
    m_Options.MaxTurns = 1;
    struct Sample
    {
        uint32_t Ms;
        int32_t HotSeat, Turn;
    };
    std::vector<Sample> samples;
    std::map<int32_t, int32_t> hotSeatAtStart;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        if (turn == 1)
            samples.push_back({ms, DataInt("HotSeatTimeRemaining"), DataInt("TurnTimeRemaining")});
        if (turn > 0 && hotSeatAtStart.count(turn) == 0)
            hotSeatAtStart[turn] = DataInt("HotSeatTimeRemaining");
    };
    const int32_t turnTime = 30000; // the default scheme's
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 1);
    ASSERT_GT(samples.size(), 100u);
    // The input stream's first input comes 600 ms into the turn.
    const uint32_t input = 600;
    for (const Sample& s : samples) {
        if (s.Ms < input) {
            EXPECT_GT(s.HotSeat, 0) << s.Ms;
            EXPECT_EQ(s.Turn, 0) << s.Ms;
        } else if (s.Ms >= input + 60 && s.Turn > 0) {
            EXPECT_EQ(s.HotSeat, 0) << s.Ms;
            // The turn clock runs from its full length in step with the game's time.
            EXPECT_NEAR(double(s.Turn), double(turnTime - int32_t(s.Ms - input)), 60.0) << s.Ms;
        }
    }
    // The turn ends once its clock has run out (and nothing moves any more).
    const long long end = Field(result.Lines[0], "time");
    const long long start = end - (long long)samples.back().Ms;
    EXPECT_GE(end - start, input + turnTime);
    EXPECT_LE(end - start, input + turnTime + 5000);
    EXPECT_GT(hotSeatAtStart[1], 0);
}

TEST_F(MatchClocks, AfterAShotTheRetreatClockEndsTheTurnAndAFirePressMeanwhileChangesNothing)
{
    // The first turn's bazooka leaves as the fire key is let go at 7,500 ms and goes off at once;
    // the retreat clock then runs for three seconds, and the player presses fire again in it.
    m_Options.MaxTurns = 2;
    AddInput("1 10000 Input.FirePressed\n1 10300 Input.FireReleased\n");
    int32_t retreatBeforePress = -1, retreatAfterPress = -1, retreatStart = -1;
    // The level's mines are payloads too: shells are counted above the count the turn began with.
    int launched = 0, payloadsAfterPress = -1, mines = -1;
    uint32_t retreatFrom = 0;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        if (turn != 1)
            return;
        if (mines < 0)
            mines = ParabolicPayloadLogicEntity::sClass.GetLiveCount();
        const int32_t retreat = DataInt("RetreatTimeRemaining");
        launched = std::max(launched, ParabolicPayloadLogicEntity::sClass.GetLiveCount() - mines);
        if (retreatFrom == 0 && retreat > 0) {
            retreatFrom = ms;
            retreatStart = retreat;
        }
        if (ms == 10000)
            retreatBeforePress = retreat;
        else if (ms == 10100)
            retreatAfterPress = retreat;
        else if (ms == 10400)
            payloadsAfterPress = ParabolicPayloadLogicEntity::sClass.GetLiveCount() - mines;
    };
    InfoLogCapture log;
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 2) << result.Outcome;
    EXPECT_EQ(launched, 1) << "the fire key launched the bazooka's shell";
    ASSERT_GT(retreatFrom, 7500u);
    ASSERT_GT(retreatBeforePress, 0) << "the press comes in the retreat time";
    // The press in the retreat time fires nothing: the retreat clock runs on, not started again.
    EXPECT_EQ(retreatAfterPress, retreatBeforePress - 100);
    EXPECT_EQ(payloadsAfterPress, 0);
    // The log says so, once.
    const std::string text = log.Text();
    const std::string line = "TimerLogicEntity: Input.FirePressed in the retreat time (";
    const size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    const long long left = std::atoll(text.c_str() + first + line.size());
    EXPECT_LE(left, retreatBeforePress);
    EXPECT_GE(left, retreatBeforePress - 20);
    EXPECT_EQ(text.compare(text.find(')', first), 29, "); the retreat clock runs on\n"), 0) << text.substr(first);
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "once a retreat";
    EXPECT_EQ(DataInt("RetreatTimeRemaining"), -1) << "the game is gone after the run";
    // The turn ended through the retreat clock, long before its own clock would have run out.
    const long long turnEnd = Field(result.Lines[0], "time");
    EXPECT_LT(turnEnd, 30000) << result.Lines[0];
    EXPECT_GT(turnEnd, int64_t(retreatFrom) + retreatStart - 200) << result.Lines[0];
}

TEST_F(MatchHostileInput, AWeaponThePanelDoesNotHaveIsRefusedAndTheTurnGoesOn)
{
    m_Options.MaxTurns = 1;
    AddInput("1 2900 Weapon.DelayedPanelChanged 999\n1 2950 Weapon.DelayedPanelChanged -5\n");
    ErrorReportCapture errors;
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 1) << result.Outcome;
    EXPECT_NE(errors.Text().find("the weapon panel has no weapon 999"), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find("the weapon panel has no weapon -5"), std::string::npos) << errors.Text();
    // The bazooka chosen before is the Grib's weapon still, and it was fired.
    EXPECT_EQ(GribValues(result.Lines[0], 4)[0], 1) << result.Lines[0];
}

TEST_F(MatchHostileInput, InputForAGribThatHasDiedGoesNowhereAndTheMatchGoesOn)
{
    m_Options.MaxTurns = 2;
    bool killed = false;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        // The active Grib dies just before its player's input (walking and aiming) arrives.
        if (turn == 1 && ms >= 560 && !killed && GetActiveGrib() != nullptr) {
            killed = true;
            int16_t id = -1;
            ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Grib.TimeToDie", &id), S_OK);
            TaskMessage die{uint16_t(id)};
            (void)GetActiveGrib()->HandleMessage(&die); // the Grib's own handling; its death shows below
        }
    };
    InfoLogCapture log;
    const MatchResult result = Play();
    ASSERT_TRUE(killed);
    ASSERT_EQ(result.Turns, 2) << result.Outcome;
    EXPECT_EQ(Field(result.Lines[1], "gribs"), 3) << result.Lines[1];
    // The dying Grib's walking and aiming change nothing, which the log says once.
    const std::string text = log.Text();
    const std::string line = "moves no Grib: the turn's Grib (slot 0) is dying";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "once a turn";
}

TEST_F(MatchHostileScripts, ALevelScriptRuleThatFailsIsLoggedAndTheMatchGoesOn)
{
    std::ofstream(m_UserFolder / "stdfault.lua") << "function Initialise()\n"
                                                    "    lib_StartStandardGame()\n"
                                                    "end\n"
                                                    "function TurnEnded()\n"
                                                    "    SendMessage(\"GameLogic.Turn.Ended\")\n"
                                                    "    if lib_turns == 2 then\n"
                                                    "        error(\"a fault in the second turn\")\n"
                                                    "    end\n"
                                                    "end\n";
    m_Options.Script = "stdfault";
    m_Options.MaxTurns = 3;
    ErrorReportCapture errors;
    const MatchResult result = Play();
    EXPECT_EQ(result.Turns, 3) << result.Outcome;
    EXPECT_EQ(result.Outcome, "turn limit");
    EXPECT_EQ(result.Commentaries, 1u);
    EXPECT_NE(errors.Text().find("Level script: TurnEnded failed in turn 2: stdfault:7: a fault in the second turn"),
              std::string::npos)
        << errors.Text();
}

// A level script that puts one line on the commentary again and again floods no log: each text is
// logged the first time and then at its 10th, 100th, ... time with the count, so a hundred
// thousand lines leave a few hundred bytes; every line still counts.
TEST_F(MatchHostileScripts, ALevelScriptRepeatingACommentaryLineIsLoggedOnceWithItsCount)
{
    std::ofstream(m_UserFolder / "stdchatty.lua")
        << "function Initialise()\n"
           "    lib_StartStandardGame()\n"
           "    for i = 1, 100000 do SendStringMessage(\"CommentaryPanel.DebugText\", \"chatter\") end\n"
           "    SendStringMessage(\"CommentaryPanel.DebugText\", \"once\")\n"
           "end\n"
           "function TurnEnded()\n"
           "    SendMessage(\"GameLogic.Turn.Ended\")\n"
           "end\n";
    m_Options.Script = "stdchatty";
    m_Options.MaxTurns = 1;
    ErrorReportCapture errors;
    const MatchResult result = Play();
    EXPECT_EQ(result.Commentaries, 100001u) << result.Outcome;
    std::istringstream lines(errors.Text());
    std::vector<std::string> said;
    size_t bytes = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Match: the game says: ") != std::string::npos) {
            said.push_back(line.substr(line.find("Match: the game says: ")));
            bytes += line.size() + 1;
        }
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Match: the game says: chatter",
                        "Match: the game says: chatter (said 10 times)",
                        "Match: the game says: chatter (said 100 times)",
                        "Match: the game says: chatter (said 1000 times)",
                        "Match: the game says: chatter (said 10000 times)",
                        "Match: the game says: chatter (said 100000 times)",
                        "Match: the game says: once",
                    }))
        << errors.Text();
    EXPECT_LT(bytes, 400u);
}

TEST_F(MatchHostileScripts, ALevelScriptThatRunsForeverIsStoppedAndTheMatchEndsCleanly)
{
    std::ofstream(m_UserFolder / "stdloop.lua") << "function Initialise()\n"
                                                   "    lib_StartStandardGame()\n"
                                                   "end\n"
                                                   "function TurnEnded()\n"
                                                   "    SendMessage(\"GameLogic.Turn.Ended\")\n"
                                                   "    if lib_turns == 2 then\n"
                                                   "        while true do end\n"
                                                   "    end\n"
                                                   "end\n";
    m_Options.Script = "stdloop";
    ErrorReportCapture errors;
    const MatchResult result = Play();
    EXPECT_EQ(result.Turns, 2);
    EXPECT_EQ(result.Outcome, "script stopped");
    EXPECT_TRUE(result.GameEnded) << "the game ended its own way once the player quit it";
    EXPECT_NE(errors.Text().find("SCRIPT ERROR: script ran for too long"), std::string::npos) << errors.Text();
}

TEST_F(MatchState, TheStateOfATurnNamesTheLandTheScheduleEveryGribAndTheInventories)
{
    m_Options.MaxTurns = 1;
    m_Options.DumpTurn = 1;
    const std::filesystem::path path = m_UserFolder / "state.txt";
    m_Options.DumpPath = path.string();
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 1);
    const std::string state = ReadText(path);
    EXPECT_EQ(state.rfind(result.Lines[0] + "\n", 0), 0u);
    for (const char* part :
         {"\nland checksum ", "\nlogic random ", "\nschedule\n", "ZNGribLogicEntity", "\ngrib ", "<GribDataContainer",
          "<Position x=", "\ninventory grib ", "\ninventory team 1 ", "\ninventory alliance 0 "})
        EXPECT_NE(state.find(part), std::string::npos) << part;
    const std::string land = result.Lines[0].substr(result.Lines[0].find(" land=") + 6);
    EXPECT_NE(state.find("\nland checksum " + land + "\n"), std::string::npos) << land;
}

TEST_F(MatchHostileInput, InputNamingNoMessageOfTheGameStopsTheRun)
{
    AddInput("2 100 Input.NoSuchKey\n");
    ErrorReportCapture errors;
    const MatchResult result = Play();
    EXPECT_EQ(result.Outcome, "bad input");
    EXPECT_EQ(result.Turns, 1);
    EXPECT_NE(errors.Text().find("the game has no message Input.NoSuchKey"), std::string::npos) << errors.Text();
}

} // namespace

// The destruction game's level and script: every keep starts whole; a blast that takes part of a
// keep lowers its team's counter, and when a keep is gone the turn's end decides the match for the
// team with the most of its keep left.
TEST_F(MatchDestruction, TheCountersFollowTheKeepsAndTheFirstKeepLostEndsTheMatch)
{
    UseInput(kWalkOnly);
    m_Options.Level = "Strongholds";
    m_Options.Script = "destruct";
    m_Options.MaxTurns = 6;
    std::map<int32_t, std::vector<int32_t>> countersAtStart;
    bool partial = false, gone = false;
    int32_t afterPartial = -1, lostKeep = -1;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        if (gone && lostKeep != 0)
            lostKeep = DataInt("HUD.Counter.Team01"); // once 0 it stays, whatever the end of game clears
        if (turn > 0 && countersAtStart.count(turn) == 0)
            for (const char* counter :
                 {"HUD.Counter.Team00", "HUD.Counter.Team01", "HUD.Counter.Team02", "HUD.Counter.Team03"})
                countersAtStart[turn].push_back(DataInt(counter));
        if (turn == 1 && ms >= 2000 && !partial) {
            partial = true;
            BlastKeep(0, 0.5f);
        } else if (turn == 1 && ms >= 3000 && afterPartial < 0) {
            afterPartial = DataInt("HUD.Counter.Team00");
        } else if (turn == 2 && ms >= 2000 && !gone) {
            gone = true;
            BlastKeep(1, 1.5f);
        }
    };
    const MatchResult result = Play();
    ASSERT_TRUE(partial && gone) << result.Outcome;
    EXPECT_EQ(countersAtStart[1], (std::vector<int32_t>{100, 100, 100, 100}));
    EXPECT_GT(afterPartial, 0);
    EXPECT_LT(afterPartial, 100);
    EXPECT_EQ(countersAtStart[2], (std::vector<int32_t>{afterPartial, 100, 100, 100}));
    EXPECT_EQ(lostKeep, 0);
    EXPECT_EQ(result.Turns, 2);
    EXPECT_EQ(result.Outcome, "win 0");
    EXPECT_TRUE(result.GameEnded);
    EXPECT_EQ(result.Commentaries, 0u);
}

// The destruction level's objective: a supply cache on the hill top. The first Grib to reach it
// takes it, and its side gets one airstrike more; the cache is gone then, and no other side gains.
TEST_F(MatchDestruction, TheFirstGribToReachTheHillsCacheTakesAnAirstrikeForItsSide)
{
    UseInput(kWalkOnly);
    m_Options.Level = "Strongholds";
    m_Options.Script = "destruct";
    m_Options.MaxTurns = 2;
    int32_t caches = -1, cachesAfter = -1, group = -1;
    std::vector<int32_t> before, after;
    float radius = 0.0f;
    const auto airstrikes = [] {
        std::vector<int32_t> counts;
        for (int32_t g = 0; g < 4; ++g) {
            const WeaponInventory* stock = ZNGetAllianceInventory(g);
            counts.push_back(stock != nullptr ? int32_t(stock->GetAirstrike()) : -100);
        }
        return counts;
    };
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        GameLogicService* rules = GameLogicService::Get();
        if (turn != 1 || rules == nullptr)
            return;
        if (ms >= 2000 && before.empty()) {
            caches = int32_t(rules->GetTriggerCount());
            const auto* cache = caches == 1 ? dynamic_cast<const TriggerLogicEntity*>(rules->GetTrigger(0)) : nullptr;
            const GribDataContainer* grib = GetActiveGribData();
            ASSERT_NE(cache, nullptr);
            ASSERT_NE(grib, nullptr);
            radius = cache->GetRadius();
            group = int32_t(ZNGetTeamData(grib->GetTeamIndex())->GetAlliedGroup());
            before = airstrikes();
            // The turn's Grib comes down onto the cache, as if it had walked there.
            GameDataWriteHandle edit;
            EditActiveGribData(&edit)->SetPosition(cache->GetPosition() + XVector3{0.0f, 5.0f, 0.0f});
        } else if (ms >= 3000 && after.empty() && !before.empty()) {
            after = airstrikes();
            cachesAfter = int32_t(rules->GetTriggerCount());
        }
    };
    const MatchResult result = Play();
    ASSERT_EQ(caches, 1) << "the level script placed its cache";
    EXPECT_FLOAT_EQ(radius, 20.0f);
    ASSERT_EQ(after.size(), 4u) << result.Outcome;
    ASSERT_GE(group, 0);
    ASSERT_LT(group, 4);
    EXPECT_EQ(cachesAfter, 0) << "taken, the cache is gone";
    for (int32_t g = 0; g < 4; ++g)
        EXPECT_EQ(after[size_t(g)], before[size_t(g)] + (g == group ? 1 : 0)) << "allied group " << g;
    EXPECT_EQ(result.Commentaries, 0u);
}

namespace {

class MatchRules : public MatchDriverTest
{
protected:
    // A blast of the given damage right where the Grib stands: no push, no crater.
    static void Hurt(int32_t slot, float damage)
    {
        const GribDataContainer* grib = ZNGetGribData(slot);
        ASSERT_NE(grib, nullptr);
        const XVector3 at = grib->GetPosition();
        ExplosionMessage blast(at, at, XVector3{}, damage, 0.0f, 30.0f, 0.0f, 0.0f, 1000, 0, 0);
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&blast)));
    }
    // A live Grib of the team (or, with other set, of another team), -1 when none.
    static int32_t GribOf(int32_t team, bool other)
    {
        for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
            const GribDataContainer* d = ZNGetGribData(slot);
            if (GetGrib(slot) != nullptr && d != nullptr && d->GetActive() && d->GetEnergy() > 0 &&
                (int32_t(d->GetTeamIndex()) == team) != other)
                return slot;
        }
        return -1;
    }
};

// Two bazooka shots out over the sea, past the level's edge: each Grib turns away from the land,
// aims up a little and fires at full charge (the game fires by itself as the charge is full).
const char* const kShotsOffTheLevel = "*  600 Input.SomeInputFrom \"GribMoving\"\n"
                                      "1  600 Input.AimMouse 400 0\n"
                                      "2  600 Input.AimMouse -300 0\n"
                                      "* 1500 Input.AimMouse 0 0\n"
                                      "* 2800 Weapon.DelayedPanelChanged 1\n"
                                      "* 3000 Input.AimUpPressed\n"
                                      "* 3400 Input.AimUpReleased\n"
                                      "* 4000 Input.FirePressed\n"
                                      "* 7000 Input.FireReleased\n";

// A shot that leaves the level is followed to its end as one that goes off on the land is: the
// shot camera has the shell from its launch until it is gone, the log says where it went down
// ("sank ... out of the level", as "went off" says where a blast was), the view rests there, and
// once the rules know the turn's shot hurt nobody the Gribs say it missed (the second turn's: the
// first turn of a match is never called boring).
TEST_F(MatchShots, AShotOffTheLevelIsFollowedToItsEndInTheSeaAndSaidToHaveMissed)
{
    UseInput(kShotsOffTheLevel);
    m_Options.MaxTurns = 2;
    int32_t mines = -1;
    std::map<int32_t, int> flying, followed;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t) {
        if (turn < 1)
            return;
        if (mines < 0)
            mines = ParabolicPayloadLogicEntity::sClass.GetLiveCount();
        if (ParabolicPayloadLogicEntity::sClass.GetLiveCount() <= mines)
            return;
        ++flying[turn];
        const CameraManagerService* cameras = CameraManagerService::Get();
        if (cameras != nullptr && cameras->GetLogicalCameraKind() == kCameraKindTrack)
            ++followed[turn];
    };
    InfoLogCapture log;
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 2) << result.Outcome;
    const std::string text = log.Text();
    size_t at = 0;
    for (int32_t turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        // A flight of seconds, the camera on it all the way but for the step that serves its request.
        EXPECT_GT(flying[turn], 100);
        EXPECT_GE(followed[turn], flying[turn] - 2);
        const size_t from = text.find("TrackCamera: task ", at);
        const size_t sank = text.find("PayloadLogicEntity: kWeaponBazooka sank at (", at);
        ASSERT_NE(from, std::string::npos) << text.substr(at);
        ASSERT_NE(sank, std::string::npos) << text.substr(at);
        EXPECT_LT(from, sank);
        EXPECT_EQ(text.find("went off", at) < sank, false) << "the shell went down in the sea";
        const std::string sankLine = text.substr(sank, text.find('\n', sank) - sank);
        EXPECT_NE(sankLine.find("), out of the level"), std::string::npos) << sankLine;
        const size_t rests = text.find("is gone; the view rests on (", sank);
        ASSERT_NE(rests, std::string::npos) << text.substr(sank);
        // The view rests where the shell went down (it sank on a way there).
        float sx = 0, sy = 0, sz = 0, rx = 0, ry = 0, rz = 0;
        ASSERT_EQ(
            std::sscanf(text.c_str() + sank, "PayloadLogicEntity: kWeaponBazooka sank at (%f, %f, %f", &sx, &sy, &sz),
            3);
        ASSERT_EQ(std::sscanf(text.c_str() + rests, "is gone; the view rests on (%f, %f, %f", &rx, &ry, &rz), 3);
        EXPECT_LT(std::hypot(rx - sx, rz - sz), 200.0f) << sankLine;
        at = rests + 1;
    }
    EXPECT_NE(text.find("TimerLogicEntity: the turn's shot hurt nobody; the Gribs say it missed"), std::string::npos);
}

// A keyboard and a mouse whose keys the test presses and lets go, as a player's would be: the
// match reads them as it reads a machine's devices, through the game's own key bindings.
class PressedKeys final : public PlatInputSource
{
public:
    void Press(uint32_t scanCode, bool down) { m_Pending.push_back({scanCode, down}); }

    uint32_t GetDeviceCount() const override { return 2; }
    bool IsAttached(uint32_t device) const override { return device < 2; }
    bool GetDeviceInfo(uint32_t device, PlatDeviceInfo& info) const override
    {
        if (device >= 2)
            return false;
        info = PlatDeviceInfo();
        info.type = device == 0 ? PlatDeviceType::Keyboard : PlatDeviceType::Mouse;
        info.deviceNumber = device;
        info.name = device == 0 ? "Test keyboard" : "Test mouse";
        return true;
    }
    bool GetDeviceState(uint32_t device, PlatDeviceState& state) const override
    {
        if (device >= 2)
            return false;
        state = PlatDeviceState();
        if (device == 0)
            for (const auto& [code, down] : m_Held)
                state.buttons[code] = down ? 1 : 0;
        return true;
    }
    PlatReadStatus ReadEvents(uint32_t device, PlatInputEvent* events, size_t capacity, size_t& count) override
    {
        count = 0;
        if (device >= 2)
            return PlatReadStatus::NoDevice;
        while (device == 0 && count < capacity && !m_Pending.empty()) {
            const auto [code, down] = m_Pending.front();
            m_Pending.erase(m_Pending.begin());
            m_Held[code] = down;
            PlatInputEvent& event = events[count++];
            event = PlatInputEvent();
            event.deviceType = PlatDeviceType::Keyboard;
            event.objectKind = PlatObjectKind::Button;
            event.objectCode = code;
            event.data = down ? 1 : 0;
        }
        return PlatReadStatus::Ok;
    }
    uint32_t GetHotplugSerial() const override { return 0; }
    bool GetObjectName(uint32_t, PlatObjectKind, uint32_t, std::string&) const override { return false; }

private:
    std::vector<std::pair<uint32_t, bool>> m_Pending;
    std::map<uint32_t, bool> m_Held;
};

// The keys of the default controls (the game's scan codes): fire and the overview.
constexpr uint32_t kKeySpace = 57;
constexpr uint32_t kKeyB = 48;

// An airstrike called in with the keys the Controls page lists: fire alone, over the Grib's
// shoulder, is refused (the target is picked from above); holding the overview key (B) takes
// the player to the view the cursor picks its target in, and fire there calls the strike in.
TEST_F(MatchShots, AnAirstrikeIsCalledInWithTheOverviewKeyHeldAndFire)
{
    UseInput("1 2800 Weapon.DelayedPanelChanged 4\n");
    m_Options.MaxTurns = 1;
    PressedKeys keys;
    m_Options.Devices = &keys;
    bool bomberBeforeOverview = false, bomber = false;
    int32_t kindHeld = -1, kindAfter = -1;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        if (turn != 1)
            return;
        const CameraManagerService* cameras = CameraManagerService::Get();
        const int32_t kind = cameras != nullptr ? cameras->GetLogicalCameraKind() : -1;
        if (BomberLogicEntity::sClass.GetLiveCount() > 0)
            (ms < 4000 ? bomberBeforeOverview : bomber) = true;
        switch (ms) {
        case 3000:
        case 4500:
            keys.Press(kKeySpace, true);
            break;
        case 3100:
        case 4600:
            keys.Press(kKeySpace, false);
            break;
        case 4000:
            keys.Press(kKeyB, true);
            break;
        case 4400:
            kindHeld = kind;
            break;
        case 5500:
            keys.Press(kKeyB, false);
            break;
        case 6000:
            kindAfter = kind;
            break;
        default:
            break;
        }
    };
    InfoLogCapture log;
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 1) << result.Outcome;
    EXPECT_FALSE(bomberBeforeOverview) << "fire over the shoulder picks no target";
    EXPECT_EQ(kindHeld, int32_t(kCameraKindBlimp)) << "the overview key shows the view from above";
    EXPECT_TRUE(bomber) << "fire in the overview calls the strike in";
    EXPECT_NE(kindAfter, int32_t(kCameraKindBlimp)) << "letting go of the key leaves the overview";
    EXPECT_NE(log.Text().find("PayloadLogicEntity: kWeaponAirstrike "), std::string::npos) << "its bombs fell";
}

// Every turn starts over the active Grib's shoulder: from its first step the turn's camera sits
// behind the Grib and looks the way it faces, whichever way the Grib before it faced. (The Grib of
// each turn here does nothing but skip its go, so nothing turns it meanwhile.)
TEST_F(MatchShots, EveryTurnStartsBehindTheActiveGribLookingTheWayItFaces)
{
    UseInput("*  600 Input.SomeInputFrom \"GribMoving\"\n"
             "* 2800 Weapon.DelayedPanelChanged 38\n"
             "* 3200 Input.FirePressed\n"
             "* 3300 Input.FireReleased\n");
    m_Options.MaxTurns = 8;
    std::map<int32_t, std::vector<std::string>> views;
    std::map<int32_t, int> behind, sampled;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        // From the first camera step after the turn's start.
        if (turn < 1 || ms < 20 || ms > 2000)
            return;
        const CameraManagerService* cameras = CameraManagerService::Get();
        const LogicalCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
        const GribDataContainer* grib = GetActiveGribData();
        if (camera == nullptr || grib == nullptr)
            return;
        const float yaw = grib->GetOrientation().y;
        const XVector3 faces{std::sin(yaw), 0.0f, std::cos(yaw)};
        const XVector3 from = camera->Position - grib->GetPosition();
        const XVector3 look = camera->Target - camera->Position;
        const float flat = std::sqrt(look.x * look.x + look.z * look.z);
        const float along = from.x * faces.x + from.z * faces.z;
        const float looking = flat > 0.0f ? (look.x * faces.x + look.z * faces.z) / flat : 0.0f;
        ++sampled[turn];
        if (cameras->GetLogicalCameraKind() == kCameraKindShoulder && along < 0.0f && looking > 0.7f)
            ++behind[turn];
        else if (views[turn].size() < 3)
            views[turn].push_back("at " + std::to_string(ms) + " ms: camera kind " +
                                  std::to_string(cameras->GetLogicalCameraKind()) + ", " + std::to_string(along) +
                                  " along the Grib's heading, looking " + std::to_string(looking));
    };
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 8) << result.Outcome;
    for (int32_t turn = 1; turn <= 8; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        EXPECT_GT(sampled[turn], 50);
        EXPECT_EQ(behind[turn], sampled[turn]) << ::testing::PrintToString(views[turn]);
    }
}

// Without a display the match leaves the world camera where the phase put it, while the match's
// own camera follows the turns.
TEST_F(MatchShots, WithoutADisplayTheWorldCameraIsNotPlaced)
{
    UseInput("*  600 Input.SomeInputFrom \"GribMoving\"\n"
             "* 2800 Weapon.DelayedPanelChanged 38\n"
             "* 3200 Input.FirePressed\n"
             "* 3300 Input.FireReleased\n");
    m_Options.MaxTurns = 3;
    int frames = 0, worldMoved = 0, logicalMoved = 0;
    bool first = true;
    XVector3 world0{}, logical0{};
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t) {
        if (turn < 1)
            return;
        AppData* data = ZNPeekAppData();
        const CameraManagerService* cameras = CameraManagerService::Get();
        const LogicalCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
        ASSERT_TRUE(data != nullptr && data->WorldCamera.Get() != nullptr && camera != nullptr);
        const XVector3 world =
            static_cast<XCamera*>(static_cast<ZefObjectBase*>(data->WorldCamera.Get()))->GetPosition();
        if (first) {
            world0 = world;
            logical0 = camera->Position;
            first = false;
        }
        worldMoved += world == world0 ? 0 : 1;
        logicalMoved += camera->Position == logical0 ? 0 : 1;
        ++frames;
    };
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 3) << result.Outcome;
    EXPECT_GT(frames, 100);
    EXPECT_EQ(worldMoved, 0);
    EXPECT_GT(logicalMoved, 0) << "the match's camera follows the turns";
}

// Without a display the loading screen's section (its pictures and the screen font) is never
// loaded: not at the start, not while the match is played.
TEST_F(MatchShots, WithoutADisplayTheLoadingScreensSectionStaysUnloaded)
{
    UseInput("*  600 Input.SomeInputFrom \"GribMoving\"\n"
             "* 2800 Weapon.DelayedPanelChanged 38\n"
             "* 3200 Input.FirePressed\n"
             "* 3300 Input.FireReleased\n");
    m_Options.MaxTurns = 2;
    int frames = 0, sectionLoaded = 0, fontLoaded = 0;
    m_Options.BeforeFrame = [&](int32_t, uint32_t) {
        XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        if (resources == nullptr)
            return;
        bool loaded = true;
        ASSERT_EQ(resources->IsSectionLoaded(SectionId(0), &loaded), S_OK);
        sectionLoaded += loaded ? 1 : 0;
        XResourceDescriptor* font = resources->FindResource("FE.Font");
        fontLoaded += font != nullptr && font->IsLoaded() ? 1 : 0;
        ++frames;
    };
    const MatchResult result = Play();
    ASSERT_EQ(result.Turns, 2) << result.Outcome;
    EXPECT_GT(frames, 100);
    EXPECT_EQ(sectionLoaded, 0);
    EXPECT_EQ(fontLoaded, 0);
}

// The praise of a good shot in a real match: the standard script asks for it once the turn's
// shots have settled; the rules give it for a turn that hurt the enemy by more than the threshold
// (50), once, and not for one that hurt the turn's own side as much.
TEST_F(MatchRules, AShotThatHurtsTheEnemyWellIsPraisedOnceAndOneThatHurtsItsOwnSideIsNot)
{
    UseInput(kWalkOnly);
    m_Options.MaxTurns = 3;
    ZefPtr<LogicAlpha> ear;
    std::vector<MessageInterestHolder> interests;
    std::map<int32_t, int> praised;
    int32_t turnNow = 0;
    bool enemyHurt = false, ownHurt = false;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        turnNow = turn;
        if (turn == 3 && ear) {
            // Heard enough: the ear leaves while the game it listens to is still there.
            interests.clear();
            ZefGetTaskManager()->RemoveTask(ear->GetTaskId());
            ear.Reset();
        }
        if (turn == 1 && !ear && interests.empty()) {
            ear = MakeTask<LogicAlpha>("ear");
            ear->m_Log = false;
            ear->m_OnMessage = [&](auto*, TaskMessage* message) {
                if (!interests.empty() && interests.front() && message->GetId() == interests.front()->GetMessageId())
                    ++praised[turnNow];
                return S_OK;
            };
            ASSERT_NE(ZefGetTaskManager()->AddTask(ear.Get()), kNoTask);
            interests.emplace_back();
            ASSERT_TRUE(ZefSucceeded(ZNRegisterInterest(ear.Get(), "Grib.GoodShot", &interests.back())));
        }
        const GribDataContainer* active = GetActiveGribData();
        if (active == nullptr || ms < 2000)
            return;
        if (turn == 1 && !enemyHurt) {
            enemyHurt = true;
            Hurt(GribOf(active->GetTeamIndex(), true), 80.0f);
        } else if (turn == 2 && !ownHurt) {
            ownHurt = true;
            Hurt(GribOf(active->GetTeamIndex(), false), 80.0f);
        }
    };
    const MatchResult result = Play();
    ASSERT_TRUE(enemyHurt && ownHurt) << result.Outcome;
    ASSERT_TRUE(interests.empty()) << result.Outcome;
    ASSERT_GE(result.Turns, 2) << result.Outcome;
    EXPECT_EQ(praised[1], 1) << "the enemy lost 80: praised once";
    EXPECT_EQ(praised[2], 0) << "the turn's own side lost 80: no praise";
    EXPECT_EQ(praised[0], 0);
}

// Poison and abduction in a real match: the rules take their toll once a turn, at its end, with
// the rest of the turn's damage. A poisoned Grib loses its poison rate at every turn's end; an
// abducted one takes its abduction damage at the first turn end after it was taken.
TEST_F(MatchRules, APoisonedGribLosesItsRateAtEveryTurnEndAndAnAbductedOneTakesItsDamage)
{
    UseInput(kWalkOnly);
    m_Options.MaxTurns = 3;
    static MessageNameHandle poison("Grib.Poison", MessageNameHandle::kStatic);
    int32_t sick = -1, abducted = -1;
    std::map<int32_t, int32_t> sickEnergy, abductedEnergy;
    int32_t rate = 0;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        if (sick >= 0 && sickEnergy.count(turn) == 0) {
            sickEnergy[turn] = ZNGetGribData(sick)->GetEnergy();
            abductedEnergy[turn] = ZNGetGribData(abducted)->GetEnergy();
        }
        const GribDataContainer* active = GetActiveGribData();
        if (turn != 1 || sick >= 0 || active == nullptr || ms < 2000)
            return;
        sick = GribOf(active->GetTeamIndex(), true);
        const int32_t activeSlot = DataInt("ActiveGribIndex");
        for (int32_t slot = 0; slot < kGribSlotCount && abducted < 0; ++slot) {
            const GribDataContainer* d = ZNGetGribData(slot);
            if (slot != sick && slot != activeSlot && GetGrib(slot) != nullptr && d != nullptr && d->GetActive() &&
                d->GetEnergy() > 0)
                abducted = slot;
        }
        ASSERT_GE(sick, 0);
        ASSERT_GE(abducted, 0);
        ASSERT_TRUE(ZNBroadcastMessage<IntMessage>(poison, sick));
        rate = int32_t(ZNGetGribData(sick)->GetPoisonRate());
        GameDataWriteHandle edit;
        GribDataContainer* d = ZNGetGribDataForWrite(abducted, &edit);
        d->SetFlags(d->GetFlags() | kGribAbductee);
        edit.EndEdit();
        sickEnergy[1] = ZNGetGribData(sick)->GetEnergy();
        abductedEnergy[1] = ZNGetGribData(abducted)->GetEnergy();
    };
    const MatchResult result = Play();
    ASSERT_GE(sick, 0) << result.Outcome;
    ASSERT_GT(rate, 0);
    ASSERT_EQ(sickEnergy.count(3), 1u) << result.Outcome;
    EXPECT_EQ(sickEnergy[2], sickEnergy[1] - rate);
    EXPECT_EQ(sickEnergy[3], sickEnergy[1] - 2 * rate);
    EXPECT_NE(abductedEnergy[2], abductedEnergy[1]);
}

// When the round clock runs out the standard rules start sudden death: the rules hear it, and so
// do the commentary and the sound service, whose sudden-death music it starts.
TEST_F(MatchRules, WhenTheRoundClockRunsOutSuddenDeathIsAnnouncedToTheRulesAndTheMusic)
{
    UseInput(kWalkOnly);
    m_Options.MaxTurns = 2;
    static MessageNameHandle timedOut("Timer.GameTimedOut", MessageNameHandle::kStatic);
    ZefPtr<LogicAlpha> ear;
    std::vector<MessageInterestHolder> interests(2);
    int activated = 0, announced = 0;
    bool sent = false;
    m_Options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
        if (turn == 2 && ear) {
            interests.clear();
            ZefGetTaskManager()->RemoveTask(ear->GetTaskId());
            ear.Reset();
        }
        if (turn != 1 || sent || ms < 2000)
            return;
        sent = true;
        ear = MakeTask<LogicAlpha>("ear");
        ear->m_Log = false;
        ear->m_OnMessage = [&](auto*, TaskMessage* message) {
            if (interests.size() == 2 && ZNIsInterestMessage(message, interests[0]))
                ++activated;
            if (interests.size() == 2 && ZNIsInterestMessage(message, interests[1]))
                ++announced;
            return S_OK;
        };
        ASSERT_NE(ZefGetTaskManager()->AddTask(ear.Get()), kNoTask);
        ASSERT_TRUE(ZefSucceeded(ZNRegisterInterest(ear.Get(), "GameLogic.ActivateSuddenDeath", &interests[0])));
        ASSERT_TRUE(ZefSucceeded(ZNRegisterInterest(ear.Get(), "Comment.SuddenDeath", &interests[1])));
        ASSERT_TRUE(ZNBroadcastMessage<TaskMessage>(timedOut));
    };
    const MatchResult result = Play();
    ASSERT_TRUE(sent) << result.Outcome;
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(announced, 1);
}

} // namespace
