// libFuzzer target: arbitrary bytes as a program file whose symbol table names the functions of a
// stack trace. Nothing read passes the bytes' end, every name found ends inside the table made
// from them, and a value is held only by a function that starts at or before it.
#include "engine/platform/debug/PlatElfSymbols.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlatElfSymbols symbols;
    if (!symbols.Parse(data, size)) {
        if (symbols.GetCount() != 0)
            std::abort();
        return 0;
    }
    if (symbols.GetCount() == 0 || symbols.GetCount() > size / 24)
        std::abort();
    // Values from the bytes themselves, and the ends of the range.
    const uintptr_t probes[] = {0, 1, UINTPTR_MAX, size > 8 ? uintptr_t(data[size - 1]) << 4 : 0, uintptr_t(size)};
    for (uintptr_t value : probes) {
        uintptr_t start = 0;
        const char* name = symbols.Find(value, &start);
        if (name != nullptr && (start > value || std::strlen(name) > size))
            std::abort();
    }
    return 0;
}
