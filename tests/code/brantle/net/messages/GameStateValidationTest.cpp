/*
 * Checks the message with which two machines compare their game state: Initialise records
 * checksums of the local state, and ValidateNow compares a received record with the state of the
 * machine it runs on. One process plays both machines, building a message first, then changing the
 * state and validating against it. Each check draws from the shared logic random generator, so
 * Build puts the generator back, or the second machine would start one draw ahead. The divergence
 * cases run twice, once for the lines written to the logs and once for the field that
 * FindDifference names.
 */
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The network debug log's lines (their text only) while the test runs.
class NetLogLines final : public ZNNetworkLog
{
public:
    // Installs itself as the global network log, and the destructor sets that to null rather than
    // to an earlier log, so two of these must not overlap in one test.
    NetLogLines() { ZNSetNetworkLog(this); }
    ~NetLogLines() { ZNSetNetworkLog(nullptr); }
    void WriteLogLine(const char*, int32_t, const char* text, bool) override { m_Lines += std::string(text) + "\n"; }
    void Log(const char*, int32_t, const char* text) override { m_Lines += std::string(text) + "\n"; }
    void LogUnsigned(const char*, int32_t, const char* text, uint32_t value, bool) override
    {
        m_Lines += std::string(text) + " : " + std::to_string(value) + "\n";
    }
    void LogInt(const char*, int32_t, const char* text, int32_t value, bool) override
    {
        m_Lines += std::string(text) + " : " + std::to_string(value) + "\n";
    }
    // Floats and vectors add their text without the value or a line end, so a test can look for
    // the label but not for the number.
    void LogFloat(const char*, int32_t, const char* text, float, bool) override { m_Lines += text; }
    void LogVector(const char*, int32_t, const char* text, const XVector3&, bool) override { m_Lines += text; }
    void LogString(const char*, int32_t, const char* text, const char* value, bool) override
    {
        m_Lines += std::string(text) + " : " + value + "\n";
    }
    // Matches a part of the collected text, so an expected line may stop before values that vary.
    bool Has(const std::string& line) const { return m_Lines.find(line) != std::string::npos; }
    std::string m_Lines;
};

// Stands in for the camera director with a state the test can edit. Clearing m_Present makes the
// state query fail and leaves the caller's structure untouched, which is how a machine without a
// camera is played.
class FakeCameras final : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return 0; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState* state) override
    {
        if (!m_Present)
            return false;
        *state = m_State;
        return true;
    }
    bool m_Present = true;
    ZNLogicalCameraState m_State;
};

