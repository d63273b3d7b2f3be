// The movie service: the flow's requests chosen from the movie table, the platform player driven
// from Init to Quit, "FE.MoviePlayingComplete" at the end of every request (twice for a movie that
// ends by itself), the quit button (never for the legal screen), story movies by name, the player's
// failures, and this platform's player: movies it cannot play end the request at once with their
// reason; the movies it plays run in their time to their end, loop, stop, and fail when broken.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/MoviePlayerPC.h"
#include "code/brantle/flow/MoviePlayerService.h"
#include "engine/kernel/app/XAudioManager.h"
#include "engine/kernel/app/ZefWndProc.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "tools/zefmovie/ZefMovieClip.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

namespace {

// What the fake player was asked, and what it answers.
struct FakeMovieScript
{
    bool InitOk = true;
    bool OpenOk = true;
    bool PlayOk = true;
    // Answered by both UpdateState and GetState. A test ends the fake movie by changing this value
    // and calling the service's Update.
    MovieState State = kMoviePlaying;
    // The noted calls in order, with their arguments. It grows until a test clears it or replaces
    // the whole script.
    std::vector<std::string> Calls;
};
// The player maker is a plain function without arguments, so the fake player reaches its script
// through this pointer. It has to be set before a player is made or called; the fixture points it
// at its own m_Script.
FakeMovieScript* sFakeMovie = nullptr;

// Stands in for the platform's player: it writes down what the service asks and answers from the
// script, so a test can choose the step that fails and the moment the movie ends.
class FakeMoviePlayer : public MoviePlayer
{
public:
    // The comma operator notes the call first and then gives the scripted answer, so a failing
    // call appears in the list as well.
    bool Init() override { return Note("Init"), sFakeMovie->InitOk; }
    void Quit() override { Note("Quit"); }
    bool Open(const char* path) override { return Note(std::string("Open ") + path), sFakeMovie->OpenOk; }
    bool Close() override { return Note("Close"), true; }
    bool Play(int32_t looping) override { return Note("Play " + std::to_string(looping)), sFakeMovie->PlayOk; }
    // Not noted, so the expected call lists stay free of Stop; the same goes for the state
    // queries.
    bool Stop() override { return true; }
    MovieState UpdateState() override { return sFakeMovie->State; }
    MovieState GetState() override { return sFakeMovie->State; }
    void GetVideoSize(uint32_t* w, uint32_t* h) override { *w = *h = 0; }

private:
    static void Note(const std::string& call) { sFakeMovie->Calls.push_back(call); }
};

std::unique_ptr<MoviePlayer> MakeFakeMoviePlayer()
{
    return std::make_unique<FakeMoviePlayer>();
}

// A small title-card clip of pictures at name in the test's data folder.
void WriteMovieAt(const std::string& path, int pictures, ZefMovieSound sound = ZefMovieSound::kNone)
{
    // The writer is given a full path whose folders may not exist yet in the test's data folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ZefMovieClip clip;
    clip.Width = 88;
    clip.Height = 72;
    clip.Frames = pictures;
    clip.Title = "B";
    clip.Sound = sound;
    std::string error;
    ASSERT_TRUE(ZefWriteMovie(clip, path, &error)) << error;
}

// Collects the game set's error lines while it is in scope by swapping the log's stream for a
// string, and puts the old stream back at the end. Text returns everything written since
// construction, so a test that needs one case's lines alone makes a new one for each case.
class MovieErrorLog
{
public:
    MovieErrorLog()
        : m_Log(ZefGetLogStream(kZefLogGameSet, kZefLogError)), m_Old(m_Log->GetStream()),
          m_Text(XStringStream::Create())
    {
        m_Log->SetStream(m_Text.Get());
    }
    ~MovieErrorLog() { m_Log->SetStream(m_Old.Get()); }
    // A copy would put the old stream back when it ended, while the first object was still
    // collecting.
    MovieErrorLog(const MovieErrorLog&) = delete;
    MovieErrorLog& operator=(const MovieErrorLog&) = delete;
    std::string Text() const { return m_Text->GetString().GetText(); }

private:
    // Declared before m_Old because members are initialised in this order and m_Old is read
    // through m_Log.
    XTextStream* m_Log;
    ZefPtr<XStream> m_Old;
    ZefPtr<XStringStream> m_Text;
};

// Drives the service by the flow's messages and counts the completion messages it sends back. Most
// tests run on the fake player; Start(false) leaves the service with this platform's own player.
class MovieService : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        AddValue("ZND.StoryMovie", "");
        // The script lives in the fixture, so each test starts with a player that succeeds at
        // everything and keeps playing.
        sFakeMovie = &m_Script;
        GetAppData()->Movies = true;
        m_Done = Noter({"FE.MoviePlayingComplete"});
    }
    void TearDown() override
    {
        m_Service = nullptr;
        // The maker is kept by the class and outlives the test. Null brings back the platform's
        // own player, so the fake does not reach the next test.
        MoviePlayerService::SetPlayerMaker(nullptr);
        sFakeMovie = nullptr;
        FlowTest::TearDown();
    }
    void Start(bool fake = true)
    {
        // The maker is chosen before the service exists, so any player the service makes is the
        // intended one.
        MoviePlayerService::SetPlayerMaker(fake ? &MakeFakeMoviePlayer : nullptr);
        m_Service =
            ZefPtr<MoviePlayerService>(static_cast<MoviePlayerService*>(MoviePlayerService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
    }
    // Counts from the start of the test and is not reset between requests, so tests compare
    // against an earlier count or a running total.
    size_t Completions() const { return m_Done->Count("FE.MoviePlayingComplete"); }

    FakeMovieScript m_Script;
    MessageNoter* m_Done = nullptr;
    ZefPtr<MoviePlayerService> m_Service;
};

// One row for each start-up request: the message, the movie table key it should select and the
// file the player should be asked to open.
struct MovieRequest
{
    const char* Message;
    int32_t Key;
    const char* File;
};

TEST_F(MovieService, EachRequestPlaysItsMovieUntilItEndsAndReportsTheEndTwice)
{
    const MovieRequest requests[] = {{"FE.PlayPublisherMovie", 0, "Data\\FMV\\Logos\\Quorvane.wmv"},
                                     {"FE.PlayVantrelMovie", 1, "Data\\FMV\\Logos\\VNT2005.wmv"},
                                     {"FE.PlayLegalScreenMovie", 2, "Data\\FMV\\English\\Legal.wmv"}};
    Start();
    EXPECT_EQ(MoviePlayerService::Get(), m_Service.Get());
    EXPECT_EQ(m_Service->GetMovieKey(), MoviePlayerService::kNoMovieKey);
    for (const MovieRequest& r : requests) {
        m_Script.Calls.clear();
        m_Script.State = kMoviePlaying;
        const size_t before = Completions();
        ASSERT_TRUE(Broadcast(r.Message));
        EXPECT_EQ(m_Service->GetMovieKey(), r.Key);
        EXPECT_TRUE(m_Service->IsPlaying());
        // The exact list also proves that the player is made ready again for each request, and
        // that start-up movies are played without looping.
        EXPECT_EQ(m_Script.Calls, (std::vector<std::string>{"Init", std::string("Open ") + r.File, "Play 0"}));
        EXPECT_EQ(m_Service->Update(0), 0);
        EXPECT_EQ(Completions(), before); // still playing
        // The service learns of the end from the player's state at its next Update. That one call
        // sends both completions and lets the player go.
        m_Script.State = kMovieFinished;
        (void)m_Service->Update(0);
        EXPECT_FALSE(m_Service->IsPlaying());
        EXPECT_EQ(Completions(), before + 2) << r.Message;
        EXPECT_EQ(m_Script.Calls.back(), "Quit");
    }
}

// A quit takes a press and then a release while the movie runs. The legal screen ignores both,
// though Stop still ends it with one completion.
TEST_F(MovieService, TheQuitButtonEndsAMovieOnItsReleaseButNeverTheLegalScreen)
{
    Start();
    ASSERT_TRUE(Broadcast("FE.PlayLegalScreenMovie"));
    ASSERT_TRUE(Broadcast("Input.QuitMovie.Pressed"));
    ASSERT_TRUE(Broadcast("Input.QuitMovie.Released"));
    EXPECT_TRUE(m_Service->IsPlaying());
    EXPECT_EQ(Completions(), 0u);
    m_Service->Stop(); // the flow's clean-up
    EXPECT_EQ(Completions(), 1u);

    ASSERT_TRUE(Broadcast("FE.PlayVantrelMovie"));
    ASSERT_TRUE(Broadcast("FE.PlayPublisherMovie")); // during a movie: the running one goes on
    // The key already names the later request, although the refused movie neither starts nor
    // reports a completion. While a movie runs, the key therefore tells what was asked last.
    EXPECT_EQ(m_Service->GetMovieKey(), 0);
    EXPECT_EQ(Completions(), 1u);
    // The press sent during the legal screen is not carried over to this movie, so a release alone
    // does nothing.
    ASSERT_TRUE(Broadcast("Input.QuitMovie.Released")); // no press before it
    EXPECT_TRUE(m_Service->IsPlaying());
    ASSERT_TRUE(Broadcast("Input.QuitMovie.Pressed"));
    EXPECT_TRUE(m_Service->IsPlaying());
    ASSERT_TRUE(Broadcast("Input.QuitMovie.Released"));
    EXPECT_FALSE(m_Service->IsPlaying());
    EXPECT_EQ(Completions(), 2u); // once for a quit movie
}

TEST_F(MovieService, AStoryMovieIsFoundByNameInAnyCaseAndTheNameIsUsedOnce)
{
    Start();
    // The story name is the table's own name for the movie and not its file name: "wildWEST" finds
    // key 5, whose file is wild_west.wmv.
    ASSERT_EQ(ZNSetDataString("ZND.StoryMovie", "wildWEST"), S_OK);
    ASSERT_TRUE(Broadcast("ZNMsg.PlayStoryMovie"));
    EXPECT_EQ(m_Service->GetMovieKey(), 5);
    // Entry 0 is Init, so the opened file stands at 1.
    EXPECT_EQ(m_Script.Calls[1], "Open Data\\FMV\\English\\wild_west.wmv");
    const char* left = nullptr;
    ASSERT_EQ(ZNGetDataString("ZND.StoryMovie", &left), S_OK);
    // The name is emptied once it has been used, so a later request cannot pick up an old story by
    // accident.
    EXPECT_STREQ(left, "");
    m_Service->Stop();
    // No movie of the name: it ends like a movie that does not open.
    MovieErrorLog log;
    ASSERT_EQ(ZNSetDataString("ZND.StoryMovie", "NoSuchStory"), S_OK);
    ASSERT_TRUE(Broadcast("ZNMsg.PlayStoryMovie"));
    EXPECT_EQ(m_Service->GetMovieKey(), MoviePlayerService::kNoMovieKey);
    EXPECT_FALSE(m_Service->IsPlaying());
    // One completion from the Stop above and one from the name that was not found. The flow hears
    // of an end either way and can go on.
    EXPECT_EQ(Completions(), 2u);
    EXPECT_NE(log.Text().find("Unable to open movie file in PlayMovie!"), std::string::npos) << log.Text();
}

// One failing step: the fake player's three answers, the error line expected in the log and the
// calls made up to the failure.
struct PlayerFailure
{
    bool Init, Open, Play;
    const char* Line;
    std::vector<std::string> Calls;
};

// Quit is owed only after a successful Init, so the first case ends with Init alone and the other
// two end with Quit. Each failure sends a single completion, unlike the two of a movie that runs
// to its end.
TEST_F(MovieService, APlayerThatFailsEndsTheRequestAtOnceAndIsLetGo)
{
    const PlayerFailure failures[] = {
        {false, true, true, "Unable to initialise movie player!", {"Init"}},
        {true,
         false,
         true,
         "Unable to open movie file in PlayMovie!",
         {"Init", "Open Data\\FMV\\Logos\\VNT2005.wmv", "Quit"}},
        {true,
         true,
         false,
         "Unable to play movie file in PlayMovie!",
         {"Init", "Open Data\\FMV\\Logos\\VNT2005.wmv", "Play 0", "Quit"}},
    };
    Start();
    size_t expected = 0;
    for (const PlayerFailure& f : failures) {
        // Assigning the whole script also clears the calls of the case before. sFakeMovie keeps
        // pointing at the same object.
        m_Script = FakeMovieScript{f.Init, f.Open, f.Play, kMoviePlaying, {}};
        MovieErrorLog log;
        EXPECT_FALSE(m_Service->PlayMovie(1));
        EXPECT_EQ(m_Script.Calls, f.Calls);
        EXPECT_NE(log.Text().find(f.Line), std::string::npos) << log.Text();
        EXPECT_EQ(Completions(), ++expected);
        EXPECT_FALSE(m_Service->IsPlaying());
    }
}

// The flow waits for a completion after each request, so switching movies off must still answer:
// three requests give three completions, and the player is not called at all.
TEST_F(MovieService, WithMoviesOffEveryRequestEndsAtOnce)
{
    GetAppData()->Movies = false;
    Start();
    for (const char* request : {"FE.PlayPublisherMovie", "FE.PlayVantrelMovie", "FE.PlayLegalScreenMovie"})
        ASSERT_TRUE(Broadcast(request));
    EXPECT_EQ(Completions(), 3u);
    EXPECT_TRUE(m_Script.Calls.empty());
}

TEST_F(MovieService, ThisPlatformsPlayerEndsARequestAtOnceWithItsReasonWhenTheFileCannotPlay)
{
    Start(false);
    MovieErrorLog log;
    ASSERT_TRUE(Broadcast("FE.PlayPublisherMovie"));
    EXPECT_FALSE(m_Service->IsPlaying());
    EXPECT_EQ(Completions(), 1u);
    // The table's "Data\\FMV\\Logos\\Quorvane.wmv" arrives at the file system in lower case with
    // forward slashes, and the error line shows that form.
    EXPECT_NE(log.Text().find("MoviePlayerPC: no movie file 'data/fmv/logos/quorvane.wmv'"), std::string::npos)
        << log.Text();
    // A file that is no movie.
    WriteFile("data/fmv/logos/vnt2005.wmv", "not a movie");
    ASSERT_TRUE(Broadcast("FE.PlayVantrelMovie"));
    EXPECT_NE(log.Text().find("MoviePlayerPC: movie 'data/fmv/logos/vnt2005.wmv' cannot play: not a movie"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(Completions(), 2u);
    // Taking the task away also clears the class's pointer to the running service.
    m_Tasks->RemoveTask(m_Service->GetTaskId());
    EXPECT_EQ(MoviePlayerService::Get(), nullptr);
}

// The same service plays the movie twice, first to its end for two completions and then cut short
// by the button for one.
TEST_F(MovieService, ThisPlatformsPlayerPlaysAMovieToItsEndAndTheQuitButtonEndsItEarly)
{
    WriteMovieAt(Path("data/fmv/logos/quorvane.wmv"), 8);
    Start(false);
    for (const bool quit : {false, true}) {
        const size_t before = Completions();
        ASSERT_TRUE(Broadcast("FE.PlayPublisherMovie"));
        ASSERT_TRUE(m_Service->IsPlaying());
        if (quit) {
            ASSERT_TRUE(Broadcast("Input.QuitMovie.Pressed"));
            ASSERT_TRUE(Broadcast("Input.QuitMovie.Released"));
            EXPECT_FALSE(m_Service->IsPlaying());
            EXPECT_EQ(Completions(), before + 1);
            continue;
        }
        int updates = 0;
        while (m_Service->IsPlaying()) {
            (void)m_Service->Update(0);
            // The limit turns a movie that does not end into a failed test instead of an endless
            // loop.
            ASSERT_LT(++updates, 50); // 8 pictures: under a second
        }
        EXPECT_EQ(Completions(), before + 2);
    }
}

// Tests the platform's player directly, without the service, on a small movie written for each
// test. There is no window, so pictures are decoded but not shown.
class MoviePlayerPCTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        WriteMovieAt(Path("data/fmv/logos/vnt2005.wmv"), kPictures);
        ASSERT_TRUE(m_Player.Init());
    }
    // Updates (waiting between them as the service does) until the state is no longer playing.
    std::vector<MovieState> PlayOut(int limit)
    {
        std::vector<MovieState> states;
        for (int i = 0; i < limit; ++i) {
            const MovieState state = m_Player.UpdateState();
            // Repeats are folded together: playing, playing, finished comes back as {playing,
            // finished}. The result then does not depend on how many updates the machine needed.
            if (states.empty() || states.back() != state)
                states.push_back(state);
            // If the limit runs out first, the last state is still playing, so a check for
            // finished or failed does not pass by mistake.
            if (state != kMoviePlaying)
                break;
            m_Player.Wait(100);
        }
        return states;
    }

    static constexpr int kPictures = 6;
    MoviePlayerPC m_Player;
};

// Follows the state through a whole life: finished with nothing open, stopped once open, playing
// after Play, finished at the end and again after Close. All six pictures must be decoded, none
// skipped.
TEST_F(MoviePlayerPCTest, AMovieOpensInItsSizePlaysEveryPictureAndFinishes)
{
    EXPECT_EQ(m_Player.GetState(), kMovieFinished); // nothing open
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\VNT2005.wmv"));
    uint32_t width = 0, height = 0;
    m_Player.GetVideoSize(&width, &height);
    EXPECT_EQ(width, 88u);
    EXPECT_EQ(height, 72u);
    EXPECT_EQ(m_Player.GetState(), kMovieStopped);
    ASSERT_TRUE(m_Player.Play(0));
    EXPECT_EQ(m_Player.GetState(), kMoviePlaying);
    EXPECT_EQ(PlayOut(50), (std::vector<MovieState>{kMoviePlaying, kMovieFinished}));
    EXPECT_EQ(m_Player.GetPicturesDecoded(), uint32_t(kPictures));
    EXPECT_EQ(m_Player.GetPicturesShown(), 0u); // no game window here
    EXPECT_TRUE(m_Player.Close());
    EXPECT_EQ(m_Player.GetState(), kMovieFinished);
    m_Player.Quit();
}

TEST_F(MoviePlayerPCTest, ALoopingMovieStartsAgainAtItsEndUntilStopped)
{
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\VNT2005.wmv"));
    ASSERT_TRUE(m_Player.Play(1));
    // Long enough for several rounds: it never finishes.
    for (int i = 0; i < 12; ++i) {
        m_Player.Wait(100);
        ASSERT_EQ(m_Player.UpdateState(), kMoviePlaying) << "update " << i;
    }
    // More than 12 pictures from a movie of 6 means that it has begun its third round.
    EXPECT_GT(m_Player.GetPicturesDecoded(), uint32_t(2 * kPictures));
    EXPECT_TRUE(m_Player.Stop());
    EXPECT_EQ(m_Player.UpdateState(), kMovieStopped);
    EXPECT_EQ(m_Player.GetState(), kMovieStopped);
}

// Losing the window's focus ends the running movie at the next update.
TEST_F(MoviePlayerPCTest, LosingTheFocusEndsTheMovie)
{
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\VNT2005.wmv"));
    ASSERT_TRUE(m_Player.Play(1));
    ASSERT_EQ(m_Player.UpdateState(), kMoviePlaying);
    // The focus flag belongs to the whole program, so it is set back below and does not end the
    // movies of later tests.
    ZefSetProgramHasFocus(false);
    EXPECT_EQ(m_Player.UpdateState(), kMovieFinished);
    EXPECT_EQ(m_Player.GetState(), kMovieFinished);
    ZefSetProgramHasFocus(true);
    // The loss of focus shows in the player's answer while it lasts; the movie itself is not
    // closed, so the state returns to playing with the focus.
    EXPECT_EQ(m_Player.GetState(), kMoviePlaying) << "a looping movie left alone plays on";
    m_Player.Quit();
}

TEST_F(MoviePlayerPCTest, BrokenMoviesFailWithOneLine)
{
    struct Broken
    {
        const char* Name;
        size_t Keep; // bytes kept of a longer movie; 0: every byte, but its header is spoilt
        const char* Reason;
    };
    // Fifty pictures, so that the half that is kept can still hold some that play before the data
    // stops.
    WriteMovieAt(Path("data/fmv/logos/quorvane.wmv"), 50);
    // Read once before the loop, so each case spoils the whole movie and not the leftovers of the
    // case before.
    const std::string longer = ReadFile("data/fmv/logos/quorvane.wmv");
    const Broken cases[] = {{"cut in half", longer.size() / 2, "(truncated)"},
                            {"header spoilt", 0, "cannot play: not a movie"}};
    for (const Broken& c : cases) {
        std::string bytes = longer.substr(0, c.Keep != 0 ? c.Keep : longer.size());
        if (c.Keep == 0)
            bytes.replace(0, 16, 16, 'x');
        WriteFile("data/fmv/logos/quorvane.wmv", bytes);
        MovieErrorLog log;
        const bool opened = m_Player.Open("Data\\FMV\\Logos\\Quorvane.wmv");
        if (opened) { // what opens fails on the way, even looping
            ASSERT_TRUE(m_Player.Play(1));
            EXPECT_EQ(PlayOut(100).back(), kMovieFailed) << c.Name;
            EXPECT_EQ(m_Player.GetState(), kMovieFailed) << c.Name;
        }
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.Reason), std::string::npos) << c.Name << ": " << text;
        // The newline count shows that the fault is logged once, although the state is asked for
        // again after the failure.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.Name << ": one line only: " << text;
    }
}

