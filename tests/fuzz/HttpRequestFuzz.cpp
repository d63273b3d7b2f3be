// Feeds arbitrary bytes to the debug HTTP server's request reader: no crash or out-of-bounds
// access; the head it finds ends with its blank line inside the bytes; a request it accepts is GET or POST with a plain
// absolute path of printable characters, at most 255 long and without "..".
#include "engine/kernel/debug/HttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    (void)ZefHttpRequestComplete(bytes, size);
    // The server parses the head alone, which ends within the bytes and within the limit.
    const size_t head = ZefHttpHeadLength(bytes, size);
    if (head > size || head > kHttpMaxRequestBytes || (head > 0 && bytes[head - 1] != '\n'))
        std::abort();
    if (head > 0)
        (void)ZefParseHttpRequest(bytes, head);
    const HttpRequest r = ZefParseHttpRequest(bytes, size);
    if (r.Status != 200)
        return r.Status == 400 || r.Status == 501 ? 0 : (std::abort(), 0);
    if (r.Method != HttpRequest::kGet && r.Method != HttpRequest::kPost)
        std::abort();
    if (r.Path.empty() || r.Path[0] != '/' || r.Path.size() > kHttpMaxPath || r.Path.find("..") != std::string::npos)
        std::abort();
    for (char c : r.Path)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            std::abort();
    const std::string escaped = ZefHtmlEscape(bytes, size);
    if (escaped.find('<') != std::string::npos || escaped.find('"') != std::string::npos)
        std::abort();
    return 0;
}
