// Images: TGA decoding of a 1024x1024 run-length encoded file through XTgaLoader, against
// Pillow decoding the same file in the same run (the baseline, timed inside Python); and
// format conversion of a 1024x1024 image, in megapixels per second.
#include "engine/resources/image/XTgaLoader.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/ZefImageConvert.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSide = 1024;
// 1024 x 1024 / 1,000,000 = 1.048576 megapixels per image, the factor behind each MP/s counter
// here.
constexpr double kMegapixels = double(kSide) * kSide / 1e6;

// A 1024x1024 picture of short runs (blocks of a few texels), written run-length encoded by
// Pillow; made once per run.
const std::string& TgaPath()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "zef_bench_1024_rle.tga").string();
        // Blocks are 5 texels wide and 3 rows high. Texel (12, 7) lies in block (2, 2) and gets
        // red 2 * 37 = 74, green 2 * 91 = 182 and blue 4 * 13 = 52. The script uses single quotes
        // only, because the shell command wraps it in double quotes.
        const std::string script =
            "from PIL import Image\n"
            "im = Image.new('RGB', (1024, 1024))\n"
            "im.putdata([((x // 5 * 37) % 256, (y // 3 * 91) % 256, ((x // 5 + y // 3) * 13) % 256)"
            " for y in range(1024) for x in range(1024)])\n"
            "im.save('" +
            file + "', rle=True)\n";
        // A failure is only printed, and the path is returned all the same; the benchmarks find
        // out when they read the file.
        if (std::system(("/usr/bin/python3 -c \"" + script + "\"").c_str()) != 0)
            std::fprintf(stderr, "Pillow could not write the benchmark file\n");
        return file;
    }();
    return path;
}

std::vector<uint8_t> TgaBytes()
{
    // A file that cannot be opened yields an empty vector, which the caller checks for.
    std::ifstream in(TgaPath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_TgaDecodeRle(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = TgaBytes();
    if (bytes.empty()) {
        state.SkipWithError("no benchmark file");
        return;
    }
    // The file is decoded from memory, so disk reads stay out of the timing.
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    // A benchmark times the calls; their status is not what it measures.
    (void)stream->Write(bytes.data(), uint32_t(bytes.size()), nullptr);
    ZefPtr<XTgaLoader> loader(static_cast<XTgaLoader*>(XTgaLoader::CreateObject()));
    for (auto _ : state) {
        // Each pass decodes into a new image, and the stream is rewound first because the write
        // above, or the previous load, has moved its position.
        ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
        (void)stream->Seek(0, kZefSeekSet, nullptr);
        // SkipWithError does not leave the body: this pass runs to its end and the loop stops
        // after it.
        if (ZefFailed(loader->Load(stream.Get(), image.Get())))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->m_Data.GetData());
    }
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TgaDecodeRle)->Unit(benchmark::kMillisecond);

// The baseline: Pillow's decode of the same file, timed by Python around the decode alone.
void BM_PillowTgaDecodeRle(benchmark::State& state)
{
    // Image.open is lazy, so load() is what forces the decode. The clock starts after the imports,
    // and the mean of ten decodes is printed, so one iteration stands for one image in the MP/s
    // counter.
    const std::string command = "/usr/bin/python3 -c \"import time\nfrom PIL import Image\n"
                                "t = time.perf_counter()\nfor i in range(10):\n"
                                "    im = Image.open('" +
                                TgaPath() +
                                "'); im.load()\n"
                                "print((time.perf_counter() - t) / 10)\"";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        // The null test comes first so that fscanf is not given a null pipe; a missing number or a
        // time of zero or less also counts as failure.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1 || seconds <= 0) {
            if (pipe != nullptr)
                pclose(pipe);
            state.SkipWithError("Pillow could not decode the benchmark file");
            return;
        }
        pclose(pipe);
        // UseManualTime makes this the iteration's time, leaving out the start of the Python
        // process.
        state.SetIterationTime(seconds);
    }
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}
// The count is fixed, as each iteration starts a Python process: 3 iterations make 30 decodes.
BENCHMARK(BM_PillowTgaDecodeRle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

ZefPtr<XImage> Picture(uint32_t format)
{
    ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
    // Format and size must be set before AllocateMipLevels, since the fill below relies on the
    // data it has sized.
    image->m_Format = format;
    image->m_Width = kSide;
    image->m_Height = kSide;
    (void)image->AllocateMipLevels();
    uint8_t* texels = image->m_Data.Edit(image->m_Data.GetCount());
    // The product wraps at 32 bits and its top byte is kept: 0, 158, 60 for i = 0, 1, 2. The bytes
    // are scattered yet the same in every run.
    for (uint32_t i = 0; i < image->m_Data.GetCount(); ++i)
        texels[i] = uint8_t(i * 2654435761u >> 24);
    return image;
}

void BM_ConvertImage(benchmark::State& state, uint32_t from, uint32_t to)
{
    ZefPtr<XImage> source = Picture(from);
    // Kept across iterations, so later passes convert into an image that already holds a result of
    // the same format and size.
    ZefPtr<XImage> destination(static_cast<XImage*>(XImage::CreateObject()));
    for (auto _ : state) {
        if (ZefFailed(ZefConvertImageFormat(destination.Get(), source.Get(), to)))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(destination->m_Data.GetData());
    }
    // Counts pixels and not bytes, so formats of different texel sizes can be compared.
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ConvertImage, RgbToArgb, kImageFormat_R8G8B8, kImageFormat_A8R8G8B8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertImage, ArgbToA1R5G5B5, kImageFormat_A8R8G8B8, kImageFormat_A1R5G5B5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertImage, ArgbToNgcRgba8, kImageFormat_A8R8G8B8, kImageFormat_NgcRGBA8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertImage, P8ToP2P8, kImageFormat_P8, kImageFormat_P2P8)->Unit(benchmark::kMillisecond);

} // namespace
