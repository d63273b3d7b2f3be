// Asset conversion: DXT1 compression of a 512x512 picture in megapixels per second, against
// ImageMagick compressing the same picture in the same run with its range fit and with its cluster
// fit (timed by the processor time its process used, its start included), each with the quality of what it
// wrote: the PSNR in dB of the decoded blocks against the picture (counter "PSNR", decoded by the
// same standard S3TC decoder for all three); and median-cut palettising of a 256x256 picture (palette plus the lookup
// of every pixel), against Pillow's quantize(256, MEDIANCUT) of the same picture, timed inside
// Python around the quantisation alone. Paletted skinning of a mesh of 100,000 vertices over 16
// bones (three weights kept per vertex) runs through the action, against the same selection
// written with the standard library's partial sort into plain arrays. An RTG model of 16,000
// small objects loads against sixteen models of 1,000 objects each (the same work in smaller
// files): the loader's cost must grow with the file, not faster.
#include "engine/resources/convert/XRtgLoader.h"
#include "engine/resources/convert/XToPalettedSkinningAction.h"
#include "engine/resources/image/ZefDxtCompressor.h"
#include "engine/resources/image/ZefQuantizer.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"
#include "engine/scene/graph/XShape.h"
#include "tests/engine/resources/image/DxtTestDecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A smooth picture with detail, red, green, blue bytes.
std::vector<uint8_t> Picture(uint32_t side)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(side) * side * 3);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            rgb.insert(rgb.end(), {uint8_t(x * 255 / side), uint8_t(y * 255 / side),
                                   uint8_t(128 + 120 * std::sin(double(x * y) / 900))});
    return rgb;
}

std::string WritePicture(uint32_t side)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zef_bench_convert_" + std::to_string(side) + ".rgb")).string();
    const std::vector<uint8_t> rgb = Picture(side);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    return path;
}

constexpr uint32_t kDxtSide = 512;
constexpr uint32_t kQuantSide = 256;

