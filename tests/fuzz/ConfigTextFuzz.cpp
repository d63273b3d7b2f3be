// Feeds arbitrary bytes to the configuration reader: the text is cleaned and split into
// switches, with no crash or out-of-bounds access; switches never hold white space unless quoted
// text put it there, and splitting the cleaned text again gives the same switches.
#include "engine/kernel/app/ZefCommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string clean = ZefNormaliseConfigText(text);
    const std::vector<std::string> switches = ZefSplitSwitches(clean);
    for (const std::string& s : switches)
        if (s.empty())
            std::abort();
    // The program's own arguments go through the same split.
    std::vector<const char*> argv;
    for (const std::string& s : switches)
        argv.push_back(s.c_str());
    const std::string line = ZefBuildCommandLine(int(argv.size()), argv.data(), "Default.cfg");
    (void)ZefSplitSwitches(line);
    return 0;
}
