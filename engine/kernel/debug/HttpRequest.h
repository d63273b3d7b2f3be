#pragma once
// The head of a debug HTTP request, read from the bytes a client sent. Only GET and POST are
// served; everything about the request is checked before any of it is used: the request line
// and the whole head have size limits, ".." anywhere is refused, and the path must be a plain
// absolute path of printable characters.
#include "engine/runtime/text/ZefHtmlEscape.h"

#include <cstddef>
#include <string>

struct HttpRequest
{
    enum Method : int
    {
        kGet = 0,
        kPost = 2,
    };
    int Status = 0; // 200 when the request can be served, else the error status to answer
    int Method = kGet;
    std::string Path; // "/index.html" for "/" (and any path shorter than two characters)
};

constexpr size_t kHttpMaxRequestBytes = 4096; // the whole head, request line and headers
constexpr size_t kHttpMaxRequestLine = 1024;
constexpr size_t kHttpMaxPath = 255;

// Whether the bytes hold a whole head (they end with a blank line) or can no longer become a
// valid one (too long), so the server stops reading.
bool ZefHttpRequestComplete(const char* bytes, size_t length);
HttpRequest ZefParseHttpRequest(const char* bytes, size_t length);
// The length of the head at the start of bytes, through its blank line; 0 when no blank line
// ends a head within the limit. A body may follow it.
size_t ZefHttpHeadLength(const char* bytes, size_t length);

// "404 Not Found" and so on for the codes the server answers; null for any other code.
const char* ZefHttpStatusText(int status);
// The bare error answer of a status: "<body><h1>404 Not Found</h1></body>" (empty when the code
// has no text).
std::string ZefHttpErrorBody(int status);
