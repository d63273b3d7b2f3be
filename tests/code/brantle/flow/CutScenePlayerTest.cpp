// The cut-scene player: a movie's events fired in time order track by track as the data values
// and messages their readers answer, the end held by a running camera path, the start time's fast
// forward, skips that fire only the critical events, simulated controller input, and movies that
// are missing, of another class or hold times and numbers nobody can use.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/world/EFMV_EventContainers.h"
#include "code/brantle/data/world/EFMV_GribEventContainers.h"
#include "code/brantle/flow/EFMVMovieLogicEntity.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <limits>

namespace {

// What the game's error log receives while the capture lives.
class ErrorLogCapture
{
public:
    // m_Old reads the stream through m_Log, so m_Log has to stay declared first: members are
    // initialised in the order of their declaration, not of this list.
    ErrorLogCapture()
        : m_Log(ZefGetLogStream(kZefLogGameSet, kZefLogError)), m_Old(m_Log->GetStream()),
          m_Text(XStringStream::Create())
    {
        m_Log->SetStream(m_Text.Get());
    }
    // The body runs before the members are destroyed, so the log has its old stream back by the
    // time m_Text lets go of the capture's own.
    ~ErrorLogCapture() { m_Log->SetStream(m_Old.Get()); }
    // A copy's destructor would put the old stream back while the first capture was still reading.
    ErrorLogCapture(const ErrorLogCapture&) = delete;
    ErrorLogCapture& operator=(const ErrorLogCapture&) = delete;
    std::string Text() const { return m_Text->GetString().GetText(); }

private:
    XTextStream* m_Log;
    ZefPtr<XStream> m_Old;
    ZefPtr<XStringStream> m_Text;
};

// Notes the input records the player forwards to its listeners.
class ForwardedInput : public Service
{
    ZEF_DECLARE_CLASS(ForwardedInput, Service, "{0c6f27d4-52a1-4d0e-9d53-2f1b7a41c9e8}")
public:
    // The message's id alone decides the cast, with no check of the class. The message then goes
    // on to the base class, so noting it does not stop the service's usual handling.
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (message->GetId() == kMsgInputJoystickButton) {
            const auto* b = static_cast<InputJoystickButtonMessage*>(message);
            Records.push_back("button " + std::to_string(b->m_Button) + " device " + std::to_string(b->m_Device) +
                              (b->m_Pressed ? " down" : " up"));
        } else if (message->GetId() == kMsgInputJoystickAxis) {
            const auto* a = static_cast<InputJoystickAxisMessage*>(message);
            Records.push_back("axis " + std::to_string(a->m_Axis) + " device " + std::to_string(a->m_Device) + " " +
                              std::to_string(a->m_Value));
        }
        return Service::HandleMessage(message);
    }
    // The recorder works from messages alone and asks for no further updates.
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    std::vector<std::string> Records;
};
ZEF_IMPLEMENT_CLASS(ForwardedInput, Service)