// A match of two teams, Gribs 0, 1 and 4 in play, the third one active, a camera and a schedule.
class GameStateValidationTest : public GameDataFixture
{
protected:
    // Builds the state that the expected values below rest on, so changing a number here means
    // changing them too. The base fixture and the match come first, because the resources, Gribs,
    // teams and inventories written afterwards belong to them.
    void SetUp() override
    {
        GameDataFixture::SetUp();
        AddMatch();
        for (const char* name :
             {"LastActiveGribIndex", "RoundTimeRemaining", "TurnTimeRemaining", "HotSeatTimeRemaining"})
            ASSERT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 4), S_OK);
        EXPECT_EQ(ZNSetDataInt("LastActiveGribIndex", -1), S_OK);
        EXPECT_EQ(ZNSetDataInt("TurnTimeRemaining", 29990), S_OK);
        // The gap in the slots keeps list position and slot number apart: the third check entry
        // belongs to Grib 4, not to Grib 2.
        for (int32_t slot : {0, 1, 4}) {
            GameDataWriteHandle handle;
            GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle);
            grib->m_Active = true;
            // Grib 4 alone is on team 1, so the active Grib's team differs from that of the other
            // two.
            grib->m_TeamIndex = uint8_t(slot == 4 ? 1 : 0);
            grib->m_Position = XVector3{float(slot), 2.0f, 3.0f};
            grib->m_Energy = 100;
            grib->m_InitialEnergy = 100;
            grib->m_SlopeAngle = 0.5f;
            handle.EndEdit();
        }
        GameDataWriteHandle teams;
        // Grib 4, team 1 and allied group 2 have three different numbers, so looking up an
        // inventory by the wrong one gives a different result.
        ZNGetTeamDataForWrite(1, &teams)->m_AlliedGroup = 2;
        teams.EndEdit();
        GameDataWriteHandle inventory;
        // Each of the three inventories gets its own weapon and amount, so that their checksums
        // can be told apart.
        ZNGetGribInventoryForWrite(4, &inventory)->SetAmount(kWeaponBazooka, WeaponInventory::kUnlimited);
        ZNGetTeamInventoryForWrite(1, &inventory)->SetAmount(kWeaponGrenade, 3);
        ZNGetAllianceInventoryForWrite(2, &inventory)->SetAmount(kWeaponSheep, 1);
        inventory.EndEdit();
        m_Cameras.m_State.Name = "Camera.Chase";
        m_Cameras.m_State.ViewMatrix.SetIdentity();
        m_Cameras.m_State.Position = XVector3{1.0f, 2.0f, 3.0f};
        m_Cameras.m_State.UpVector = XVector3{0.0f, 1.0f, 0.0f};
        ZNSetCameraDirector(&m_Cameras);
        // The clock is fixed at 60000 because the task list mismatch line and the text form both
        // print the time.
        EXPECT_EQ(m_Kernel.m_Manager->ResetTime(60000), S_OK);
        m_Schedule = MakeTask<SvcAlpha>("alpha");
        m_Schedule->m_DefaultDelay = 20;
        m_Kernel.m_Manager->AddTask(m_Schedule.Get());
        // A known seed makes the number drawn by Initialise predictable, and one test works it out
        // by hand.
        ZefLogicRandomSeed(1234);
    }
    void TearDown() override
    {
        // The director points at a member of this fixture, so it is taken away before the fixture
        // goes; the tasks are removed before the base tears down the data.
        ZNSetCameraDirector(nullptr);
        m_Kernel.m_Manager->RemoveAllTasks();
        GameDataFixture::TearDown();
    }
    // The message this machine would send, and the generator put back as the other machine has it.
    ZefPtr<GameStateValidationMsg> Build(uint8_t source = SOV_DISABLE_NET_INPUT_MESSAGE)
    {
        // Initialise draws once. With the seed at 1234, the message holds the number after 1234,
        // and putting 1234 back lets ValidateNow draw that same number.
        const uint32_t state = ZefGetLogicRandom().GetState();
        ZefPtr<GameStateValidationMsg> message = NewRecord<GameStateValidationMsg>();
        message->Initialise(source);
        ZefLogicRandomSeed(state);
        return message;
    }

public:
    // What the divergence cases change between the two machines.
    void SetGrib(int32_t slot, const std::function<void(GribDataContainer*)>& change)
    {
        GameDataWriteHandle handle;
        change(ZNGetGribDataForWrite(slot, &handle));
        handle.EndEdit();
    }
    FakeCameras m_Cameras;
    KernelFixtureBase m_Kernel;
    ZefPtr<SvcAlpha> m_Schedule;
};

TEST(ValidationChecksumTest, VectorsAndMatricesSumTheirBitPatterns)
{
    EXPECT_EQ(ZNVectorChecksum(XVector3{1.0f, 2.0f, 3.0f}), 0x720DCDCDu);
    XMatrix4 matrix{};
    EXPECT_EQ(ZNMatrixChecksum(matrix), 0x45454545u);
    matrix.SetIdentity();
    // Each 1.0f on the diagonal has the bits 0x3F800000, and four of them add up to 0xFE000000;
    // added to the zero matrix's 0x45454545, this wraps at 32 bits to 0x43454545.
    EXPECT_EQ(ZNMatrixChecksum(matrix), 0x43454545u);
    // A missing inventory sums to zero, which lets two machines without an active Grib agree.
    EXPECT_EQ(ZNInventoryChecksum(nullptr), 0u);
}

