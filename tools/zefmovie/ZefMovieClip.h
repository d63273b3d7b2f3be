#pragma once
// The default data's movies: short title cards drawn here (a colour gradient, a growing ring, a
// title in a small block font of our own) and written as ASF files with the WMV 8 video codec of
// FFmpeg's libavcodec, the format the game's movie table names.
#include <cstdint>
#include <string>
#include <vector>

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
};

// Picture index of the clip: rows of RGB bytes, top row first.
void ZefRenderMovieFrame(const ZefMovieClip& clip, int index, std::vector<uint8_t>* rgb);

// Writes the clip to path; false with error saying why.
bool ZefWriteMovie(const ZefMovieClip& clip, const std::string& path, std::string* error);
