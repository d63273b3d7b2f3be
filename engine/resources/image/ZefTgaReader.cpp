/*
 * Decodes a TGA stream into a record of bottom-up rows. ReadTga does the work for both public
 * readers: it measures the file from its end, then goes forward through header, ID field, colour
 * map and texels, each step relying on the one before to leave the stream at its start. Rows come
 * through one of two element readers with a common signature, and the run-length one carries the
 * rest of a packet from row to row in a ZefTgaRleState. Failures return null and leave their text
 * in a static buffer that the next read clears.
 */
#include "engine/resources/image/ZefTgaReader.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/io/XStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint32_t kFooterBytes = 26;
// A packet's count byte has seven bits for the count, stored less one, so 128 is the longest
// packet.
constexpr uint32_t kMaxPacketElements = 128;
const char kSignature[] = "TRUEVISION-XFILE";

int gVerbosity = 0;
// Feeds the progress lines only; no decoding step depends on it.
uint64_t gByteTotal = 0;
char gLastError[256] = "";

void Print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(int level, const char* format, ...)
{
    if (gVerbosity < level)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// Records the message of a failure (printed with a newline at verbosity 1 or more).
void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is kept at any verbosity and cut to 255 characters if longer. It is printed through
// "%s" so that a percent sign in a file name is not taken as a format.
void Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(gLastError, sizeof(gLastError), format, args);
    va_end(args);
    Print(1, "%s\n", gLastError);
}

// A failed read counts as 0 bytes and a short one returns what arrived, so callers have to compare
// the result with the length they asked for.
uint32_t ReadBytes(XStream* stream, void* buffer, uint32_t length)
{
    uint32_t read = 0;
    if (length == 0 || ZefFailed(stream->Read(buffer, length, &read)))
        return 0;
    return read;
}

// On a short read the bytes that did arrive are consumed, and the stream is not moved back.
bool ReadExactly(XStream* stream, void* buffer, uint32_t length)
{
    return ReadBytes(stream, buffer, length) == length;
}

uint64_t Position(XStream* stream)
{
    uint64_t position = 0;
    // A stream that cannot tell its place reads from 0.
    (void)stream->Seek(0, kZefSeekCurrent, &position);
    return position;
}

// The fields are filled one by one, not laid over the file's bytes: the file has 16-bit fields at
// odd offsets (3 and 5), where a compiler would put padding.
struct Header
{
    uint8_t IdLength, ColourMapType, ImageType;
    uint16_t FirstEntry, MapLength;
    uint8_t EntryBits;
    uint16_t Width, Height;
    uint8_t Depth, Descriptor;
};

// Expects all 18 header bytes. Bytes 8 to 11, the picture's origin on the screen, are passed over.
Header ParseHeader(const uint8_t* h)
{
    Header header;
    header.IdLength = h[0];
    header.ColourMapType = h[1];
    header.ImageType = h[2];
    header.FirstEntry = ZefLoadLe16(h + 3);
    header.MapLength = ZefLoadLe16(h + 5);
    header.EntryBits = h[7];
    header.Width = ZefLoadLe16(h + 12);
    header.Height = ZefLoadLe16(h + 14);
    header.Depth = h[16];
    header.Descriptor = h[17];
    return header;
}

constexpr char kChannelSizes[] = "TGA: channel sizes other than 8 bits are unimplemented";

