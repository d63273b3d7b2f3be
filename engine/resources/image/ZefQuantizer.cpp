/*
 * Reduces an image to a palette of n colours and matches pixels to it. Quantise counts the
 * distinct colours in a hash histogram, cuts the flat list of them into boxes and averages each
 * box into one palette entry. NearestIndex searches those entries, so it needs a successful
 * Quantise first, and it reads them from the caller's own palette buffer, which has to stay alive
 * between the calls.
 */
#include "engine/resources/image/ZefQuantizer.h"

#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

constexpr uint32_t kBuckets = 20023;
constexpr uint32_t kMaxColours = 32767;

using Colour = std::array<uint8_t, 4>;

struct ColourCount
{
    Colour Value;
    uint32_t Count;
};

// A run of the flat colour list: Count distinct colours from First on, standing for Pixels pixels
// of the image. The boxes of a cut divide the list without gaps or overlaps.
struct Box
{
    uint32_t First, Count, Pixels;
};

uint32_t Bucket(const Colour& c)
{
    // The sum is at most 255 * 114054 = 29083770, so it cannot overflow and the mask leaves it
    // unchanged.
    const uint32_t hash =
        uint32_t(c[2]) * 33023u + uint32_t(c[1]) * 30013u + uint32_t(c[0]) * 27011u + uint32_t(c[3]) * 24007u;
    return (hash & 0x7FFFFFFF) % kBuckets;
}

// The distinct colours and their pixel counts in bucket order, a bucket's newest colour first;
// false when there are more than kMaxColours of them.
bool BuildHistogram(const std::vector<Colour>& pixels, std::vector<ColourCount>* flat)
{
    struct Node
    {
        Colour Value;
        uint32_t Count;
        int32_t Next;
    };
    // Chains link by index into nodes, with -1 as the end, because pointers would dangle when the
    // vector grows.
    std::vector<int32_t> heads(kBuckets, -1);
    std::vector<Node> nodes;
    for (const Colour& pixel : pixels) {
        const uint32_t bucket = Bucket(pixel);
        int32_t i = heads[bucket];
        while (i >= 0 && nodes[size_t(i)].Value != pixel)
            i = nodes[size_t(i)].Next;
        if (i >= 0) {
            ++nodes[size_t(i)].Count;
            continue;
        }
        if (nodes.size() == kMaxColours)
            return false;
        nodes.push_back({pixel, 1, heads[bucket]});
        heads[bucket] = int32_t(nodes.size() - 1);
    }
    flat->clear();
    flat->reserve(nodes.size());
    for (uint32_t bucket = 0; bucket < kBuckets; ++bucket)
        for (int32_t i = heads[bucket]; i >= 0; i = nodes[size_t(i)].Next)
            flat->push_back({nodes[size_t(i)].Value, nodes[size_t(i)].Count});
    return true;
}

// The byte a box is split on: alpha when its range is widest, then c2 unless c1 or c0 spreads more.
int SplitChannel(const std::vector<ColourCount>& colours, const Box& box)
{
    int range[4];
    for (int channel = 0; channel < 4; ++channel) {
        int lo = 255, hi = 0;
        for (uint32_t i = box.First; i < box.First + box.Count; ++i) {
            lo = std::min<int>(lo, colours[i].Value[size_t(channel)]);
            hi = std::max<int>(hi, colours[i].Value[size_t(channel)]);
        }
        range[channel] = hi - lo;
    }
    if (range[3] >= range[0] && range[3] >= range[1] && range[3] >= range[2])
        return 3;
    if (range[2] >= range[1] && range[2] >= range[0])
        return 2;
    return range[1] < range[0] ? 0 : 1;
}

// Splits the box with the most pixels among those of two or more colours until there are n boxes.
// Fewer come back when every box is down to one colour.
std::vector<Box> MedianCut(std::vector<ColourCount>& colours, uint32_t pixelCount, uint32_t n)
{
    std::vector<Box> boxes{{0, uint32_t(colours.size()), pixelCount}};
    while (boxes.size() < n) {
        const auto box = std::find_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.Count >= 2; });
        if (box == boxes.end())
            break;
        const int channel = SplitChannel(colours, *box);
        std::stable_sort(colours.begin() + box->First, colours.begin() + box->First + box->Count,
                         [channel](const ColourCount& a, const ColourCount& b) {
                             return a.Value[size_t(channel)] < b.Value[size_t(channel)];
                         });
        uint32_t taken = 1, sum = colours[box->First].Count;
        // The bounds leave at least one colour on both sides. With counts 5, 3, 2 (10 pixels) the
        // first colour alone reaches half, and the rest gets 2 colours and 5 pixels.
        while (taken < box->Count - 1 && sum < box->Pixels / 2)
            sum += colours[box->First + taken++].Count;
        const Box rest{box->First + taken, box->Count - taken, box->Pixels - sum};
        // The box is rewritten before push_back, which may move the storage and invalidate the
        // iterator.
        box->Count = taken;
        box->Pixels = sum;
        boxes.push_back(rest);
        std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.Pixels > b.Pixels; });
    }
    return boxes;
}

