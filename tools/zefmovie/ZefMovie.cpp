// zefmovie: writes one of the default data's title-card movies, with its chime.
//   zefmovie <out.wmv> <top colour> <bottom colour> <ink colour> <seconds> <title> [subtitle]
// Colours are six hexadecimal digits (RRGGBB).
#include "tools/zefmovie/ZefMovieClip.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ParseColour(const char* text, uint8_t out[3])
{
    const std::string hex(text);
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
    out[0] = uint8_t(value >> 16);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7 || argc > 8) {
        std::fprintf(stderr, "usage: zefmovie <out.wmv> <top RRGGBB> <bottom RRGGBB> <ink RRGGBB> <seconds> <title> "
                             "[subtitle]\n");
        return 2;
    }
    ZefMovieClip clip;
    const double seconds = std::atof(argv[5]);
    if (!ParseColour(argv[2], clip.Top) || !ParseColour(argv[3], clip.Bottom) || !ParseColour(argv[4], clip.Ink) ||
        !(seconds > 0.0 && seconds <= 30.0)) {
        std::fprintf(stderr, "zefmovie: bad colour or length\n");
        return 2;
    }
    clip.Frames = int(seconds * clip.FramesPerSecond + 0.5);
    clip.Sound = ZefMovieSound::kChime;
    clip.Title = argv[6];
    if (argc == 8)
        clip.Subtitle = argv[7];
    std::string error;
    if (!ZefWriteMovie(clip, argv[1], &error)) {
        std::fprintf(stderr, "zefmovie: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