// Checks the kind of picture and fills the record's pixel and palette kinds; false with the
// failure recorded.
bool ChooseKind(const Header& header, uint32_t baseType, ZefTgaImage* image)
{
    // baseType is 1, 2 or 3 here, the run-length forms already mapped down by ReadTga, so the
    // default case is grey.
    switch (baseType) {
    case 1:
        Print(1, "TGA: %d bit indexed image (%d bit palette)\n", header.Depth, header.EntryBits);
        if (header.Depth != 8) {
            Fail("%s", kChannelSizes);
            return false;
        }
        if (header.ColourMapType != 1) {
            Fail("TGA: indexed image has invalid color map type %d", header.ColourMapType);
            return false;
        }
        Print(1, "TGA: reading color map (%d + %d) * (%d / 8)\n", header.FirstEntry, header.MapLength,
              header.EntryBits);
        if (header.MapLength == 0) {
            Fail("TGA: invalid color map length %d", header.MapLength);
            return false;
        }
        if (header.EntryBits != 24 && header.EntryBits != 32) {
            Fail("%s", kChannelSizes);
            return false;
        }
        image->PixelKind = kTgaColourIndex;
        image->BytesPerTexel = 1;
        return true;
    case 2:
        if (header.Depth == 32) {
            Print(1, "TGA: %d bit color image with alpha channel\n", header.Depth);
        } else {
            Print(1, "TGA: %d bit color image\n", header.Depth);
            if (header.Depth != 24) {
                Fail("%s", kChannelSizes);
                return false;
            }
        }
        // Refusing a colour map here also means that no map bytes can lie between the ID field and
        // the texels, which ReadTga would otherwise have to skip.
        if (header.ColourMapType != 0) {
            Fail("TGA: non-indexed image has invalid color map type %d", header.ColourMapType);
            return false;
        }
        image->PixelKind = header.Depth == 32 ? kTgaBgra : kTgaBgr;
        image->BytesPerTexel = header.Depth / 8;
        return true;
    default:
        Print(1, "TGA: %d bit grayscale image\n", header.Depth);
        if (header.Depth != 8) {
            Fail("%s", kChannelSizes);
            return false;
        }
        if (header.ColourMapType != 0) {
            Fail("TGA: non-indexed image has invalid color map type %d", header.ColourMapType);
            return false;
        }
        image->PixelKind = kTgaLuminance;
        image->BytesPerTexel = 1;
        return true;
    }
}

// Reads the colour map into the record: entries from the first index on, red and blue
// exchanged; entries below the first index stay zero.
bool ReadColourMap(XStream* stream, const Header& header, ZefTgaImage* image)
{
    const uint32_t entryBytes = header.EntryBits / 8;
    // Indices in the texels count from 0, so the palette includes room for the entries below the
    // first. With first index 16, length 240 and 24 bits it has 256 entries in 768 bytes, and the
    // file's 720 bytes go in from byte 48.
    image->PaletteCount = uint32_t(header.FirstEntry) + header.MapLength;
    image->PaletteKind = kTgaPaletteRgb;
    image->PaletteBits = header.EntryBits;
    image->Palette.assign(size_t(image->PaletteCount) * entryBytes, 0);
    uint8_t* entries = image->Palette.data() + size_t(header.FirstEntry) * entryBytes;
    if (!ReadExactly(stream, entries, uint32_t(header.MapLength) * entryBytes)) {
        Fail("TGA: error reading colormap (ftell == %ld)", long(Position(stream)));
        return false;
    }
    // Only bytes 0 and 2 change places, so a fourth byte, the alpha, stays where it is.
    for (uint32_t i = 0; i < header.MapLength; ++i)
        std::swap(entries[i * entryBytes], entries[i * entryBytes + 2]);
    return true;
}

using ElementReader = uint32_t (*)(ZefTgaRleState*, uint8_t*, uint32_t, uint32_t, XStream*);

} // namespace

// The state goes unused; it is there so that both readers fit ElementReader.
uint32_t ZefTgaReadRaw(ZefTgaRleState*, uint8_t* buffer, uint32_t size, uint32_t count, XStream* stream)
{
    // Multiplied in 64 bits so that a product too large for one read is refused and does not wrap.
    const uint64_t wanted = uint64_t(size) * count;
    if (size == 0 || wanted > UINT32_MAX)
        return 0;
    const uint32_t read = ReadBytes(stream, buffer, uint32_t(wanted));
    gByteTotal += read;
    Print(2, "TGA: std_fread %u (total %llu)\n", read, (unsigned long long)gByteTotal);
    // A partial last element is not counted: 10 bytes of 3-byte elements give 3.
    return read / size;
}

