// The movie layer: clips written by the default movies' writer are decoded picture by picture in
// their size, shown in the window in their shape, and played in time to their end; broken,
// truncated, foreign and oversized files are refused cleanly.
#include "engine/platform/movie/PlatMovie.h"
#include "engine/platform/window/PlatWindow.h"
#include "tools/zefmovie/ZefMovieClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes the clip to a temporary file, reads it back whole and deletes it, so a test gets bytes it
// can damage before opening. It works only inside a running test, whose name the file takes;
// elsewhere current_test_info() is null.
std::vector<uint8_t> MakeMovie(const ZefMovieClip& clip)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Parameterised tests have slashes in their names, which a path would take for folders:
    // Files/PlatMovieRefuses becomes Files_PlatMovieRefuses.
    for (char& c : name)
        c = c == '/' ? '_' : c;
    const std::string path = ::testing::TempDir() + name + ".wmv";
    std::string error;
    EXPECT_TRUE(ZefWriteMovie(clip, path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// The size is tied to RestateWidth, which searches for exactly 88 and 72, so the two have to
// change together.
ZefMovieClip SmallClip(int frames = 12)
{
    ZefMovieClip clip;
    clip.Width = 88;
    clip.Height = 72;
    clip.Frames = frames;
    clip.Title = "AB";
    return clip;
}

// Overwrites four bytes in place, lowest first: 5000 is 0x1388 and becomes 88 13 00 00 in
// hexadecimal. There is no bounds check, so at + 4 must not exceed the size.
void PutLe32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Every place the header states the picture size (88 by 72) says width instead.
size_t RestateWidth(std::vector<uint8_t>* bytes, uint32_t width)
{
    const uint8_t size[8] = {88, 0, 0, 0, 72, 0, 0, 0};
    size_t found = 0;
    // The size test comes first, so a short file is not read past its end. The limit of 4096 keeps
    // the edit to the front of the file, and the count returned tells whether anything was
    // changed.
    for (size_t at = 0; at + 8 <= bytes->size() && at < 4096; ++at)
        if (std::equal(size, size + 8, bytes->begin() + std::ptrdiff_t(at))) {
            PutLe32(bytes, at, width);
            ++found;
        }
    return found;
}

} // namespace

// Decodes the clip twice through one object with a Rewind between, so state left over from the
// first pass would show as a wrong count or time in the second.
TEST(PlatMovie, EveryPictureOfAClipDecodesInItsSizeAndTheMovieEnds)
{
    const ZefMovieClip clip = SmallClip();
    PlatMovie movie;
    ASSERT_TRUE(movie.Open(MakeMovie(clip))) << movie.LastError();
    EXPECT_EQ(movie.Width(), 88);
    EXPECT_EQ(movie.Height(), 72);
    for (int pass = 0; pass < 2; ++pass) {
        int pictures = 0;
        double last = -1.0;
        PlatMovie::Step step;
        while ((step = movie.DecodePicture()) == PlatMovie::Step::kPicture) {
            ++pictures;
            EXPECT_EQ(movie.Pixels().size(), 88u * 72u * 4u);
            EXPECT_GT(movie.PictureTime(), last);
            last = movie.PictureTime();
            // Stops at the first surplus picture, so a decoder that does not report the end fails
            // here rather than hanging.
            ASSERT_LE(pictures, clip.Frames);
        }
        EXPECT_EQ(step, PlatMovie::Step::kEnd) << movie.LastError();
        EXPECT_EQ(pictures, clip.Frames) << "pass " << pass;
        // Times count from zero, so the last of 12 pictures is due after 11 frame lengths, not 12.
        EXPECT_NEAR(last, double(clip.Frames - 1) / clip.FramesPerSecond, 0.01);
        ASSERT_TRUE(movie.Rewind()); // and the same again from the start
    }
}

struct BadMovie
{
    const char* Name;
    // A function rather than ready bytes, because MakeMovie needs a running test and the
    // parameters are built before one runs.
    std::vector<uint8_t> (*Make)();
};

class PlatMovieRefuses : public ::testing::TestWithParam<BadMovie>
{
};

// After a refusal DecodePicture must answer kError, not kEnd, or a caller could take the refused
// file for one that played through.
TEST_P(PlatMovieRefuses, TheFileWithAReasonAndStaysClosed)
{
    PlatMovie movie;
    EXPECT_FALSE(movie.Open(GetParam().Make()));
    EXPECT_FALSE(movie.IsOpen());
    EXPECT_FALSE(movie.LastError().empty());
    EXPECT_EQ(movie.DecodePicture(), PlatMovie::Step::kError);
}

INSTANTIATE_TEST_SUITE_P(Files, PlatMovieRefuses,
                         ::testing::Values(BadMovie{"Empty", [] { return std::vector<uint8_t>(); }},
                                           BadMovie{
                                               "Text",
                                               [] {
                                                   const std::string text =
                                                       "this is not a movie, only words in a file that says .wmv\n";
                                                   return std::vector<uint8_t>(text.begin(), text.end());
                                               }},
                                           BadMovie{"HeaderOnly",
                                                    [] {
                                                        std::vector<uint8_t> bytes = MakeMovie(SmallClip());
                                                        bytes.resize(40);
                                                        return bytes;
                                                    }},
                                           BadMovie{"TooWide",
                                                    [] {
                                                        std::vector<uint8_t> bytes = MakeMovie(SmallClip());
                                                        // The count shows that the header really was edited;
                                                        // without it, an untouched file would open and the
                                                        // test would fail for no clear reason.
                                                        EXPECT_GT(RestateWidth(&bytes, 5000), 0u);
                                                        return bytes;
                                                    }}),
                         [](const ::testing::TestParamInfo<BadMovie>& info) { return std::string(info.param.Name); });

// Half a file may be refused by Open or fail while decoding, and both are accepted as long as the
// error mentions truncation. A plain kEnd is ruled out, as it would pass off the cut movie as
// complete.
TEST(PlatMovie, ATruncatedMovieFailsInsteadOfEndingAndNeverLoops)
{
    const ZefMovieClip clip = SmallClip(50);
    std::vector<uint8_t> bytes = MakeMovie(clip);
    bytes.resize(bytes.size() / 2);
    PlatMovie movie;
    if (movie.Open(std::move(bytes))) { // refused at once, or failing on the way
        int pictures = 0;
        PlatMovie::Step step;
        // At most 49 pictures may come before the failure; a decoder that starts over, or gives
        // all 50, trips the assertion.
        while ((step = movie.DecodePicture()) == PlatMovie::Step::kPicture)
            ASSERT_LT(++pictures, clip.Frames);
        EXPECT_EQ(step, PlatMovie::Step::kError);
    }
    EXPECT_NE(movie.LastError().find("truncated"), std::string::npos) << movie.LastError();
}

// Opens a 64 by 48 window for each test. A fatal failure in SetUp keeps GoogleTest from running
// the test body, so the tests can take the window as open.
class PlatMovieScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatWindow::Options options;
        options.width = 64;
        options.height = 48;
        options.title = "PlatMovieScreenTest";
        ASSERT_TRUE(m_window.Open(options)) << m_window.LastError();
    }
    // The pixel at x, y (from the bottom left) as RGB.
    std::vector<int> Pixel(int x, int y)
    {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(m_window.ReadPixels(x, y, 1, 1, rgba));
        // A failed read gives an empty vector, which cannot equal black, so the checks of the bars
        // fail instead of passing by accident.
        return rgba.size() == 4 ? std::vector<int>{rgba[0], rgba[1], rgba[2]} : std::vector<int>{};
    }

    PlatWindow m_window;
};

