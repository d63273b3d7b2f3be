/*
 * Encodes an image block by block, and holds the texel image type and an alpha classifier beside
 * it. CompressDXT1 and CompressDXT3 set the format, size the output, then gather the 16 texels of
 * each block and pass them to a block encoder. The encoder snaps colours to the 5:6:5 grid,
 * collects them in a BlockColours and writes blocks of one or two colours directly. Blocks with
 * more colours go through FitEndPoints, whose palette becomes stored end points and indices. The
 * order of the two stored end points matters, since a DXT1 decoder reads the block's mode from it.
 */
#include "engine/resources/image/ZefDxtCompressor.h"

#include "engine/runtime/base/ZefLittleEndian.h"

#include <algorithm>
#include <new>

// When memory runs out the image ends up empty with both sides 0, so the sizes and the vector stay
// in step.
bool ZefDxtTexelImage::Resize(uint32_t width, uint32_t height)
{
    try {
        m_Texels.assign(size_t(width) * height, 0);
    } catch (const std::bad_alloc&) {
        m_Texels.clear();
        m_Width = m_Height = 0;
        return false;
    }
    m_Width = width;
    m_Height = height;
    return true;
}

bool ZefDxtTexelImage::Crop(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    // Both corners are kept, hence the + 1 below: Crop(2, 1, 5, 3) leaves 4 x 3 texels. Testing x1
    // and y1 against the size is enough, because x0 and y0 cannot exceed them.
    if (x1 < x0 || y1 < y0 || x1 >= m_Width || y1 >= m_Height)
        return false;
    const uint32_t width = x1 - x0 + 1, height = y1 - y0 + 1;
    std::vector<uint32_t> kept(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(&m_Texels[size_t(y0 + y) * m_Width + x0], width, &kept[size_t(y) * width]);
    m_Texels.swap(kept);
    m_Width = width;
    m_Height = height;
    return true;
}

bool ZefDxtTexelImage::ResizeKeep(uint32_t width, uint32_t height)
{
    // The old texels move to a local image because Resize zeroes the member vector. If Resize
    // fails they go away with that local and the image is left empty.
    ZefDxtTexelImage old;
    old.m_Texels.swap(m_Texels);
    old.m_Width = m_Width;
    old.m_Height = m_Height;
    if (!Resize(width, height))
        return false;
    // Going from 8 x 2 to 4 x 6 copies 2 rows of 4 texels and leaves rows 2 to 5 zero.
    const uint32_t rows = std::min(height, old.m_Height), columns = std::min(width, old.m_Width);
    for (uint32_t y = 0; y < rows; ++y)
        std::copy_n(&old.m_Texels[size_t(y) * old.m_Width], columns, &m_Texels[size_t(y) * width]);
    return true;
}

// Marks which alpha bytes occur and stops at the third distinct one, which already settles the
// class. An image whose single alpha is 0 counts as uniform with value 0.
uint32_t ZefDxtClassifyAlpha(const ZefDxtTexelImage& image, uint32_t* value, uint32_t* second)
{
    if (value != nullptr)
        *value = 255;
    if (second != nullptr)
        *second = 0;
    const size_t count = size_t(image.GetWidth()) * image.GetHeight();
    if (count == 0)
        return kDxtAlphaOpaque;
    bool seen[256] = {};
    uint32_t distinct = 0;
    for (size_t i = 0; i < count && distinct < 3; ++i) {
        const uint32_t alpha = image.GetTexels()[i] & 0xFF;
        if (!seen[alpha]) {
            seen[alpha] = true;
            ++distinct;
        }
    }
    if (distinct >= 3)
        return kDxtAlphaGraded;
    if (distinct == 1) {
        const uint32_t alpha = image.GetTexels()[0] & 0xFF;
        if (alpha == 255)
            return kDxtAlphaOpaque;
        if (value != nullptr)
            *value = alpha;
        return kDxtAlphaUniform;
    }
    // Exactly two alphas are marked here, so both scans stop inside the table. Alphas 64 and 200
    // give value 200 and second 64; 0 and 128 give value 128 and leave second at 0.
    uint32_t low = 0;
    while (!seen[low])
        ++low;
    uint32_t high = 255;
    while (!seen[high])
        --high;
    if (low == 0 && high == 255)
        return kDxtAlphaClearOrOpaque;
    if (low == 0) {
        if (value != nullptr)
            *value = high;
        return kDxtAlphaClearOrOne;
    }
    if (value != nullptr)
        *value = high;
    if (second != nullptr)
        *second = low;
    return kDxtAlphaTwoLevels;
}

// Alpha weighs as much as a colour byte, so the block code clears it on both sides before
// comparing. The largest sum is 4 * 255 * 255 = 260100.
uint32_t ZefDxtColourDistance(uint32_t a, uint32_t b)
{
    uint32_t sum = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += uint32_t(d * d);
    }
    return sum;
}