class CutScenePlayer : public FlowTest
{
protected:
    // Sets the starting point the tests count from: water at 100, so that rises add up visibly, a
    // start time of 0, so that nothing is fast-forwarded, and the movie name "Intro", the name
    // under which Play() keeps m_Movie.
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        AddValue("EFMV.Active", int32_t(0));
        AddValue("EFMV.MovieName", "Intro");
        AddValue("EFMV.StartTime", uint32_t(0));
        AddValue("EFMV.Unskipable", int32_t(0));
        AddValue("Water.Level", 100.0f);
        AddValue("Camera.Shake.Magnitude", 0.0f);
        AddValue("Camera.Path.Knots.Position", "");
        AddValue("CommentaryPanel.Comment", "");
        AddValue("ActiveGribIndex", int32_t(0));
        // Some tests compare the whole list of heard messages, so a name added here can change
        // what they have to expect.
        m_Noter = Noter({"Camera.ShakeStart", "CommentaryPanel.TimedText", "EFMV.Start", "EFMV.End", "EFMV.Terminated",
                         "Camera.Path.Start", "Land.ClearCoded"});
        m_Movie = ZefPtr<EFMV_MovieContainer>(
            static_cast<EFMV_MovieContainer*>(EFMV_MovieContainer::sClass.CreateInstance()));
    }
    // The player and the movie are let go while the base fixture still stands.
    void TearDown() override
    {
        m_Player = nullptr;
        m_Movie = nullptr;
        FlowTest::TearDown();
    }

    // Appends an empty track to the current m_Movie. The local pointer lets go on return, so the
    // raw pointer handed back relies on the movie's track list to keep the track alive. The order
    // of calls gives the track its number, counted from 0.
    EFMV_TrackContainer* Track()
    {
        ZefPtr<EFMV_TrackContainer> track(
            static_cast<EFMV_TrackContainer*>(EFMV_TrackContainer::sClass.CreateInstance()));
        EXPECT_EQ(m_Movie->m_Track.Append(track.Get()), S_OK);
        return track.Get();
    }
    // T is an event container class with its own sClass. Events are stored in the order of the
    // calls and are not sorted by time, which the first test uses to put a later event ahead of an
    // earlier one.
    template <class T> T* Add(EFMV_TrackContainer* track, uint32_t time, bool critical = false)
    {
        ZefPtr<T> event(static_cast<T*>(T::sClass.CreateInstance()));
        event->SetTime(time);
        event->SetCritical(critical);
        EXPECT_EQ(track->m_Event.Append(event.Get()), S_OK);
        return event.Get();
    }
    // Keeps the movie as "Intro" and starts a player for it.
    void Play(bool keep = true)
    {
        // Tests pass false when they have stored the movie themselves, or when the name in
        // EFMV.MovieName is meant to lead to no movie.
        if (keep)
            AddValue("Intro", static_cast<XContainer*>(m_Movie.Get()));
        m_Player = ZefPtr<EFMVMovieLogicEntity>(
            static_cast<EFMVMovieLogicEntity*>(EFMVMovieLogicEntity::sClass.CreateInstance()));
        // Adding the task already starts the movie: EFMV.Active becomes 1 and a start time is
        // fast-forwarded before the first Step(). Whatever the player reads at its start must
        // therefore be set before Play(). A failed ASSERT here leaves this helper but not the test
        // that called it.
        ASSERT_NE(m_Tasks->AddTask(m_Player.Get()), kNoTask);
    }
    // Steps the player once, as the timed queue does every 10 ms.
    void Step() { EXPECT_EQ(m_Player->Update(0), EFMVMovieLogicEntity::kUpdateMs); }
    // Asks for the class's running instance and not for m_Player, which still holds its pointer
    // after the movie has ended.
    bool Playing() const { return EFMVMovieLogicEntity::GetInstance() != nullptr; }
    std::string Text(const char* name) const
    {
        const char* text = "";
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
        return text;
    }
    float Float(const char* name) const
    {
        // No test expects -1, so a failed lookup also fails the comparison that follows it.
        float value = -1.0f;
        EXPECT_EQ(ZNGetDataFloat(name, &value), S_OK) << name;
        return value;
    }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<EFMV_MovieContainer> m_Movie;
    ZefPtr<EFMVMovieLogicEntity> m_Player;
};