// The picture already has the window's height, so it should lie unscaled over columns 16 to 47 of
// 64. Column 32 then falls inside it, and columns 4 and 60 in the bars.
TEST_F(PlatMovieScreenTest, ADecodedPictureFillsTheWindowInItsShapeBetweenBlackBars)
{
    ZefMovieClip clip;
    clip.Width = 32;
    clip.Height = 48; // narrower than the window: bars left and right
    clip.Frames = 3;
    clip.Plain = true;
    clip.Top[0] = 200;
    clip.Top[1] = 60;
    clip.Top[2] = 30;
    PlatMovie movie;
    ASSERT_TRUE(movie.Open(MakeMovie(clip))) << movie.LastError();
    ASSERT_EQ(movie.DecodePicture(), PlatMovie::Step::kPicture);
    // Green first, so that black at the sides can only come from Draw painting the bars.
    m_window.Clear(0.0f, 1.0f, 0.0f, 1.0f);
    PlatMovieScreen screen;
    ASSERT_TRUE(screen.Draw(movie.Pixels().data(), movie.Width(), movie.Height(), m_window.Width(), m_window.Height()));
    const std::vector<int> middle = Pixel(32, 24);
    ASSERT_EQ(middle.size(), 3u);
    EXPECT_NEAR(middle[0], 200, 12);
    EXPECT_NEAR(middle[1], 60, 12);
    EXPECT_NEAR(middle[2], 30, 12);
    EXPECT_EQ(Pixel(4, 24), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Pixel(60, 24), (std::vector<int>{0, 0, 0}));
    screen.Release();
}

