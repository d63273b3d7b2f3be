/*
 * Mixes 128-frame voice blocks into 32-bit accumulators and writes them out as interleaved 16-bit
 * samples. SetChannelCount comes first; then, for each block, Clear, the Mix calls and
 * AddReverbOutput, and one WriteChannel per output channel. The Mix methods only choose planes,
 * channels and gain shares: Route and RouteRamp pass these to the virtual AddPcm16 and
 * AddPcm16Ramp, so a derived mixer changes the arithmetic without touching the routing. Sums may
 * exceed 16 bits until WriteChannel shifts and limits them.
 */
#include "engine/sound/dsp/SoftwareMixer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(__x86_64__)
#include <emmintrin.h>
#define MIXER_HAS_SSE2 1
#endif

namespace {

// Additions wrap as the 32-bit accumulators of the design do, without signed overflow.
inline int32_t MixWrapAdd(int32_t a, int64_t b)
{
    // Unsigned addition is defined modulo 2^32, so INT32_MAX plus 1 becomes INT32_MIN. Only the
    // low 32 bits of b take part.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<int64_t>(b)));
}

// Rounds to nearest; not-a-number adds nothing and huge values saturate.
inline int32_t MixRound(float v)
{
    if (!(v == v))
        return 0;
    // This is the largest float below 2^31. Casting a float of 2^31 or more to int32_t is
    // undefined, so the limits must be tested before the cast.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    // nearbyint follows the current rounding mode; in the default mode ties go to even, so 2.5
    // becomes 2 and 3.5 becomes 4.
    return static_cast<int32_t>(std::nearbyint(v));
}

inline int16_t MixSat16(int32_t v)
{
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Same limits as MixSat16, but the result stays 32 bits wide for the lane products and sums that
// follow.
inline int32_t MixSatLane(int32_t v)
{
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

} // namespace

SoftwareMixerBase::SoftwareMixerBase()
{
    // The pointers lead into this object's own m_Area. A member-wise copy would point at the
    // source object's rows, which is why copying is deleted.
    for (int c = 0; c < kMixChannels; ++c)
        m_Acc[c] = m_Area[c];
    std::memset(m_Area, 0, sizeof(m_Area));
}

// The count starts at 0, and until a call here succeeds Clear, the Mix methods and WriteChannel
// have no effect.
bool SoftwareMixerBase::SetChannelCount(int channels)
{
    if (channels != 1 && channels != 2 && channels != 4 && channels != 6)
        return false;
    m_Channels = channels;
    return true;
}

// Accumulators beyond the current count keep their old sums. After a change from 2 to 6 channels,
// call this before mixing, or channels 2 to 5 bring back stale samples.
void SoftwareMixerBase::Clear()
{
    for (int c = 0; c < m_Channels; ++c)
        std::memset(m_Acc[c], 0, sizeof(int32_t) * kMixBlock);
}

// The gain is read as unsigned 16-bit Q15, so 16384 halves: 1000 becomes 500. Even 65535 times
// -32768 fits a signed 32-bit product. The shift rounds down, so a source of -1 at gain 32767 adds
// -1, not 0.
void SoftwareMixerBase::AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain)
{
    const int32_t g = int32_t(gain & 0xffff);
    for (int n = 0; n < kMixBlock; ++n)
        dst[n] = MixWrapAdd(dst[n], (g * int32_t(src[n])) >> 15);
}

// A 16-bit gain times a 32-bit sample needs up to 48 bits, hence the 64-bit product before the
// shift.
void SoftwareMixerBase::AddInt32Scaled(const int32_t* src, int32_t* dst, uint32_t gain)
{
    const int64_t g = int64_t(gain & 0xffff);
    for (int n = 0; n < kMixBlock; ++n)
        dst[n] = MixWrapAdd(dst[n], (g * src[n]) >> 15);
}

void SoftwareMixerBase::AddInt32(const int32_t* src, int32_t* dst)
{
    for (int n = 0; n < kMixBlock; ++n)
        dst[n] = MixWrapAdd(dst[n], src[n]);
}

void SoftwareMixerBase::AddFloatScaled(const float* src, int32_t* dst, float gain)
{
    for (int n = 0; n < kMixBlock; ++n)
        dst[n] = MixWrapAdd(dst[n], MixRound(gain * src[n]));
}

// Takes the integer gain scale of AddPcm16, so 16384 becomes 0.5, but rounds each product to
// nearest instead of down.
void SoftwareMixerBase::AddFloatQ15(const float* src, int32_t* dst, uint32_t gain)
{
    const float g = float(gain & 0xffff) / 32768.0f;
    for (int n = 0; n < kMixBlock; ++n)
        dst[n] = MixWrapAdd(dst[n], MixRound(g * src[n]));
}

void SoftwareMixerBase::AddFloat(const float* src, int32_t* dst)
{
    for (int n = 0; n < kMixBlock; ++n)
        dst[n] = MixWrapAdd(dst[n], MixRound(src[n]));
}

void SoftwareMixerBase::AddPcm16Ramp(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step)
{
    // The gain is kept to 16 bits as it advances.
    uint16_t g = uint16_t(gain);
    // A sample is scaled before the gain moves, so the first one gets the starting gain. Adding
    // the step modulo 65536 makes negative steps work: 1000 with step -10 gives 990. A ramp that
    // passes 0 or 65535 wraps round, whereas the vector forms saturate.
    for (int n = 0; n < kMixBlock; ++n) {
        dst[n] = MixWrapAdd(dst[n], (int32_t(g) * int32_t(src[n])) >> 15);
        g = uint16_t(g + uint16_t(step));
    }
}

// index selects only the accumulator, not the place in the frame: out must already point at that
// channel's first sample. With two channels the writes go to out[0], out[2] and so on up to
// out[254].
void SoftwareMixerBase::WriteChannel(int16_t* out, int index)
{
    if (index < 0 || index >= kMixChannels || m_Channels <= 0)
        return;
    const int32_t* acc = m_Acc[index];
    // The shift comes before saturation, so the default shift of 1 brings a sum of 40000 down to
    // 20000 instead of clipping it.
    for (int n = 0; n < kMixBlock; ++n)
        out[n * m_Channels] = MixSat16(acc[n] >> m_Shift);
}

// div is the share a plane gets when several are folded into one channel. The gain is divided, not
// the samples, and the remainder is lost: 32767 / 2 gives 16383. A channel outside the current
// layout is skipped.
void SoftwareMixerBase::Route(const int16_t* planes, int p, int c, uint32_t gain, uint32_t div)
{
    if (c >= m_Channels)
        return;
    AddPcm16(planes + p * kMixBlock, m_Acc[c], (gain & 0xffff) / div);
}

void SoftwareMixerBase::RouteRamp(const int16_t* planes, int p, int c, uint32_t gain, int32_t step, uint32_t div)
{
    if (c >= m_Channels)
        return;
    // The step is divided like the gain, so the ramp keeps its shape. The cast keeps the division
    // signed; without it a negative step would turn into a huge unsigned value. Division truncates
    // toward zero: step 3 with div 4 becomes 0, and the gain then stays flat.
    AddPcm16Ramp(planes + p * kMixBlock, m_Acc[c], (gain & 0xffff) / div, step / int32_t(div));
}

// The single plane goes to each output channel in use, centre and low frequency included, so a
// gain of 0 is what keeps it out of a channel.
void SoftwareMixerBase::MixMono(const int16_t* planes, const uint32_t gains[kMixChannels])
{
    for (int c = 0; c < m_Channels; ++c)
        Route(planes, 0, c, gains[c], 1);
}

void SoftwareMixerBase::MixStereo(const int16_t* planes, const uint32_t gains[kMixChannels])
{
    // Each side gets half its gain, so two equal full-scale planes sum to about one full-scale
    // plane.
    if (m_Channels == 1) {
        Route(planes, 0, 0, gains[0], 2);
        Route(planes, 1, 0, gains[1], 2);
        return;
    }
    Route(planes, 0, 0, gains[0], 1);
    Route(planes, 1, 1, gains[1], 1);
    // The rear pair repeats the front planes with gains of its own. With six channels the centre
    // and low-frequency accumulators receive nothing from a stereo source.
    if (m_Channels >= 4) {
        Route(planes, 0, 2, gains[2], 1);
        Route(planes, 1, 3, gains[3], 1);
    }
}

// Planes 0 and 2 belong to the left, 1 and 3 to the right. Folding keeps the shares of a channel
// at one in total: four quarters for mono, two halves per side for stereo. With six channels the
// planes fill only the first four accumulators.
void SoftwareMixerBase::MixQuad(const int16_t* planes, const uint32_t gains[kMixChannels])
{
    if (m_Channels == 1) {
        for (int p = 0; p < 4; ++p)
            Route(planes, p, 0, gains[p], 4);
    } else if (m_Channels == 2) {
        Route(planes, 0, 0, gains[0], 2);
        Route(planes, 2, 0, gains[2], 2);
        Route(planes, 1, 1, gains[1], 2);
        Route(planes, 3, 1, gains[3], 2);
    } else {
        for (int p = 0; p < 4; ++p)
            Route(planes, p, p, gains[p], 1);
    }
}

// 5.1 planes are (FL, FR, C, LFE, RL, RR); gains in accumulator order (FL, FR, RL, RR, C, LFE).
void SoftwareMixerBase::Mix51(const int16_t* planes, const uint32_t gains[kMixChannels])
{
    // Gains follow the accumulator order while planes follow the source order, so plane 4 (rear
    // left) pairs with gains[2] and plane 2 (centre) with gains[4]. The low-frequency plane is
    // used only in the six-channel layout.
    switch (m_Channels) {
    case 1:
        Route(planes, 0, 0, gains[0], 4);
        Route(planes, 1, 0, gains[1], 4);
        Route(planes, 4, 0, gains[2], 4);
        Route(planes, 5, 0, gains[3], 4);
        // The centre counts half against a quarter for the others, so the shares add up to 1.5. A
        // loud source can pass 16 bits here; the accumulator has room for it.
        Route(planes, 2, 0, gains[4], 2);
        break;
    case 2:
        Route(planes, 0, 0, gains[0], 2);
        Route(planes, 4, 0, gains[2], 2);
        Route(planes, 1, 1, gains[1], 2);
        Route(planes, 5, 1, gains[3], 2);
        // With no centre output, the centre plane is split equally over left and right, which
        // brings each side to 1.25 in total.
        Route(planes, 2, 0, gains[4], 4);
        Route(planes, 2, 1, gains[4], 4);
        break;
    case 4:
        Route(planes, 0, 0, gains[0], 1);
        Route(planes, 1, 1, gains[1], 1);
        Route(planes, 4, 2, gains[2], 1);
        Route(planes, 5, 3, gains[3], 1);
        Route(planes, 2, 0, gains[4], 2);
        Route(planes, 2, 1, gains[4], 2);
        break;
    case 6:
        Route(planes, 0, 0, gains[0], 1);
        Route(planes, 1, 1, gains[1], 1);
        Route(planes, 4, 2, gains[2], 1);
        Route(planes, 5, 3, gains[3], 1);
        Route(planes, 2, 4, gains[4], 1);
        Route(planes, 3, 5, gains[5], 1);
        break;
    default:
        break;
    }
}

// The ramped forms follow the same routes and divisors as the fixed ones. Change both together, or
// the balance jumps when a voice moves from a ramp to a steady gain.
void SoftwareMixerBase::MixMonoRamp(const int16_t* planes, const uint32_t gains[kMixChannels],
                                    const int32_t steps[kMixChannels])
{
    for (int c = 0; c < m_Channels; ++c)
        RouteRamp(planes, 0, c, gains[c], steps[c], 1);
}

void SoftwareMixerBase::MixStereoRamp(const int16_t* planes, const uint32_t gains[kMixChannels],
                                      const int32_t steps[kMixChannels])
{
    if (m_Channels == 1) {
        RouteRamp(planes, 0, 0, gains[0], steps[0], 2);
        RouteRamp(planes, 1, 0, gains[1], steps[1], 2);
        return;
    }
    RouteRamp(planes, 0, 0, gains[0], steps[0], 1);
    RouteRamp(planes, 1, 1, gains[1], steps[1], 1);
    if (m_Channels >= 4) {
        RouteRamp(planes, 0, 2, gains[2], steps[2], 1);
        RouteRamp(planes, 1, 3, gains[3], steps[3], 1);
    }
}

void SoftwareMixerBase::MixQuadRamp(const int16_t* planes, const uint32_t gains[kMixChannels],
                                    const int32_t steps[kMixChannels])
{
    if (m_Channels == 1) {
        for (int p = 0; p < 4; ++p)
            RouteRamp(planes, p, 0, gains[p], steps[p], 4);
    } else if (m_Channels == 2) {
        RouteRamp(planes, 0, 0, gains[0], steps[0], 2);
        RouteRamp(planes, 2, 0, gains[2], steps[2], 2);
        RouteRamp(planes, 1, 1, gains[1], steps[1], 2);
        RouteRamp(planes, 3, 1, gains[3], steps[3], 2);
    } else {
        for (int p = 0; p < 4; ++p)
            RouteRamp(planes, p, p, gains[p], steps[p], 1);
    }
}

// The same table as Mix51, with each slot's step divided by the same number as its gain.
void SoftwareMixerBase::Mix51Ramp(const int16_t* planes, const uint32_t gains[kMixChannels],
                                  const int32_t steps[kMixChannels])
{
    switch (m_Channels) {
    case 1:
        RouteRamp(planes, 0, 0, gains[0], steps[0], 4);
        RouteRamp(planes, 1, 0, gains[1], steps[1], 4);
        RouteRamp(planes, 4, 0, gains[2], steps[2], 4);
        RouteRamp(planes, 5, 0, gains[3], steps[3], 4);
        RouteRamp(planes, 2, 0, gains[4], steps[4], 2);
        break;
    case 2:
        RouteRamp(planes, 0, 0, gains[0], steps[0], 2);
        RouteRamp(planes, 4, 0, gains[2], steps[2], 2);
        RouteRamp(planes, 1, 1, gains[1], steps[1], 2);
        RouteRamp(planes, 5, 1, gains[3], steps[3], 2);
        RouteRamp(planes, 2, 0, gains[4], steps[4], 4);
        RouteRamp(planes, 2, 1, gains[4], steps[4], 4);
        break;
    case 4:
        RouteRamp(planes, 0, 0, gains[0], steps[0], 1);
        RouteRamp(planes, 1, 1, gains[1], steps[1], 1);
        RouteRamp(planes, 4, 2, gains[2], steps[2], 1);
        RouteRamp(planes, 5, 3, gains[3], steps[3], 1);
        RouteRamp(planes, 2, 0, gains[4], steps[4], 2);
        RouteRamp(planes, 2, 1, gains[4], steps[4], 2);
        break;
    case 6:
        for (int k = 0; k < 6; ++k) {
            // Indexed by accumulator slot, it gives the source plane: slot 2 (rear left) reads
            // plane 4, slot 4 (centre) reads plane 2.
            static const int kPlaneOfSlot[6] = {0, 1, 4, 5, 2, 3};
            RouteRamp(planes, kPlaneOfSlot[k], k, gains[k], steps[k], 1);
        }
        break;
    default:
        break;
    }
}

// Planes 0 and 2 fold to the left and 1 and 3 to the right, as in MixQuad. With four or more
// channels they enter unscaled, and the centre and low-frequency accumulators get no reverb.
void SoftwareMixerBase::AddReverbOutput(const float* const planes[4])
{
    if (m_Channels == 1) {
        for (int k = 0; k < 4; ++k)
            AddFloatScaled(planes[k], m_Acc[0], 0.25f);
    } else if (m_Channels == 2) {
        AddFloatScaled(planes[0], m_Acc[0], 0.5f);
        AddFloatScaled(planes[2], m_Acc[0], 0.5f);
        AddFloatScaled(planes[1], m_Acc[1], 0.5f);
        AddFloatScaled(planes[3], m_Acc[1], 0.5f);
    } else if (m_Channels >= 4) {
        for (int k = 0; k < 4; ++k)
            AddFloat(planes[k], m_Acc[k]);
    }
}

void SoftwareMixer::ResetLimiters()
{
    for (OutputLimiter& l : m_Limiters)
        l.Reset();
}

void SoftwareMixer::WriteChannel(int16_t* out, int index)
{
    if (index < 0 || index >= kMixChannels || m_Channels <= 0)
        return;
    int32_t shifted[kMixBlock];
    // The shifted values stay 32 bits wide and unsaturated, so the limiter receives peaks above
    // the 16-bit range instead of samples already clipped.
    for (int n = 0; n < kMixBlock; ++n)
        shifted[n] = m_Acc[index][n] >> m_Shift;
    m_Limiters[index].LimitBlock(shifted, out, m_Channels, kMixBlock);
}

// Here gain and step are signed 16-bit values. A gain above 32767, which the plain ramp accepts,
// turns negative: 40000 is read as -25536.
void AddPcm16RampVector(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step)
{
    const int32_t s = int32_t(int16_t(uint16_t(step)));
    int32_t lane[4];
    for (int k = 0; k < 4; ++k)
        lane[k] = int32_t(int16_t(uint16_t(gain + uint32_t(k * s))));
    // The lanes move together by four steps per group. The product is cut to 16 bits, so only
    // steps from -8192 to 8191 keep their true value.
    const int32_t s4 = int32_t(int16_t(uint16_t(4 * s)));
    for (int n = 0; n < kMixBlock; n += 4) {
        for (int k = 0; k < 4; ++k) {
            // High half of the signed 16 x 16 product, doubled.
            const int32_t p = ((lane[k] * int32_t(src[n + k])) >> 16) * 2;
            dst[n + k] = MixWrapAdd(dst[n + k], p);
            // Saturation holds a rising gain at 32767; a wrap would flip it to a negative gain and
            // invert the signal.
            lane[k] = MixSatLane(lane[k] + s4);
        }
    }
}

void SoftwareMixerMmx::AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain)
{
    const int32_t g = int32_t(int16_t(uint16_t(gain)));
    // Doubling after the high half loses the lowest bit: gain 16384 on sample 1003 gives 250 * 2 =
    // 500, while the plain form gives 501.
    for (int n = 0; n < kMixBlock; ++n)
        dst[n] = MixWrapAdd(dst[n], ((g * int32_t(src[n])) >> 16) * 2);
}

