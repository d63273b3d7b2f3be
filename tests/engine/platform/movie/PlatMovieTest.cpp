// The movie layer: clips written by the default movies' writer are decoded picture by picture in
// their size, shown in the window in their shape, and played in time to their end; broken,
// truncated, foreign and oversized files are refused cleanly.
#include "engine/platform/movie/PlatMovie.h"
#include "engine/platform/window/PlatWindow.h"
#include "tools/zefmovie/ZefMovieClip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> MakeMovie(const ZefMovieClip& clip)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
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

ZefMovieClip SmallClip(int frames = 12)
{
    ZefMovieClip clip;
    clip.Width = 88;
    clip.Height = 72;
    clip.Frames = frames;
    clip.Title = "AB";
    return clip;
}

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
    for (size_t at = 0; at + 8 <= bytes->size() && at < 4096; ++at)
        if (std::equal(size, size + 8, bytes->begin() + std::ptrdiff_t(at))) {
            PutLe32(bytes, at, width);
            ++found;
        }
    return found;
}

} // namespace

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
            ASSERT_LE(pictures, clip.Frames);
        }
        EXPECT_EQ(step, PlatMovie::Step::kEnd) << movie.LastError();
        EXPECT_EQ(pictures, clip.Frames) << "pass " << pass;
        EXPECT_NEAR(last, double(clip.Frames - 1) / clip.FramesPerSecond, 0.01);
        ASSERT_TRUE(movie.Rewind()); // and the same again from the start
    }
}

struct BadMovie
{
    const char* Name;
    std::vector<uint8_t> (*Make)();
};

class PlatMovieRefuses : public ::testing::TestWithParam<BadMovie>
{
};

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
                                                        EXPECT_GT(RestateWidth(&bytes, 5000), 0u);
                                                        return bytes;
                                                    }}),
                         [](const ::testing::TestParamInfo<BadMovie>& info) { return std::string(info.param.Name); });

TEST(PlatMovie, ATruncatedMovieFailsInsteadOfEndingAndNeverLoops)
{
    const ZefMovieClip clip = SmallClip(50);
    std::vector<uint8_t> bytes = MakeMovie(clip);
    bytes.resize(bytes.size() / 2);
    PlatMovie movie;
    if (movie.Open(std::move(bytes))) { // refused at once, or failing on the way
        int pictures = 0;
        PlatMovie::Step step;
        while ((step = movie.DecodePicture()) == PlatMovie::Step::kPicture)
            ASSERT_LT(++pictures, clip.Frames);
        EXPECT_EQ(step, PlatMovie::Step::kError);
    }
    EXPECT_NE(movie.LastError().find("truncated"), std::string::npos) << movie.LastError();
}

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
        return rgba.size() == 4 ? std::vector<int>{rgba[0], rgba[1], rgba[2]} : std::vector<int>{};
    }

    PlatWindow m_window;
};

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
    while (playback.Run(&m_window, 100) == PlatMoviePlayback::State::kPlaying)
        ASSERT_LT(++runs, 100);
    EXPECT_EQ(playback.GetState(), PlatMoviePlayback::State::kEnded) << playback.LastError();
    EXPECT_EQ(playback.PicturesDecoded(), uint32_t(clip.Frames));
    EXPECT_GE(playback.PicturesShown(), 1u);
    EXPECT_LE(playback.PicturesShown(), uint32_t(clip.Frames));
    // Stopped in the middle, it stays stopped.
    ASSERT_TRUE(playback.Play());
    playback.Stop();
    EXPECT_EQ(playback.Advance(&m_window), PlatMoviePlayback::State::kStopped);
}
