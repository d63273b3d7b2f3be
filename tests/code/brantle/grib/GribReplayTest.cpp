// Four Gribs under recorded input for 10,000 ticks (turns, walking, jumps, explosions, falls)
// replay bit-identically: twice in this process and once more in a second process.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/code/brantle/grib/GribTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// At 400 ticks a turn this makes 25 turns: the first starts at tick 0, the last at tick 9,600, and
// that last one is never ended.
constexpr int kTicks = 10000;
constexpr int kTurnTicks = 400;

class GribReplay : public GribFixture
{
protected:
    // The recorded input: a fixed generator of its own, apart from the logic generator.
    struct Recording
    {
        // Must not be zero: shifts and exclusive-ors of zero give zero again, and every later
        // number would be zero too.
        uint32_t State = 0x2545F491u;
        uint32_t Next()
        {
            State ^= State << 13;
            State ^= State >> 17;
            State ^= State << 5;
            return State;
        }
    };

    // Plays the whole recording and folds the Gribs' checksums and the logic generator into one
    // number. It counts on a freshly constructed fixture, whose constructor seeds the logic
    // generator and fills the records, so call it once per object.
    uint64_t Play()
    {
        BuildGround(8.0f, 40.0f);
        for (int t = 0; t < 2; ++t) {
            GameDataWriteHandle edit;
            TeamDataContainer* team = ZNGetTeamDataForWrite(t, &edit);
            team->SetActive(true);
            team->SetAlliedGroup(uint8_t(t));
        }
        for (int i = 0; i < 4; ++i) {
            GameDataWriteHandle edit;
            GribDataContainer* d = ZNGetGribDataForWrite(i, &edit);
            d->SetActive(true);
            // Slots 0 and 2 play for team 0, slots 1 and 3 for team 1.
            d->SetTeamIndex(uint8_t(i % 2));
            d->SetEnergy(100);
            d->SetSpawn("spawn");
        }
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
        static_cast<GameInitData*>(record)->SetAllyToStart(0);
        AddManager();
        Pass(m_Time);
        // AddGrib is not used here: the Gribs hashed below are those GetGrib finds after this
        // message, so the records above have to be filled before it is sent.
        Send("GribManager.Reinitialise");

        const char* const presses[] = {"Input.JumpPressed", "Input.MoveLeftPressed", "Input.TurnLeftPressed",
                                       "Input.JumpBackPressed"};
        const char* const releases[] = {"Input.JumpReleased", "Input.MoveLeftReleased", "Input.TurnLeftReleased",
                                        "Input.JumpBackReleased"};
        Recording input;
        uint64_t sum = 0xcbf29ce484222325ull;
        // Exclusive-or followed by a multiplication depends on order, so the same values arriving
        // in another order give another sum.
        auto mix = [&sum](uint64_t v) { sum = (sum ^ v) * 0x100000001b3ull; };
        for (int tick = 0; tick < kTicks; ++tick) {
            // Tick 0 only activates a Grib, as there is no turn to end yet; at tick 400 the old
            // turn ends and its damage is applied before the next Grib is activated.
            if (tick % kTurnTicks == 0) {
                if (tick > 0) {
                    Send("GameLogic.EndTurn");
                    Send("GameLogic.ApplyDamage");
                }
                Send("GameLogic.ActivateNextGrib");
            }
            // One number is drawn per tick even when it leads to no input, so the recording never
            // depends on what the Gribs do.
            const uint32_t r = input.Next();
            switch (r % 16) {
            case 0:
                // The shift leaves 24 bits, so the cast cannot turn negative. The result is a
                // stick position from -1 to 1 in hundredths: a remainder of 150 gives 50, sent as
                // 0.5.
                SendFloat("Input.MoveX", float(int32_t(r >> 8) % 201 - 100) / 100.0f);
                break;
            case 1:
                SendFloat("Input.MoveY", float(int32_t(r >> 8) % 201 - 100) / 100.0f);
                break;
            case 2:
                // Presses and releases are drawn independently, so a key may be pressed twice or
                // released without having been pressed.
                Send(presses[(r >> 4) % 4]);
                break;
            case 3:
                Send(releases[(r >> 4) % 4]);
                break;
            case 4:
                // A second draw of one in eight on top of one in sixteen: about one tick in 128,
                // or some 78 blasts in a run.
                if ((r >> 4) % 8 == 0) {
                    // A blast somewhere near the Gribs: damage, pushes and flights.
                    const XVector3 at = {float(int32_t(r >> 8) % 200 - 100), 5.0f, float(int32_t(r >> 16) % 200 - 100)};
                    ExplosionMessage explosion(at, at, {0, 1, 0}, 30.0f, 0.4f, 60.0f, 20.0f, 90.0f, 1000, 0, 2);
                    explosion.m_Id = Id("Explosion");
                    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&explosion)));
                }
                break;
            default:
                break;
            }
            RunTicks(1);
            for (int i = 0; i < 4; ++i)
                if (const ZNGribLogicEntity* grib = GetGrib(i)) {
                    mix(grib->GetChecksum());
                    const uint32_t state = Grib(i)->GetPhysicsState();
                    // Shifting a 32-bit one by 32 or more is undefined, so a state beyond 31
                    // leaves no mark.
                    m_StatesSeen |= state < 32 ? 1u << state : 0u;
                    m_LeastEnergy = std::min<int32_t>(m_LeastEnergy, Grib(i)->GetEnergy());
                }
            // Shows up a run that drew a different count of logic numbers even while the Gribs
            // still agree.
            mix(ZefLogicRandom());
        }
        return sum;
    }

    uint32_t m_StatesSeen = 0;
    int32_t m_LeastEnergy = 100;
};

