/*
 * Fetches one HTTP/1.0 answer at a time without blocking on the socket. Start checks the request,
 * builds its whole text, begins the connection and sets one deadline for everything after that.
 * Each Think then moves the request on through connecting, sending and receiving, and may pass
 * through several of these steps in one call. Received bytes pile up in m_In, and
 * ZefParseHttpResponse reads that buffer again from its first byte until it gives a verdict.
 * Finish then closes the socket and fixes the outcome, while the response stays readable until the
 * next Start.
 */
#include "engine/kernel/net/ZefHttpClient.h"

#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstring>

namespace {

// How much one Think takes in at most, so a fast server cannot hold the frame.
constexpr size_t kHttpClientReceiveBudget = 16384;

void HttpClientLog(const std::string& line)
{
    *ZefGetLogStream(kZefLogEngineSet, kZefLogWarning) << line.c_str();
}

// Bytes from 0x80 up pass, since the cast to unsigned keeps them from counting as negative.
// Refusing blanks and line breaks matters because the checked texts go straight into the request
// line and headers, where such a byte would end the field early.
bool HttpClientPlainText(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) == 0x7F)
            return false;
    return true;
}

char HttpLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Header names compare without regard to case, but only for ASCII letters, so the result does not
// depend on the locale. The lengths must match first, which also keeps the loop inside both texts.
bool HttpSameName(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (HttpLower(a[i]) != HttpLower(b[i]))
            return false;
    return true;
}

std::string HttpTrim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r'))
        --last;
    return text.substr(first, last - first);
}

// Where the head ends (just past its blank line), 0 when it has not ended within the bytes.
size_t HttpHeadEnd(const char* bytes, size_t size)
{
    // Lines may end in CR LF or a bare LF. For "HTTP/1.0 200 OK\r\n\r\n" the first LF is at 16, CR
    // and LF follow at 17 and 18, and the answer is 16 + 3 = 19, the index of the first body byte.
    // A blank line cut off by the end of the bytes does not count yet and is found once more have
    // arrived.
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n')
            continue;
        if (i + 1 < size && bytes[i + 1] == '\n')
            return i + 2;
        if (i + 2 < size && bytes[i + 1] == '\r' && bytes[i + 2] == '\n')
            return i + 3;
    }
    return 0;
}

bool HttpReadStatusLine(const std::string& line, int* status)
{
    // "HTTP/1.x NNN reason"
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[7] < '0' || line[7] > '9' || line[8] != ' ')
        return false;
    // Exactly three digits are read, at places 9 to 11: "404" gives 4, 40, 404. What follows must
    // be a blank or the end of the line, so a four-digit status is refused, and so is one below
    // 100 such as "099".
    int value = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        value = value * 10 + (line[i] - '0');
    }
    if (line.size() > 12 && line[12] != ' ')
        return false;
    if (value < 100)
        return false;
    *status = value;
    return true;
}

} // namespace

bool ZefParseHttpUrl(const std::string& url, ZefHttpUrl* out)
{
    static const char kScheme[] = "http://";
    // The length tests leave out the terminator counted by sizeof: the scheme is 7 characters, so
    // a URL needs at least 8. The blank check covers the whole text, so Host and Path need none
    // later.
    if (out == nullptr || url.size() <= sizeof kScheme - 1 || url.size() > 2048 || !HttpClientPlainText(url))
        return false;
    for (size_t i = 0; i < sizeof kScheme - 1; ++i)
        if (HttpLower(url[i]) != kScheme[i])
            return false;
    const size_t hostStart = sizeof kScheme - 1;
    size_t pathStart = url.find('/', hostStart);
    if (pathStart == std::string::npos)
        pathStart = url.size();
    // Everything up to the first slash is host and port. A query or fragment right after the host,
    // with no slash between, is refused rather than taken as part of the name.
    const std::string authority = url.substr(hostStart, pathStart - hostStart);
    if (authority.empty() || authority.find('@') != std::string::npos ||
        authority.find_first_of("?#") != std::string::npos)
        return false;
    ZefHttpUrl result;
    const size_t colon = authority.find(':');
    result.Host = authority.substr(0, colon);
    if (result.Host.empty())
        return false;
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return false;
        // At most five digits are summed, so the value cannot exceed 99999 and fits easily before
        // the range test. Port 0 is refused, and so is a colon with nothing behind it.
        uint32_t value = 0;
        for (char c : port) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + uint32_t(c - '0');
        }
        if (value == 0 || value > 65535)
            return false;
        result.Port = uint16_t(value);
    }
    result.Path = pathStart < url.size() ? url.substr(pathStart) : std::string("/");
    // A fragment is for the client alone and is not sent: "/a?b#c" becomes "/a?b". The path starts
    // with a slash, so cutting it here cannot leave it empty.
    const size_t fragment = result.Path.find('#');
    if (fragment != std::string::npos)
        result.Path.resize(fragment);
    *out = result;
    return true;
}

