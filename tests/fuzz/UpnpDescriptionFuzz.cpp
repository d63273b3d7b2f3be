// Feeds arbitrary bytes to the UPnP readers: a router's device description and an answer to the
// gateway search. No crash or out-of-bounds access; what they accept is an HTTP address that
// parses, and the service found is a WAN connection service.
#include "engine/kernel/net/ZefUpnpGateway.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    ZefHttpUrl url;
    std::string type;
    std::string control;
    if (ZefFindUpnpControlUrl(bytes, size, "http://192.168.1.1:5000/desc/root.xml", &type, &control)) {
        if (!ZefParseHttpUrl(control, &url))
            std::abort();
        if (type.find("WANIPConnection") == std::string::npos && type.find("WANPPPConnection") == std::string::npos)
            std::abort();
    }
    std::string location;
    if (ZefParseUpnpSearchAnswer(bytes, size, &location) && !ZefParseHttpUrl(location, &url))
        std::abort();
    return 0;
}