void SoftwareMixerMmx::AddPcm16Ramp(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step)
{
    AddPcm16RampVector(src, dst, gain, step);
}

#ifdef MIXER_HAS_SSE2
void SoftwareMixerSse::AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain)
{
    const __m128i g = _mm_set1_epi16(int16_t(uint16_t(gain)));
    for (int n = 0; n < kMixBlock; n += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n));
        // Keeps the top 16 bits of eight signed products, the same value as the >> 16 in the
        // scalar form.
        const __m128i hi = _mm_mulhi_epi16(x, g);
        // Unpacking hi with itself puts each value in the upper half of a 32-bit lane; the
        // arithmetic shift then brings it down with its sign, and the left shift doubles it. A
        // high half of -3 thus becomes -6.
        const __m128i lo32 = _mm_slli_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16), 1);
        const __m128i hi32 = _mm_slli_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16), 1);
        __m128i* d = reinterpret_cast<__m128i*>(dst + n);
        // The packed add wraps like MixWrapAdd, and the unaligned load and store put no alignment
        // demand on dst.
        _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), lo32));
        _mm_storeu_si128(d + 1, _mm_add_epi32(_mm_loadu_si128(d + 1), hi32));
    }
}

void SoftwareMixerSse::AddPcm16Ramp(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step)
{
    const int16_t s = int16_t(uint16_t(step));
    // The starting lanes are computed modulo 65536, so they can wrap; saturation applies only to
    // the later advances. Gain 32000 with step 100 starts at 32000 to 32700, and the next group is
    // held at 32767.
    __m128i g = _mm_setr_epi16(int16_t(uint16_t(gain)), int16_t(uint16_t(gain + 1u * uint32_t(s))),
                               int16_t(uint16_t(gain + 2u * uint32_t(s))), int16_t(uint16_t(gain + 3u * uint32_t(s))),
                               int16_t(uint16_t(gain + 4u * uint32_t(s))), int16_t(uint16_t(gain + 5u * uint32_t(s))),
                               int16_t(uint16_t(gain + 6u * uint32_t(s))), int16_t(uint16_t(gain + 7u * uint32_t(s))));
    // Steps from -4096 to 4095 keep 8s within a signed 16-bit lane.
    const __m128i s8 = _mm_set1_epi16(int16_t(uint16_t(8u * uint32_t(s))));
    for (int n = 0; n < kMixBlock; n += 8, g = _mm_adds_epi16(g, s8)) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n));
        const __m128i hi = _mm_mulhi_epi16(x, g);
        const __m128i lo32 = _mm_slli_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16), 1);
        const __m128i hi32 = _mm_slli_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16), 1);
        __m128i* d = reinterpret_cast<__m128i*>(dst + n);
        _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), lo32));
        _mm_storeu_si128(d + 1, _mm_add_epi32(_mm_loadu_si128(d + 1), hi32));
    }
}