TEST_F(GameStateValidationTest, InitialiseFillsTheChecksOfTheLocalState)
{
    // One step of the generator from seed 1234, in unsigned arithmetic that wraps at 32 bits: the
    // result is 233191843.
    const uint32_t expectedRandom = 1234u * 1103515245u + 12345u;
    ZefPtr<GameStateValidationMsg> message = NewRecord<GameStateValidationMsg>();
    // The call returns the flag's old value and sets a new one, so clearing it here and reading it
    // straight after Initialise shows whether the draw touched it.
    ZefSetLogicRandomUsed(0);
    message->Initialise(SOV_DISABLE_NET_INPUT_MESSAGE);
    EXPECT_EQ(ZefSetLogicRandomUsed(0), 0) << "the check's own draw leaves the used flag alone";
    EXPECT_EQ(message->m_SourceOfValidation, SOV_DISABLE_NET_INPUT_MESSAGE);
    EXPECT_EQ(message->m_GribIndex, 4);
    EXPECT_EQ(message->m_Random, expectedRandom);
    XString schedule;
    EXPECT_EQ(m_Kernel.m_Manager->GetScheduleText(schedule), S_OK);
    EXPECT_STREQ(message->m_TaskVerificationString.GetText(), schedule.GetText());
    EXPECT_NE(std::string(schedule.GetText()).find("SvcAlpha"), std::string::npos);
    ASSERT_EQ(message->m_GribCheck.GetCount(), 3u);
    // Position 2 holds the third active Grib, slot 4, hence team 1 and x = 4.
    EXPECT_EQ(message->m_GribCheck[2]->m_Team, 1);
    EXPECT_EQ(message->m_GribCheck[2]->m_Pos, ZNVectorChecksum(XVector3{4.0f, 2.0f, 3.0f}));
    EXPECT_EQ(message->m_GribCheck[2]->m_Energy, 100);
    EXPECT_STREQ(message->m_CurrentCamera.GetText(), "Camera.Chase");
    EXPECT_EQ(message->m_ViewMatrixChecksum, 0x43454545u);
    EXPECT_EQ(message->m_PositionChecksum, 0x720DCDCDu);
    EXPECT_EQ(message->m_TurnTime, 29990u);
    EXPECT_EQ(message->m_GribInventoryChecksum, ZNInventoryChecksum(ZNGetGribInventory(4)));
    EXPECT_EQ(message->m_TeamInventoryChecksum, ZNInventoryChecksum(ZNGetTeamInventory(1)));
    EXPECT_EQ(message->m_AllianceInventoryChecksum, ZNInventoryChecksum(ZNGetAllianceInventory(2)));
    // Without this, the three comparisons above could also pass if the checksum ignored what the
    // inventory holds.
    EXPECT_NE(message->m_GribInventoryChecksum, message->m_TeamInventoryChecksum);
}

TEST_F(GameStateValidationTest, TheSameStateValidatesAndKeepsTheGeneratorsInStep)
{
    ZefPtr<GameStateValidationMsg> message = Build();
    // It travels first, as it would between two machines.
    NetStream stream;
    // The classes must be registered before the write, since a message outside the table is
    // written without data.
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    ASSERT_EQ(stream.WriteToBuffer(message.Get()), S_OK);
    uint32_t length = 0;
    const uint8_t* bytes = stream.GetWrittenData(&length);
    // The bytes are copied out, so the read works from a packet of its own, and the vector has to
    // live until Read returns.
    const std::vector<uint8_t> packet(bytes, bytes + length);
    stream.SetReadPosition(packet.data(), length);
    ZefPtr<XContainer> received = stream.Read();
    ASSERT_NE(received.Get(), nullptr);
    // Both captures start after the message has been built and read, so the empty texts expected
    // below speak for the validation alone.
    NetLogLines log;
    ErrorReportCapture errors;
    EXPECT_TRUE(static_cast<GameStateValidationMsg*>(received.Get())->ValidateNow(SOV_DISABLE_NET_INPUT_MESSAGE))
        << log.m_Lines << errors.Text();
    EXPECT_EQ(log.m_Lines, "");
    EXPECT_EQ(errors.Text(), "");
    // The generator's state is also the number it returns, so a single draw leaves it equal to the
    // value in the message.
    EXPECT_EQ(ZefGetLogicRandom().GetState(), message->m_Random) << "both machines drew once";
}

