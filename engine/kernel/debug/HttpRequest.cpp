/*
 * Decides when enough of an HTTP request has arrived, measures its head and parses the request
 * line into a method and path, or an error status. A server reads until ZefHttpRequestComplete
 * returns true, then parses; completion alone does not mean the request is valid, since oversized
 * input also ends the reading. The last two functions turn a status into its text and a small
 * error page.
 */
#include "engine/kernel/debug/HttpRequest.h"

#include <cstring>

namespace {
// Only a is folded to upper case, so b must already be upper case, as "GET" and "POST" are.
bool SameIgnoringCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return true;
}

bool Contains(const char* bytes, size_t length, const char* what)
{
    size_t n = std::strlen(what);
    // Written as i + n <= length because length - n would wrap around when the input is shorter
    // than the pattern.
    for (size_t i = 0; i + n <= length; ++i)
        if (std::memcmp(bytes + i, what, n) == 0)
            return true;
    return false;
}

HttpRequest Refused(int status)
{
    HttpRequest r;
    r.Status = status;
    return r;
}
} // namespace

bool ZefHttpRequestComplete(const char* bytes, size_t length)
{
    if (length >= kHttpMaxRequestBytes)
        return true;
    const void* lineEnd = std::memchr(bytes, '\n', length);
    // More than 1024 bytes without a newline can't become a valid request line;
    // ZefParseHttpRequest then answers 400.
    if (!lineEnd && length > kHttpMaxRequestLine)
        return true;
    return Contains(bytes, length, "\r\n\r\n") || Contains(bytes, length, "\n\n");
}

size_t ZefHttpHeadLength(const char* bytes, size_t length)
{
    const size_t limit = length < kHttpMaxRequestBytes ? length : kHttpMaxRequestBytes;
    for (size_t i = 0; i + 1 < limit; ++i) {
        if (bytes[i] != '\n')
            continue;
        if (bytes[i + 1] == '\n')
            return i + 2;
        // For "GET / HTTP/1.0\r\n\r\n" the first newline is at index 15 and the blank line's at
        // 17, giving a head of 18 bytes.
        if (i + 2 < limit && bytes[i + 1] == '\r' && bytes[i + 2] == '\n')
            return i + 3;
    }
    return 0;
}

HttpRequest ZefParseHttpRequest(const char* bytes, size_t length)
{
    if (!bytes || length == 0)
        return Refused(400);
    // The server reads at most this much; anything longer cannot be a head it serves.
    if (length > kHttpMaxRequestBytes)
        return Refused(400);
    // Anywhere, even in a header.
    if (Contains(bytes, length, ".."))
        return Refused(400);
    const char* end = static_cast<const char*>(std::memchr(bytes, '\n', length));
    size_t lineLength = end ? size_t(end - bytes) : length;
    if (lineLength > kHttpMaxRequestLine)
        return Refused(400);
    // The carriage return must go before the split, or in "GET /x\r\n" it would join the path and
    // fail the character check below.
    if (lineLength > 0 && bytes[lineLength - 1] == '\r')
        --lineLength;

    // The method runs up to the first blank; the path is the next word.
    size_t i = 0;
    while (i < lineLength && bytes[i] != ' ')
        ++i;
    std::string method(bytes, i);
    while (i < lineLength && bytes[i] == ' ')
        ++i;
    size_t pathStart = i;
    while (i < lineLength && bytes[i] != ' ')
        ++i;
    std::string path(bytes + pathStart, i - pathStart);

    HttpRequest r;
    // An unknown method such as PUT yields 501; an empty one, from a line that is empty or starts
    // with a blank, yields 400.
    if (SameIgnoringCase(method, "GET"))
        r.Method = HttpRequest::kGet;
    else if (SameIgnoringCase(method, "POST"))
        r.Method = HttpRequest::kPost;
    else
        return Refused(method.empty() ? 400 : 501);
    if (path.size() < 2)
        path = "/index.html";
    if (path.size() > kHttpMaxPath || path[0] != '/')
        return Refused(400);
    // Accepts 0x21 to 0x7E except the backslash. A query string is not split off, so "/a?b=1"
    // stays whole in Path.
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7F || c == '\\')
            return Refused(400);
    r.Status = 200;
    r.Path = std::move(path);
    return r;
}

const char* ZefHttpStatusText(int status)
{
    static const struct
    {
        int Code;
        const char* Text;
    } kTable[] = {
        {200, "200 OK"},
        {201, "201 Created"},
        {202, "202 Accepted"},
        {204, "204 No Content"},
        {301, "301 Moved Permanently"},
        {302, "302 Moved Temporarily"},
        {304, "304 Not Modified"},
        {400, "400 Bad Request"},
        {401, "401 Unauthorized"},
        {403, "403 Forbidden"},
        {404, "404 Not Found"},
        {500, "500 Internal Server Error"},
        {501, "501 Not Implemented"},
        {502, "502 Bad Gateway"},
        {503, "503 Service Unavailable"},
    };
    for (const auto& row : kTable)
        if (row.Code == status)
            return row.Text;
    return nullptr;
}

std::string ZefHttpErrorBody(int status)
{
    const char* text = ZefHttpStatusText(status);
    // Appending a null pointer to a std::string is undefined, so codes outside the table leave
    // here.
    if (!text)
        return std::string();
    return std::string("<body><h1>") + text + "</h1></body>";
}
