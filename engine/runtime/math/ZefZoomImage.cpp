#include "engine/runtime/math/ZefZoomImage.h"

#include "engine/runtime/memory/ZefHeap.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

double Sinc(double u)
{
    if (u == 0.0)
        return 1.0;
    u *= kPi;
    return std::sin(u) / u;
}

struct Contribution
{
    int32_t Pixel;
    double Weight;
};

// The contributions of every output index of one direction: first[i] .. first[i + 1] in list.
struct ContributionTable
{
    std::vector<uint32_t> First;
    std::vector<Contribution> List;
};

int32_t MirroredIndex(int64_t j, uint32_t size)
{
    int64_t n = j;
    if (j < 0)
        n = -j;
    else if (j >= int64_t(size))
        n = 2 * int64_t(size) - j - 1;
    // A filter reaching more than a whole plane past an edge still lands inside.
    if (n < 0)
        n = 0;
    else if (n >= int64_t(size))
        n = int64_t(size) - 1;
    return int32_t(n);
}

void BuildContributions(uint32_t filter, uint32_t sourceSize, uint32_t destinationSize, ContributionTable* table)
{
    const double scale = double(destinationSize) / double(sourceSize);
    const double support = ZefZoomFilterSupport(filter);
    table->First.assign(destinationSize + 1, 0);
    table->List.clear();
    const bool shrinking = scale < 1.0;
    const double width = shrinking ? support / scale : support;
    const double fscale = shrinking ? 1.0 / scale : 1.0;
    for (uint32_t i = 0; i < destinationSize; ++i) {
        table->First[i] = uint32_t(table->List.size());
        const double centre = double(i) / scale;
        const int64_t left = int64_t(std::ceil(centre - width));
        const int64_t right = int64_t(std::floor(centre + width));
        for (int64_t j = left; j <= right; ++j) {
            const double weight = shrinking ? ZefZoomFilterValue(filter, (centre - double(j)) / fscale) / fscale
                                            : ZefZoomFilterValue(filter, centre - double(j));
            table->List.push_back({MirroredIndex(j, sourceSize), weight});
        }
        // The sampled weights of a shrink do not add up to one (a box over 2.4 pixels covers
        // two or three of them): scaled to sum one, a flat area stays as bright as it was.
        double sum = 0.0;
        for (size_t k = table->First[i]; k < table->List.size(); ++k)
            sum += table->List[k].Weight;
        if (std::fabs(sum) > 1e-12 && sum != 1.0)
            for (size_t k = table->First[i]; k < table->List.size(); ++k)
                table->List[k].Weight /= sum;
    }
    table->First[destinationSize] = uint32_t(table->List.size());
}

// Rounding noise of the weights must not turn an exact value into the one below.
constexpr double kSumSlack = 1e-7;

uint8_t ClampToByte(double sum)
{
    sum += kSumSlack;
    if (sum <= 0.0)
        return 0;
    if (sum >= 255.0)
        return 255;
    return uint8_t(sum);
}

// One output value: the weighted sum over the contributions, in list order.
uint8_t Resample(const uint8_t* line, const Contribution* c, uint32_t count)
{
    double sum = 0.0;
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        sum += double(line[c[k].Pixel]) * c[k].Weight;
        sum += double(line[c[k + 1].Pixel]) * c[k + 1].Weight;
        sum += double(line[c[k + 2].Pixel]) * c[k + 2].Weight;
        sum += double(line[c[k + 3].Pixel]) * c[k + 3].Weight;
    }
    for (; k < count; ++k)
        sum += double(line[c[k].Pixel]) * c[k].Weight;
    return ClampToByte(sum);
}

bool IsUsable(const ZefImagePlane* plane)
{
    return plane != nullptr && plane->Data != nullptr && plane->Width != 0 && plane->Height != 0 &&
           plane->Width <= kZoomMaxSide && plane->Height <= kZoomMaxSide;
}
} // namespace

double ZefZoomFilterSupport(uint32_t filter)
{
    switch (filter) {
    case kZoomFilterBox:
        return 0.5;
    case kZoomFilterTriangle:
    case kZoomFilterHermite:
        return 1.0;
    case kZoomFilterBell:
        return 1.5;
    case kZoomFilterBSpline:
    case kZoomFilterMitchell:
        return 2.0;
    case kZoomFilterLanczos3:
        return 3.0;
    default:
        return 1.0;
    }
}