// Works on the whole buffer each time and keeps no state between calls, so a caller appends bytes
// and asks again. With closed set the answer is never Incomplete, which is what ends the wait for
// a server that hung up early. The out response is written only on Complete.
ZefHttpParse ZefParseHttpResponse(const char* bytes, size_t size, bool closed, size_t maxBody, ZefHttpResponse* out)
{
    if (bytes == nullptr && size != 0)
        return ZefHttpParse::Malformed;
    // Only the first kZefHttpMaxHead bytes are searched, so a head must end within 8192 bytes
    // however much body has arrived with it. Without an end in that range, more bytes could not
    // help and the answer is TooLarge.
    const size_t look = size < kZefHttpMaxHead ? size : kZefHttpMaxHead;
    const size_t headEnd = HttpHeadEnd(bytes, look);
    if (headEnd == 0) {
        if (size >= kZefHttpMaxHead)
            return ZefHttpParse::TooLarge;
        return closed ? ZefHttpParse::Malformed : ZefHttpParse::Incomplete;
    }
    ZefHttpResponse response;
    bool haveLength = false;
    size_t length = 0;
    size_t lineStart = 0;
    bool first = true;
    while (lineStart < headEnd) {
        const char* found = static_cast<const char*>(std::memchr(bytes + lineStart, '\n', headEnd - lineStart));
        const size_t lineEnd = found != nullptr ? size_t(found - bytes) : headEnd;
        std::string line(bytes + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('\0') != std::string::npos)
            return ZefHttpParse::Malformed;
        if (first) {
            first = false;
            if (!HttpReadStatusLine(line, &response.Status))
                return ZefHttpParse::Malformed;
            continue;
        }
        if (line.empty())
            break;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return ZefHttpParse::Malformed;
        const std::string name = line.substr(0, colon);
        const std::string value = HttpTrim(line.substr(colon + 1));
        if (HttpSameName(name, "Transfer-Encoding") && !HttpSameName(value, "identity"))
            return ZefHttpParse::Malformed; // not allowed in an answer to HTTP/1.0
        // Other headers are checked for their form but otherwise ignored.
        if (!HttpSameName(name, "Content-Length"))
            continue;
        // Twelve characters at most keep the sum within 64 bits, and a sign or an inner blank
        // fails the digit test below.
        if (value.empty() || value.size() > 12)
            return ZefHttpParse::Malformed;
        size_t number = 0;
        for (char c : value) {
            if (c < '0' || c > '9')
                return ZefHttpParse::Malformed;
            number = number * 10 + size_t(c - '0');
        }
        // A repeated length is accepted if it agrees with the earlier one. Two different lengths
        // would leave the end of the body undecided.
        if (haveLength && number != length)
            return ZefHttpParse::Malformed;
        haveLength = true;
        length = number;
    }
    const size_t arrived = size - headEnd;
    if (haveLength) {
        // The stated length is tested before the arrived bytes, so an oversized answer is refused
        // as soon as its head is in, not after the body has been received.
        if (length > maxBody)
            return ZefHttpParse::TooLarge;
        if (arrived < length)
            return closed ? ZefHttpParse::Malformed : ZefHttpParse::Incomplete;
    } else {
        if (arrived > maxBody)
            return ZefHttpParse::TooLarge;
        // Without a length only the closing of the connection marks the end of the body, so
        // everything that arrived by then belongs to it.
        if (!closed)
            return ZefHttpParse::Incomplete;
        length = arrived;
    }
    response.Body.assign(bytes + headEnd, length);
    if (out != nullptr)
        *out = std::move(response);
    return ZefHttpParse::Complete;
}