// The audio manager's side of a movie's sound: what each stream was given, played at once.
struct MovieSoundLog
{
    // Values for all channels, interleaved frame by frame; with two channels, frame n starts at
    // index 2 * n.
    std::vector<int16_t> Samples;
    uint32_t Rate = 0;
    uint32_t Channels = 0;
    // Counts the streams opened over the whole test, while Samples and Volumes hold the latest
    // stream alone.
    int Streams = 0;
    // True while a stream exists, which lets a test see that the player has given it up.
    bool Open = false;
    std::vector<float> Volumes; // each volume the stream was set to
};

// Takes the place of a sound device: it accepts all it is given and reports it as played at once,
// so a movie is not held back by its sound. It writes to a log owned by the test, which has to
// outlive the stream.
class RecordingAudioStream : public XAudioStream
{
public:
    explicit RecordingAudioStream(MovieSoundLog* log) : m_Log(log) { m_Log->Open = true; }
    ~RecordingAudioStream() override { m_Log->Open = false; }
    uint32_t Write(const int16_t* samples, uint32_t frames) override
    {
        // A frame holds one value per channel, so 100 frames of two channels add 200 values.
        m_Log->Samples.insert(m_Log->Samples.end(), samples, samples + size_t(frames) * m_Log->Channels);
        return frames;
    }
    // Turns the stored values back into frames: 200 values of two channels are 100 frames, all
    // counted as already heard.
    uint64_t GetPlayedFrames() override { return m_Log->Samples.size() / m_Log->Channels; }
    void Pause(bool) override {}
    void SetVolume(float gain) override { m_Log->Volumes.push_back(gain); }

private:
    MovieSoundLog* m_Log;
};

