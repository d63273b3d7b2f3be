// libFuzzer target: the values of the program's switches. The input is configuration text; each
// switch it holds goes to the application's switch handler (those that start a debug server or
// read another file have their values checked by the parsers they use instead), and the log
// switch's and the debug servers' value parsers see every value. Whatever the text, a size ends
// up within its range or unchanged, a port is only ever a port number, and the log mask is one
// a name gives.
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/app/ZefTaskAppBase.h"
#include "engine/kernel/debug/DebugEndpoint.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefClass.h"
#include "tests/fuzz/FuzzInput.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Switches whose handling starts a server or reads a file: their values are parsed here only.
bool StartsSomething(const std::string& name)
{
    return name == "/HTTP" || name == "/TELNET" || name == "/CONFIG";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint32_t mask = ZefGetLogMask();
    ZefTaskAppBase app;
    for (const std::string& token : ZefSplitSwitches(ZefNormaliseConfigText(text))) {
        const size_t colon = token.find(':');
        const std::string name = token.substr(0, colon);
        const char* value = colon == std::string::npos ? nullptr : token.c_str() + colon + 1;

        uint32_t address = 0;
        uint16_t port = 0;
        if (ZefDebugServerEndpoint("ZEF.Http", value, &address, &port) && value != nullptr && *value != '\0') {
            // An accepted value is a port number, whole.
            char* end = nullptr;
            errno = 0;
            const long number = std::strtol(value, &end, 10);
            Check(errno == 0 && *end == '\0' && number == long(port));
        }
        uint32_t named = 0;
        if (value != nullptr && ZefSucceeded(ZefLogMaskFromName(value, &named)))
            Check(named == 63 || named == 54 || named == 20);

        if (StartsSomething(name))
            continue;
        const uint32_t width = app.GetWidth();
        const uint32_t height = app.GetHeight();
        app.HandleOption(name.c_str(), value);
        Check(app.GetWidth() == width || (app.GetWidth() >= 1 && app.GetWidth() <= 16384));
        Check(app.GetHeight() == height || (app.GetHeight() >= 1 && app.GetHeight() <= 16384));
    }
    ZefSetLogMask(mask);
    return 0;
}