TEST_F(PlatMovieScreenTest, APlaybackShowsItsPicturesInTimeAndEnds)
{
    const ZefMovieClip clip = SmallClip(10);
    PlatMoviePlayback playback;
    ASSERT_TRUE(playback.Open(MakeMovie(clip))) << playback.LastError();
    EXPECT_EQ(playback.GetState(), PlatMoviePlayback::State::kStopped);
    ASSERT_TRUE(playback.Play());
    int runs = 0;
    // Run gives control back while the movie still plays, so it is called until the state changes;
    // the limit turns a stuck playback into a failure.
    while (playback.Run(&m_window, 100) == PlatMoviePlayback::State::kPlaying)
        ASSERT_LT(++runs, 100);
    EXPECT_EQ(playback.GetState(), PlatMoviePlayback::State::kEnded) << playback.LastError();
    EXPECT_EQ(playback.PicturesDecoded(), uint32_t(clip.Frames));
    // All 10 pictures must be decoded, but the number shown may be anything from 1 to 10, because
    // it depends on how well the machine keeps up.
    EXPECT_GE(playback.PicturesShown(), 1u);
    EXPECT_LE(playback.PicturesShown(), uint32_t(clip.Frames));
    // Stopped in the middle, it stays stopped.
    ASSERT_TRUE(playback.Play());
    playback.Stop();
    EXPECT_EQ(playback.Advance(&m_window), PlatMoviePlayback::State::kStopped);
}

namespace {

// Gives each sound frame a value computed from its position, so a lost, repeated or swapped block
// shows up in CountsFrom.
ZefMovieClip CountingClip(int frames = 10)
{
    ZefMovieClip clip = SmallClip(frames);
    clip.Sound = ZefMovieSound::kCounting;
    return clip;
}

// Every frame of sound is the counting saw from frame first on: left the count, right its negation.
::testing::AssertionResult CountsFrom(const std::vector<int16_t>& samples, int64_t first)
{
    // Walks interleaved left and right pairs: samples 6 and 7 belong to frame first + 3. An empty
    // vector passes and a lone last sample is ignored, so the length has to be checked separately.
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        const int64_t n = first + int64_t(i / 2);
        const int16_t want = ZefMovieCountingSample(n);
        if (samples[i] != want || samples[i + 1] != int16_t(-want))
            return ::testing::AssertionFailure()
                   << "frame " << n << " is " << samples[i] << "/" << samples[i + 1] << ", not " << want;
    }
    return ::testing::AssertionSuccess();
}

// Finds the sound header (PCM, two channels, 22050 Hz) and lets change rewrite it.
size_t RewriteSoundHeader(std::vector<uint8_t>* bytes, void (*change)(uint8_t* header))
{
    const uint8_t header[8] = {0x01, 0x00, 0x02, 0x00, 0x22, 0x56, 0x00, 0x00};
    size_t found = 0;
    for (size_t at = 0; at + 8 <= bytes->size() && at < 4096; ++at)
        if (std::equal(header, header + 8, bytes->begin() + std::ptrdiff_t(at))) {
            // The change functions count from this address: the channel count is at byte 2 and the
            // rate starts at byte 4.
            change(bytes->data() + at);
            ++found;
        }
    return found;
}

// A sound output that plays by hand (the test says how far) or, when running, in real time; what
// it was given is kept in order.
struct SoundLog
{
    std::vector<int16_t> Samples;
    // In frames. PlayedFrames moves it on while Running is set; otherwise the test sets it to say
    // how much was heard.
    uint64_t Played = 0;
    bool Running = true; // plays as fast as it is fed
    bool Paused = false;
    // True while the output object lives, which shows a test when the playback has let go of it.
    bool Open = false;
    int Rate = 0;
    int Channels = 0;
    uint32_t WritesWhilePaused = 0;
};