// The steps look at 0, 10, 20, 30 and 40 ms. An event fires on the first step whose time has
// reached its own, and within a step the tracks take their turn in stored order.
TEST_F(CutScenePlayer, EventsFireInTimeTrackByTrackAndTheMovieEndsAfterTheLast)
{
    EFMV_TrackContainer* first = Track();
    Add<EFMV_ShakeCameraEventContainer>(first, 0)->SetMagnitude(2.0f);
    // 25 lies between two steps, so this one is not yet due at 20 and fires at 30.
    Add<EFMV_CommentEventContainer>(first, 25)->SetComment(XString("Text.Hello"));
    EFMV_TrackContainer* second = Track();
    // The noter hears this event as EFMV.Start.
    Add<EFMV_CreateBordersEventContainer>(second, 0);
    // Stored out of order: the rise of 3 waits for the rise of 5 before it.
    Add<EFMV_RaiseWaterEventContainer>(second, 40)->SetDelta(5);
    Add<EFMV_RaiseWaterEventContainer>(second, 20)->SetDelta(3);
    Track(); // without events: finished from the start
    Play();
    EXPECT_EQ(ZNDataIntOr("EFMV.Active", 0), 1);
    EXPECT_TRUE(m_Noter->m_Heard.empty()); // nothing fires before the first step

    Step(); // 0 ms: both events at 0, the first track's first
    // The shake comes first because its track does; both events are due at 0.
    EXPECT_EQ(m_Noter->m_Heard, (std::vector<std::string>{"Camera.ShakeStart", "EFMV.Start"}));
    EXPECT_EQ(Float("Camera.Shake.Magnitude"), 2.0f);
    Step(); // 10
    Step(); // 20
    EXPECT_EQ(m_Noter->Count("CommentaryPanel.TimedText"), 0u);
    // The rise of 3 has been due since 20, but the rise stored before it is not due until 40, and
    // a track does not look past its next event.
    EXPECT_EQ(Float("Water.Level"), 100.0f);
    Step(); // 30
    EXPECT_EQ(m_Noter->Count("CommentaryPanel.TimedText"), 1u);
    EXPECT_EQ(Text("CommentaryPanel.Comment"), "Text.Hello");
    EXPECT_TRUE(Playing());
    Step(); // 40: both rises, and the last event of every track
    // 100 + 5 + 3: once the rise of 5 has fired, the overdue rise behind it follows in the same
    // step.
    EXPECT_EQ(Float("Water.Level"), 108.0f);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(m_Noter->Count("EFMV.Terminated"), 1u);
    // The fallback of 1 makes a missing value fail here; with a fallback of 0 it would pass for a
    // movie that has ended.
    EXPECT_EQ(ZNDataIntOr("EFMV.Active", 1), 0);
}

// The path event is the last of its track, so without the running path the movie would end on the
// first step. The second half uses a cut in place of the stop message to end the waiting.
TEST_F(CutScenePlayer, ARunningCameraPathHoldsTheEndUntilItStopsAndACutLetsGo)
{
    EFMV_TrackContainer* track = Track();
    Add<EFMV_PathCameraEventContainer>(track, 0)->SetPositionKnotList(XString("CAM1,CAM2"));
    Play();
    Step();
    EXPECT_TRUE(m_Player->IsPathRunning());
    EXPECT_EQ(Text("Camera.Path.Knots.Position"), "CAM1,CAM2");
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(Playing());
    // Six steps of 10 ms have brought the clock to 60.
    EXPECT_GT(m_Player->GetClock(), 50u); // the clock runs on meanwhile
    // The message ends the path, and the step after it finds nothing left to hold the movie.
    Broadcast("Camera.Path.Stopped");
    Step();
    EXPECT_FALSE(Playing());

    // A cut after the path: nothing left to wait for.
    m_Movie =
        ZefPtr<EFMV_MovieContainer>(static_cast<EFMV_MovieContainer*>(EFMV_MovieContainer::sClass.CreateInstance()));
    // Track() appends to whatever m_Movie holds, so the new movie has to be in place before this
    // call.
    EFMV_TrackContainer* cut = Track();
    Add<EFMV_PathCameraEventContainer>(cut, 0);
    Add<EFMV_CutCameraEventContainer>(cut, 10)->SetPosition(XString("CAM9"));
    // The first movie still has the name "Intro", which Play() is about to give to the second.
    ASSERT_EQ(m_Data->DeleteResource(XString("Intro")), S_OK);
    Play();
    Step();
    Step();
    EXPECT_FALSE(Playing());
    // The cut writes its position into the same value that held the path's list of knots.
    EXPECT_EQ(Text("Camera.Path.Knots.Position"), "CAM9");
}

