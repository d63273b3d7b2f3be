#pragma once
// The landscape's material file: plain text naming, row by row, the six graphical resources of
// each land material (up to 128 materials). The landscape graphics build the land from it, and
// the game flow reads it to know which resource sections a level's land needs.
//
// A field is a run of bytes of code 32 and above (blanks belong to it); any byte below 32 ends
// it, and a carriage return takes the byte after it along. Six fields make a row; empty fields
// are passed over, except in the sixth place, where an empty field (also at the file's end)
// stands for the row's first field and ends the row.
#include "engine/runtime/base/ZefTypes.h"

#include <array>
#include <cstddef>
#include <string>

constexpr size_t kLandMaterialRows = 128;
constexpr size_t kLandMaterialColumns = 6;
// A name longer than this is cut there (no resource has so long a name).
constexpr size_t kLandMaterialNameMax = 255;
// A larger file is refused.
constexpr size_t kLandMaterialFileMax = 1u << 20;

using LandMaterialRow = std::array<std::string, kLandMaterialColumns>;
using LandMaterialTable = std::array<LandMaterialRow, kLandMaterialRows>;

// Fills the table from the text (every row emptied first). The rows read.
size_t ParseLandMaterialText(const char* text, size_t size, LandMaterialTable& table);

// Reads the material file a data value names (inside the data folders; '\' taken as '/'). S_OK;
// E_FAIL after the error-log line "FAILED TO LOAD MATERIAL FILE: <path>" when it does not open or
// is too large; the table is then left as it was.
ZefResult LoadMaterialFile(const char* path, LandMaterialTable& table);
