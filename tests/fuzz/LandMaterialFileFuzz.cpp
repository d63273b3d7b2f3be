// libFuzzer target: a land material file. Whatever the bytes, at most 128 rows are read, no name
// is longer than its bound or holds a byte below 32, and the rows not read stay empty.
#include "code/brantle/land/LandMaterialFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LandMaterialTable table;
    const size_t rows = ParseLandMaterialText(reinterpret_cast<const char*>(data), size, table);
    Check(rows <= kLandMaterialRows);
    for (size_t r = 0; r < kLandMaterialRows; ++r) {
        for (const std::string& name : table[r]) {
            Check(name.size() <= kLandMaterialNameMax);
            for (char c : name)
                Check(uint8_t(c) >= 32);
            if (r > rows)
                Check(name.empty());
        }
    }
    return 0;
}
