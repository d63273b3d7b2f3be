#pragma once
// The heightmap files of levels (".hmp"): little-endian, no header, exactly 50,000 bytes: the
// 100 x 100 normalised heights as 32-bit IEEE floats in sample order (index i + 100 j), then the
// 100 x 100 second-texture blend values as bytes. A level's file sits beside its landscape:
// "Maps/Quarry.xan" has "Maps/Quarry.hmp". The game only reads them.
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class XStream;

constexpr uint32_t kHeightmapFileBytes = 50000;

// Decodes the bytes of a file named what. E_FAIL, with one log line, unless there are exactly
// 50,000 of them and every height is finite; heights and blend (10,000 each) are then untouched.
ZefResult DecodeHeightmapFile(const uint8_t* bytes, size_t size, const char* what, float* heights, uint8_t* blend);
// Reads a whole stream and decodes it; a stream longer than a heightmap is refused unread.
ZefResult ReadHeightmapStream(XStream* stream, const char* what, float* heights, uint8_t* blend);

// The heightmap file of a level landscape path ("Maps/<name>.<ext>", the name a bare name as
// the landscape takes it): "Maps/<name>.hmp". False, with no path, for anything else, a text
// shorter than four characters among them.
bool HeightmapPathOfLevel(const char* level, std::string* path);
// Opens the file of a path HeightmapPathOfLevel gave: E_FAIL without a log line when there is
// none (a level without a heightmap), with one when it is refused.
ZefResult LoadHeightmapFile(const std::string& path, float* heights, uint8_t* blend);
