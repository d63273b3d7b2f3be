/*
 * Provides the plain and SSE block operations, the ring operations built on them, and the lifetime
 * of the shared kernel. The first DspKernelUser creates the kernel, later ones raise a count, and
 * the last one destroys it. The ring methods hand their span to DspRingSpans, which cuts it at the
 * ring's end and runs a block operation or a memmove on each contiguous piece.
 */
#include "engine/sound/dsp/DspKernel.h"

#include "engine/sound/dsp/DspMemory.h"

#include <cstring>
#include <new>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define DSP_KERNEL_HAS_SSE 1
#endif

namespace {

// Used when SSE is absent or turned off, and as the fallback in Kernel(). The ramps apply the gain
// before stepping it, so sample i is scaled by a + i * x and the first one by a itself.
class DspKernelFloat : public DspKernel
{
public:
    int IsSse() const override { return 0; }
    void RampScaleCopy(float* dst, const float* src, float a, float x, uint32_t n) const override
    {
        for (uint32_t i = 0; i < n; ++i, a += x)
            dst[i] = a * src[i];
    }
    void RampScaleInPlace(float* buf, float a, float x, uint32_t n) const override
    {
        for (uint32_t i = 0; i < n; ++i, a += x)
            buf[i] *= a;
    }
    void ScaleCopy(float* dst, const float* src, float k, uint32_t n) const override
    {
        for (uint32_t i = 0; i < n; ++i)
            dst[i] = k * src[i];
    }
    void ScaleInPlace(float* buf, float k, uint32_t n) const override
    {
        for (uint32_t i = 0; i < n; ++i)
            buf[i] *= k;
    }
    void Add(float* dst, const float* src, uint32_t n) const override
    {
        for (uint32_t i = 0; i < n; ++i)
            dst[i] += src[i];
    }
    void RampScaleAdd(float* dst, const float* src, float a, float x, uint32_t n) const override
    {
        for (uint32_t i = 0; i < n; ++i, a += x)
            dst[i] += a * src[i];
    }
    void ScaleAdd(float* dst, const float* src, float k, uint32_t n) const override
    {
        for (uint32_t i = 0; i < n; ++i)
            dst[i] += k * src[i];
    }
};

#ifdef DSP_KERNEL_HAS_SSE
// Four lanes per step; a ramp keeps the lanes a, a + x, a + 2x, a + 3x and adds 4x after each
// group. Loads are unaligned so that a caller's odd buffer costs speed, never a fault, and a tail
// of fewer than four samples runs in scalar code.
class DspKernelSse : public DspKernel
{
public:
    int IsSse() const override { return 1; }
    void RampScaleCopy(float* dst, const float* src, float a, float x, uint32_t n) const override
    {
        uint32_t i = 0;
        __m128 g = _mm_setr_ps(a, a + x, a + 2 * x, a + 3 * x);
        const __m128 step = _mm_set1_ps(4 * x);
        for (; i + 4 <= n; i += 4, g = _mm_add_ps(g, step))
            _mm_storeu_ps(dst + i, _mm_mul_ps(g, _mm_loadu_ps(src + i)));
        // After the loop g holds the gains of the next four samples, so the tail takes its lanes
        // in order: with n = 6, samples 4 and 5 use a + 4x and a + 5x.
        float lane[4];
        _mm_storeu_ps(lane, g);
        for (uint32_t k = 0; i < n; ++i, ++k)
            dst[i] = lane[k] * src[i];
    }
    // Works in place because a group is loaded before its result is stored to the same addresses.
    void RampScaleInPlace(float* buf, float a, float x, uint32_t n) const override { RampScaleCopy(buf, buf, a, x, n); }
    void ScaleCopy(float* dst, const float* src, float k, uint32_t n) const override
    {
        uint32_t i = 0;
        const __m128 g = _mm_set1_ps(k);
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(dst + i, _mm_mul_ps(g, _mm_loadu_ps(src + i)));
        for (; i < n; ++i)
            dst[i] = k * src[i];
    }
    void ScaleInPlace(float* buf, float k, uint32_t n) const override { ScaleCopy(buf, buf, k, n); }
    void Add(float* dst, const float* src, uint32_t n) const override
    {
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(src + i)));
        for (; i < n; ++i)
            dst[i] += src[i];
    }
    void RampScaleAdd(float* dst, const float* src, float a, float x, uint32_t n) const override
    {
        uint32_t i = 0;
        __m128 g = _mm_setr_ps(a, a + x, a + 2 * x, a + 3 * x);
        const __m128 step = _mm_set1_ps(4 * x);
        for (; i + 4 <= n; i += 4, g = _mm_add_ps(g, step))
            _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(g, _mm_loadu_ps(src + i))));
        float lane[4];
        _mm_storeu_ps(lane, g);
        for (uint32_t k = 0; i < n; ++i, ++k)
            dst[i] += lane[k] * src[i];
    }
    void ScaleAdd(float* dst, const float* src, float k, uint32_t n) const override
    {
        uint32_t i = 0;
        const __m128 g = _mm_set1_ps(k);
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(g, _mm_loadu_ps(src + i))));
        for (; i < n; ++i)
            dst[i] += k * src[i];
    }
};
#endif