// One way for two machines to drift apart. Change is applied to the fixture after the first
// message is built; NetLines are looked for in the network log and ErrorLines in the error report.
// An empty list checks nothing, so it does not claim that log stayed silent.
struct Divergence
{
    const char* Name;
    std::function<void(GameStateValidationTest*)> Change;
    std::vector<const char*> NetLines;
    std::vector<const char*> ErrorLines;
    // The first value in which this machine's record and the other's differ.
    const char* Field = "";
};

class GameStateDivergenceTest : public GameStateValidationTest, public ::testing::WithParamInterface<Divergence>
{
};

TEST_P(GameStateDivergenceTest, IsFoundAndWritten)
{
    // The message holds the state before the change and so plays the remote machine, while the
    // changed fixture is the local one.
    ZefPtr<GameStateValidationMsg> message = Build();
    GetParam().Change(this);
    NetLogLines log;
    ErrorReportCapture errors;
    EXPECT_FALSE(message->ValidateNow(SOV_DISABLE_NET_INPUT_MESSAGE));
    for (const char* line : GetParam().NetLines)
        EXPECT_TRUE(log.Has(line)) << "missing \"" << line << "\" in\n" << log.m_Lines;
    for (const char* line : GetParam().ErrorLines)
        EXPECT_NE(errors.Text().find(line), std::string::npos) << "missing \"" << line << "\" in\n" << errors.Text();
}

// Two machines' records made on either side of the change name it by the same first field.
TEST_P(GameStateDivergenceTest, TheFirstDifferenceOfTwoRecordsIsNamedAlikeOnBothSides)
{
    // Built before the change and after it, the two records differ as two machines would. Build
    // restores the generator, so the random number differs just in the case that reseeds it.
    ZefPtr<GameStateValidationMsg> theirs = Build();
    GetParam().Change(this);
    ZefPtr<GameStateValidationMsg> ours = Build();
    TurnEndDifference here;
    TurnEndDifference there;
    ASSERT_TRUE(ours->FindDifference(*theirs, &here));
    ASSERT_TRUE(theirs->FindDifference(*ours, &there));
    EXPECT_EQ(here.Field, GetParam().Field);
    EXPECT_EQ(there.Field, here.Field);
    // Each side calls its own value ours, so the two reports must mirror each other.
    EXPECT_EQ(there.Ours, here.Theirs);
    EXPECT_EQ(there.Theirs, here.Ours);
    EXPECT_NE(here.Ours, here.Theirs);
    // A record equals itself, and the place for the details may be null when the answer alone is
    // wanted.
    EXPECT_FALSE(ours->FindDifference(*ours, nullptr));
}

const char* const kGribSummary =
    "There was a mismatch between the local and remote grib data - see log above for details";

