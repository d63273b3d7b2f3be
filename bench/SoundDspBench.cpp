// The sound DSP per 128-frame block: the software mixer (32 voices, ramped, into stereo, then the
// limiter) in its vector form against the plain form, and the software reverb on the SSE kernel
// against the plain floating-point kernel, each pair in the same run.
#include "engine/sound/dsp/DspKernel.h"
#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/dsp/SoftwareReverb.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kVoices = 32;

// Lays the blocks of all the voices end to end, so voice v starts at v * kMixBlock. The fixed seed
// gives the plain and the vector run the same samples.
std::vector<int16_t> VoiceBlocks()
{
    std::vector<int16_t> v(size_t(kVoices) * kMixBlock);
    uint32_t seed = 1;
    for (int16_t& x : v) {
        seed = seed * 1664525u + 1013904223u;
        // The sum wraps modulo 2^32, which is defined for unsigned values. The upper half is kept
        // because the low bits of such a generator repeat after short cycles. From seed 1 the
        // first sample is 1015568748 >> 16 = 15496.
        x = int16_t(seed >> 16);
    }
    return v;
}

// Takes the mixer by its base class, so both benchmarks run this one loop and differ only in the
// object they pass.
void MixBlock(benchmark::State& state, SoftwareMixerBase& mixer)
{
    const std::vector<int16_t> voices = VoiceBlocks();
    (void)mixer.SetChannelCount(2);
    mixer.ResetLimiters();
    // Interleaved stereo: channel 0 is written from index 0 and channel 1 from index 1.
    std::vector<int16_t> out(2 * kMixBlock);
    // Gains and steps are constant, so every pass ramps from the same starting point. Only the
    // first two of the six entries matter for stereo.
    const uint32_t gains[6] = {20000, 12000, 0, 0, 0, 0};
    const int32_t steps[6] = {-20, 30, 0, 0, 0, 0};
    for (auto _ : state) {
        // Voices are added to what the mixer already holds, so each pass has to start from an
        // empty sum.
        mixer.Clear();
        for (int v = 0; v < kVoices; ++v) {
            const int16_t* block = voices.data() + size_t(v) * kMixBlock;
            // Odd voices are ramped and even ones keep a steady gain, 16 of each.
            if (v % 2)
                mixer.MixMonoRamp(block, gains, steps);
            else
                mixer.MixMono(block, gains);
        }
        mixer.WriteChannel(out.data(), 0);
        mixer.WriteChannel(out.data() + 1, 1);
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration mixes all 32 voices into one block, so the rate reads as blocks per second.
    state.counters["blocks"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MixerPlain(benchmark::State& state)
{
    SoftwareMixer mixer;
    MixBlock(state, mixer);
}
BENCHMARK(BM_MixerPlain);

void BM_MixerVector(benchmark::State& state)
{
    std::unique_ptr<SoftwareMixer> mixer(CreateSoftwareMixer(false));
    MixBlock(state, *mixer);
}
BENCHMARK(BM_MixerVector);

void ReverbBlock(benchmark::State& state, bool plainKernel)
{
    // Chosen before the reverb is built, so its configuration and its processing run under the
    // same kernel.
    DspForcePlainKernel(plainKernel);
    {
        SoftwareReverb reverb;
        ReverbFormat format;
        format.channels = 4;
        format.rate = 44100;
        if (!reverb.Configure(format)) {
            state.SkipWithError("reverb configure failed");
            return;
        }
        ReverbProperties p;
        p.dirty = 0;
        p.SetRoom(0);
        p.SetReverb(1.0f);
        p.SetReflections(1.0f);
        p.SetEchoDepth(0.5f);
        p.SetModulationDepth(0.5f);
        reverb.SetProperties(p, true);
        std::vector<float> in(kMixBlock), planes(4 * kMixBlock);
        uint32_t seed = 3;
        for (float& x : in) {
            seed = seed * 1664525u + 1013904223u;
            // Samples keep the 16-bit scale, -32768 to 32767, rather than ±1. Seed 3 first gives
            // 15547 - 32768 = -17221.
            x = float(int32_t(seed >> 16) - 32768);
        }
        // Four planes share one allocation. The literal offsets are multiples of the 128-frame
        // block and must change together with kMixBlock.
        float* outs[4] = {planes.data(), planes.data() + 128, planes.data() + 256, planes.data() + 384};
        for (auto _ : state) {
            benchmark::DoNotOptimize(reverb.Process(in.data(), true, outs, kMixBlock));
            benchmark::DoNotOptimize(planes.data());
        }
        state.counters["blocks"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    DspForcePlainKernel(false);
}

void BM_ReverbPlainKernel(benchmark::State& state)
{
    ReverbBlock(state, true);
}
BENCHMARK(BM_ReverbPlainKernel);

void BM_ReverbSseKernel(benchmark::State& state)
{
    ReverbBlock(state, false);
}
BENCHMARK(BM_ReverbSseKernel);

} // namespace
