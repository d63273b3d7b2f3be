/*
 * Works out a debug server's listening address and port from settings, with an optional switch
 * value overriding the port. A bad address falls back to loopback, while a bad port fails the call
 * and leaves both outputs unwritten.
 */
#include "engine/kernel/debug/DebugEndpoint.h"

#include "engine/kernel/KernelSettings.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefSettings.h"

#include <cerrno>
#include <cstdlib>
#include <string>

bool ZefDebugServerEndpoint(const char* prefix, const char* switchValue, uint32_t* address, uint16_t* port)
{
    const std::string name = prefix ? prefix : "";
    uint32_t a = 0x0100007Fu; // 127.0.0.1
    const char* text = ZefGetSettingText((name + ".Address").c_str());
    if (text && !PlatParseIpv4(text, &a)) {
        ZefReportErrorF("%s.Address is not an IPv4 address; the server listens on 127.0.0.1\n", name.c_str());
        a = 0x0100007Fu;
    }
    uint32_t p = KernelSetting((name + ".Port").c_str(), 0);
    if (switchValue && *switchValue) {
        // strtol sets errno on overflow but never clears it, so a stale error would refuse a good
        // number.
        errno = 0;
        char* end = nullptr;
        long v = std::strtol(switchValue, &end, 10);
        // Trailing text is refused too: "80x" stops at the 'x', not at the terminator.
        if (errno != 0 || !end || *end != '\0' || v < 0 || v > 65535) {
            ZefReportErrorF("%s: the switch value \"%.32s\" is not a port number\n", name.c_str(), switchValue);
            return false;
        }
        p = uint32_t(v);
    }
    if (p > 65535) {
        ZefReportErrorF("%s.Port is not a port number\n", name.c_str());
        return false;
    }
    *address = a;
    *port = uint16_t(p);
    return true;
}