// Records into a SoundLog it does not own, so a test can still look at it after the playback has
// destroyed the output. The log must outlive the output, whose destructor writes to it; the tests
// therefore need it declared before the playback.
class LoggingSoundOut : public PlatMovieSoundOut
{
public:
    explicit LoggingSoundOut(SoundLog* log) : m_log(log) { m_log->Open = true; }
    ~LoggingSoundOut() override { m_log->Open = false; }
    uint32_t Write(const int16_t* samples, uint32_t frames) override
    {
        if (m_log->Paused)
            ++m_log->WritesWhilePaused;
        m_log->Samples.insert(m_log->Samples.end(), samples, samples + size_t(frames) * size_t(m_log->Channels));
        // Takes everything offered and never pushes back, so how far the sound runs ahead is up to
        // the playback alone.
        return frames;
    }
    uint64_t PlayedFrames() override
    {
        // Channels must be set by now or this divides by zero; LoggingOpener fills it in before it
        // makes the output.
        const uint64_t written = m_log->Samples.size() / size_t(m_log->Channels);
        if (m_log->Running && !m_log->Paused)
            m_log->Played = written;
        return m_log->Played;
    }
    void Pause(bool on) override { m_log->Paused = on; }

private:
    SoundLog* m_log;
};

// Starts the log afresh for each output it opens. Running, Paused and WritesWhilePaused are left
// alone, so a test can clear Running before it calls Play.
PlatMovieSoundOpener LoggingOpener(SoundLog* log)
{
    return [log](int rate, int channels) -> std::unique_ptr<PlatMovieSoundOut> {
        log->Samples.clear();
        log->Played = 0;
        log->Rate = rate;
        log->Channels = channels;
        return std::make_unique<LoggingSoundOut>(log);
    };
}

} // namespace

TEST(PlatMovie, TheSoundOfAClipDecodesInOrderBesideItsPicturesAndAgainAfterARewind)
{
    const ZefMovieClip clip = CountingClip(12);
    PlatMovie movie;
    ASSERT_TRUE(movie.Open(MakeMovie(clip))) << movie.LastError();
    ASSERT_TRUE(movie.HasSound()) << movie.SoundError();
    EXPECT_EQ(movie.SoundRate(), clip.SoundRate);
    EXPECT_EQ(movie.SoundChannels(), 2);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int16_t> sound;
        int pictures = 0;
        PlatMovie::SoundStep step = PlatMovie::SoundStep::kSound;
        // Sound and pictures taken turn about, as a playback does.
        for (int rounds = 0; rounds < 1000 && step == PlatMovie::SoundStep::kSound; ++rounds) {
            // New samples are added behind the earlier ones, so the whole track gathers here and
            // can be checked from frame 0.
            step = movie.DecodeSound(500, &sound);
            if (movie.DecodePicture() == PlatMovie::Step::kPicture)
                ++pictures;
        }
        // Sound and pictures need not run out in the same round, so the pictures left over are
        // drained before counting.
        while (movie.DecodePicture() == PlatMovie::Step::kPicture)
            ++pictures;
        EXPECT_EQ(step, PlatMovie::SoundStep::kEnd) << movie.SoundError();
        EXPECT_EQ(pictures, clip.Frames);
        EXPECT_EQ(int64_t(sound.size() / 2), ZefMovieSoundFrames(clip)) << "pass " << pass;
        EXPECT_TRUE(CountsFrom(sound, 0));
        ASSERT_TRUE(movie.Rewind());
    }
}

TEST(PlatMovie, ATitleCardSoundsItsChime)
{
    ZefMovieClip clip = SmallClip(25);
    clip.Sound = ZefMovieSound::kChime;
    PlatMovie movie;
    ASSERT_TRUE(movie.Open(MakeMovie(clip))) << movie.LastError();
    ASSERT_TRUE(movie.HasSound()) << movie.SoundError();
    EXPECT_EQ(movie.SoundChannels(), 1);
    std::vector<int16_t> sound;
    // The sound is mono, so samples equal frames and the limit is ten seconds' worth.
    while (movie.DecodeSound(4096, &sound) == PlatMovie::SoundStep::kSound)
        ASSERT_LT(sound.size(), size_t(10 * clip.SoundRate));
    EXPECT_TRUE(movie.SoundError().empty()) << movie.SoundError();
    EXPECT_GE(int64_t(sound.size()), ZefMovieSoundFrames(clip) * 9 / 10); // the codec's own delay aside
    int loudest = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
    for (int16_t sample : sound)
        loudest = std::max(loudest, std::abs(int(sample)));
    EXPECT_GT(loudest, 3000); // heard, not silence
}

