// libFuzzer target: arbitrary bytes as an on-screen keyboard layout (a translator's text): the
// first byte picks the refused characters and whether the typed text is empty, the rest is the
// layout. Every group and variant read holds at least one byte per label, no read passes the
// text's end, and the groups never outnumber its bytes.
#include "code/brantle/frontend/ZNFE_KeyLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string refused = (data[0] & 1) != 0 ? "#:" : "";
    const bool typedEmpty = (data[0] & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<ZNFE_KeyGroup> groups;
    uint32_t variants = 0;
    std::string last;
    if (ZNFE_ParseKeyLayout(text.c_str(), refused, typedEmpty, &groups, &variants, &last)) {
        size_t seen = 0;
        for (const ZNFE_KeyGroup& g : groups) {
            if (g.Lower.empty() || g.Upper.empty())
                std::abort();
            seen += 1 + g.Variants.size();
        }
        if (seen > text.size() || variants > text.size())
            std::abort();
    }
    return 0;
}
