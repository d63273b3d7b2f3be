// libFuzzer target: the movie layer on arbitrary bytes, through the same in-memory reader the
// game's player uses. Whatever the input, opening either fails with a reason or gives a picture
// size inside the limits, and decoding gives pictures of that size until it ends or fails. Its
// sound, taken in turn with the pictures, is one or two channels at a rate inside the limits in
// whole frames, or is dropped with a reason.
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
    if (movie.HasSound() && (movie.SoundChannels() < 1 || movie.SoundChannels() > 2 || movie.SoundRate() < 8000 ||
                             movie.SoundRate() > 192000))
        std::abort();
    bool pictures = true;
    bool sound = movie.HasSound();
    std::vector<int16_t> samples;
    for (int rounds = 0; rounds < 64 && (pictures || sound); ++rounds) {
        if (pictures) {
            pictures = movie.DecodePicture() == PlatMovie::Step::kPicture;
            if (pictures && movie.Pixels().size() != size_t(movie.Width()) * size_t(movie.Height()) * 4u)
                std::abort();
        }
        if (sound) {
            const int channels = movie.SoundChannels();
            samples.clear();
            const PlatMovie::SoundStep step = movie.DecodeSound(1024, &samples);
            sound = step == PlatMovie::SoundStep::kSound;
            if (step == PlatMovie::SoundStep::kError && (movie.HasSound() || movie.SoundError().empty()))
                std::abort();
            if (channels <= 0 || samples.size() % size_t(channels) != 0)
                std::abort();
        }
    }
    return 0;
}