struct BrokenSound
{
    const char* Name;
    void (*Change)(uint8_t* header);
};

class PlatMovieBrokenSound : public ::testing::TestWithParam<BrokenSound>
{
};

// Sound and picture failures are kept apart: Open succeeds, SoundError holds the reason and
// DecodeSound answers kError without adding samples, yet all 8 pictures still come out.
TEST_P(PlatMovieBrokenSound, IsDroppedWithAReasonAndThePicturesPlaySilently)
{
    const ZefMovieClip clip = CountingClip(8);
    std::vector<uint8_t> bytes = MakeMovie(clip);
    ASSERT_GT(RewriteSoundHeader(&bytes, GetParam().Change), 0u);
    PlatMovie movie;
    ASSERT_TRUE(movie.Open(std::move(bytes))) << movie.LastError();
    EXPECT_FALSE(movie.HasSound());
    EXPECT_FALSE(movie.SoundError().empty());
    std::vector<int16_t> sound;
    EXPECT_EQ(movie.DecodeSound(100, &sound), PlatMovie::SoundStep::kError);
    EXPECT_TRUE(sound.empty());
    int pictures = 0;
    while (movie.DecodePicture() == PlatMovie::Step::kPicture)
        ++pictures;
    EXPECT_EQ(pictures, clip.Frames) << movie.LastError();
}

INSTANTIATE_TEST_SUITE_P(Headers, PlatMovieBrokenSound,
                         ::testing::Values(BrokenSound{"NoChannels", [](uint8_t* h) { h[2] = 0; }},
                                           BrokenSound{"NineChannels", [](uint8_t* h) { h[2] = 9; }},
                                           BrokenSound{"AbsurdRate",
                                                       [](uint8_t* h) {
                                                           h[4] = 0x00;
                                                           h[5] = 0x00;
                                                           h[6] = 0x40; // 4 194 304 Hz
                                                       }},
                                           BrokenSound{"UnknownCodec",
                                                       [](uint8_t* h) {
                                                           h[0] = 0x3a;
                                                           h[1] = 0x7b;
                                                       }}),
                         [](const ::testing::TestParamInfo<BrokenSound>& info) {
                             return std::string(info.param.Name);
                         });

// A null window leaves out the drawing. The frame total is checked both in what the output
// received and in what the playback says it wrote, so the two counts cannot drift apart unnoticed.
TEST(PlatMoviePlayback, HandsTheWholeSoundToTheOutputInOrderAndEndsWithIt)
{
    const ZefMovieClip clip = CountingClip(10);
    SoundLog log;
    PlatMoviePlayback playback;
    playback.SetSoundOpener(LoggingOpener(&log));
    ASSERT_TRUE(playback.Open(MakeMovie(clip))) << playback.LastError();
    ASSERT_TRUE(playback.Play());
    EXPECT_TRUE(playback.IsSounding());
    EXPECT_EQ(log.Rate, clip.SoundRate);
    EXPECT_EQ(log.Channels, 2);
    int runs = 0;
    while (playback.Run(nullptr, 100) == PlatMoviePlayback::State::kPlaying)
        ASSERT_LT(++runs, 100);
    EXPECT_EQ(playback.GetState(), PlatMoviePlayback::State::kEnded) << playback.LastError();
    EXPECT_EQ(playback.PicturesDecoded(), uint32_t(clip.Frames));
    EXPECT_EQ(int64_t(log.Samples.size() / 2), ZefMovieSoundFrames(clip));
    EXPECT_EQ(playback.SoundFramesWritten(), uint64_t(ZefMovieSoundFrames(clip)));
    EXPECT_TRUE(CountsFrom(log.Samples, 0));
    playback.Close();
    EXPECT_FALSE(log.Open);
}