// User and system time of the finished child processes, in seconds.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// PSNR in dB of DXT1 blocks, decoded, against the picture (red, green and blue).
double Dxt1Psnr(const uint8_t* blocks, const std::vector<uint8_t>& rgb, uint32_t side)
{
    const std::vector<Rgba> decoded = DecodeDxt(blocks, false, side, side);
    double squares = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const int d[3] = {decoded[i].R - rgb[i * 3], decoded[i].G - rgb[i * 3 + 1], decoded[i].B - rgb[i * 3 + 2]};
        squares += double(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    const double mse = squares / double(decoded.size() * 3);
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

void BM_Dxt1Compress(benchmark::State& state)
{
    const std::vector<uint8_t> rgb = Picture(kDxtSide);
    ZefDxtTexelImage image;
    image.Resize(kDxtSide, kDxtSide);
    for (size_t i = 0; i < size_t(kDxtSide) * kDxtSide; ++i)
        image.GetTexels()[i] = ZefDxtTexel(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255);
    ZefDxtCompressor compressor;
    for (auto _ : state) {
        compressor.CompressDXT1(image);
        benchmark::DoNotOptimize(compressor.GetData());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kDxtSide) * kDxtSide / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["PSNR"] = Dxt1Psnr(compressor.GetData(), rgb, kDxtSide);
}
BENCHMARK(BM_Dxt1Compress)->Unit(benchmark::kMillisecond);

// The baseline: ImageMagick writing the same picture as a DXT1 DDS file, with the fit it is given.
void BM_ImageMagickDxt1Compress(benchmark::State& state, const char* fit)
{
    const std::string input = WritePicture(kDxtSide);
    const std::string output = (std::filesystem::temp_directory_path() / "zef_bench_convert.dds").string();
    const std::string command = "/usr/bin/convert -size " + std::to_string(kDxtSide) + "x" + std::to_string(kDxtSide) +
                                " -depth 8 rgb:" + input + " -define dds:compression=dxt1 -define dds:mipmaps=0 " +
                                fit + " " + output + " 2>/dev/null";
    for (auto _ : state) {
        // The processor time the command used (ImageMagick's threads included), which other
        // programs running meanwhile do not stretch as they stretch the wall time.
        const double before = ChildrenCpuSeconds();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ImageMagick could not write DXT1");
            return;
        }
        state.SetIterationTime(ChildrenCpuSeconds() - before);
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kDxtSide) * kDxtSide / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    // The blocks follow the file's 128-byte header.
    std::ifstream file(output, std::ios::binary);
    const std::vector<uint8_t> dds((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t blocks = size_t(kDxtSide / 4) * (kDxtSide / 4) * 8;
    if (dds.size() < 128 + blocks || std::memcmp(dds.data(), "DDS ", 4) != 0) {
        state.SkipWithError("ImageMagick wrote no DXT1 file");
        return;
    }
    state.counters["PSNR"] = Dxt1Psnr(dds.data() + 128, Picture(kDxtSide), kDxtSide);
}
BENCHMARK_CAPTURE(BM_ImageMagickDxt1Compress, range_fit, "")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagickDxt1Compress, cluster_fit, "-define dds:cluster-fit=true")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_QuantiseMedianCut(benchmark::State& state)
{
    const std::vector<uint8_t> rgb = Picture(kQuantSide);
    const uint32_t pixels = kQuantSide * kQuantSide;
    std::vector<uint8_t> palette(256 * 4), indices(pixels);
    ZefQuantizer quantizer;
    for (auto _ : state) {
        quantizer.Quantise(rgb.data(), 24, pixels, 256, palette.data(), false);
        for (uint32_t i = 0; i < pixels; ++i)
            indices[i] = quantizer.NearestIndex(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255);
        benchmark::DoNotOptimize(indices.data());
    }
}
BENCHMARK(BM_QuantiseMedianCut)->Unit(benchmark::kMillisecond);

// The baseline: Pillow's median cut of the same picture.
void BM_PillowQuantiseMedianCut(benchmark::State& state)
{
    const std::string input = WritePicture(kQuantSide);
    const std::string side = std::to_string(kQuantSide);
    const std::string command = "/usr/bin/python3 -c \"import time\nfrom PIL import Image\n"
                                "im = Image.frombytes('RGB', (" +
                                side + ", " + side + "), open('" + input +
                                "', 'rb').read())\n"
                                "t = time.perf_counter()\nfor i in range(5):\n"
                                "    q = im.quantize(256, method=Image.Quantize.MEDIANCUT)\n"
                                "print((time.perf_counter() - t) / 5)\"";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1 || seconds <= 0) {
            if (pipe != nullptr)
                pclose(pipe);
            state.SkipWithError("Pillow could not quantise the picture");
            return;
        }
        pclose(pipe);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_PillowQuantiseMedianCut)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr uint32_t kSkinVertices = 100000;
constexpr uint32_t kSkinBones = 16;
constexpr uint32_t kSkinKept = 3;

void StartActionsOnce()
{
    static const bool started = [] {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        (void)ZefFileStaticRegistrations();
        // The class tables go before the classes do.
        std::atexit([] { ZefStopActionSystem(); });
        return ZefSucceeded(ZefStartActionSystem());
    }();
    (void)started;
}

// Every vertex leans on a few neighbouring bones, with small weights on the rest.
std::vector<float> SkinWeights()
{
    std::vector<float> weights(size_t(kSkinVertices) * kSkinBones);
    uint32_t seed = 12345;
    for (uint32_t v = 0; v < kSkinVertices; ++v)
        for (uint32_t b = 0; b < kSkinBones; ++b) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t distance = (b + kSkinBones - v % kSkinBones) % kSkinBones;
            weights[size_t(v) * kSkinBones + b] = (distance < 3 ? 1.0f : 0.01f) * float(seed >> 8) / float(1 << 24);
        }
    return weights;
}

