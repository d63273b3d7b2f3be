// Image resampling: megapixels per second per filter (counted on the destination), next to
// ImageMagick's resize of the same picture to the same size timed in the same run. The
// ImageMagick time includes starting the program and reading and writing a PGM file of the
// picture, so the ratio is a floor for ours.
#include "engine/runtime/math/ZefZoomImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
constexpr uint32_t kSourceSide = 1024;
constexpr uint32_t kWidth = 700;
constexpr uint32_t kHeight = 500;

const std::vector<uint8_t>& Picture()
{
    static const std::vector<uint8_t> picture = [] {
        std::vector<uint8_t> p(size_t(kSourceSide) * kSourceSide);
        for (uint32_t y = 0; y < kSourceSide; ++y)
            for (uint32_t x = 0; x < kSourceSide; ++x)
                p[size_t(y) * kSourceSide + x] =
                    uint8_t(127.5 + 100.0 * std::sin(x / 23.0) * std::cos(y / 31.0) + ((x * 7 + y * 13) % 17));
        return p;
    }();
    return picture;
}

void SetMegapixelRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_ZoomImage(benchmark::State& state)
{
    std::vector<uint8_t> source = Picture();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    ZefImagePlane from = {kSourceSide, kSourceSide, source.data(), kSourceSide, 1};
    ZefImagePlane to = {kWidth, kHeight, out.data(), kWidth, 1};
    for (auto _ : state) {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefZoomImage(uint32_t(state.range(0)), &to, &from);
        benchmark::DoNotOptimize(out.data());
    }
    SetMegapixelRate(state);
}
// Wall-clock time on both sides: ImageMagick runs in a process of its own.
BENCHMARK(BM_ZoomImage)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: /usr/bin/convert -filter <name> -resize 700x500! on the same picture.
void BM_ImageMagickResize(benchmark::State& state, const char* filter)
{
    if (access("/usr/bin/convert", X_OK) != 0) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    char folder[] = "/tmp/zefzoombenchXXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(folder) + "/in.pgm";
    const std::string out = std::string(folder) + "/out.pgm";
    {
        std::ofstream file(in, std::ios::binary);
        file << "P5\n" << kSourceSide << " " << kSourceSide << "\n255\n";
        file.write(reinterpret_cast<const char*>(Picture().data()), std::streamsize(Picture().size()));
    }
    const std::string command = "/usr/bin/convert " + in + " -filter " + filter + " -resize " + std::to_string(kWidth) +
                                "x" + std::to_string(kHeight) + "! " + out;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed");
            break;
        }
    SetMegapixelRate(state);
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
}
BENCHMARK_CAPTURE(BM_ImageMagickResize, Box, "Box")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImageMagickResize, Hermite, "Hermite")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImageMagickResize, Lanczos, "Lanczos")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
