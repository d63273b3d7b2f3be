/*
 * Converts the block four lanes at a time where SSE2 is available, and one value at a time
 * elsewhere.
 */
#include "engine/sound/dsp/SendToFloat.h"

#if defined(__SSE2__) || defined(__x86_64__)
#include <emmintrin.h>
#define SEND_HAS_SSE2 1
#endif

void SendToFloat(const int32_t* block, float* out)
{
    int n = 0;
#ifdef SEND_HAS_SSE2
    for (; n < 128; n += 4)
        _mm_storeu_ps(out + n, _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + n))));
#endif
    // After the SSE2 loop n is already 128, so this loop does work only in builds without it.
    for (; n < 128; ++n)
        out[n] = static_cast<float>(block[n]);
}