// The fast forward happens inside Play(). It runs the clock in steps of 10 through 0 to 250 and
// leaves it at 260, the time of the next step. By then the rise at 100 has fired, giving 101, and
// the one at 300 has not.
TEST_F(CutScenePlayer, AStartTimeFiresEverythingUpToItAtTheStart)
{
    EFMV_TrackContainer* track = Track();
    Add<EFMV_RaiseWaterEventContainer>(track, 100)->SetDelta(1);
    Add<EFMV_StopEventContainer>(track, 200); // no pause while fast-forwarding
    Add<EFMV_RaiseWaterEventContainer>(track, 300)->SetDelta(2);
    Broadcast("Game.BriefingDialogNowOn"); // before the player: not heard
    // Has to come before Play(), which reads the start time as the player is added.
    ASSERT_EQ(ZNSetDataInt("EFMV.StartTime", 250), S_OK);
    Play();
    EXPECT_EQ(Float("Water.Level"), 101.0f);
    EXPECT_FALSE(m_Player->IsPausedByStop());
    EXPECT_EQ(m_Player->GetClock(), 260u);
    // These steps look at 260, 270, 280, 290 and 300, so the fifth one fires the last rise (101 +
    // 2 = 103) and ends the movie.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(Float("Water.Level"), 103.0f);
    EXPECT_FALSE(Playing());
}

// Two stop events a step apart meet the two situations: the one at 0 finds no dialog and is passed
// over, the one at 10 finds the dialog up and pauses.
TEST_F(CutScenePlayer, AStopEventPausesOnlyWhileABriefingIsUpAndItsOkGoesOn)
{
    EFMV_TrackContainer* track = Track();
    Add<EFMV_StopEventContainer>(track, 0);
    Add<EFMV_StopEventContainer>(track, 10);
    Play();
    Step();
    EXPECT_FALSE(m_Player->IsPausedByStop()); // no dialog
    Broadcast("Game.BriefingDialogNowOn");
    Step();
    EXPECT_TRUE(m_Player->IsPausedByStop());
    EXPECT_TRUE(Playing()); // a dialog on holds the end
    Broadcast("Game.BriefingDialogOkPressed");
    // The pause is lifted as the message is handled, before another step runs.
    EXPECT_FALSE(m_Player->IsPausedByStop());
    Step();
    EXPECT_FALSE(Playing());
}

// One way of asking for the end: the message sent, the value of EFMV.Unskipable at that time, and
// whether the movie should end.
struct SkipCase
{
    const char* Request;
    int32_t Unskipable;
    bool Skips;
};

TEST_F(CutScenePlayer, ASkipFiresOnlyTheCriticalEventsLeftInTimeOrderAcrossTracks)
{
    // An unskippable movie ignores Input.QuitEFMV, but Edit.StopEFMV ends it all the same.
    const SkipCase cases[] = {{"Input.QuitEFMV", 1, false}, {"Input.QuitEFMV", 0, true}, {"Edit.StopEFMV", 1, true}};
    EFMV_TrackContainer* first = Track();
    // Not critical, so a skip drops it: CommentaryPanel.TimedText is missing from the expected
    // list.
    Add<EFMV_CommentEventContainer>(first, 100);
    Add<EFMV_ShakeCameraEventContainer>(first, 3000000, true); // 50 minutes in: a skip does not wait for it
    EFMV_TrackContainer* second = Track();
    Add<EFMV_CreateBordersEventContainer>(second, 200, true);
    // 2999985 falls due at the step of 2999990 and the shake at 3000000. The skip must therefore
    // put this event, from the second track, before the first track's shake; going through one
    // track after the other would turn them round.
    Add<EFMV_DeleteBordersEventContainer>(second, 2999985, true); // in the step before the shake
    // One stored movie serves all three cases, which is why the loop calls Play(false).
    AddValue("Intro", static_cast<XContainer*>(m_Movie.Get()));
    for (const SkipCase& c : cases) {
        m_Noter->m_Heard.clear();
        ASSERT_EQ(ZNSetDataInt("EFMV.Unskipable", c.Unskipable), S_OK);
        Play(false);
        // Looks at 0 ms, where nothing is due yet, so what is heard later comes from the skip.
        Step();
        Broadcast(c.Request);
        EXPECT_EQ(Playing(), !c.Skips) << c.Request << " " << c.Unskipable;
        if (!c.Skips) {
            EXPECT_TRUE(m_Noter->m_Heard.empty());
            // This player is still running and would stand beside the next case's one.
            m_Tasks->RemoveTask(m_Player->GetTaskId());
            continue;
        }
        EXPECT_EQ(m_Noter->m_Heard,
                  (std::vector<std::string>{"EFMV.Start", "EFMV.End", "Camera.ShakeStart", "EFMV.Terminated"}))
            << c.Request;
        EXPECT_EQ(ZNDataIntOr("EFMV.Active", 1), 0);
    }
}