// With Running off, the test decides how much has been heard and the movie must follow, with only
// a short lead of sound written ahead. It hears a fifth of a second, stops, resumes, hears up to
// half a second and closes early.
TEST(PlatMoviePlayback, StopsAndGoesOnWithItsSoundAndCloseSilencesIt)
{
    const ZefMovieClip clip = CountingClip(25);
    SoundLog log;
    PlatMoviePlayback playback;
    playback.SetSoundOpener(LoggingOpener(&log));
    ASSERT_TRUE(playback.Open(MakeMovie(clip))) << playback.LastError();
    ASSERT_TRUE(playback.Play());
    log.Running = false; // the output hears nothing yet: neither pictures nor sound run ahead
    (void)playback.Advance(nullptr);
    const size_t fed = log.Samples.size() / 2;
    EXPECT_GT(fed, 0u);
    EXPECT_LE(double(fed), (PlatMoviePlayback::kSoundLeadSeconds + 0.06) * clip.SoundRate);
    EXPECT_LT(playback.Clock(), 0.11);
    EXPECT_LE(playback.PicturesDecoded(), 4u);
    // At 22050 Hz this is 4410 frames, so the clock must have reached 0.2 on the next Advance.
    log.Played = uint64_t(clip.SoundRate / 5); // a fifth of a second heard: the pictures follow
    (void)playback.Advance(nullptr);
    EXPECT_GE(playback.Clock(), 0.2);
    EXPECT_GE(playback.PicturesDecoded(), 5u);

    playback.Stop();
    EXPECT_TRUE(log.Paused);
    const double stoppedAt = playback.Clock();
    EXPECT_EQ(playback.Run(nullptr, 50), PlatMoviePlayback::State::kStopped);
    // Exact equality is meant: the clock must stand still for the whole of a Run while stopped.
    EXPECT_EQ(playback.Clock(), stoppedAt);
    EXPECT_EQ(log.WritesWhilePaused, 0u);
    ASSERT_TRUE(playback.Resume());
    EXPECT_FALSE(log.Paused);
    log.Played = uint64_t(clip.SoundRate / 2);
    EXPECT_EQ(playback.Advance(nullptr), PlatMoviePlayback::State::kPlaying);
    EXPECT_GE(playback.Clock(), 0.5);
    // Covers the sound on both sides of the stop; a block dropped or sent twice at Resume would
    // break the count.
    EXPECT_TRUE(CountsFrom(log.Samples, 0));

    playback.Close(); // skipped: the sound stops with the pictures
    EXPECT_FALSE(log.Open);
    // Kept to show that Advance writes nothing more after Close; being short of the full length,
    // it also shows the movie was cut off.
    const size_t written = log.Samples.size();
    EXPECT_LT(int64_t(written / 2), ZefMovieSoundFrames(clip));
    EXPECT_EQ(playback.Advance(nullptr), PlatMoviePlayback::State::kStopped);
    EXPECT_EQ(log.Samples.size(), written);
}

// The output accepts sound but its played count stays at 0. A playback that waited for that count
// alone would never finish, so it has to move on without it and still decode all 5 pictures.
TEST(PlatMoviePlayback, AnOutputThatPlaysNothingNeverHoldsTheMovie)
{
    const ZefMovieClip clip = CountingClip(5);
    SoundLog log;
    log.Running = false;
    PlatMoviePlayback playback;
    playback.SetSoundOpener(LoggingOpener(&log));
    ASSERT_TRUE(playback.Open(MakeMovie(clip))) << playback.LastError();
    ASSERT_TRUE(playback.Play());
    int runs = 0;
    while (playback.Run(nullptr, 100) == PlatMoviePlayback::State::kPlaying)
        ASSERT_LT(++runs, 50);
    EXPECT_EQ(playback.GetState(), PlatMoviePlayback::State::kEnded);
    EXPECT_EQ(playback.PicturesDecoded(), uint32_t(clip.Frames));
}

TEST(PlatMoviePlayback, AMovieWithoutAnOutputPlaysSilentlyByTheClock)
{
    const ZefMovieClip clip = CountingClip(5);
    PlatMoviePlayback playback;
    // A null output is a valid answer: Play still succeeds, IsSounding is false and no frames
    // count as written.
    playback.SetSoundOpener([](int, int) { return std::unique_ptr<PlatMovieSoundOut>(); });
    ASSERT_TRUE(playback.Open(MakeMovie(clip))) << playback.LastError();
    ASSERT_TRUE(playback.Play());
    EXPECT_FALSE(playback.IsSounding());
    int runs = 0;
    while (playback.Run(nullptr, 100) == PlatMoviePlayback::State::kPlaying)
        ASSERT_LT(++runs, 50);
    EXPECT_EQ(playback.GetState(), PlatMoviePlayback::State::kEnded);
    EXPECT_EQ(playback.SoundFramesWritten(), 0u);
}