void SoftwareMixerSse::AddInt32(const int32_t* src, int32_t* dst)
{
    for (int n = 0; n < kMixBlock; n += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(dst + n);
        _mm_storeu_si128(d,
                         _mm_add_epi32(_mm_loadu_si128(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n))));
    }
}

void SoftwareMixerSse::AddFloat(const float* src, int32_t* dst)
{
    // The conversion rounds by the control word: set to nearest for the routine, then restored.
    // Values beyond the 32-bit range (and not-a-number) take the plain route, which saturates.
    const unsigned int saved = _mm_getcsr();
    // Clearing both rounding-control bits of MXCSR selects round to nearest, ties to even.
    _mm_setcsr((saved & ~0x6000u));
    const __m128 lim = _mm_set1_ps(2147483520.0f);
    for (int n = 0; n < kMixBlock; n += 4) {
        const __m128 v = _mm_loadu_ps(src + n);
        // -0.0f has only the sign bit set, so the and-not clears the sign and leaves the absolute
        // value.
        const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
        // A comparison with not-a-number is false, so it clears its mask bit just as a value out
        // of range does. One such lane sends its whole group of four through MixRound.
        if (_mm_movemask_ps(_mm_cmplt_ps(a, lim)) != 0xf) {
            for (int k = 0; k < 4; ++k)
                dst[n + k] = MixWrapAdd(dst[n + k], MixRound(src[n + k]));
            continue;
        }
        __m128i* d = reinterpret_cast<__m128i*>(dst + n);
        _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), _mm_cvtps_epi32(v)));
    }
    // The control word belongs to the thread, so leaving it changed would alter the rounding of
    // later float code.
    _mm_setcsr(saved);
}
#else
// Without SSE2 the class still exists and passes its calls to the scalar forms, so code that names
// it builds on other processors too.
void SoftwareMixerSse::AddPcm16(const int16_t* src, int32_t* dst, uint32_t gain)
{
    SoftwareMixerMmx::AddPcm16(src, dst, gain);
}
void SoftwareMixerSse::AddPcm16Ramp(const int16_t* src, int32_t* dst, uint32_t gain, int32_t step)
{
    SoftwareMixerMmx::AddPcm16Ramp(src, dst, gain, step);
}
void SoftwareMixerSse::AddInt32(const int32_t* src, int32_t* dst)
{
    SoftwareMixerBase::AddInt32(src, dst);
}
void SoftwareMixerSse::AddFloat(const float* src, int32_t* dst)
{
    SoftwareMixerBase::AddFloat(src, dst);
}
#endif

// The caller owns the returned mixer and may delete it through a base pointer, as the destructor
// is virtual. The vector variant is picked at compile time. A new mixer has no channels, so
// SetChannelCount must follow before it produces output.
SoftwareMixer* CreateSoftwareMixer(bool plain)
{
    if (plain)
        return new SoftwareMixer();
#ifdef MIXER_HAS_SSE2
    return new SoftwareMixerSse();
#else
    return new SoftwareMixerMmx();
#endif
}