// Hands the player recording streams. Tests only construct it: that alone makes it the manager
// ZefGetAudioManager returns.
class RecordingAudioManager : public XAudioManager
{
public:
    explicit RecordingAudioManager(MovieSoundLog* log) : m_Log(log) {}
    std::unique_ptr<XAudioStream> OpenStream(uint32_t rate, uint32_t channels) override
    {
        // The log starts afresh for each stream, and Streams goes up, so a test can tell a new
        // stream from one used again.
        m_Log->Samples.clear();
        m_Log->Volumes.clear();
        m_Log->Rate = rate;
        m_Log->Channels = channels;
        ++m_Log->Streams;
        return std::make_unique<RecordingAudioStream>(m_Log);
    }

    // Engine objects live in the engine heap, as their class would make them.
    static ZefPtr<RecordingAudioManager> Make(MovieSoundLog* log)
    {
        // The object is built in place in memory from the engine's heap and owned from then on by
        // the ZefPtr, so it must not be made with a plain new.
        return ZefPtr<RecordingAudioManager>(new (ZefAlloc(sizeof(RecordingAudioManager))) RecordingAudioManager(log));
    }

private:
    MovieSoundLog* m_Log;
};

TEST_F(MoviePlayerPCTest, AMoviesSoundGoesThroughTheAudioManagerInOrderAndStopsWithTheMovie)
{
    WriteMovieAt(Path("data/fmv/logos/quorvane.wmv"), kPictures, ZefMovieSound::kCounting);
    // Declared before the manager, which holds a plain pointer to it, so that the log is destroyed
    // after the manager.
    MovieSoundLog sound;
    ZefPtr<RecordingAudioManager> audio = RecordingAudioManager::Make(&sound);
    ASSERT_EQ(ZefGetAudioManager(), audio.Get());
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\Quorvane.wmv"));
    ASSERT_TRUE(m_Player.Play(0));
    EXPECT_EQ(sound.Streams, 1);
    EXPECT_EQ(sound.Rate, 22050u);
    EXPECT_EQ(sound.Channels, 2u);
    EXPECT_EQ(PlayOut(50).back(), kMovieFinished);
    ZefMovieClip clip;
    clip.Frames = kPictures;
    clip.Sound = ZefMovieSound::kCounting;
    // The stored values are halved because the sound has two channels. The result must equal the
    // full sound length worked out for a clip with the same pictures and sound.
    ASSERT_EQ(int64_t(sound.Samples.size() / 2), ZefMovieSoundFrames(clip));
    // The counting sound gives each frame a value that follows from its number, so a block lost,
    // repeated or out of order shows up at the frame where it happens. The first channel is enough
    // for this.
    for (size_t n = 0; n < sound.Samples.size() / 2; ++n)
        ASSERT_EQ(sound.Samples[2 * n], ZefMovieCountingSample(int64_t(n))) << "frame " << n;

    // Skipped: the stream goes with the movie.
    ASSERT_TRUE(m_Player.Play(0));
    EXPECT_TRUE(sound.Open);
    EXPECT_TRUE(m_Player.Close());
    EXPECT_FALSE(sound.Open);

    // With the game's sound off the movie plays silently.
    GetAppData()->SoundOff = true;
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\Quorvane.wmv"));
    ASSERT_TRUE(m_Player.Play(0));
    // Still the two streams from before: with the sound off, none is opened.
    EXPECT_EQ(sound.Streams, 2);
    EXPECT_EQ(PlayOut(50).back(), kMovieFinished);
    GetAppData()->SoundOff = false;
}

