/*
 * Stores reverb properties, restores their defaults and turns millibel levels into linear gains. A
 * setter writes its field and then ORs in that property's dirty bit, so bits pile up across calls
 * and nothing here clears them. The old value isn't compared, so storing an equal value raises the
 * bit too.
 */
#include "engine/sound/dsp/ReverbSettings.h"

#include "engine/sound/dsp/DspConvert.h"

#include <cmath>

namespace {
// Pans are directions within the unit sphere: components beyond +-1 (or not numbers) are held.
ReverbVector ReverbFiniteVector(const ReverbVector& v)
{
    // Components are limited one by one, without rescaling the vector, so a pan's direction can
    // shift: (2, 0.5, 0) becomes (1, 0.5, 0).
    return {DspClamp(DspFinite(v.x, 0.0f), -1.0f, 1.0f), DspClamp(DspFinite(v.y, 0.0f), -1.0f, 1.0f),
            DspClamp(DspFinite(v.z, 0.0f), -1.0f, 1.0f)};
}
} // namespace

// clang-format off
void ReverbProperties::SetRoom(int32_t v) { room = v; dirty |= kReverbDirtyRoom; }
void ReverbProperties::SetRoomLF(int32_t v) { roomLF = v; dirty |= kReverbDirtyRoomLF; }
void ReverbProperties::SetRoomHF(int32_t v) { roomHF = v; dirty |= kReverbDirtyRoomHF; }
// The lower bound keeps decayTime above zero: a request for 0 is stored as 0.1.
void ReverbProperties::SetDecayTime(float v) { decayTime = DspClamp(v, 0.1f, 20.0f); dirty |= kReverbDirtyDecayTime; }
void ReverbProperties::SetDecayLFRatio(float v) { decayLFRatio = DspClamp(v, 0.1f, 2.0f); dirty |= kReverbDirtyDecayLFRatio; }
void ReverbProperties::SetDecayHFRatio(float v) { decayHFRatio = DspClamp(v, 0.1f, 2.0f); dirty |= kReverbDirtyDecayHFRatio; }
// This range and that of hfReference overlap between 100 and 2000, and neither setter looks at the
// other, so lfReference may end up above hfReference.
void ReverbProperties::SetLFReference(float v) { lfReference = DspClamp(v, 20.0f, 2000.0f); dirty |= kReverbDirtyLFReference; }
void ReverbProperties::SetHFReference(float v) { hfReference = DspClamp(v, 100.0f, 20000.0f); dirty |= kReverbDirtyHFReference; }
void ReverbProperties::SetReflections(float v) { reflections = DspClamp(v, 0.0f, 3.163f); dirty |= kReverbDirtyReflections; }
void ReverbProperties::SetReflectionsDelay(float v) { reflectionsDelay = DspClamp(v, 0.0f, 0.3f); dirty |= kReverbDirtyReflectionsDelay; }
void ReverbProperties::SetReverb(float v) { reverb = DspClamp(v, 0.0f, 10.0f); dirty |= kReverbDirtyReverb; }
void ReverbProperties::SetReverbDelay(float v) { reverbDelay = DspClamp(v, 0.0f, 0.1f); dirty |= kReverbDirtyReverbDelay; }
void ReverbProperties::SetDiffusion(float v) { diffusion = DspClamp(v, 0.0f, 1.0f); dirty |= kReverbDirtyDiffusion; }
void ReverbProperties::SetDensity(float v) { density = DspClamp(v, 0.0f, 1.0f); dirty |= kReverbDirtyDensity; }
void ReverbProperties::SetEchoTime(float v) { echoTime = DspClamp(v, 0.075f, 0.25f); dirty |= kReverbDirtyEchoTime; }
void ReverbProperties::SetEchoDepth(float v) { echoDepth = DspClamp(v, 0.0f, 1.0f); dirty |= kReverbDirtyEchoDepth; }
void ReverbProperties::SetModulationTime(float v) { modulationTime = DspClamp(v, 0.04f, 5.0f); dirty |= kReverbDirtyModulationTime; }
void ReverbProperties::SetModulationDepth(float v) { modulationDepth = DspClamp(v, 0.0f, 1.0f); dirty |= kReverbDirtyModulationDepth; }
void ReverbProperties::SetReflectionsPan(const ReverbVector& v) { reflectionsPan = ReverbFiniteVector(v); dirty |= kReverbDirtyReflectionsPan; }
void ReverbProperties::SetReverbPan(const ReverbVector& v) { reverbPan = ReverbFiniteVector(v); dirty |= kReverbDirtyReverbPan; }
void ReverbProperties::SetEnvironmentSize(float v) { environmentSize = DspClamp(v, 0.1f, 100.0f); dirty |= kReverbDirtyEnvironmentSize; }
// clang-format on

void DefaultReverbProperties(ReverbProperties& properties)
{
    // The member initialisers are the one source of the defaults. The assignment replaces the
    // dirty mask as well, so earlier bits don't matter.
    properties = ReverbProperties();
}

// A millibel is a hundredth of a decibel: 0 gives 1, -2000 gives 0.1 and 2000 gives 10.
float DspMillibelsToGain(int32_t level)
{
    // -9999 itself still yields about 0.00001; one step lower is exact silence, so the default
    // room level of -10000 gives 0.
    if (level < -9999)
        return 0.0f;
    // Above +20 dB a level is a hostile one: held there.
    if (level > 2000)
        level = 2000;
    // 0.0005 is 1 / 2000 and 3.321928 is log2(10), so the power of ten is taken as a power of two:
    // -602 gives an exponent near -1 and a gain near 0.5.
    return std::exp2(float(level) * 0.0005f * 3.321928f);
}
