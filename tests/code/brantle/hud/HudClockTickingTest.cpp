// The turn clock's ticking and the Gribs' hurry calls over a turn's last fifteen seconds, frame by
// frame as the match timer counts down, with and without sound and through a cut-scene.
#include "tests/code/brantle/hud/HudMatchFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudClockEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"

#include <string>
#include <vector>

// Records what the turn clock does as a turn runs out, and compares it with what is expected at
// each moment. CountDown writes the time left, updates the clock and runs a task pass for every 20
// ms frame. The clock's sound calls land in RecordedSounds, stamped with the time left, and its
// acting messages land in this listener as event/actor text. Sounds are recorded only after a test
// has installed the recorder with ZNSetGameSounds.
class HudClockActingListener : public Service
{
    ZEF_DECLARE_CLASS(HudClockActingListener, Service, "{3c8e51d2-7a04-4b9f-a6e1-92d5f0c7b318}")
public:
    int32_t Update(uint32_t) override { return -1; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        // Only the message registered in SetUp passes this test, and the cast then drops one of
        // another type.
        if (ZNIsInterestMessage(message, m_Interest))
            if (const auto* acting = ZefMessageAs<ActingTriggerMessage>(message))
                m_Heard.push_back(std::to_string(acting->m_Event) + "/" + std::to_string(acting->m_Actor));
        // Every message goes on to the base class, recorded or not.
        return Service::HandleMessage(message);
    }
    // Filled in by ZNRegisterInterest in SetUp; until then there is no interest to match.
    MessageInterestHolder m_Interest;
    std::vector<std::string> m_Heard;
};
ZEF_IMPLEMENT_CLASS(HudClockActingListener, Service)

namespace {

// What the clock asks of the sounds, one entry per call.
class RecordedSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char* name) override { return CreateStoppedSound(name); }
    uint32_t CreateStoppedSound(const char* name) override
    {
        m_Names.push_back(name);
        // A sound's number is its place in m_Names plus one, so the first is 1 and 0 is never
        // given out. The other calls take one off to find the name, and so accept only numbers
        // from here.
        return uint32_t(m_Names.size());
    }
    void StartSound(uint32_t sound) override { Log("play " + m_Names[sound - 1]); }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 0.0f; }
    void SetVolume(uint32_t sound, float volume) override
    {
        // Written as a whole percentage, rounded, so that small float errors do not change the
        // text: 0.11 gives 11.
        Log("volume " + m_Names[sound - 1] + " " + std::to_string(int(volume * 100.0f + 0.5f)));
    }
    // The name stays in the list, so the numbers of later sounds do not shift.
    void ReleaseSound(uint32_t sound) override { Log("stop " + m_Names[sound - 1]); }
    void Log(const std::string& line) { m_Calls.push_back(std::to_string(m_Now) + ": " + line); }
    // Where the ticking was put, with the listener where the test puts it; only while placing.
    bool IsSoundPositional(uint32_t) override { return m_Placing; }
    void SetSoundPosition(uint32_t sound, const XVector3& at) override
    {
        // Kept apart from m_Calls so that placing does not disturb the order checked there. The
        // coordinates lose their fractions.
        m_Placed.push_back(std::to_string(m_Now) + ": " + m_Names[sound - 1] + " at " + std::to_string(int(at.x)) +
                           " " + std::to_string(int(at.y)) + " " + std::to_string(int(at.z)));
    }
    bool GetListenerPosition(XVector3* position) override
    {
        *position = m_Listener;
        return true;
    }

    int32_t m_Now = 0; // the turn time left, for the record
    std::vector<std::string> m_Names;
    std::vector<std::string> m_Calls;
    bool m_Placing = false;
    XVector3 m_Listener{0.0f, 0.0f, 0.0f};
    std::vector<std::string> m_Placed;
};

class HudClockTickingFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"TurnTimeRemaining", "RoundTimeRemaining", "RoundTime", "ClockDisplayMode",
                                 "EFMV.Active", "WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive"})
            ASSERT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK) << name;
        // Added apart from the loop because this value is unsigned.
        ASSERT_EQ(m_Manager->AddResource(XString("ElapsedRoundTime"), uint32_t(0), kMatchSection, 0), S_OK);
        m_Listener = ZefPtr<HudClockActingListener>(
            static_cast<HudClockActingListener*>(HudClockActingListener::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Listener.Get()), kNoTask);
        // Registered before the clock exists, so no call of the clock's can be missed.
        ASSERT_EQ(ZNRegisterInterest(m_Listener.Get(), "Acting.Trigger", &m_Listener->m_Interest), S_OK);
        m_Clock = ZefPtr<HudClockEntity>(static_cast<HudClockEntity*>(HudClockEntity::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Clock.Get()), kNoTask);
        ASSERT_EQ(ZNSetDataInt("ClockDisplayMode", 2), S_OK);
    }
    void TearDown() override
    {
        // The fixture's own references go before the base class takes the tasks down.
        m_Clock.Reset();
        m_Listener.Reset();
        // m_Sounds is a member and dies with the fixture, so the global pointer to it must be
        // cleared first.
        ZNSetGameSounds(nullptr);
        HudMatchFixture::TearDown();
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(uint32_t(m_Time += 20));
    }
    // Counts the turn down from `from` to `to` ms in 20 ms frames.
    void CountDown(int32_t from, int32_t to)
    {
        // Both ends are included: from 15020 to 15000 is two frames, and equal ends give one.
        for (int32_t ms = from; ms >= to; ms -= 20) {
            // Set before the update so that the calls made in it carry this frame's time.
            m_Sounds.m_Now = ms;
            ASSERT_EQ(ZNSetDataInt("TurnTimeRemaining", ms), S_OK);
            (void)m_Clock->Update(uint32_t(m_Time += 20));
            // Delivers the acting messages the clock sent in this frame, so the listener has them
            // before the next.
            m_Tasks->Pass(m_Time);
        }
    }

    RecordedSounds m_Sounds;
    ZefPtr<HudClockActingListener> m_Listener;
    ZefPtr<HudClockEntity> m_Clock;
    int32_t m_Time = 1000;
};

TEST_F(HudClockTickingFixture, TheLastFifteenSecondsTickSlowlyThenFastAndCallTheGribsToHurry)
{
    ZNSetGameSounds(&m_Sounds);
    // Starts two seconds early, so the record also shows that nothing sounds before 15000.
    CountDown(17000, 0);
    // One volume change for each second shown, though 50 frames pass in it. The slow ticking
    // starts silent and gains 11 a second, reaching 9 * 11 = 99 at 6000; at 5000 it stops, and the
    // fast one plays at full volume until 0. The volume is set before each play, so a sound never
    // starts at a wrong level.
    const std::vector<std::string> expected = {
        "15000: volume ClockSlow 0",  "15000: play ClockSlow",      "15000: volume ClockSlow 0",
        "14000: volume ClockSlow 11", "13000: volume ClockSlow 22", "12000: volume ClockSlow 33",
        "11000: volume ClockSlow 44", "10000: volume ClockSlow 55", "9000: volume ClockSlow 66",
        "8000: volume ClockSlow 77",  "7000: volume ClockSlow 88",  "6000: volume ClockSlow 99",
        "5000: stop ClockSlow",       "5000: volume ClockFast 100", "5000: play ClockFast",
        "0: stop ClockFast",
    };
    EXPECT_EQ(m_Sounds.m_Calls, expected);
    // Each call once, as 15 and then 5 seconds are first shown.
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"24/127", "16/127"}));
    EXPECT_FALSE(m_Clock->GetTicking().IsSlowPlaying());
    EXPECT_FALSE(m_Clock->GetTicking().IsFastPlaying());
}

// The ticking is heard where the player is: put at the listener before it is heard, and moved with
// it every frame while it plays.
TEST_F(HudClockTickingFixture, TheTickingIsHeardAtTheListenerAndFollowsIt)
{
    ZNSetGameSounds(&m_Sounds);
    m_Sounds.m_Placing = true;
    m_Sounds.m_Listener = {300.0f, 40.0f, -200.0f};
    // Two frames: the first is still above fifteen seconds and the second starts the ticking.
    CountDown(15020, 15000);
    ASSERT_GE(m_Sounds.m_Calls.size(), 2u);
    // Entry 0 is the volume being set, so the start is entry 1.
    EXPECT_EQ(m_Sounds.m_Calls[1], "15000: play ClockSlow");
    ASSERT_FALSE(m_Sounds.m_Placed.empty());
    EXPECT_EQ(m_Sounds.m_Placed.front(), "15000: ClockSlow at 300 40 -200");
    m_Sounds.m_Listener = {-10.0f, 5.0f, 7.0f};
    m_Sounds.m_Placed.clear();
    // A single frame within the same shown second: the place has to follow the listener each
    // frame, not each second.
    CountDown(14980, 14980);
    ASSERT_FALSE(m_Sounds.m_Placed.empty());
    for (const std::string& placed : m_Sounds.m_Placed)
        EXPECT_EQ(placed, "14980: ClockSlow at -10 5 7");
    m_Sounds.m_Placed.clear();
    // Jumps straight to five seconds, where the fast ticking takes over. Nothing may still be
    // placing the slow one in that frame.
    CountDown(5000, 5000);
    ASSERT_FALSE(m_Sounds.m_Placed.empty());
    for (const std::string& placed : m_Sounds.m_Placed)
        EXPECT_EQ(placed, "5000: ClockFast at -10 5 7");
}