DspKernel* gDspKernel = nullptr;
int gDspKernelUsers = 0;
bool gDspForcePlain = false;

bool DspCpuHasSse()
{
#ifdef DSP_KERNEL_HAS_SSE
    return __builtin_cpu_supports("sse");
#else
    return false;
#endif
}

DspKernel* DspCreateKernel()
{
#ifdef DSP_KERNEL_HAS_SSE
    if (!gDspForcePlain && DspCpuHasSse()) {
        // Built in memory from DspAlloc, so it must be ended by an explicit destructor call and
        // DspFree, not by delete. A failed allocation yields null.
        void* block = DspAlloc(sizeof(DspKernelSse));
        return block ? new (block) DspKernelSse() : nullptr;
    }
#endif
    void* block = DspAlloc(sizeof(DspKernelFloat));
    return block ? new (block) DspKernelFloat() : nullptr;
}

// Splits a ring span at the ring's end: f(ringPointer, offsetIntoCaller, count).
template <typename F> void DspRingSpans(const DspRing& ring, uint32_t index, uint32_t n, F&& f)
{
    // An empty ring must leave here, as the modulo below would divide by zero; the callback does
    // not run, so a read leaves the caller's buffer untouched.
    if (!ring.size || !n)
        return;
    index %= ring.size;
    // For a ring of 8, index 6 and n 5, first is 2 and the calls are (data + 6, 0, 2) and (data,
    // 2, 3).
    const uint32_t first = ring.size - index;
    if (n <= first) {
        f(ring.data + index, 0u, n);
        return;
    }
    f(ring.data + index, 0u, first);
    // A span longer than the ring wraps more than once; the last pieces win, as sample by sample.
    uint32_t done = first;
    while (done < n) {
        const uint32_t m = n - done < ring.size ? n - done : ring.size;
        f(ring.data, done, m);
        done += m;
    }
}

} // namespace

void DspKernel::Biquad(float* dst, const float* src, const float a[3], const float b[3], float state[2],
                       uint32_t n) const
{
    // The states hold the true values plus 1, and p and q cancel that offset, so silence means
    // both states at 1, not 0. With a[1] = 0.5, a[2] = 0.25 and zero input, p is 0.25 and t = 0.25
    // + 0.25 + 0.5 = 1 again. The feedback terms are added, so the coefficients must carry their
    // own sign. Staying near 1 also keeps a decaying tail out of the slow denormal range.
    const float p = 1.0f - (a[1] + a[2]);
    const float q = -(b[0] + b[1] + b[2]);
    float s1 = state[0];
    float s2 = state[1];
    for (uint32_t i = 0; i < n; ++i) {
        const float t = p + (a[2] * s2 + a[1] * s1 + src[i]);
        dst[i] = q + (b[2] * s2 + b[1] * s1 + b[0] * t);
        s2 = s1;
        s1 = t;
    }
    state[0] = s1;
    state[1] = s2;
}