// The mean weighted by pixel counts, rounded down: 3 pixels of 10 and 1 of 20 give 50 / 4 = 12.
Colour BoxColour(const std::vector<ColourCount>& colours, const Box& box, uint32_t level)
{
    uint64_t sums[4] = {}, total = 0;
    for (uint32_t i = box.First; i < box.First + box.Count; ++i) {
        for (int channel = 0; channel < 4; ++channel)
            sums[channel] += uint64_t(colours[i].Value[size_t(channel)]) * colours[i].Count;
        total += colours[i].Count;
    }
    Colour out{};
    for (int channel = 0; channel < 4; ++channel)
        out[size_t(channel)] = uint8_t(total == 0 ? 0 : std::min<uint64_t>(sums[channel] / total, level));
    return out;
}

} // namespace

bool ZefQuantizer::Quantise(const uint8_t* pixels, uint32_t bits, uint32_t pixelCount, uint32_t n, uint8_t* palette,
                            bool keepOrder)
{
    if ((bits != 24 && bits != 32) || pixels == nullptr || palette == nullptr || pixelCount == 0 || n == 0 || n > 256)
        return false;
    m_Palette = nullptr;
    m_EntryCount = 0;

    std::vector<Colour> copy;
    std::vector<ColourCount> colours;
    try {
        copy.resize(pixelCount);
        const uint32_t stride = bits / 8;
        for (uint32_t i = 0; i < pixelCount; ++i) {
            const uint8_t* s = pixels + size_t(i) * stride;
            const uint8_t alpha = bits == 32 ? s[3] : 255;
            copy[i] = keepOrder ? Colour{s[0], s[1], s[2], alpha} : Colour{s[2], s[1], s[0], alpha};
        }
        // Too many colours: halve the precision until the histogram holds them.
        uint32_t level = 255;
        // Levels go 255, 127, 63 and on; a value of 200 first becomes 127 * 201 / 255 = 100. The
        // loop ends at level 7 at the latest, where 8 values per channel make at most 4096
        // colours. A value equal to the old level maps to the new one, so opaque alpha stays
        // recognisable.
        while (!BuildHistogram(copy, &colours)) {
            const uint32_t reduced = level / 2;
            for (Colour& pixel : copy)
                for (uint8_t& v : pixel)
                    v = uint8_t(reduced * (uint32_t(v) + 1) / level);
            level = reduced;
        }
        m_Level = level;
    } catch (const std::bad_alloc&) {
        ZefReportError("Unable to allocate memory for Quantizer Pixel image copy!\r\n");
        return false;
    }

    const std::vector<Box> boxes = MedianCut(colours, pixelCount, n);
    // Opaque boxes fill the palette from the top, the others from the bottom.
    uint32_t low = 0, high = n - 1;
    std::vector<Colour> boxColours(n, Colour{});
    for (uint32_t i = 0; i < n; ++i) {
        if (i < boxes.size())
            boxColours[i] = BoxColour(colours, boxes[i], m_Level);
        // Boxes come sorted by pixel count, so the most common opaque one gets entry n - 1. A box
        // mixing opaque and other alphas averages below the level and goes to the bottom.
        m_SlotMap[i] = boxColours[i][3] == m_Level ? high-- : low++;
    }
    // With n opaque boxes high wraps below zero, and high + 1 is 0 again, equal to low.
    if (low != high + 1) {
        ZefReportError("Palette sorting did not work correctly in quantization!\r\n");
        return false;
    }
    for (uint32_t i = 0; i < n; ++i)
        for (int channel = 0; channel < 4; ++channel) {
            // Scales back to 0..255 with rounding: 100 at level 127 becomes (25500 + 63) / 127 =
            // 201.
            const uint32_t v = boxColours[i][size_t(channel)];
            palette[m_SlotMap[i] * 4 + uint32_t(channel)] =
                uint8_t(m_Level == 255 ? v : (v * 255 + m_Level / 2) / m_Level);
        }
    m_Palette = palette;
    m_EntryCount = n;
    return true;
}

uint8_t ZefQuantizer::NearestIndex(uint8_t a, uint8_t b, uint8_t c, uint8_t d) const
{
    if (m_Palette == nullptr) {
        ZefReportError("A Palette has not been created for this image - make sure you call Quantise before hand\r\n");
        return 0;
    }
    // The largest possible distance is 4 * 255 * 255 = 260100, below this start value, so the
    // first entry always replaces it.
    uint32_t best = 0, bestDistance = 9999999;
    for (uint32_t i = 0; i < m_EntryCount; ++i) {
        const uint8_t* e = m_Palette + i * 4;
        const int d0 = int(c) - e[0], d1 = int(b) - e[1], d2 = int(a) - e[2], d3 = int(d) - e[3];
        const uint32_t distance = uint32_t(d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return uint8_t(best);
}