namespace {

// These are the bits To565 stores, so two masked colours differ exactly when their 5:6:5 values
// differ.
constexpr uint32_t kQuantiseMask = 0xF8FCF800;     // 5:6:5 grid, alpha cleared
constexpr uint32_t kQuantiseMaskDxt1 = 0xF8FCF880; // ... keeping the alpha's top bit
// Above any error a block can reach (16 * 3 * 255 * 255 = 3121200), so the first pair tried is
// accepted.
constexpr uint32_t kStartError = 0x40000000;
constexpr int kRed = 1, kGreen = 2, kBlue = 3; // byte positions inside a texel

uint32_t Channel(uint32_t colour, int channel)
{
    return (colour >> (8 * channel)) & 0xFF;
}

// Low bits are dropped without rounding: red 255, green 128, blue 8 give 0xFC01.
uint16_t To565(uint32_t colour)
{
    return uint16_t((Channel(colour, kRed) >> 3) << 11 | (Channel(colour, kGreen) >> 2) << 5 |
                    Channel(colour, kBlue) >> 3);
}

// The texels of one block as the end-point search sees them.
struct BlockColours
{
    uint32_t Texels[16];  // quantised, alpha cleared
    bool Clear[16];       // DXT1 only: alpha below 128
    uint32_t Entries[16]; // the texel list: opaque texels in row order
    uint32_t EntryCount = 0;
    uint32_t Distinct[16]; // distinct entries in order of first appearance
    uint32_t DistinctCount = 0;
    uint32_t ClearCount = 0;
};

// The end-point search works on unpacked red, green, blue values (the alpha byte of the lists is
// always clear) and weighs each distinct colour by its number of texels, which sums the same
// errors as visiting every texel of the list.
struct SearchColours
{
    int Colour[16][3];
    uint32_t Weight[16];
    uint32_t Count = 0;
};

// The weights add up to EntryCount; transparent DXT1 texels are not in that list and have no say
// in the fit.
SearchColours Unpack(const BlockColours& block)
{
    SearchColours search;
    search.Count = block.DistinctCount;
    for (uint32_t d = 0; d < block.DistinctCount; ++d) {
        for (int c = 0; c < 3; ++c)
            search.Colour[d][c] = int(Channel(block.Distinct[d], kRed + c));
        search.Weight[d] = 0;
        for (uint32_t e = 0; e < block.EntryCount; ++e)
            search.Weight[d] += block.Entries[e] == block.Distinct[d] ? 1 : 0;
    }
    return search;
}

// Needs values from 0 to 255, since a larger one would spill into the next byte.
uint32_t Pack(const int* rgb)
{
    return uint32_t(rgb[0]) << 8 | uint32_t(rgb[1]) << 16 | uint32_t(rgb[2]) << 24;
}

// Sum of the weighted distances to the nearest palette entry; stops once it reaches best.
template <size_t N> uint32_t PaletteError(const SearchColours& search, const int (&palette)[N][3], uint32_t best)
{
    uint32_t error = 0;
    // The sum only grows, so a candidate that has reached best cannot win. A result below best is
    // exact; one at or above it may be partial.
    for (uint32_t i = 0; i < search.Count && error < best; ++i) {
        const int* c = search.Colour[i];
        uint32_t nearest = UINT32_MAX;
        for (size_t k = 0; k < N; ++k) {
            const int dr = c[0] - palette[k][0], dg = c[1] - palette[k][1], db = c[2] - palette[k][2];
            nearest = std::min(nearest, uint32_t(dr * dr + dg * dg + db * db));
        }
        error += nearest * search.Weight[i];
    }
    return error;
}

// Three colours: {a, (a + b) >> 1, b}.
void ThreePalette(const int* a, const int* b, int (&p)[3][3])
{
    for (int c = 0; c < 3; ++c) {
        p[0][c] = a[c];
        p[1][c] = (a[c] + b[c]) >> 1;
        p[2][c] = b[c];
    }
}

void RefineThree(int (&p)[3][3], int c, int a, int b)
{
    p[0][c] = a;
    p[1][c] = (a + b) >> 1;
    p[2][c] = b;
}

// Four colours: the thirds by multiplying with 21845 >> 16, which can come out one low ...
void FourPalette(const int* a, const int* b, int (&p)[4][3])
{
    // For a = 0 and b = 3 the first third is (3 * 21845) >> 16 = 0, where RefineFour gets 1.
    for (int c = 0; c < 3; ++c) {
        p[0][c] = a[c];
        p[1][c] = std::min(((2 * a[c] + b[c]) * 21845) >> 16, 255);
        p[2][c] = std::min(((a[c] + 2 * b[c]) * 21845) >> 16, 255);
        p[3][c] = b[c];
    }
}

// ... and in the refinement by exact division.
void RefineFour(int (&p)[4][3], int c, int a, int b)
{
    p[0][c] = a;
    p[1][c] = (2 * a + b) / 3;
    p[2][c] = (a + 2 * b) / 3;
    p[3][c] = b;
}

// Pair search over the distinct colours, then the per-channel refinement; the palette of the best
// pair and its error.
template <size_t N, class MakePalette, class RefineChannel>
uint32_t FitEndPoints(const BlockColours& block, uint32_t (&palette)[N], MakePalette makePalette,
                      RefineChannel refineChannel)
{
    const SearchColours search = Unpack(block);
    uint32_t bestError = kStartError;
    int bestA[3], bestB[3];
    // Reading these starting ends needs at least one distinct colour. The callers come with three
    // or more, so the pair search replaces them.
    std::copy_n(search.Colour[0], 3, bestA);
    std::copy_n(search.Colour[search.Count - 1], 3, bestB);
    int trial[N][3];
    // Trying i < j is enough, as swapped ends give the same palette in reverse. Among equal errors
    // the earliest pair stays.
    for (uint32_t i = 0; i < search.Count; ++i)
        for (uint32_t j = i + 1; j < search.Count; ++j) {
            makePalette(search.Colour[i], search.Colour[j], trial);
            const uint32_t error = PaletteError(search, trial, bestError);
            if (error < bestError) {
                bestError = error;
                std::copy_n(search.Colour[i], 3, bestA);
                std::copy_n(search.Colour[j], 3, bestB);
            }
        }
    // Channels are tuned in turn, each building on the result of the ones before; a channel whose
    // ends agree is left alone.
    for (int c = 0; c < 3; ++c) {
        const int a = bestA[c], b = bestB[c];
        if (a == b)
            continue;
        // a and b keep the values from before this channel's search while bestA and bestB move, so
        // the grid of at most 5 x 5 steps does not drift. For a = 4 the lower bound is clipped and
        // a2 takes 0, 4, 8, 12.
        for (int a2 = std::max(a - 8, 0); a2 <= std::min(a + 8, 255); a2 += 4)
            for (int b2 = std::max(b - 8, 0); b2 <= std::min(b + 8, 255); b2 += 4) {
                // refineChannel overwrites channel c alone, so the other two must be filled from
                // the current best first.
                makePalette(bestA, bestB, trial);
                refineChannel(trial, c, a2, b2);
                const uint32_t error = PaletteError(search, trial, bestError);
                if (error < bestError) {
                    bestError = error;
                    bestA[c] = a2;
                    bestB[c] = b2;
                }
            }
    }
    // trial holds the last candidate, not necessarily the best one, so the palette is rebuilt from
    // the kept ends.
    makePalette(bestA, bestB, trial);
    for (size_t k = 0; k < N; ++k)
        palette[k] = Pack(trial[k]);
    return bestError;
}

uint32_t FitThreeColour(const BlockColours& block, uint32_t (&palette)[3])
{
    return FitEndPoints(block, palette, ThreePalette, RefineThree);
}

uint32_t FitFourColour(const BlockColours& block, uint32_t (&palette)[4])
{
    return FitEndPoints(block, palette, FourPalette, RefineFour);
}

// Ties go to the lowest palette position, since only a strictly smaller distance replaces the
// best.
template <size_t N> uint32_t Nearest(uint32_t texel, const uint32_t (&palette)[N])
{
    uint32_t best = 0, bestDistance = ZefDxtColourDistance(texel, palette[0]);
    for (uint32_t k = 1; k < N; ++k) {
        const uint32_t distance = ZefDxtColourDistance(texel, palette[k]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

// The indices take 2 bits per texel, with the block's first texel in the lowest bits.
void WriteColourBlock(uint8_t* out, uint16_t c0, uint16_t c1, uint32_t indices)
{
    ZefStoreLe16(out, c0);
    ZefStoreLe16(out + 2, c1);
    ZefStoreLe32(out + 4, indices);
}

void WriteFourColour(const BlockColours& block, uint32_t (&p)[4], uint8_t* out)
{
    uint16_t c0 = To565(p[0]), c1 = To565(p[3]);
    // Equal ends cannot select four-colour mode in DXT1, so every texel takes index 0, which is c0
    // in either mode.
    if (c0 == c1) {
        WriteColourBlock(out, c0, 0, 0);
        return;
    }
    // A DXT1 decoder uses four colours only when c0 > c1. The thirds are swapped along with the
    // ends so that p still runs from c0 to c1, as kIndex expects.
    if (c1 > c0) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
        std::swap(c0, c1);
    }
    // The format numbers the ends 0 and 1, the third nearer c0 as 2 and the one nearer c1 as 3.
    static const uint32_t kIndex[4] = {0, 2, 3, 1};
    uint32_t indices = 0;
    for (uint32_t i = 0; i < 16; ++i)
        indices |= kIndex[Nearest(block.Texels[i], p)] << (2 * i);
    WriteColourBlock(out, c0, c1, indices);
}

void WriteThreeColour(const BlockColours& block, uint32_t (&p)[3], uint8_t* out)
{
    // Three-colour mode needs c0 <= c1, equality included. The midpoint is the same from either
    // end and stays in place.
    if (To565(p[2]) < To565(p[0]))
        std::swap(p[0], p[2]);
    static const uint32_t kIndex[3] = {0, 2, 1};
    uint32_t indices = 0;
    for (uint32_t i = 0; i < 16; ++i)
        indices |= (block.Clear[i] ? 3u : kIndex[Nearest(block.Texels[i], p)]) << (2 * i);
    WriteColourBlock(out, To565(p[0]), To565(p[2]), indices);
}

// The block's texels at (bx, by), the last column and row repeated past the image's edges.
void GatherBlock(const ZefDxtTexelImage& image, uint32_t bx, uint32_t by, uint32_t (&raw)[16])
{
    // With a width of 5, block column 1 covers x = 4 to 7 and reads x = 4 four times. A zero side
    // would wrap the - 1, so the output is allocated first, which refuses empty images.
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t col = 0; col < 4; ++col) {
            const uint32_t x = std::min(bx * 4 + col, image.GetWidth() - 1);
            const uint32_t y = std::min(by * 4 + row, image.GetHeight() - 1);
            raw[row * 4 + col] = image.GetTexel(x, y);
        }
}

void AddEntry(BlockColours& block, uint32_t colour)
{
    // Repeats are listed too, because Unpack counts them to get the weights.
    block.Entries[block.EntryCount++] = colour;
    for (uint32_t k = 0; k < block.DistinctCount; ++k)
        if (block.Distinct[k] == colour)
            return;
    block.Distinct[block.DistinctCount++] = colour;
}

// Two colours: index 0 for the first-seen colour, 1 for the other, transparent texels 3.
uint32_t TwoColourIndices(const BlockColours& block, uint32_t first)
{
    // Indices 0 and 1 name the stored ends in both modes, so the order of the ends matters only
    // when index 3 has to mean transparent.
    uint32_t indices = 0;
    for (uint32_t i = 0; i < 16; ++i)
        indices |= (block.Clear[i] ? 3u : block.Texels[i] == first ? 0u : 1u) << (2 * i);
    return indices;
}

void CompressColourDxt3(const uint32_t (&raw)[16], uint8_t* out)
{
    BlockColours block;
    for (uint32_t i = 0; i < 16; ++i) {
        block.Texels[i] = raw[i] & kQuantiseMask;
        // TwoColourIndices reads this flag, so it must be set even though DXT3 keeps alpha in its
        // own half of the block.
        block.Clear[i] = false;
        AddEntry(block, block.Texels[i]);
    }
    if (block.DistinctCount == 1) {
        WriteColourBlock(out, To565(block.Distinct[0]), 0, 0);
    } else if (block.DistinctCount == 2) {
        WriteColourBlock(out, To565(block.Distinct[0]), To565(block.Distinct[1]),
                         TwoColourIndices(block, block.Distinct[0]));
    } else {
        // GL decodes every DXT3 colour block in four-colour mode.
        uint32_t palette[4];
        FitFourColour(block, palette);
        WriteFourColour(block, palette, out);
    }
}

void CompressBlockDxt1(const uint32_t (&raw)[16], uint8_t* out)
{
    BlockColours block;
    for (uint32_t i = 0; i < 16; ++i) {
        // Alpha 127 becomes clear and 128 opaque. Clear texels stay out of the entry list, so
        // their unseen colours cannot pull the fit.
        const uint32_t quantised = raw[i] & kQuantiseMaskDxt1;
        block.Clear[i] = (quantised & 0x80) == 0;
        block.Texels[i] = quantised & kQuantiseMask;
        if (block.Clear[i])
            ++block.ClearCount;
        else
            AddEntry(block, block.Texels[i]);
    }
    // Index 3 is transparent only in three-colour mode, so each branch here stores c0 <= c1.
    if (block.ClearCount > 0) {
        if (block.DistinctCount == 0) {
            WriteColourBlock(out, 0, 0, 0xFFFFFFFF);
        } else if (block.DistinctCount == 1) {
            // With c0 = 0 the order holds for any colour in c1, black included; opaque texels
            // point at c1 through index 1.
            uint32_t indices = 0;
            for (uint32_t i = 0; i < 16; ++i)
                indices |= (block.Clear[i] ? 3u : 1u) << (2 * i);
            WriteColourBlock(out, 0, To565(block.Distinct[0]), indices);
        } else if (block.DistinctCount == 2) {
            // Sorting must come before the indices are made, since TwoColourIndices gives 0 to the
            // colour stored as c0.
            uint32_t low = block.Distinct[0], high = block.Distinct[1];
            if (To565(high) < To565(low))
                std::swap(low, high);
            WriteColourBlock(out, To565(low), To565(high), TwoColourIndices(block, low));
        } else {
            uint32_t palette[3];
            FitThreeColour(block, palette);
            WriteThreeColour(block, palette, out);
        }
        return;
    }
    if (block.DistinctCount == 1) {
        WriteColourBlock(out, To565(block.Distinct[0]), 0, 0);
    } else if (block.DistinctCount == 2) {
        WriteColourBlock(out, To565(block.Distinct[0]), To565(block.Distinct[1]),
                         TwoColourIndices(block, block.Distinct[0]));
    } else {
        uint32_t three[3], four[4];
        // Both errors are sums over the same weighted colours, so they compare directly; a tie
        // goes to four colours.
        const uint32_t error3 = FitThreeColour(block, three);
        const uint32_t error4 = FitFourColour(block, four);
        if (error3 < error4)
            WriteThreeColour(block, three, out);
        else
            WriteFourColour(block, four, out);
    }
}

void WriteAlphaDxt3(const uint32_t (&raw)[16], uint8_t* out)
{
    // The leftmost texel sits in the lowest 4 bits: alphas 255, 128, 16, 0 are stored as 0x018F.
    for (uint32_t row = 0; row < 4; ++row) {
        uint32_t word = 0;
        for (uint32_t col = 0; col < 4; ++col)
            word |= ((raw[row * 4 + col] & 0xFF) >> 4) << (4 * col);
        ZefStoreLe16(out + 2 * row, uint16_t(word));
    }
}

} // namespace

// A 5 x 4 image takes 2 blocks, 16 bytes in DXT1 and 32 in DXT3. A zero side or another format
// gives 0, which AllocateOutput treats as failure.
size_t ZefDxtCompressor::BlockBytes(uint32_t format, uint32_t width, uint32_t height)
{
    const size_t blocks = size_t((width + 3) / 4) * ((height + 3) / 4);
    switch (format) {
    case kDxtFormatDxt1:
        return blocks * 8;
    case kDxtFormatDxt3:
        return blocks * 16;
    default:
        return 0;
    }
}

// Reads m_Format, so callers set it first. On failure the data is empty and both sides are 0,
// while m_Format keeps the requested format.
bool ZefDxtCompressor::AllocateOutput(uint32_t width, uint32_t height)
{
    m_Data.clear();
    const size_t bytes = BlockBytes(m_Format, width, height);
    if (bytes == 0) {
        m_Width = m_Height = 0;
        return false;
    }
    try {
        m_Data.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        m_Width = m_Height = 0;
        return false;
    }
    m_Width = width;
    m_Height = height;
    return true;
}

void ZefDxtCompressor::FreeOutput()
{
    // Swapping with a temporary releases the memory, which clear() would not promise.
    std::vector<uint8_t>().swap(m_Data);
    m_Width = m_Height = 0;
    m_Format = kDxtFormatNone;
}

bool ZefDxtCompressor::CompressDXT1(const ZefDxtTexelImage& image)
{
    m_Format = kDxtFormatDxt1;
    if (!AllocateOutput(image.GetWidth(), image.GetHeight()))
        return false;
    // The loops round the sides up as BlockBytes does, so out ends exactly at the end of m_Data.
    uint8_t* out = m_Data.data();
    for (uint32_t by = 0; by < (m_Height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < (m_Width + 3) / 4; ++bx, out += 8) {
            uint32_t raw[16];
            GatherBlock(image, bx, by, raw);
            CompressBlockDxt1(raw, out);
        }
    return true;
}

bool ZefDxtCompressor::CompressDXT3(const ZefDxtTexelImage& image)
{
    m_Format = kDxtFormatDxt3;
    if (!AllocateOutput(image.GetWidth(), image.GetHeight()))
        return false;
    uint8_t* out = m_Data.data();
    for (uint32_t by = 0; by < (m_Height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < (m_Width + 3) / 4; ++bx, out += 16) {
            uint32_t raw[16];
            GatherBlock(image, bx, by, raw);
            // A DXT3 block is 8 bytes of alpha followed by 8 bytes of colour.
            WriteAlphaDxt3(raw, out);
            CompressColourDxt3(raw, out + 8);
        }
    return true;
}