void DspKernel::ReadRing(float* dst, const DspRing& ring, uint32_t index, uint32_t n) const
{
    DspRingSpans(ring, index, n,
                 [&](float* r, uint32_t o, uint32_t m) { std::memmove(dst + o, r, m * sizeof(float)); });
}

void DspKernel::WriteRing(DspRing& ring, uint32_t index, const float* src, uint32_t n) const
{
    DspRingSpans(ring, index, n,
                 [&](float* r, uint32_t o, uint32_t m) { std::memmove(r, src + o, m * sizeof(float)); });
}

void DspKernel::ReadRingScaled(float* dst, const DspRing& ring, uint32_t index, float k, uint32_t n) const
{
    DspRingSpans(ring, index, n, [&](float* r, uint32_t o, uint32_t m) { ScaleCopy(dst + o, r, k, m); });
}

void DspKernel::ReadRingRamped(float* dst, const DspRing& ring, uint32_t index, float a, float x, uint32_t n) const
{
    // A piece that begins o samples into the caller's span begins its ramp at a + o * x, so the
    // gain runs on without a jump across the ring's end.
    DspRingSpans(ring, index, n,
                 [&](float* r, uint32_t o, uint32_t m) { RampScaleCopy(dst + o, r, a + float(o) * x, x, m); });
}

void DspKernel::AddFromRing(float* dst, const DspRing& ring, uint32_t index, uint32_t n) const
{
    DspRingSpans(ring, index, n, [&](float* r, uint32_t o, uint32_t m) { Add(dst + o, r, m); });
}

void DspKernel::AddIntoRing(DspRing& ring, uint32_t index, const float* src, uint32_t n) const
{
    // Unlike WriteRing, a span longer than the ring sums its overlapping pieces into the same
    // samples.
    DspRingSpans(ring, index, n, [&](float* r, uint32_t o, uint32_t m) { Add(r, src + o, m); });
}

void DspKernel::AddFromRingScaled(float* dst, const DspRing& ring, uint32_t index, float k, uint32_t n) const
{
    DspRingSpans(ring, index, n, [&](float* r, uint32_t o, uint32_t m) { ScaleAdd(dst + o, r, k, m); });
}

void DspKernel::AddFromRingRamped(float* dst, const DspRing& ring, uint32_t index, float a, float x, uint32_t n) const
{
    DspRingSpans(ring, index, n,
                 [&](float* r, uint32_t o, uint32_t m) { RampScaleAdd(dst + o, r, a + float(o) * x, x, m); });
}

DspKernel* DspGetKernel()
{
    return gDspKernel;
}

int DspKernelUserCount()
{
    return gDspKernelUsers;
}

void DspForcePlainKernel(bool plain)
{
    // Read only by DspCreateKernel, so a kernel already in use stays until its last user is gone.
    gDspForcePlain = plain;
}

DspKernelUser::DspKernelUser()
{
    if (gDspKernel) {
        ++gDspKernelUsers;
        return;
    }
    // A failed creation leaves the pointer null and the count at 0, so the next user tries again.
    gDspKernel = DspCreateKernel();
    if (gDspKernel)
        gDspKernelUsers = 1;
}

DspKernelUser::~DspKernelUser()
{
    if (!gDspKernel || gDspKernelUsers <= 0)
        return;
    if (--gDspKernelUsers == 0) {
        gDspKernel->~DspKernel();
        DspFree(gDspKernel);
        // Nulled so that the next user creates a fresh kernel; references to the old one that
        // Kernel() gave out are no longer valid.
        gDspKernel = nullptr;
    }
}

const DspKernel& DspKernelUser::Kernel()
{
    // Spares components the null check that callers of DspGetKernel need.
    static const DspKernelFloat sFallback;
    return gDspKernel ? *gDspKernel : static_cast<const DspKernel&>(sFallback);
}
