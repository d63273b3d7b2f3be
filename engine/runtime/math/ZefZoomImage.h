#pragma once
// Image resampling: resizes one 8-bit plane to any other size with a chosen reconstruction
// filter. The work is separable: a horizontal pass into a temporary plane (destination width,
// source height), then a vertical pass into the destination. The weights of every output
// column and row are computed once and reused across the whole plane.
//
// A plane describes bytes inside the caller's own image, so one channel of an interleaved
// image is a plane too:
//
//   ZefImagePlane red = {width, height, pixels + 2, width * 4, 4}; // channel 2 of a 4-byte texel
//   ZefZoomImage(kZoomFilterHermite, &smallRed, &red);
//
// Sums are clamped to 0-255 and truncated toward zero. Near the edges the source is mirrored;
// a mirrored index that still falls outside (tiny planes, strong shrinks) is clamped inside.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

struct ZefImagePlane
{
    uint32_t Width;
    uint32_t Height;
    uint8_t* Data;
    uint32_t Span; // bytes from one row to the next
    uint32_t Step; // bytes from one pixel to the next in a row
};

enum ZefZoomFilter : uint32_t
{
    kZoomFilterBox = 0,
    kZoomFilterTriangle = 1,
    kZoomFilterBell = 2,
    kZoomFilterBSpline = 3,
    kZoomFilterHermite = 4,
    kZoomFilterLanczos3 = 5,
    kZoomFilterMitchell = 6,
    kZoomFilterCount = 7,
};

// Largest side a plane may have (keeps every offset and weight list in range).
constexpr uint32_t kZoomMaxSide = 8192;

// Resamples source into destination (both as large as they say). A filter code outside the
// table writes " Assert failed: x" to the standard error stream and uses the Hermite filter.
// E_INVALIDARG for a missing plane or data, an empty plane or a side above kZoomMaxSide.
ZefResult ZefZoomImage(uint32_t filter, ZefImagePlane* destination, const ZefImagePlane* source);

// A plane with its own zeroed bytes (span = width, step 1); Data is null when it cannot be
// made. ZefFreeImagePlane gives the bytes back.
ZefImagePlane ZefNewImagePlane(uint32_t width, uint32_t height);
void ZefFreeImagePlane(ZefImagePlane* plane);

// The filter's value at distance t (in source pixels) and its support.
double ZefZoomFilterValue(uint32_t filter, double t);
double ZefZoomFilterSupport(uint32_t filter);