double ZefZoomFilterValue(uint32_t filter, double t)
{
    const double a = std::fabs(t);
    switch (filter) {
    case kZoomFilterBox:
        return t > -0.5 && t <= 0.5 ? 1.0 : 0.0;
    case kZoomFilterTriangle:
        return a < 1.0 ? 1.0 - a : 0.0;
    case kZoomFilterBell:
        if (a < 0.5)
            return 0.75 - t * t;
        if (a < 1.5)
            return 0.5 * (a - 1.5) * (a - 1.5);
        return 0.0;
    case kZoomFilterBSpline:
        if (a < 1.0)
            return 0.5 * a * a * a - t * t + 2.0 / 3.0;
        if (a < 2.0)
            return (2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0;
        return 0.0;
    case kZoomFilterLanczos3:
        return a < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0;
    case kZoomFilterMitchell:
        if (a < 1.0)
            return (7.0 * a * a * a - 12.0 * t * t + 16.0 / 3.0) / 6.0;
        if (a < 2.0)
            return (-7.0 / 3.0 * a * a * a + 12.0 * t * t - 20.0 * a + 32.0 / 3.0) / 6.0;
        return 0.0;
    case kZoomFilterHermite:
    default:
        return a < 1.0 ? 2.0 * a * a * a - 3.0 * t * t + 1.0 : 0.0;
    }
}

ZefImagePlane ZefNewImagePlane(uint32_t width, uint32_t height)
{
    ZefImagePlane plane = {width, height, nullptr, width, 1};
    if (width == 0 || height == 0 || width > kZoomMaxSide || height > kZoomMaxSide)
        return plane;
    const size_t size = size_t(width) * size_t(height);
    plane.Data = static_cast<uint8_t*>(ZefAlloc(size));
    if (plane.Data != nullptr)
        std::memset(plane.Data, 0, size);
    return plane;
}

void ZefFreeImagePlane(ZefImagePlane* plane)
{
    if (plane == nullptr || plane->Data == nullptr)
        return;
    ZefFree(plane->Data);
    plane->Data = nullptr;
}

ZefResult ZefZoomImage(uint32_t filter, ZefImagePlane* destination, const ZefImagePlane* source)
{
    if (filter >= kZoomFilterCount) {
        std::fputs(" Assert failed: x\n", stderr);
        filter = kZoomFilterHermite;
    }
    if (!IsUsable(destination) || !IsUsable(source))
        return E_INVALIDARG;

    ZefImagePlane temporary = ZefNewImagePlane(destination->Width, source->Height);
    if (temporary.Data == nullptr)
        return E_OUTOFMEMORY;

    // Horizontal: every source row into a row of the temporary plane.
    ContributionTable table;
    BuildContributions(filter, source->Width, destination->Width, &table);
    std::vector<uint8_t> line(source->Width > source->Height ? source->Width : source->Height);
    for (uint32_t k = 0; k < source->Height; ++k) {
        const uint8_t* row = source->Data + size_t(k) * source->Span;
        for (uint32_t x = 0; x < source->Width; ++x)
            line[x] = row[size_t(x) * source->Step];
        uint8_t* out = temporary.Data + size_t(k) * temporary.Span;
        for (uint32_t i = 0; i < destination->Width; ++i)
            out[i] = Resample(line.data(), &table.List[table.First[i]], table.First[i + 1] - table.First[i]);
    }

    // Vertical: every column of the temporary plane into a column of the destination.
    BuildContributions(filter, source->Height, destination->Height, &table);
    for (uint32_t k = 0; k < destination->Width; ++k) {
        for (uint32_t y = 0; y < source->Height; ++y)
            line[y] = temporary.Data[size_t(y) * temporary.Span + k];
        uint8_t* column = destination->Data + size_t(k) * destination->Step;
        for (uint32_t i = 0; i < destination->Height; ++i)
            column[size_t(i) * destination->Span] =
                Resample(line.data(), &table.List[table.First[i]], table.First[i + 1] - table.First[i]);
    }

    ZefFreeImagePlane(&temporary);
    return S_OK;
}
