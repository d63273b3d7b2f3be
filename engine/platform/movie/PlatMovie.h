#pragma once
// Movies over FFmpeg's libraries: a decoder of a movie held in memory, a screen that shows its
// pictures in the current OpenGL context, and a playback that times the two by the monotonic
// clock. The sound of a movie is not played. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlatWindow;

class PlatMovie
{
public:
    // Larger pictures are refused: a file cannot make us allocate or convert without bound.
    static constexpr int kMaxSide = 4096;
    static constexpr size_t kMaxBytes = size_t(256) << 20;
    // Opening, and reading up to one picture, give up after this long (a hostile file that
    // makes the demuxer spin ends as a failure, never a hang).
    static constexpr uint32_t kStepTimeoutMs = 2000;

    enum class Step
    {
        kPicture, // a new picture is in Pixels()
        kEnd,     // the movie ended where it says it does
        kError,   // undecodable, or ended well before its stated length (truncated)
    };

    PlatMovie();
    ~PlatMovie();
    PlatMovie(const PlatMovie&) = delete;
    PlatMovie& operator=(const PlatMovie&) = delete;

    // Opens the movie in bytes (kept by the movie). False, with LastError saying why, for bytes
    // that hold no video stream FFmpeg decodes, or a picture size of zero or above kMaxSide.
    bool Open(std::vector<uint8_t> bytes);
    void Close();
    bool IsOpen() const;
    // Back to the first picture.
    bool Rewind();
    Step DecodePicture();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The last picture: rows of RGBA bytes, top row first.
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    // When the last picture is due, in seconds from the start.
    double PictureTime() const { return m_pictureTime; }
    // The stated length in seconds; 0 when the file states none.
    double Duration() const { return m_duration; }
    const std::string& LastError() const { return m_error; }

    struct State;

private:
    bool Fail(const std::string& why);

    std::unique_ptr<State> m_state;
    int m_width = 0;
    int m_height = 0;
    double m_pictureTime = 0.0;
    double m_duration = 0.0;
    std::vector<uint8_t> m_pixels;
    std::string m_error;
};

// Shows RGBA pictures over the whole of the current context's drawing area, keeping their
// shape (black bars beside or above), and leaves the GL state as it found it.
class PlatMovieScreen
{
public:
    ~PlatMovieScreen();
    // Draws the picture into the back buffer of a viewport of viewWidth by viewHeight.
    bool Draw(const uint8_t* rgba, int width, int height, int viewWidth, int viewHeight);
    // Lets the texture go (the context must be current).
    void Release();

private:
    uint32_t m_texture = 0;
    int m_width = 0;
    int m_height = 0;
};

// One movie played in time: pictures are decoded when due and the newest is shown in the window
// (none without a window, for players that only need the timing).
class PlatMoviePlayback
{
public:
    enum class State
    {
        kStopped,
        kPlaying,
        kEnded,
        kFailed,
    };

    bool Open(std::vector<uint8_t> bytes);
    void Close();
    // From the first picture, the clock starting now.
    bool Play();
    void Stop();
    // Decodes what is due by now and shows the newest picture in window (may be null).
    State Advance(PlatWindow* window);
    // Advances for about ms milliseconds, resting between pictures; returns early at the end.
    State Run(PlatWindow* window, uint32_t ms);
    State GetState() const { return m_state; }

    int Width() const { return m_movie.Width(); }
    int Height() const { return m_movie.Height(); }
    uint32_t PicturesDecoded() const { return m_decoded; }
    uint32_t PicturesShown() const { return m_shown; }
    const std::string& LastError() const { return m_movie.LastError(); }

private:
    PlatMovie m_movie;
    PlatMovieScreen m_screen;
    State m_state = State::kStopped;
    uint64_t m_startUs = 0;
    bool m_pending = false; // a decoded picture waits for its time
    uint32_t m_decoded = 0;
    uint32_t m_shown = 0;
};
