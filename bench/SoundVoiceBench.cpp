// Software voices per 128-frame block: 32 mono voices played through the 2-D voice path (mixed
// straight from the buffer at the mix rate, and resampled from 22050 Hz) against the mixer adding
// the same 32 ready-made blocks, each pair in the same run.
#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/output/SoftwareVoice2D.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kBenchVoices = 32;
constexpr uint32_t kBenchFrames = 1 << 16;

struct VoiceBenchData
{
    VoiceBenchData()
    {
        samples.resize(kBenchFrames + 8);
        uint32_t seed = 7;
        for (int16_t& x : samples) {
            seed = seed * 1664525u + 1013904223u;
            x = int16_t(seed >> 18);
        }
    }
    std::vector<int16_t> samples;
};

void VoiceBlocks(benchmark::State& state, uint32_t rate)
{
    static VoiceBenchData data;
    SoftwareMixer mixer;
    (void)mixer.SetChannelCount(2);
    auto context = std::make_unique<VoiceMixContext>();
    context->Mixer = &mixer;
    VoiceBufferFormat buffer{1, 1, rate, kBenchFrames * 2, 0, 0, reinterpret_cast<const uint8_t*>(data.samples.data())};
    VoiceSource source;
    source.Buffer = &buffer;
    source.Loop = true;
    std::vector<std::unique_ptr<SoftwareVoice2D>> voices;
    for (int v = 0; v < kBenchVoices; ++v) {
        voices.push_back(std::make_unique<SoftwareVoice2D>(context.get()));
        (void)voices.back()->Init(source);
        voices.back()->Start(source);
    }
    int16_t out[2 * kMixBlock];
    for (auto _ : state) {
        mixer.Clear();
        for (auto& voice : voices)
            benchmark::DoNotOptimize(voice->ProcessBlock(source, 0));
        mixer.WriteChannel(out, 0);
        mixer.WriteChannel(out + 1, 1);
        benchmark::DoNotOptimize(out);
    }
}

void BM_VoicesAtMixRate(benchmark::State& state)
{
    VoiceBlocks(state, 44100);
}
BENCHMARK(BM_VoicesAtMixRate);

void BM_VoicesResampled(benchmark::State& state)
{
    VoiceBlocks(state, 22050);
}
BENCHMARK(BM_VoicesResampled);

// The baseline: the mixer alone adds 32 blocks that are already in place.
void BM_MixerOnlyBaseline(benchmark::State& state)
{
    static VoiceBenchData data;
    SoftwareMixer mixer;
    (void)mixer.SetChannelCount(2);
    const uint32_t gains[6] = {32767, 32767, 32767, 32767, 32767, 32767};
    int16_t out[2 * kMixBlock];
    for (auto _ : state) {
        mixer.Clear();
        for (int v = 0; v < kBenchVoices; ++v)
            mixer.MixMono(data.samples.data() + size_t(v) * kMixBlock, gains);
        mixer.WriteChannel(out, 0);
        mixer.WriteChannel(out + 1, 1);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MixerOnlyBaseline);

} // namespace
