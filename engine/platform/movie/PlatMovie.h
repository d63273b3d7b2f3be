#pragma once
// Movies over FFmpeg's libraries: a decoder of a movie held in memory (its pictures and its
// sound), a screen that shows its pictures in the current OpenGL context, and a playback that
// hands the sound to an output and shows each picture when the sound (or, without sound, the
// monotonic clock) reaches it. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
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
    enum class SoundStep
    {
        kSound, // sound was added
        kEnd,   // the sound is over
        kError, // the sound broke: SoundError says why, and the movie goes on silently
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
    // Appends at least frames frames of sound (fewer at its end) to out, interleaved signed 16-bit
    // samples of SoundChannels() channels at SoundRate(). A sound stream that is broken, or
    // breaks here, is dropped: HasSound() turns false and the pictures play on.
    SoundStep DecodeSound(uint32_t frames, std::vector<int16_t>* out);
    bool HasSound() const;
    int SoundRate() const { return m_soundRate; }
    // One or two (a sound of more channels gives its first two).
    int SoundChannels() const { return m_soundChannels; }
    // Why the movie's sound was dropped; empty while it plays, or when the movie has none.
    const std::string& SoundError() const { return m_soundError; }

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
    void OpenSound();
    void DropSound(const std::string& why);

    std::unique_ptr<State> m_state;
    int m_width = 0;
    int m_height = 0;
    double m_pictureTime = 0.0;
    double m_duration = 0.0;
    std::vector<uint8_t> m_pixels;
    std::string m_error;
    int m_soundRate = 0;
    int m_soundChannels = 0;
    std::string m_soundError;
};

// Where a playing movie's sound goes: the program's own sound output.
class PlatMovieSoundOut
{
public:
    virtual ~PlatMovieSoundOut() = default;
    // Takes interleaved frames; returns how many it took (fewer when it holds enough already).
    virtual uint32_t Write(const int16_t* samples, uint32_t frames) = 0;
    // Frames played so far.
    virtual uint64_t PlayedFrames() = 0;
    virtual void Pause(bool on) = 0;
};
// Makes the output for a sound of that rate and channel count; none plays the movie silently.
using PlatMovieSoundOpener = std::function<std::unique_ptr<PlatMovieSoundOut>(int rate, int channels)>;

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

    // Where each Play sends the sound (none: every movie is silent).
    void SetSoundOpener(PlatMovieSoundOpener opener) { m_opener = std::move(opener); }
    bool Open(std::vector<uint8_t> bytes);
    // Stops pictures and sound at once.
    void Close();
    // From the first picture and the start of the sound, the clock starting now.
    bool Play();
    // Holds pictures and sound where they are; Resume goes on from there.
    void Stop();
    bool Resume();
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
    // The sound goes to an output (none for a silent movie, a broken sound or no opener).
    bool IsSounding() const { return m_out != nullptr; }
    uint64_t SoundFramesWritten() const { return m_written; }
    const std::string& SoundError() const { return m_movie.SoundError(); }
    // The movie's time now, in seconds from its start.
    double Clock();

    // Sound is decoded this far ahead of what has been heard.
    static constexpr double kSoundLeadSeconds = 0.3;
    // An output that plays nothing for this long is no longer followed (the pictures go on by
    // the clock), so a stuck output never holds a movie.
    static constexpr uint64_t kSoundStallUs = 500000;

private:
    void FeedSound();
    bool SoundPlayedOut();

    PlatMovie m_movie;
    PlatMovieSoundOpener m_opener;
    std::unique_ptr<PlatMovieSoundOut> m_out;
    std::vector<int16_t> m_pendingSound; // decoded, not yet taken by the output
    uint64_t m_written = 0;              // frames the output took
    bool m_soundDecoded = false;         // the decoder has given all its sound
    bool m_followSound = false;          // the clock follows what the output has played
    uint64_t m_lastPlayed = 0;
    uint64_t m_lastProgressUs = 0;
    double m_clock = 0.0; // seconds, at m_clockUs
    uint64_t m_clockUs = 0;
    bool m_picturesEnded = false;
    PlatMovieScreen m_screen;
    State m_state = State::kStopped;
    bool m_pending = false; // a decoded picture waits for its time
    uint32_t m_decoded = 0;
    uint32_t m_shown = 0;
};
