#pragma once
// The TGA file reader: types 1, 2, 3 (indexed, true colour, grey) and their run-length
// encoded forms 9, 10, 11, with 8-bit indices into a 24- or 32-bit colour map, 24- or 32-bit
// texels, or 8-bit grey. It produces a neutral record whose rows run bottom-up (row 0 is the
// bottom of the picture, whatever the file's origin) and whose pixel kinds are the OpenGL format
// numbers; XTgaLoader turns that into an XImage.
//
// Every header field, the colour map and every run-length packet is checked against the file.
// Pictures over 16384 texels a side or 256 MB of texels are refused. A failure leaves its
// message in the last-error text; the reader's verbosity (0 unless set) prints progress to
// standard output. Both are process-wide: one read at a time.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class XStream;

// Pixel kinds and the palette kind (OpenGL format numbers).
constexpr uint32_t kTgaColourIndex = 0x1900;
constexpr uint32_t kTgaLuminance = 0x1909;
constexpr uint32_t kTgaBgr = 0x80E0;
constexpr uint32_t kTgaBgra = 0x80E1;
constexpr uint32_t kTgaPaletteRgb = 0x1907;

// The size cap.
constexpr uint32_t kTgaMaxSide = 16384;
constexpr uint64_t kTgaMaxTexelBytes = uint64_t(1) << 28;

struct ZefTgaImage
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t BytesPerTexel = 0; // 1, 3 or 4
    uint32_t PixelKind = 0;
    uint32_t PaletteCount = 0; // first colour-map index + colour-map length; 0 without a map
    uint32_t PaletteKind = 0;  // kTgaPaletteRgb with a colour map
    uint8_t PaletteBits = 0;   // 24 or 32
    // Entries red, green, blue (alpha); those below the first index are zero.
    std::vector<uint8_t> Palette;
    // Rows bottom first; texels as in the file: blue, green, red (alpha), or one byte.
    std::vector<uint8_t> Texels;
};

// Reads a whole TGA file from the stream (which must seek from its end); name stands in the
// messages. flip turns the rows upside down. Null on failure, with the reason in the last-error
// text.
std::unique_ptr<ZefTgaImage> ZefReadTga(XStream* stream, const char* name, bool flip);
// The same read without the texels, for a program that needs only a picture's size: the header,
// the colour map and the room left for the texels are checked alike (run-length packets are not
// decoded); the record has its size, kinds and palette, and no texels.
std::unique_ptr<ZefTgaImage> ZefReadTgaShape(XStream* stream, const char* name);

// Run-length decoding state of one read: a packet that runs past what a call asked for leaves
// its remaining elements here for the next call.
struct ZefTgaRleState
{
    std::vector<uint8_t> Spill;
    uint32_t SpillCount = 0;
    uint32_t SpillPosition = 0;
};

// Read count elements of size bytes into buffer, raw or run-length encoded; the number of whole
// elements delivered.
uint32_t ZefTgaReadRaw(ZefTgaRleState* state, uint8_t* buffer, uint32_t size, uint32_t count, XStream* stream);
uint32_t ZefTgaReadRle(ZefTgaRleState* state, uint8_t* buffer, uint32_t size, uint32_t count, XStream* stream);

// The message of the last failure (empty when none), and the verbosity: 1 progress, 2 byte
// counts, 3 one line per packet.
const char* ZefGetTgaLastError();
void ZefSetTgaVerbosity(int verbosity);