void BM_PalettedSkinning(benchmark::State& state)
{
    StartActionsOnce();
    const std::vector<float> in = SkinWeights();
    ZefPtr<XWeightSet> weights(static_cast<XWeightSet*>(XWeightSet::CreateObject()));
    weights->m_WeightCount = kSkinBones;
    std::copy(in.begin(), in.end(), weights->m_Weight.Edit(uint32_t(in.size())));
    ZefPtr<XTriangleSet> triangles(static_cast<XTriangleSet*>(XTriangleSet::CreateObject()));
    ZefPtr<XShape> shape(static_cast<XShape*>(XShape::CreateObject()));
    shape->SetGeometry(triangles.Get());
    ZefPtr<XToPalettedSkinningAction> action(
        static_cast<XToPalettedSkinningAction*>(XToPalettedSkinningAction::CreateObject()));
    (void)action->SetMaxWeights(kSkinKept);
    for (auto _ : state) {
        // Each pass converts the original weights afresh (a paletted set is left alone).
        triangles->SetWeightSet(weights.Get());
        if (ZefFailed(action->Apply(shape.Get()))) {
            state.SkipWithError("the weights could not be converted");
            return;
        }
        benchmark::DoNotOptimize(triangles->m_WeightSet);
    }
    state.counters["Mvertices/s"] =
        benchmark::Counter(double(kSkinVertices) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PalettedSkinning)->Unit(benchmark::kMillisecond);

// The baseline: the same selection and renormalisation with std::partial_sort.
void BM_PartialSortSkinning(benchmark::State& state)
{
    const std::vector<float> in = SkinWeights();
    for (auto _ : state) {
        std::vector<float> outWeights(size_t(kSkinVertices) * kSkinKept);
        std::vector<uint8_t> outBones(size_t(kSkinVertices) * kSkinKept);
        std::pair<float, uint8_t> pairs[kSkinBones];
        for (uint32_t v = 0; v < kSkinVertices; ++v) {
            for (uint32_t b = 0; b < kSkinBones; ++b)
                pairs[b] = {in[size_t(v) * kSkinBones + b], uint8_t(b)};
            std::partial_sort(pairs, pairs + kSkinKept, pairs + kSkinBones,
                              [](const auto& a, const auto& b) { return a.first > b.first; });
            float sum = 0;
            for (uint32_t k = 0; k < kSkinKept; ++k)
                sum += pairs[k].first;
            for (uint32_t k = 0; k < kSkinKept; ++k) {
                outWeights[size_t(v) * kSkinKept + k] = pairs[k].first / sum;
                outBones[size_t(v) * kSkinKept + k] = pairs[k].second;
            }
        }
        benchmark::DoNotOptimize(outWeights.data());
        benchmark::DoNotOptimize(outBones.data());
    }
    state.counters["Mvertices/s"] =
        benchmark::Counter(double(kSkinVertices) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PartialSortSkinning)->Unit(benchmark::kMillisecond);

// A model of n quads, each in a node of its own below one top node.
std::string RtgModel(uint32_t n)
{
    const char* const keys = "tran: 0 0 0\nrot: 0 0 0\nscal: 1 1 1\nsPiv: 0 0 0\nrPiv: 0 0 0\n";
    std::string text =
        "NUMBER_OF_OBJECTS " + std::to_string(n) + "\nHIERARCHY_LIST H " + std::to_string(n + 1) + "\n0 x top\n" + keys;
    for (uint32_t i = 0; i < n; ++i)
        text += "1 x n" + std::to_string(i) + "\n" + keys;
    text += "END_HIERARCHY_LIST\n";
    for (uint32_t i = 0; i < n; ++i)
        text += "OBJECT_START n" + std::to_string(i) +
                " v4 n1 t0 p1\nVERTEX\n0 0 0 0\n1 1 0 0\n2 1 1 0\n3 0 1 0\nNORMAL\n0 0 0 1\n"
                "POLYGON\n0 v 0 1 2 3 n 0 0 0 0\nOBJECT_END\n";
    return text;
}

bool LoadRtg(const std::string& text)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    // a benchmark's set-up and timed calls: their status is not what it measures
    (void)stream->Write(text.data(), uint32_t(text.size()), nullptr);
    (void)stream->Seek(0, kZefSeekSet, nullptr);
    ZefPtr<XRtgLoader> loader(static_cast<XRtgLoader*>(XRtgLoader::CreateObject()));
    XGraphSet* graphSet = nullptr;
    if (ZefFailed(loader->Load(stream.Get(), &graphSet)))
        return false;
    graphSet->Release();
    return true;
}

void BM_RtgLoadOneLarge(benchmark::State& state)
{
    StartActionsOnce();
    const std::string text = RtgModel(16000);
    for (auto _ : state)
        if (!LoadRtg(text)) {
            state.SkipWithError("the model was refused");
            return;
        }
}
BENCHMARK(BM_RtgLoadOneLarge)->Unit(benchmark::kMillisecond);

// The baseline: the same number of objects in sixteen smaller models.
void BM_RtgLoadSixteenSmall(benchmark::State& state)
{
    StartActionsOnce();
    const std::string text = RtgModel(1000);
    for (auto _ : state)
        for (int i = 0; i < 16; ++i)
            if (!LoadRtg(text)) {
                state.SkipWithError("the model was refused");
                return;
            }
}
BENCHMARK(BM_RtgLoadSixteenSmall)->Unit(benchmark::kMillisecond);

} // namespace
