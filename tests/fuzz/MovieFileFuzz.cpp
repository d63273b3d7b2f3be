// libFuzzer target: the movie layer on arbitrary bytes, through the same in-memory reader the
// game's player uses. Whatever the input, opening either fails with a reason or gives a picture
// size inside the limits, and decoding gives pictures of that size until it ends or fails.
#include "engine/platform/movie/PlatMovie.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    PlatMovie movie;
    if (!movie.Open(std::vector<uint8_t>(data, data + size))) {
        if (movie.LastError().empty() || movie.IsOpen())
            std::abort();
        return 0;
    }
    if (movie.Width() <= 0 || movie.Height() <= 0 || movie.Width() > PlatMovie::kMaxSide ||
        movie.Height() > PlatMovie::kMaxSide)
        std::abort();
    for (int pictures = 0; pictures < 64; ++pictures) {
        const PlatMovie::Step step = movie.DecodePicture();
        if (step != PlatMovie::Step::kPicture)
            break;
        if (movie.Pixels().size() != size_t(movie.Width()) * size_t(movie.Height()) * 4u)
            std::abort();
    }
    return 0;
}