// What reaches the listener has been checked on the way: a button that does not exist becomes 0, a
// stick value of -4 is held at -1, and one that is not a number becomes 0.
TEST_F(CutScenePlayer, JoypadEventsHandTheGameItsControlsAndForwardTheirRecords)
{
    EFMV_TrackContainer* track = Track();
    auto* press = Add<EFMV_JoypadButtonEventContainer>(track, 0);
    press->SetButton(kPad_Start);
    press->SetIsPressed(true);
    // Left without SetIsPressed, so it is expected as a release ("up").
    Add<EFMV_JoypadButtonEventContainer>(track, 0)->SetButton(JoypadEnum(77)); // no such button: button 0
    auto* stick = Add<EFMV_JoypadStickEventContainer>(track, 10);
    stick->SetAxisName(kPad_RightStickY);
    stick->SetValue(-4.0f);
    Add<EFMV_JoypadStickEventContainer>(track, 10)->SetValue(std::numeric_limits<float>::quiet_NaN());
    Play();
    ZefPtr<ForwardedInput> input(static_cast<ForwardedInput*>(ForwardedInput::sClass.CreateInstance()));
    TaskListenerLink link;
    // The listener can join after Play() without missing a record, because events at 0 wait for
    // the first step.
    ASSERT_EQ(m_Player->AddListener(input.Get(), &link, 0), S_OK);
    Step();
    Step();
    // Both events of a step arrive in stored order, and all four records name device 2. The six
    // decimals come from std::to_string.
    EXPECT_EQ(input->Records, (std::vector<std::string>{"button 11 device 2 down", "button 0 device 2 up",
                                                        "axis 5 device 2 -1.000000", "axis 0 device 2 0.000000"}));
}

