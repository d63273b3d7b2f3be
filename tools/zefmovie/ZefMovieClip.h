#pragma once
// The default data's movies: short title cards drawn here (a colour gradient, a growing ring, a
// title in a small block font of our own) and written as ASF files with the WMV 8 video codec of
// FFmpeg's libavcodec, the format the game's movie table names, with a chime of our own in
// Windows Media Audio 2 as their sound.
#include <cstdint>
#include <string>
#include <vector>

enum class ZefMovieSound
{
    kNone,
    kChime,    // two bell notes, mono, Windows Media Audio 2: the title cards' sound
    kCounting, // stereo 16-bit PCM: left ZefMovieCountingSample(n), right its negation (for tests)
};

struct ZefMovieClip
{
    std::string Title;    // upper-case letters, digits, space and . , - ( ) ! ' :
    std::string Subtitle; // the same, smaller, under the title
    int Width = 640;      // even
    int Height = 480;     // even
    int Frames = 63;
    int FramesPerSecond = 25;
    uint8_t Top[3] = {20, 30, 80};    // the background's colour at the top
    uint8_t Bottom[3] = {5, 5, 20};   // and at the bottom
    uint8_t Ink[3] = {240, 220, 120}; // title, subtitle and ring
    bool Plain = false;               // only the top colour, no fading: for tests that read a pixel
    ZefMovieSound Sound = ZefMovieSound::kNone;
    int SoundRate = 22050; // 8000 to 48000
};

// Sample n of the counting sound's left channel: a saw that shows any lost, repeated or
// reordered sample.
int16_t ZefMovieCountingSample(int64_t n);
// Sound frames of the clip: as long as its pictures (0 without sound).
int64_t ZefMovieSoundFrames(const ZefMovieClip& clip);

// Picture index of the clip: rows of RGB bytes, top row first.
void ZefRenderMovieFrame(const ZefMovieClip& clip, int index, std::vector<uint8_t>* rgb);

// Writes the clip to path; false with error saying why.
bool ZefWriteMovie(const ZefMovieClip& clip, const std::string& path, std::string* error);