// Where several values differ, Field is the first in the comparison order: a missing camera is
// named by CurrentCamera though its matrix and position differ too. Extra or missing Gribs shift
// the list. With slot 2 added, entry 2 compares Grib 2 with their Grib 4 and differs in team; with
// slot 0 gone, entry 0 compares Grib 1 with their Grib 0, both on team 0, so position is the first
// difference.
INSTANTIATE_TEST_SUITE_P(
    Checks, GameStateDivergenceTest,
    ::testing::Values(
        Divergence{
            "Position",
            [](GameStateValidationTest* t) { t->SetGrib(1, [](GribDataContainer* g) { g->m_Position.x += 0.001f; }); },
            {kGribSummary},
            {"Position does not match\r\n", "The above errors refer to local grib 1\r\n"},
            "GribCheck[1].Pos"},
        Divergence{"EnergyAndAngle",
                   [](GameStateValidationTest* t) {
                       // Two values change at once: the error report must list both, while the
                       // field named is the energy, which is compared before the angle.
                       t->SetGrib(0, [](GribDataContainer* g) {
                           g->m_Energy = 99;
                           g->m_SlopeAngle = 0.25f;
                       });
                   },
                   {kGribSummary},
                   {"Energy does not match\r\n", "Slope angle does not match\r\n"},
                   "GribCheck[0].Energy"},
        Divergence{"Random",
                   [](GameStateValidationTest*) { ZefLogicRandomSeed(99); },
                   {"(CLNT): Random's dont match (ours = "},
                   {},
                   "Random"},
        Divergence{"Schedule",
                   [](GameStateValidationTest* t) { t->m_Kernel.m_Manager->AddTask(MakeTask<SvcBeta>("beta").Get()); },
                   {"(CLNT): Clients Task list mismatch at time : 60000", "(CLNT): This Clients Task List :-",
                    "(CLNT): Remote(Lead) Clients Task List : -"},
                   {},
                   "TaskVerificationString"},
        Divergence{"CameraName",
                   [](GameStateValidationTest* t) { t->m_Cameras.m_State.Name = "Camera.Fly"; },
                   {"(CLNT): Data Mismatch for Active Cameras name"},
                   {},
                   "CurrentCamera"},
        Divergence{"CameraGone",
                   [](GameStateValidationTest* t) { t->m_Cameras.m_Present = false; },
                   {"(CLNT): Data Mismatch for Active Cameras name",
                    "(CLNT): Data Mismatch for Camera's Active View Matrix",
                    "(CLNT): Data Mismatch for Camera's Logical Position"},
                   {},
                   "CurrentCamera"},
        Divergence{"ActiveGrib",
                   [](GameStateValidationTest*) { EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 1), S_OK); },
                   {"(CLNT): Grib indexes are different! This client is grib 1 Remote Client is grib 4",
                    "(CLNT): Data Mismatch for weapon inventory"},
                   {},
                   "GribIndex"},
        Divergence{"Inventory",
                   [](GameStateValidationTest*) {
                       GameDataWriteHandle handle;
                       // Team 1 is the team of the active Grib 4, so going from 3 grenades to 2
                       // reaches the team inventory checksum.
                       ZNGetTeamInventoryForWrite(1, &handle)->SetAmount(kWeaponGrenade, 2);
                       handle.EndEdit();
                   },
                   {"(CLNT): Data Mismatch for weapon inventory", kGribSummary},
                   {},
                   "TeamInventoryChecksum"},
        Divergence{
            "AGribMoreHere",
            [](GameStateValidationTest* t) { t->SetGrib(2, [](GribDataContainer* g) { g->m_Active = true; }); },
            {"(CLNT): Grib counts are different! This client has 4 active gribs Remote Client sent 3", kGribSummary},
            {"The above errors refer to local grib 2\r\n"},
            "GribCheck[2].Team"},
        Divergence{
            "AGribFewerHere",
            [](GameStateValidationTest* t) { t->SetGrib(0, [](GribDataContainer* g) { g->m_Active = false; }); },
            {"(CLNT): Grib counts are different! This client has 2 active gribs Remote Client sent 3", kGribSummary},
            {},
            "GribCheck[0].Pos"}),
    [](const ::testing::TestParamInfo<Divergence>& info) { return info.param.Name; });

