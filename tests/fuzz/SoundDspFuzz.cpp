// Drives the sound DSP with arbitrary parameters and samples: an ear filter record read from the
// bytes, a positioner at any position and volume, the voice filters at any setting and the
// software reverb under any environment record. Nothing may crash, read out of bounds or turn the
// reverb's output into anything but finite numbers.
#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/EarFilter.h"
#include "engine/sound/dsp/OnePoleFilter.h"
#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/dsp/SoftwareReverbEffect.h"
#include "engine/sound/dsp/StateVariableFilter.h"
#include "engine/sound/dsp/VoicePositioner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Filled from each input before the callback below is installed. It sits at file scope because the
// callback's parameters give it no way to receive a filter of its own.
EarFilter gFuzzEar;

// Ignores the direction it is asked for and puts the same filter in both slots, so every lookup
// yields the record read from the input.
bool FuzzDirectionFilters(int, float, float, const EarFilter** first, const EarFilter** second)
{
    *first = &gFuzzEar;
    *second = &gFuzzEar;
    return true;
}

struct FuzzBytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    // Copies with memcpy because the cursor may stand at an unaligned offset. When too few bytes
    // remain it returns zero and leaves the cursor alone: with 3 bytes left a float reads as 0,
    // and a following uint8_t still gets a real byte.
    template <typename T> T Take()
    {
        T v{};
        if (at + sizeof(T) <= size) {
            std::memcpy(&v, data + at, sizeof(T));
            at += sizeof(T);
        }
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The filter must read from any input let through here, since a refusal below aborts.
    if (size < 116 || size > (1u << 14))
        return 0;
    FuzzBytes in{data, size};
    if (!gFuzzEar.Read(data, uint32_t(size)))
        std::abort();
    // Continues behind the first 116 bytes. An input of exactly that length makes every later Take
    // return zero.
    in.at = 116;
    DspSetDirectionFilters(&FuzzDirectionFilters);

    // The block uses 256 bytes, so an input shorter than 372 bytes ends in silent samples.
    int16_t block[128];
    for (int16_t& x : block)
        x = in.Take<int16_t>();
    const uint32_t mode = in.Take<uint32_t>();
    // Gives 1, 2 or 4 channels, never more than the four mix buffers below.
    const int channels = 1 << (in.Take<uint8_t>() % 3);
    std::unique_ptr<VoicePositioner> positioner(CreateVoicePositioner(mode & 0x700000, channels, 8));
    int32_t mix[4][128] = {};
    int32_t* buffers[4] = {mix[0], mix[1], mix[2], mix[3]};
    const float ears[2] = {in.Take<float>(), in.Take<float>()};
    positioner->Reset();
    positioner->SetPosition(in.Take<float>(), in.Take<float>(), in.Take<float>(), in.Take<float>(), ears,
                            in.Take<uint8_t>() & 1, false);
    positioner->MixBlock(block, buffers);
    positioner->SetVolume(in.Take<float>(), ears, true);
    positioner->MixBlock(block, buffers);

    StateVariableFilter svf;
    svf.SetShelf({in.Take<uint32_t>(), in.Take<float>(), in.Take<float>()}, in.Take<float>());
    svf.ProcessShelf(block, 128);
    OnePoleFilter pole;
    pole.Set(in.Take<int32_t>(), in.Take<uint32_t>());
    pole.Process(block);

    SoftwareMixer mixer;
    (void)mixer.SetChannelCount(channels);
    SoftwareReverbEffect reverb;
    if (reverb.Init(&mixer) != 0)
        return 0;
    ReverbEnvironmentRecord env = DefaultReverbEnvironment();
    static_assert(sizeof(env) == 27 * 4);
    // Take never moves the cursor past the end, so the subtraction cannot wrap. If 40 bytes are
    // left, they replace the first 40 of the record's 108 and the rest keeps its defaults.
    const size_t envBytes = size - in.at < sizeof(env) ? size - in.at : sizeof(env);
    std::memcpy(&env, data + in.at, envBytes);
    reverb.SetEnvironment(env);
    // Mixer and send are cleared each round while the reverb object stays the same, so what it
    // holds carries over all eight blocks.
    for (int b = 0; b < 8; ++b) {
        mixer.Clear();
        reverb.ClearSend();
        reverb.MixSend(block, 20000);
        reverb.Process();
    }
    // The test looks at two of the reverb's settings after the run, not at the mixed samples.
    const ReverbSettings& s = reverb.GetReverb().GetSettings();
    if (!std::isfinite(s.echoFeedback) || !std::isfinite(s.lateLines[0].decay.gain))
        std::abort();
    DspSetDirectionFilters(nullptr);
    return 0;
}
