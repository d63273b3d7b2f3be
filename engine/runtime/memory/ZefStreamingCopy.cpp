/*
 * Copies in up to three parts: a memcpy up to the destination's next cache line, whole lines by
 * streaming stores, and a memcpy for what is left. Without SSE2 the last memcpy does everything
 * and the fence is empty.
 */
#include "engine/runtime/memory/ZefStreamingCopy.h"

#include "engine/platform/memory/PlatAddressSpace.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ZefStreamingCopy(void* to, const void* from, size_t n)
{
    auto* d = static_cast<uint8_t*>(to);
    auto* s = static_cast<const uint8_t*>(from);
#if defined(__SSE2__)
    // Whole cache lines only: a partly written line would be merged in memory, slower than a
    // cached store.
    constexpr size_t kLine = 64;
    // Bytes up to the next 64-byte boundary, 0 when already on one. For a destination 10 past a
    // boundary and n = 200, the head is 54, two lines take 128 and the tail is 18.
    size_t head = (kLine - (reinterpret_cast<uintptr_t>(d) & (kLine - 1))) & (kLine - 1);
    if (n >= head + kLine) {
        std::memcpy(d, s, head);
        d += head;
        s += head;
        n -= head;
        for (; n >= kLine; n -= kLine, d += kLine, s += kLine) {
            // Only the destination was aligned, so the source needs unaligned loads; the streaming
            // stores require 16-byte alignment.
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
            __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
        }
    }
#endif
    if (n != 0)
        std::memcpy(d, s, n);
}

void ZefStreamingCopyFence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

size_t ZefLastLevelCacheBytes()
{
    // Asked once, on the first call; later calls return the stored answer, even if it is 0.
    static const size_t bytes = PlatLastLevelCacheBytes();
    return bytes;
}
