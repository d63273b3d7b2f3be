#pragma once
// DspKernel: the block operations on 32-bit float buffers that every reverb component runs its
// per-sample work through, in a plain form and an SSE form with the same results. One kernel per
// process, kept alive by the DspKernelUser objects that use it. DspRing: a ring of samples whose
// storage its owner carves out of one block.
#include <cstdint>

struct DspRing
{
    float* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;

    // Index reached by moving back d samples from i (d may exceed the size).
    uint32_t Back(uint32_t i, uint32_t d) const { return size ? (i + size - d % size) % size : 0; }
    void Advance(uint32_t n)
    {
        if (size)
            position = (position + n) % size;
    }
};

class DspKernel
{
public:
    virtual ~DspKernel() = default;

    virtual int IsSse() const = 0;
    virtual void RampScaleCopy(float* dst, const float* src, float a, float x, uint32_t n) const = 0;
    virtual void RampScaleInPlace(float* buf, float a, float x, uint32_t n) const = 0;
    virtual void ScaleCopy(float* dst, const float* src, float k, uint32_t n) const = 0;
    virtual void ScaleInPlace(float* buf, float k, uint32_t n) const = 0;
    virtual void Add(float* dst, const float* src, uint32_t n) const = 0;
    virtual void RampScaleAdd(float* dst, const float* src, float a, float x, uint32_t n) const = 0;
    virtual void ScaleAdd(float* dst, const float* src, float k, uint32_t n) const = 0;
    // Direct form II section with offset state words (true value + 1.0); a[0] is not used.
    void Biquad(float* dst, const float* src, const float a[3], const float b[3], float state[2], uint32_t n) const;

    // Ring forms: a span that passes the ring's end is split into two calls. None moves the position.
    void ReadRing(float* dst, const DspRing& ring, uint32_t index, uint32_t n) const;
    void WriteRing(DspRing& ring, uint32_t index, const float* src, uint32_t n) const;
    void ReadRingScaled(float* dst, const DspRing& ring, uint32_t index, float k, uint32_t n) const;
    void ReadRingRamped(float* dst, const DspRing& ring, uint32_t index, float a, float x, uint32_t n) const;
    void AddFromRing(float* dst, const DspRing& ring, uint32_t index, uint32_t n) const;
    void AddIntoRing(DspRing& ring, uint32_t index, const float* src, uint32_t n) const;
    void AddFromRingScaled(float* dst, const DspRing& ring, uint32_t index, float k, uint32_t n) const;
    void AddFromRingRamped(float* dst, const DspRing& ring, uint32_t index, float a, float x, uint32_t n) const;
};

// The process-wide kernel, or null while no user exists (or its creation failed).
DspKernel* DspGetKernel();
// The number of live users (for tests).
int DspKernelUserCount();
// Forces the plain form for kernels created from now on (benchmarks and tests compare the forms).
void DspForcePlainKernel(bool plain);

class DspKernelUser
{
public:
    DspKernelUser();
    virtual ~DspKernelUser();
    DspKernelUser(const DspKernelUser&) = delete;
    DspKernelUser& operator=(const DspKernelUser&) = delete;

protected:
    // The kernel every component uses; the plain form stands in should creation have failed.
    static const DspKernel& Kernel();
};