TEST_F(HudClockTickingFixture, ATurnTimeAddedBackAbove15SecondsSilencesTheTicking)
{
    ZNSetGameSounds(&m_Sounds);
    // Starting at ten seconds shows that the ticking does not need to have seen fifteen go by.
    CountDown(10000, 9980);
    EXPECT_TRUE(m_Clock->GetTicking().IsSlowPlaying());
    CountDown(30000, 29980); // a doubled turn time
    EXPECT_FALSE(m_Clock->GetTicking().IsSlowPlaying());
    // The stop comes on the first frame above the limit, and as it is the last entry, the frame at
    // 29980 added nothing.
    EXPECT_EQ(m_Sounds.m_Calls.back(), "30000: stop ClockSlow");
}

TEST_F(HudClockTickingFixture, ACutSceneSilencesTheClockAndStartsNoTicking)
{
    ZNSetGameSounds(&m_Sounds);
    CountDown(12000, 11980);
    ASSERT_TRUE(m_Clock->GetTicking().IsSlowPlaying());
    ASSERT_EQ(ZNSetDataInt("EFMV.Active", 1), S_OK);
    // Marks where the scene begins in the record, so the checks below skip the start of the slow
    // ticking.
    const size_t before = m_Sounds.m_Calls.size();
    // Runs past 5000, where the fast ticking would otherwise start.
    CountDown(11960, 3000);
    EXPECT_FALSE(m_Clock->GetTicking().IsSlowPlaying());
    EXPECT_FALSE(m_Clock->GetTicking().IsFastPlaying());
    ASSERT_GT(m_Sounds.m_Calls.size(), before);
    EXPECT_EQ(m_Sounds.m_Calls[before], "11960: stop ClockSlow");
    // Volume entries would be allowed here; only a new start is ruled out.
    for (size_t i = before; i < m_Sounds.m_Calls.size(); ++i)
        EXPECT_EQ(m_Sounds.m_Calls[i].find("play"), std::string::npos) << m_Sounds.m_Calls[i];
    // The hurry call still goes: the Grib's acting is not the clock's sound.
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"16/127"}));
    // After the scene the next second picks the ticking up again.
    ASSERT_EQ(ZNSetDataInt("EFMV.Active", 0), S_OK);
    // 2980 still shows the same second as 3000. The new one comes at 2000, the last frame of this
    // count, so that frame is where the ticking must start.
    CountDown(2980, 2000);
    EXPECT_TRUE(m_Clock->GetTicking().IsFastPlaying());
}

TEST_F(HudClockTickingFixture, WithoutSoundTheCallsStillGoAndNothingTicks)
{
    // No recorder is installed in this test, so the clock has no sounds to ask. The count passes
    // both fifteen and five seconds, and both acting calls must still go out.
    CountDown(16000, 1000);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"24/127", "16/127"}));
    EXPECT_FALSE(m_Clock->GetTicking().IsSlowPlaying());
    EXPECT_FALSE(m_Clock->GetTicking().IsFastPlaying());
    EXPECT_TRUE(m_Sounds.m_Calls.empty());
}

TEST_F(HudClockTickingFixture, HiddenTurnDigitsNeitherTickNorCall)
{
    ZNSetGameSounds(&m_Sounds);
    // Sent before the count, so the digits are hidden when fifteen and five seconds go by. Unlike
    // a missing sound or a cut-scene, this holds back the acting calls too.
    Send("HUD.HideTurnTime");
    CountDown(16000, 1000);
    EXPECT_TRUE(m_Listener->m_Heard.empty());
    EXPECT_TRUE(m_Sounds.m_Calls.empty());
}

} // namespace