ZefHttpClient::ZefHttpClient(Clock clock) : m_Clock(clock) {}

ZefHttpClient::~ZefHttpClient()
{
    Stop();
}

int64_t ZefHttpClient::Now() const
{
    return m_Clock != nullptr ? m_Clock() : ZefGetTimeMs();
}

void ZefHttpClient::Stop()
{
    // The handle is forgotten right after closing, so a later Stop, Finish or destructor does not
    // close the same number again when the system may have given it to another socket.
    PlatSocketClose(m_Socket);
    m_Socket = kPlatNoSocket;
    m_Step = Step::None;
    m_Outcome = ZefHttpOutcome::Idle;
    m_Out.clear();
    m_In.clear();
    m_Sent = 0;
}

// Ends a request but leaves m_Response and the two addresses for the owner to read. m_Sent is left
// as well, because Start goes through Stop, which sets it to zero.
void ZefHttpClient::Finish(ZefHttpOutcome outcome)
{
    PlatSocketClose(m_Socket);
    m_Socket = kPlatNoSocket;
    m_Step = Step::None;
    m_Outcome = outcome;
    m_Out.clear();
    m_In.clear();
}

bool ZefHttpClient::Start(const ZefHttpRequest& request)
{
    Stop();
    m_Response = ZefHttpResponse{};
    m_LocalAddress = 0;
    m_ServerAddress = 0;
    // Set before any check, so every early return below leaves the outcome at Failed, with status
    // 0 and an empty body from the reset response.
    m_Outcome = ZefHttpOutcome::Failed;
    ZefHttpUrl url;
    if (!ZefParseHttpUrl(request.Url, &url) || request.Method.empty() || !HttpClientPlainText(request.Method)) {
        HttpClientLog("HTTP: refused the address \"" + request.Url.substr(0, 200) + "\"\n");
        return false;
    }
    std::string head = request.Method + " " + url.Path + " HTTP/1.0\r\nHost: " + url.Host;
    // The port is named only when it is not 80, as is usual for the Host header. Asking for
    // HTTP/1.0 and a closed connection lets a body without a length end at the close.
    if (url.Port != 80)
        head += ":" + std::to_string(url.Port);
    head += "\r\nConnection: close\r\n";
    for (const auto& [name, value] : request.Headers) {
        if (name.empty() || !HttpClientPlainText(name) || name.find(':') != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            return false;
        head += name + ": " + value + "\r\n";
    }
    // A request other than GET states its length even when the body is empty, so that the server
    // does not wait for one. A GET states it only if it has a body.
    if (!request.Body.empty() || request.Method != "GET")
        head += "Content-Length: " + std::to_string(request.Body.size()) + "\r\n";
    head += "\r\n";
    uint32_t address = 0;
    if (!PlatParseIpv4(url.Host.c_str(), &address) && !PlatResolveHost(url.Host.c_str(), &address)) {
        HttpClientLog("HTTP: cannot resolve " + url.Host + "\n");
        return false;
    }
    m_Socket = PlatSocketCreateTcp();
    // Non-blocking mode has to be set before connecting, or the connect call itself could wait.
    // The connection is completed later, in Think.
    if (m_Socket == kPlatNoSocket || !PlatSocketSetNonBlocking(m_Socket) ||
        !PlatSocketConnect(m_Socket, address, url.Port)) {
        HttpClientLog("HTTP: cannot connect to " + url.Host + "\n");
        Finish(ZefHttpOutcome::Failed);
        return false;
    }
    m_ServerAddress = address;
    m_Out = head + request.Body;
    m_MaxBody = request.MaxBody;
    // One deadline covers connecting, sending and receiving together. It is taken after the name
    // was resolved, so that time is not counted.
    m_Deadline = Now() + int64_t(request.TimeoutMs);
    m_Step = Step::Connecting;
    m_Outcome = ZefHttpOutcome::Pending;
    return true;
}

bool ZefHttpClient::Receive()
{
    size_t taken = 0;
    char buffer[4096];
    // The budget is tested between reads of up to 4096 bytes, so one call takes at most 16383 +
    // 4096 = 20479 bytes. What is left waits in the socket for the next Think. The result tells
    // whether the connection has ended.
    while (taken < kHttpClientReceiveBudget) {
        const long n = PlatSocketReceive(m_Socket, buffer, sizeof buffer);
        if (n > 0) {
            m_In.append(buffer, size_t(n));
            taken += size_t(n);
            if (m_In.size() > kZefHttpMaxHead + m_MaxBody)
                return false; // the parse below says too large
            continue;
        }
        if (n == 0)
            return true;
        if (PlatSocketLastError() != kPlatSockWouldBlock)
            return true; // a reset ends the answer where it stands
        break;
    }
    return false;
}

ZefHttpOutcome ZefHttpClient::Think()
{
    // A finished request keeps giving its outcome here, without touching the clock or the socket.
    if (m_Step == Step::None)
        return m_Outcome;
    if (Now() - m_Deadline >= 0) {
        HttpClientLog("HTTP: the request timed out\n");
        Finish(ZefHttpOutcome::Failed);
        return m_Outcome;
    }
    if (m_Step == Step::Connecting) {
        const unsigned ready = PlatSocketPoll(m_Socket, kPlatPollWrite, 0);
        if (ready == 0)
            return m_Outcome;
        // A socket also becomes ready when connecting fails, so the pending error must be looked
        // at before the connection counts as made.
        if ((ready & kPlatPollError) != 0 || PlatSocketPendingError(m_Socket) != 0) {
            HttpClientLog("HTTP: the connection failed\n");
            Finish(ZefHttpOutcome::Failed);
            return m_Outcome;
        }
        (void)PlatSocketLocalAddress(m_Socket, &m_LocalAddress);
        m_Step = Step::Sending;
    }
    if (m_Step == Step::Sending) {
        // The socket may take only part of the text. m_Sent remembers how far it got, so after a
        // would-block the next Think goes on from that byte.
        while (m_Sent < m_Out.size()) {
            const long n = PlatSocketSend(m_Socket, m_Out.data() + m_Sent, m_Out.size() - m_Sent);
            if (n > 0) {
                m_Sent += size_t(n);
                continue;
            }
            if (n < 0 && PlatSocketLastError() == kPlatSockWouldBlock)
                return m_Outcome;
            HttpClientLog("HTTP: sending the request failed\n");
            Finish(ZefHttpOutcome::Failed);
            return m_Outcome;
        }
        m_Step = Step::Receiving;
    }
    if ((PlatSocketPoll(m_Socket, kPlatPollRead, 0) & (kPlatPollRead | kPlatPollError)) == 0)
        return m_Outcome;
    const bool closed = Receive();
    ZefHttpResponse response;
    const ZefHttpParse parse = ZefParseHttpResponse(m_In.data(), m_In.size(), closed, m_MaxBody, &response);
    if (parse == ZefHttpParse::Incomplete)
        return m_Outcome;
    if (parse != ZefHttpParse::Complete) {
        HttpClientLog(parse == ZefHttpParse::TooLarge ? "HTTP: the answer is too large\n"
                                                      : "HTTP: the answer does not parse\n");
        Finish(ZefHttpOutcome::Failed);
        return m_Outcome;
    }
    // The response has its own copy of the body, so it outlives the clearing of m_In in Finish. It
    // is stored for every status: a 301 ends as Failed, yet its status and body can still be read.
    m_Response = std::move(response);
    const int status = m_Response.Status;
    Finish(status >= 200 && status < 300    ? ZefHttpOutcome::Ok
           : status == 404 || status == 410 ? ZefHttpOutcome::NotFound
                                            : ZefHttpOutcome::Failed);
    return m_Outcome;
}