// Fills the buffer from the spill first, then packet by packet. Packets that fit go straight into
// the buffer; one that is longer than the space left is decoded into the spill, and its tail waits
// there for the next call. A short count means the stream ended early, and a packet cut off by the
// end adds nothing to it.
uint32_t ZefTgaReadRle(ZefTgaRleState* state, uint8_t* buffer, uint32_t size, uint32_t count, XStream* stream)
{
    const uint64_t wanted = uint64_t(size) * count;
    if (size == 0 || wanted > UINT32_MAX)
        return 0;
    uint32_t owed = uint32_t(wanted);
    uint32_t delivered = 0;

    // What the last packet of the previous call left over comes first.
    if (state->SpillPosition < state->SpillCount) {
        // A spill larger than the request is handed out in parts, the position marking how far it
        // has been used.
        const uint32_t n = std::min(owed, state->SpillCount - state->SpillPosition);
        std::memcpy(buffer, state->Spill.data() + state->SpillPosition, n);
        state->SpillPosition += n;
        delivered += n;
        owed -= n;
        if (state->SpillPosition == state->SpillCount)
            state->SpillPosition = state->SpillCount = 0;
    }

    while (owed > 0) {
        uint8_t count8 = 0;
        if (ReadBytes(stream, &count8, 1) != 1) {
            Print(1, "TGA: hit EOF while looking for count\n");
            return delivered / size;
        }
        // The top bit tells the packet's kind and the rest its length less one: 0x83 is one
        // element repeated 4 times, 0x03 is 4 elements in a row.
        const uint32_t elements = (count8 & 0x7F) + 1;
        const uint32_t bytes = elements * size;
        // Only a packet that fits whole may be written to the buffer; a longer one would run past
        // its end.
        const bool direct = bytes <= owed;
        // Overwriting the spill loses nothing: bytes are still owed here only if the earlier spill
        // was used up. It is sized for the longest packet, so later packets of this element size
        // reuse it.
        if (!direct && state->Spill.size() < size_t(kMaxPacketElements) * size)
            state->Spill.assign(size_t(kMaxPacketElements) * size, 0);
        uint8_t* out = direct ? buffer + delivered : state->Spill.data();
        if (count8 & 0x80) {
            Print(3, "TGA: %s packet %u/%u\n", "RLE", elements, count);
            // The file holds the repeated element once; the copies are made from the first one in
            // place.
            if (ReadBytes(stream, out, size) != size) {
                Print(1, "TGA: EOF while reading %u/%u element RLE packet\n", elements, count);
                return delivered / size;
            }
            for (uint32_t i = 1; i < elements; ++i)
                std::memcpy(out + i * size, out, size);
        } else {
            Print(3, "TGA: %s packet %u/%u\n", "raw", elements, count);
            if (ReadBytes(stream, out, bytes) != bytes) {
                Print(1, "TGA: EOF while reading %u/%u element raw packet\n", elements, count);
                return delivered / size;
            }
        }
        // Counts decoded bytes, so for repeated elements the total grows faster than the file is
        // read.
        gByteTotal += bytes;
        if (direct) {
            delivered += bytes;
            owed -= bytes;
        } else {
            // With 100 texels of 3 bytes owed and a packet of 128, 300 of its 384 bytes go out now
            // and the next call starts with the remaining 84.
            std::memcpy(buffer + delivered, out, owed);
            state->SpillCount = bytes;
            state->SpillPosition = owed;
            delivered += owed;
            owed = 0;
        }
    }
    Print(2, "TGA: rle_fread %u/%u (total %llu)\n", delivered / size, count, (unsigned long long)gByteTotal);
    return delivered / size;
}

