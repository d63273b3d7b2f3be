// Feeds arbitrary bytes to the HTTP client's response reader, as an open and as a closed
// connection: no crash or out-of-bounds access; a complete answer has a status of three digits
// and a body within the cap that the bytes hold.
#include "engine/kernel/net/ZefHttpClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    constexpr size_t kCap = 4096;
    for (bool closed : {false, true}) {
        ZefHttpResponse response;
        if (ZefParseHttpResponse(bytes, size, closed, kCap, &response) != ZefHttpParse::Complete)
            continue;
        if (response.Status < 100 || response.Status > 999 || response.Body.size() > kCap ||
            response.Body.size() > size)
            std::abort();
    }
    ZefHttpUrl url;
    if (ZefParseHttpUrl(std::string(bytes, size), &url) && (url.Host.empty() || url.Port == 0 || url.Path[0] != '/'))
        std::abort();
    return 0;
}