// The presentation a cut-scene hands its Grib and HUD events to.
struct CutScenePresentation : ZNCutSceneActing, ZNCutSceneHud
{
    void HandleMovieEvent(const EFMV_BaseEventContainer* event, uint32_t track) override
    {
        // The const is cast away just to ask for the class name; the event is not changed.
        Calls.push_back(std::string(const_cast<EFMV_BaseEventContainer*>(event)->GetClass()->GetName()) + " " +
                        std::to_string(track));
    }
    void Show(const char* graphic, float x, float y) override
    {
        // Converting an infinite float to int is undefined, so this relies on the player handing
        // over finite coordinates.
        Calls.push_back(std::string("Show ") + graphic + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void Animate(const char* clip, bool loop, bool queue) override
    {
        Calls.push_back(std::string("Animate ") + clip + (loop ? " loop" : "") + (queue ? " queued" : ""));
    }
    void Hide() override { Calls.push_back("Hide"); }
    // Acting and HUD calls share one list, so a test can check their order against each other.
    std::vector<std::string> Calls;
};

// The expected calls run step by step: at 0 the actor and then the graphic, at 10 the emote and
// then the animation. The closing Hide has no event of its own; it comes from the movie's end.
TEST_F(CutScenePlayer, GribEventsGoToTheActingByTrackAndTheHudGraphicGoesWithTheMovie)
{
    CutScenePresentation presentation;
    ZNCutSceneHud* before = ZNGetCutSceneHud();
    ZNSetCutSceneActing(&presentation);
    ZNSetCutSceneHud(&presentation);
    // This empty track moves the actor to track 1, so a track number left at 0 would show up.
    Track();
    EFMV_TrackContainer* actor = Track();
    Add<EFMV_CastActorEventContainer>(actor, 0);
    Add<EFMV_GribEmoteEventContainer>(actor, 10);
    EFMV_TrackContainer* hud = Track();
    auto* show = Add<EFMV_CreateCustomHudGraphicEventContainer>(hud, 0);
    show->SetGraphicName(XString("HUD.Arrow"));
    // Expected to arrive as 0, while the usable height of 120 passes unchanged.
    show->SetX(std::numeric_limits<float>::infinity());
    show->SetY(120.0f);
    auto* anim = Add<EFMV_AnimateCustomHudGraphicEventContainer>(hud, 10);
    anim->SetAnimName(XString("Spin"));
    anim->SetLoop(true);
    Play();
    Step();
    Step();
    EXPECT_FALSE(Playing());
    EXPECT_EQ(presentation.Calls,
              (std::vector<std::string>{"EFMV_CastActorEventContainer 1", "Show HUD.Arrow 0,120",
                                        "EFMV_GribEmoteEventContainer 1", "Animate Spin loop", "Hide"}));
    // The presentation is a local object, so both pointers to it have to go before the test
    // returns. The checks above are EXPECTs, which let the test reach these lines even when one
    // fails.
    ZNSetCutSceneActing(nullptr);
    ZNSetCutSceneHud(before);
}

TEST_F(CutScenePlayer, AMovieThatIsMissingOrNoMovieEndsAtTheFirstStepWithALine)
{
    ZefPtr<EFMV_TrackContainer> track(static_cast<EFMV_TrackContainer*>(EFMV_TrackContainer::sClass.CreateInstance()));
    // A track is a container too, so the lookup by name succeeds and only the check of its class
    // can refuse it.
    AddValue("NotAMovie", static_cast<XContainer*>(track.Get()));
    for (const char* name : {"NoSuchMovie", "NotAMovie"}) {
        ASSERT_EQ(ZNSetDataString("EFMV.MovieName", name), S_OK);
        ErrorLogCapture log;
        Play(false);
        // The line is written while the player is being added, before a step has run.
        EXPECT_NE(log.Text().find(std::string("Couldn't find EFMV clip '") + name + "'"), std::string::npos)
            << log.Text();
        // The player marks itself active even without a movie; the first step then ends it and
        // clears the mark, as it does after a real one.
        EXPECT_EQ(ZNDataIntOr("EFMV.Active", 0), 1);
        Step();
        EXPECT_FALSE(Playing());
        EXPECT_EQ(ZNDataIntOr("EFMV.Active", 1), 0);
    }
}

// The nulls stand first in their lists, so the player has to get past them to reach the events
// whose lines are checked below.
TEST_F(CutScenePlayer, BrokenEventsArePassedOverWithALine)
{
    ASSERT_EQ(m_Movie->m_Track.Append(nullptr), S_OK);
    EFMV_TrackContainer* track = Track();
    ASSERT_EQ(track->m_Event.Append(nullptr), S_OK);
    Add<EFMV_SelectGribEventContainer>(track, 0)->SetGribId(99);         // no such Grib
    Add<EFMV_SelectWeaponEventContainer>(track, 0)->SetWeaponId(100000); // no such weapon
    Add<EFMV_SpawnGribEventContainer>(track, 0)->SetGribId(200);
    // 4000000000 ms is about 46 days and still fits the unsigned 32-bit time.
    Add<EFMV_RaiseWaterEventContainer>(track, 4000000000u)->SetDelta(50); // weeks in: never
    Add<EFMV_RaiseWaterEventContainer>(track, 10)->SetDelta(1);           // after it: never either
    Add<EFMV_GribLookAtEventContainer>(Track(), 0);                       // no Grib scene player: nothing
    ErrorLogCapture log;
    Play();
    Step();
    // The refused selection leaves the index at its starting 0.
    EXPECT_EQ(ZNDataIntOr("ActiveGribIndex", -1), 0);
    EXPECT_NE(log.Text().find("no Grib slot 99"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("weapon 100000"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("past the longest movie"), std::string::npos) << log.Text();
    // The movie ends after one step: a track stuck at an event that can never come counts as
    // finished and does not hold the end.
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Float("Water.Level"), 100.0f);
}

} // namespace