namespace {

// The whole read, or (withTexels false) all of it but the texels: the same checks of the header, the
// colour map and the room the file has left for the texels.
std::unique_ptr<ZefTgaImage> ReadTga(XStream* stream, const char* name, bool flip, bool withTexels)
{
    // Cleared first, so that after a successful read the last-error text is empty.
    gLastError[0] = '\0';
    if (stream == nullptr) {
        Fail("TGA: no stream to read \"%s\" from", name);
        return nullptr;
    }

    // A file shorter than a footer has none (small pictures from ImageMagick and netpbm).
    uint8_t footer[kFooterBytes] = {};
    uint64_t fileSize = 0;
    bool footerRead = ZefSucceeded(stream->Seek(0, kZefSeekEnd, nullptr));
    fileSize = Position(stream);
    if (footerRead && fileSize >= kFooterBytes)
        footerRead = ZefSucceeded(stream->Seek(-int64_t(kFooterBytes), kZefSeekEnd, nullptr)) &&
                     ReadExactly(stream, footer, kFooterBytes);
    if (!footerRead) {
        Fail("TGA: Cannot read footer from \"%s\"", name);
        return nullptr;
    }
    // The signature only chooses the progress line; both kinds are read the same way. The zeroed
    // footer of a very short file compares as the original kind.
    Print(1, std::memcmp(footer + 8, kSignature, 16) == 0 ? "TGA: found New TGA\n" : "TGA: found Original TGA\n");

    uint8_t raw[kHeaderBytes];
    if (ZefFailed(stream->Seek(0, kZefSeekSet, nullptr)) || !ReadExactly(stream, raw, kHeaderBytes)) {
        Fail("TGA: Cannot read header from \"%s\"", name);
        return nullptr;
    }
    const Header header = ParseHeader(raw);
    Print(1, "TGA: idLength=%d, colorMapType=%d\n", header.IdLength, header.ColourMapType);

    // The ID text is read only to be printed; at verbosity 0 it is skipped. Either way the colour
    // map or the texels come next in the stream.
    if (gVerbosity >= 1 && header.IdLength > 0) {
        char id[256];
        if (ReadExactly(stream, id, header.IdLength))
            Print(1, "TGA: ID field: \"%.*s\"\n", int(header.IdLength), id);
        else
            Print(1, "TGA: Cannot read ID field in \"%s\"\n", name);
    } else if (header.IdLength > 0 && ZefFailed(stream->Seek(header.IdLength, kZefSeekCurrent, nullptr))) {
        Fail("TGA: Cannot skip ID field in \"%s\"", name);
        return nullptr;
    }

    if (header.Width == 0 || header.Height == 0 || header.Depth == 0) {
        Fail("TGA: width, height, or bpp is zero in \"%s\"", name);
        return nullptr;
    }
    Print(1, "TGA: width=%d, height=%d, bpp=%d\n", header.Width, header.Height, header.Depth);
    const bool rightToLeft = (header.Descriptor & 0x10) != 0;
    bool topDown = (header.Descriptor & 0x20) != 0;
    if (rightToLeft)
        Print(1, "TGA: horizontal reversed\n");
    if (!topDown)
        Print(1, "TGA: vertical reversed\n");
    // Turning the picture over needs no second pass: it only inverts which end of the record the
    // file's first row goes to.
    if (flip) {
        Print(1, "TGA: vertical flip requested\n");
        topDown = !topDown;
    }

    uint32_t baseType = header.ImageType;
    ElementReader readElements = ZefTgaReadRaw;
    // The run-length types are the plain ones plus 8, so 10 becomes 2 and shares its checks.
    if (baseType == 9 || baseType == 10 || baseType == 11) {
        Print(1, "TGA: run-length encoded\n");
        readElements = ZefTgaReadRle;
        baseType -= 8;
    }
    if (baseType != 1 && baseType != 2 && baseType != 3) {
        Fail("TGA: unrecognized image type %d", header.ImageType);
        return nullptr;
    }

    auto image = std::make_unique<ZefTgaImage>();
    if (!ChooseKind(header, baseType, image.get()))
        return nullptr;
    // Worked out in 64 bits, since the header allows sides up to 65535, whose product with 4 bytes
    // a texel does not fit in 32.
    const uint64_t texelBytes = uint64_t(header.Width) * header.Height * image->BytesPerTexel;
    // Checked before any texel memory is allocated. 16384 x 16384 at one byte a texel is exactly
    // the limit and passes; at three bytes it is refused.
    if (header.Width > kTgaMaxSide || header.Height > kTgaMaxSide || texelBytes > kTgaMaxTexelBytes) {
        Fail("TGA: %dx%d image is over the size cap (%u texels a side, 256 MB of texels) in \"%s\"", header.Width,
             header.Height, kTgaMaxSide, name);
        return nullptr;
    }
    // This has to come before the room check below, which measures from the stream's position and
    // expects it at the first texel.
    if (baseType == 1 && !ReadColourMap(stream, header, image.get()))
        return nullptr;

    // The texels must fit in what the file has left: raw data byte for byte, run-length data at
    // least one packet of one element per 128 texels.
    const uint64_t texels = uint64_t(header.Width) * header.Height;
    // The min keeps the subtraction from wrapping if the position lies past the measured size.
    const uint64_t left = fileSize - std::min(fileSize, Position(stream));
    // For 100 x 100 texels of 3 bytes, raw data needs 30000 bytes, run-length data at least 79
    // packets of 4 bytes, 316 in all. This bounds what a tiny file can make the reader allocate.
    const uint64_t least = readElements == ZefTgaReadRaw
                               ? texelBytes
                               : (texels + kMaxPacketElements - 1) / kMaxPacketElements * (1 + image->BytesPerTexel);
    if (least > left) {
        Fail("TGA: \"%s\" holds %llu bytes of image data where %dx%d texels need at least %llu", name,
             (unsigned long long)left, header.Width, header.Height, (unsigned long long)least);
        return nullptr;
    }

    image->Width = header.Width;
    image->Height = header.Height;
    if (!withTexels)
        return image;
    image->Texels.resize(texelBytes);
    const uint32_t rowBytes = header.Width * image->BytesPerTexel;
    // One state for all rows, because a packet may run across the end of a row; a new one per row
    // would drop the tail.
    ZefTgaRleState state;
    gByteTotal = 0;
    for (uint32_t i = 0; i < header.Height; ++i) {
        // A top-down file starts with the top row, which is the last in the record: with height 4,
        // file row 0 goes to row 3.
        const uint32_t row = topDown ? header.Height - 1 - i : i;
        uint8_t* out = image->Texels.data() + uint64_t(row) * rowBytes;
        if (readElements(&state, out, image->BytesPerTexel, header.Width, stream) != header.Width) {
            Fail("TGA: error reading (ftell == %ld, width=%d)", long(Position(stream)), header.Width);
            return nullptr;
        }
        // Exchanges whole texels from both ends inwards, so the bytes within a texel keep their
        // order. The middle texel of an odd width stays put.
        if (rightToLeft)
            for (uint32_t a = 0, b = header.Width - 1; a < b; ++a, --b)
                std::swap_ranges(out + a * image->BytesPerTexel, out + (a + 1) * image->BytesPerTexel,
                                 out + b * image->BytesPerTexel);
    }
    // A one-byte probe that never fails the read. The footer of a new-style file follows the
    // texels and counts as extra data too.
    uint8_t extra = 0;
    if (ReadBytes(stream, &extra, 1) == 1)
        Print(1, "TGA: too much input data, ignoring extra...\n");
    return image;
}

} // namespace

std::unique_ptr<ZefTgaImage> ZefReadTga(XStream* stream, const char* name, bool flip)
{
    return ReadTga(stream, name, flip, true);
}

// No rows are placed, so flip would have no effect and is passed as false.
std::unique_ptr<ZefTgaImage> ZefReadTgaShape(XStream* stream, const char* name)
{
    return ReadTga(stream, name, false, false);
}

// Points to the static buffer itself, so a caller that wants to keep the text past the next read
// must copy it.
const char* ZefGetTgaLastError()
{
    return gLastError;
}

// Stays in force for all later reads until it is set again.
void ZefSetTgaVerbosity(int verbosity)
{
    gVerbosity = verbosity;
}