// Run by the replay test in a second process.
TEST_F(GribReplay, DISABLED_PrintOneRun)
{
    // The parent process looks for this prefix and compares the rest as text, so the 16
    // hexadecimal digits and the newline must match what it formats for itself.
    std::printf("replay=%016llx\n", static_cast<unsigned long long>(Play()));
}

// Lets a run be made as a plain local object. TestBody is called directly, so gtest's SetUp and
// TearDown do not run for it, and the world must be built and taken down by constructor and
// destructor.
class GribReplayRun : public GribReplay
{
public:
    void TestBody() override { m_Result = Play(); }
    uint64_t m_Result = 0;
    using GribReplay::m_LeastEnergy;
    using GribReplay::m_StatesSeen;
};

uint64_t RunOnce()
{
    GribReplayRun run;
    run.TestBody();
    // The input made the Gribs walk, jump or fly, rest, and get hurt.
    EXPECT_NE(run.m_StatesSeen & (1u << kGPS_Ambulatory), 0u);
    EXPECT_NE(run.m_StatesSeen & (1u << kGPS_Ballistic), 0u);
    EXPECT_NE(run.m_StatesSeen & (1u << kGPS_Passive), 0u);
    EXPECT_LT(run.m_LeastEnergy, 100);
    return run.m_Result;
}

TEST(GribReplayTwice, RecordedInputReplaysBitIdentically)
{
    const uint64_t first = RunOnce();
    const uint64_t second = RunOnce();
    EXPECT_EQ(first, second);

    char self[4096] = {};
    // readlink writes no terminating zero; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string command =
        std::string("'") + self +
        "' --gtest_also_run_disabled_tests --gtest_filter=GribReplay.DISABLED_PrintOneRun 2>/dev/null";
    // Stays empty if the process cannot start or prints no result, and the comparison at the end
    // then fails.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            if (std::strncmp(line, "replay=", 7) == 0)
                out = line + 7;
        pclose(pipe);
    }
    char expected[32];
    std::snprintf(expected, sizeof expected, "%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(out, expected);
}

} // namespace
