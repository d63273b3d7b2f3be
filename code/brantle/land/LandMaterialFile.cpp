/*
 * Reads the material file into memory and splits it into a table of six names per row.
 * LoadMaterialFile parses only after ReadWhole has succeeded, which is why a refused file leaves
 * the table untouched.
 */
#include "code/brantle/land/LandMaterialFile.h"

#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>

namespace {

constexpr uint32_t kLandMaterialFileOpenRead = 0x1;

bool ReadWhole(const char* path, std::string& text)
{
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    XStorage* storage = ZefGetDefaultStorage();
    ZefPtr<XStream> file;
    if (name.empty() || !ZefIsContainedPath(name.c_str()) || storage == nullptr ||
        ZefFailed(storage->OpenStream(name.c_str(), kLandMaterialFileOpenRead, file.Put())) || !file)
        return false;
    char chunk[16384];
    for (;;) {
        uint32_t read = 0;
        if (ZefFailed(file->Read(chunk, sizeof chunk, &read)) || read == 0)
            return true;
        text.append(chunk, read);
        // The limit is tested after each chunk, so text can briefly exceed it by up to one chunk;
        // exactly the maximum is accepted.
        if (text.size() > kLandMaterialFileMax)
            return false;
    }
}

} // namespace

// Rows are formed by counting fields, not lines: a line with too few names is filled up from the
// next one. Text after the last table row is ignored.
size_t ParseLandMaterialText(const char* text, size_t size, LandMaterialTable& table)
{
    for (LandMaterialRow& row : table)
        row.fill(std::string());
    if (text == nullptr)
        return 0;
    size_t row = 0;
    size_t column = 0;
    size_t at = 0;
    while (row < kLandMaterialRows) {
        if (at >= size) {
            // A last row with five names is completed here. One with fewer keeps its names in the
            // table but is not counted in the result.
            if (column == kLandMaterialColumns - 1) {
                table[row][column] = table[row][0];
                ++row;
            }
            break;
        }
        const size_t start = at;
        // The unsigned cast keeps bytes from 128 up inside the name; as signed values they would
        // end it.
        while (at < size && uint8_t(text[at]) >= 32)
            ++at;
        const size_t length = at - start;
        if (at < size) {
            const bool carriageReturn = text[at] == '\r';
            ++at;
            if (carriageReturn && at < size)
                ++at;
        }
        if (length == 0) {
            // After a, b, c, d, e and a tab, a line end leaves the sixth field empty, so the row
            // becomes a, b, c, d, e, a.
            if (column == kLandMaterialColumns - 1) {
                table[row][column] = table[row][0];
                ++row;
                column = 0;
            }
            continue;
        }
        table[row][column].assign(text + start, std::min(length, kLandMaterialNameMax));
        if (++column == kLandMaterialColumns) {
            ++row;
            column = 0;
        }
    }
    return row;
}

ZefResult LoadMaterialFile(const char* path, LandMaterialTable& table)
{
    std::string text;
    if (path == nullptr || !ReadWhole(path, text)) {
        *ZefGetLog() << "FAILED TO LOAD MATERIAL FILE: " << (path != nullptr ? path : "") << "\n";
        return E_FAIL;
    }
    ParseLandMaterialText(text.data(), text.size(), table);
    return S_OK;
}
