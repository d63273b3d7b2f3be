// Software voices per 128-frame block: 32 mono voices played through the 2-D voice path (mixed
// straight from the buffer at the mix rate, and resampled from 22050 Hz) against the mixer adding
// the same 32 ready-made blocks, each pair in the same run; and the game's whole 3-D path with the
// reverb against a plain mixing loop, each with its share of one core ("core%").
#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/EarFilterSet.h"
#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/dsp/SoftwareReverbEffect.h"
#include "engine/sound/output/SoftwareVoice2D.h"
#include "engine/sound/output/SoftwareVoice3D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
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

namespace {

// The share of one core the work takes: CPU time per iteration over the 128 frames at 44100 Hz it
// makes, in per cent (an inverted rate, so the report prints it with a seconds unit: read "2.5s" as
// 2.5 %).
benchmark::Counter CoreShare(benchmark::State& state)
{
    const double blockSeconds = double(kMixBlock) / 44100.0;
    return benchmark::Counter(double(state.iterations()) * blockSeconds / 100.0,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The game's 3-D path: 32 voices placed through the ear filters onto four speakers, half of them
// occluded (the high-frequency filter on the direct path and the send), every one sending to the
// reverb of a generic room, which then runs and is added; the limiter writes the block.
// nearAndFiltered: every voice stands within a unit of the listener (the near-field ear gains)
// and every other one is heard through a low-pass (a sound under the water).
void Game3DVoices(benchmark::State& state, bool nearAndFiltered)
{
    static VoiceBenchData data;
    EarFilterSetInstall();
    std::unique_ptr<SoftwareMixer> mixer(CreateSoftwareMixer(false));
    (void)mixer->SetChannelCount(4);
    auto reverb = std::make_unique<SoftwareReverbEffect>();
    if (reverb->Init(mixer.get()) != 0) {
        state.SkipWithError("reverb init failed");
        return;
    }
    ReverbEnvironmentRecord room = DefaultReverbEnvironment();
    room.room = 0;
    room.reverb = 200;
    room.reflections = -1000;
    room.decayTime = 1.49f;
    reverb->SetEnvironment(room);
    auto context = std::make_unique<VoiceMixContext>();
    context->Mixer = mixer.get();
    context->Reverb = reverb.get();
    context->Channels = 4;
    context->SpeakerMode = 8;
    VoiceBufferFormat buffer{
        1, 1, 44100, kBenchFrames * 2, 0, 0, reinterpret_cast<const uint8_t*>(data.samples.data())};
    std::vector<VoiceSource> sources(kBenchVoices);
    std::vector<std::unique_ptr<SoftwareVoice3D>> voices;
    for (int v = 0; v < kBenchVoices; ++v) {
        VoiceSource& s = sources[size_t(v)];
        s.Buffer = &buffer;
        s.Loop = true;
        s.Flags = 0x80; // computes its own reverb send
        s.OutputKind = 0x100000;
        s.Direction[0] = float(v % 5 - 2) * 0.4f;
        s.Direction[2] = v % 2 ? 0.6f : -0.6f;
        s.Distance = 2.0f + float(v);
        s.DistanceGain = 0.5f;
        s.DirectHF = v % 2 ? -1500 : 0;
        s.RoomHF = v % 2 ? -1500 : 0;
        if (nearAndFiltered) {
            static const LowpassParams kUnderWater{800, 0.7071f};
            s.Distance = 0.25f + 0.02f * float(v);
            s.Lowpass = v % 2 ? nullptr : &kUnderWater;
        }
        voices.push_back(std::make_unique<SoftwareVoice3D>(context.get()));
        (void)voices.back()->Init(s);
        voices.back()->Start(s);
    }
    int16_t out[4 * kMixBlock];
    for (auto _ : state) {
        mixer->Clear();
        reverb->ClearSend();
        for (int v = 0; v < kBenchVoices; ++v)
            benchmark::DoNotOptimize(voices[size_t(v)]->ProcessBlock(sources[size_t(v)], 0));
        reverb->Process();
        for (int c = 0; c < 4; ++c)
            mixer->WriteChannel(out + c, c);
        benchmark::DoNotOptimize(out);
    }
    state.counters["core%"] = CoreShare(state);
    DspSetDirectionFilters(nullptr);
}

void BM_Game3DVoicesWithReverb(benchmark::State& state)
{
    Game3DVoices(state, false);
}
BENCHMARK(BM_Game3DVoicesWithReverb);

// The same close to the listener, half of them through a low-pass.
void BM_Game3DVoicesNearAndFiltered(benchmark::State& state)
{
    Game3DVoices(state, true);
}
BENCHMARK(BM_Game3DVoicesNearAndFiltered);

// The plain mixing loop it is measured against: 32 ready blocks added at one gain into two 32-bit
// channels and written out saturated, nothing placed, filtered or reverberated.
void BM_PlainMixingLoopBaseline(benchmark::State& state)
{
    static VoiceBenchData data;
    int32_t sum[2][kMixBlock];
    int16_t out[2 * kMixBlock];
    for (auto _ : state) {
        std::memset(sum, 0, sizeof(sum));
        for (int v = 0; v < kBenchVoices; ++v) {
            const int16_t* block = data.samples.data() + size_t(v) * kMixBlock;
            for (int n = 0; n < kMixBlock; ++n) {
                const int32_t x = (int32_t(block[n]) * 16384) >> 15;
                sum[0][n] += x;
                sum[1][n] += x;
            }
        }
        for (int n = 0; n < kMixBlock; ++n)
            for (int c = 0; c < 2; ++c)
                out[2 * n + c] = int16_t(std::clamp(sum[c][n], -32768, 32767));
        benchmark::DoNotOptimize(out);
    }
    state.counters["core%"] = CoreShare(state);
}
BENCHMARK(BM_PlainMixingLoopBaseline);

} // namespace