TEST_F(GameStateValidationTest, ATimeSyncCheckAtATurnEndFailsOnItsSourceAlone)
{
    // Nothing but the source differs here, and the exact comparison of the log proves that no
    // other mismatch line was written.
    ZefPtr<GameStateValidationMsg> message = Build(SOV_TIMESYNC);
    NetLogLines log;
    EXPECT_FALSE(message->ValidateNow(SOV_DISABLE_NET_INPUT_MESSAGE));
    EXPECT_EQ(log.m_Lines, "(CLNT): Source of validation mismatch\n"
                           "(CLNT): Message sent from  : SOV_TIMESYNC\n"
                           "(CLNT): Message check from  : SOV_DISABLE_NET_INPUT_MESSAGE\n");
}

TEST_F(GameStateValidationTest, NoActiveGribOnEitherSideStillValidates)
{
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", -1), S_OK);
    // Capturing starts before Build because the complaint about the missing Grib comes from
    // Initialise.
    ErrorReportCapture errors;
    ZefPtr<GameStateValidationMsg> message = Build();
    EXPECT_EQ(errors.Occurrences("(GameStateValidationMsg::Initialise : couldn't determing grib in play\r\n"), 1);
    EXPECT_EQ(message->m_GribIndex, 255) << "-1 in its low 8 bits";
    EXPECT_EQ(message->m_GribInventoryChecksum, 0u);
    NetLogLines log;
    // Both sides hold index 255 and zero inventory checksums, so they agree, and the missing Grib
    // is logged without failing the check.
    EXPECT_TRUE(message->ValidateNow(SOV_DISABLE_NET_INPUT_MESSAGE)) << log.m_Lines;
    EXPECT_TRUE(log.Has("(CLNT): No active grib in GameStateValidationMsg::ValidateNow()"));
    // The active index is still -1, so Initialise now falls back to this one.
    EXPECT_EQ(ZNSetDataInt("LastActiveGribIndex", 1), S_OK);
    ZefPtr<GameStateValidationMsg> last = Build();
    EXPECT_EQ(last->m_GribIndex, 1) << "the last active Grib stands in";
}

TEST_F(GameStateValidationTest, EnergyAboveItsLowSixteenBitsIsNotCompared)
{
    SetGrib(4, [](GribDataContainer* g) { g->m_InitialEnergy = 100; });
    ZefPtr<GameStateValidationMsg> message = Build();
    // 100 + 0x10000 is 0x10064, whose low sixteen bits are still 0x0064, or 100, so the change
    // does not show.
    SetGrib(4, [](GribDataContainer* g) { g->m_InitialEnergy = 100 + 0x10000; });
    EXPECT_TRUE(message->ValidateNow(SOV_DISABLE_NET_INPUT_MESSAGE));
}

TEST_F(GameStateValidationTest, TheTextFormIsOneLineThatTwoRunsShare)
{
    // The texts can match because Build returns the generator to its state, so both messages hold
    // the same random number.
    ZefPtr<GameStateValidationMsg> first = Build();
    ZefPtr<GameStateValidationMsg> second = Build();
    XString a, b;
    first->ToText(&a);
    second->ToText(&b);
    EXPECT_STREQ(a.GetText(), b.GetText());
    const std::string text = a.GetText();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Searching backwards from position 0 can match just at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("time=60000 source=SOV_DISABLE_NET_INPUT_MESSAGE grib=4 random=", 0), 0u) << text;
    EXPECT_NE(text.find(" camera=\"Camera.Chase\" view=43454545 position=720dcdcd"), std::string::npos) << text;
    EXPECT_NE(text.find(" gribs=3 grib0="), std::string::npos) << text;
    // One changed angle must alter the text, so that comparing two runs' lines reveals a
    // difference in a single Grib.
    SetGrib(0, [](GribDataContainer* g) { g->m_WeaponAngle = 0.7f; });
    XString c;
    Build()->ToText(&c);
    EXPECT_STRNE(a.GetText(), c.GetText());
}

} // namespace