// A movie is heard at the music volume the sound options set, before any of its sound plays;
// data without the option plays it as written.
TEST_F(MoviePlayerPCTest, AMoviesSoundPlaysAtTheMusicVolumeOfTheOptions)
{
    WriteMovieAt(Path("data/fmv/logos/quorvane.wmv"), kPictures, ZefMovieSound::kCounting);
    MovieSoundLog sound;
    ZefPtr<RecordingAudioManager> audio = RecordingAudioManager::Make(&sound);
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\Quorvane.wmv"));
    ASSERT_TRUE(m_Player.Play(0));
    // Comparing the whole list shows that the volume is set exactly once for the stream, here to
    // the full 1.0.
    EXPECT_EQ(sound.Volumes, std::vector<float>{1.0f});

    // Added between two plays, so the player has to read the option again for each movie. The new
    // stream cleared the list, which leaves 0.25 as its one entry.
    AddValue("Audio.Vol.Music", 0.25f);
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\Quorvane.wmv"));
    ASSERT_TRUE(m_Player.Play(0));
    EXPECT_EQ(sound.Streams, 2);
    EXPECT_EQ(sound.Volumes, std::vector<float>{0.25f});
    EXPECT_EQ(PlayOut(50).back(), kMovieFinished);
}

TEST_F(MoviePlayerPCTest, ABrokenSoundIsReportedOnceAndTheMoviePlaysSilently)
{
    WriteMovieAt(Path("data/fmv/logos/quorvane.wmv"), kPictures, ZefMovieSound::kCounting);
    std::string bytes = ReadFile("data/fmv/logos/quorvane.wmv");
    // The length is given because the text holds zero bytes; without it the string would end at
    // the first of them, after a single byte.
    const std::string header("\x01\x00\x02\x00\x22\x56\x00\x00", 8);
    const size_t at = bytes.find(header);
    // Without this check a failed search would go on to change a byte near the start of the file,
    // as npos + 2 wraps round to 1.
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = '\x09'; // nine channels
    WriteFile("data/fmv/logos/quorvane.wmv", bytes);
    MovieSoundLog sound;
    ZefPtr<RecordingAudioManager> audio = RecordingAudioManager::Make(&sound);
    MovieErrorLog log;
    ASSERT_TRUE(m_Player.Open("Data\\FMV\\Logos\\Quorvane.wmv"));
    ASSERT_TRUE(m_Player.Play(0));
    EXPECT_EQ(PlayOut(50).back(), kMovieFinished);
    EXPECT_EQ(m_Player.GetPicturesDecoded(), uint32_t(kPictures));
    // The fault is found before a stream is opened, and the pictures still run through to the
    // last.
    EXPECT_EQ(sound.Streams, 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("plays without sound: sound of 9 channels"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// A path as the movie table writes it, the language to play it in and the path the player should
// look for.
struct LocalisedPath
{
    const char* Path;
    uint32_t Language;
    const char* Expected; // null: refused
};

// An explicit language replaces the folder "English" with its own name and capital letter, and the
// rest goes to lower case. kLanguageCurrent leaves the folder as it is, only in lower case, and a
// path without that folder does not change with the language. Rooted paths, drive letters, "..",
// empty text and null are refused.
TEST(MoviePlayerPC, PathsAreLowerCasedGivenTheLanguageAndKeptInsideTheDataFolders)
{
    const LocalisedPath paths[] = {
        {"Data\\FMV\\English\\camelot.wmv", kLanguageEnglish, "data/fmv/English/camelot.wmv"},
        {"Data\\FMV\\English\\camelot.wmv", kLanguageFrench, "data/fmv/French/camelot.wmv"},
        {"Data\\FMV\\Logos\\VNT2005.wmv", kLanguageGerman, "data/fmv/logos/vnt2005.wmv"},
        {"Data\\FMV\\English\\Legal.wmv", kLanguageCurrent, "data/fmv/english/legal.wmv"},
        {"/etc/passwd", kLanguageEnglish, nullptr},
        {"\\Data\\x.wmv", kLanguageEnglish, nullptr},
        {"Data\\..\\..\\x.wmv", kLanguageEnglish, nullptr},
        {"C:\\x.wmv", kLanguageEnglish, nullptr},
        {"", kLanguageEnglish, nullptr},
        {nullptr, kLanguageEnglish, nullptr},
    };
    for (const LocalisedPath& p : paths) {
        // Starts with a value so that a refusal is seen to empty the output and not just to leave
        // it alone.
        std::string out = "x";
        EXPECT_EQ(MoviePlayerPC::LocalisePath(p.Path, p.Language, &out), p.Expected != nullptr)
            << (p.Path ? p.Path : "null");
        EXPECT_EQ(out, p.Expected != nullptr ? p.Expected : "") << (p.Path ? p.Path : "null");
    }
    std::string out;
    // Nothing is wrong with this path but its 300 characters, so it is the length that is refused.
    EXPECT_FALSE(MoviePlayerPC::LocalisePath(std::string(300, 'a').c_str(), kLanguageEnglish, &out));
}

// The movies have keys 0 to 7, and row 8 is the end row with an empty file. PickMovieFile answers
// null for a key that names no movie, while GetMovieFile answers an empty text for the end row and
// for anything past it.
TEST(MoviePlayerTable, KeysFilesAndTheEndRow)
{
    EXPECT_EQ(MoviePlayerService::FindMovieKey("camelot"), 4);
    EXPECT_EQ(MoviePlayerService::FindMovieKey("JURASSIC"), 7);
    EXPECT_EQ(MoviePlayerService::FindMovieKey(""), MoviePlayerService::kNoMovieKey);
    EXPECT_EQ(MoviePlayerService::FindMovieKey(nullptr), MoviePlayerService::kNoMovieKey);
    EXPECT_STREQ(MoviePlayerService::PickMovieFile(6), "Data\\FMV\\English\\arabian.wmv");
    EXPECT_EQ(MoviePlayerService::PickMovieFile(MoviePlayerService::kNoMovieKey), nullptr);
    EXPECT_EQ(MoviePlayerService::PickMovieFile(-1), nullptr);
    EXPECT_STREQ(MoviePlayerService::GetMovieFile(3), "Data\\FMV\\English\\meet_the_professor.wmv");
    EXPECT_STREQ(MoviePlayerService::GetMovieFile(8), "");
    EXPECT_STREQ(MoviePlayerService::GetMovieFile(1000), "");
}

} // namespace
