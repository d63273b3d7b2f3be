/*
 * Tests an HTTP server at two levels: the request parser alone, fed heads as strings, and a
 * running server reached over loopback sockets or through curl. The server tests mostly share a
 * fixture that starts the server on a port the system picks, with a scratch folder as web root and
 * a small page provider, and asks it for that port afterwards. Exchange and ReadToClose form the
 * plain socket client; they take the server's closing of the connection as the end of an answer,
 * so each request needs a connection of its own.
 */
#include "engine/kernel/debug/HttpRequest.h"
#include "engine/kernel/debug/XHttpServer.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/engine/kernel/debug/DebugTestSupport.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {
// Method and Path are compared only when Status is 200, so the refused cases just leave them 0 and
// empty.
struct RequestCase
{
    const char* Name;
    // A std::string and not a C string, because one case holds a NUL byte in the middle; the
    // parser gets the pointer together with the size.
    std::string Text;
    int Status;
    int Method;
    const char* Path;
};

class HttpRequestParse : public testing::TestWithParam<RequestCase>
{
};

TEST_P(HttpRequestParse, Reads)
{
    const RequestCase& c = GetParam();
    HttpRequest r = ZefParseHttpRequest(c.Text.data(), c.Text.size());
    EXPECT_EQ(r.Status, c.Status);
    if (c.Status == 200) {
        EXPECT_EQ(r.Method, c.Method);
        EXPECT_EQ(r.Path, c.Path);
    }
}

// The last argument names each instance after its case, so a Name must be unique and made of
// letters, digits or underscores, as gtest demands. NulInPath passes sizeof - 1 as the length,
// since a string built from the bare literal would end at the NUL. PathTooLong has a path of 301
// characters, while LineTooLong keeps the path at "/x" and makes only the query long, so the two
// reach different limits.
INSTANTIATE_TEST_SUITE_P(
    Heads, HttpRequestParse,
    testing::Values(
        RequestCase{"RootIsIndex", "GET / HTTP/1.0\r\n\r\n", 200, HttpRequest::kGet, "/index.html"},
        RequestCase{"PlainPath", "GET /a/b.html HTTP/1.0\r\n\r\n", 200, HttpRequest::kGet, "/a/b.html"},
        RequestCase{"LowerCasePost", "post /x HTTP/1.0\r\n\r\n", 200, HttpRequest::kPost, "/x"},
        RequestCase{"NoVersion", "GET /x\n\n", 200, HttpRequest::kGet, "/x"},
        RequestCase{"PutNotImplemented", "PUT /x HTTP/1.0\r\n\r\n", 501, 0, ""},
        RequestCase{"DotsInPath", "GET /../etc/passwd HTTP/1.0\r\n\r\n", 400, 0, ""},
        RequestCase{"DotsInHeader", "GET /x HTTP/1.0\r\nReferer: /a/../b\r\n\r\n", 400, 0, ""},
        RequestCase{"RelativePath", "GET x/y HTTP/1.0\r\n\r\n", 400, 0, ""},
        RequestCase{"ControlCharacterInPath", std::string("GET /a\x01 HTTP/1.0\r\n\r\n"), 400, 0, ""},
        RequestCase{"NulInPath", std::string("GET /a\0b HTTP/1.0\r\n\r\n", sizeof("GET /a\0b HTTP/1.0\r\n\r\n") - 1),
                    400, 0, ""},
        RequestCase{"EmptyMethod", " /x HTTP/1.0\r\n\r\n", 400, 0, ""}, RequestCase{"Empty", "", 400, 0, ""},
        RequestCase{"PathTooLong", "GET /" + std::string(300, 'a') + " HTTP/1.0\r\n\r\n", 400, 0, ""},
        RequestCase{"LineTooLong", "GET /x?" + std::string(2000, 'a') + " HTTP/1.0\r\n\r\n", 400, 0, ""},
        RequestCase{"HeadTooLong", "GET /x HTTP/1.0\r\nX: " + std::string(5000, 'a') + "\r\n\r\n", 400, 0, ""}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.Name); });

TEST(HttpRequest, CompleteHeadsAreRecognised)
{
    const std::string whole = "GET / HTTP/1.0\r\n\r\n";
    EXPECT_TRUE(ZefHttpRequestComplete(whole.data(), whole.size()));
    // Without its last two bytes the text ends in a single line end: the request line is whole,
    // but the blank line that ends the head is not there yet.
    EXPECT_FALSE(ZefHttpRequestComplete(whole.data(), whole.size() - 2));
    const std::string endless(kHttpMaxRequestLine + 1, 'G');
    EXPECT_TRUE(ZefHttpRequestComplete(endless.data(), endless.size())) << "a line past the limit ends reading";
}

TEST(HttpRequest, ErrorBodiesAndEscaping)
{
    EXPECT_EQ(ZefHttpErrorBody(404), "<body><h1>404 Not Found</h1></body>");
    // A status the server has no text for gives an empty body, not a page with a bare number.
    EXPECT_EQ(ZefHttpErrorBody(418), "");
    // The five markup characters become entities, and the control character at the end is left out
    // altogether.
    EXPECT_EQ(ZefHtmlEscape(std::string("<a href=\"x\">&'\x01")), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

// A page provider with one page, "/Hello/index.html", whose text needs escaping.
class HelloPages : public XHttpPageProvider
{
public:
    ZefResult QueryInterface(const ZefGuid&, void**) override { return E_NOINTERFACE; }
    int AddRef() override { return ++m_Count; }
    // Reaching zero deletes nothing: the tests keep this object as a fixture member or a local
    // variable, so it must outlive the server that points to it.
    int Release() override { return --m_Count; }
    ZefResult PublishPage(const char* path, XStream* output) override
    {
        // Failing for every other path does not hide the web root: the fixture sets this provider
        // and "/" still answers with index.html.
        if (std::strcmp(path, "/Hello/index.html") != 0)
            return E_FAIL;
        std::string text = "<p>" + ZefHtmlEscape(std::string("<script>")) + "</p>";
        return output->Write(text.data(), uint32_t(text.size()), nullptr);
    }
    // Starts at one for the owner's own reference, so balanced AddRef and Release calls of the
    // server never bring it to zero.
    int m_Count = 1;
};

class HttpServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root.Write("index.html", "<html>home index</html>");
        // The answer to a POST whatever its path: the tests post to /anything and /form, neither
        // of which exists, and expect this text.
        m_Root.Write("home.html", "<html>posted home</html>");
        m_Server = XHttpServer::Create();
        EXPECT_EQ(m_Server->SetPageProvider(&m_Pages), S_OK);
        ASSERT_EQ(m_Server->StartAt(0x0100007Fu, 0, (m_Root.Path + "/").c_str()), S_OK);
        m_Url = "http://127.0.0.1:" + std::to_string(m_Server->GetPort());
    }
    void TearDown() override
    {
        // gtest calls TearDown even after a fatal failure in SetUp, so the pointer may still be
        // null. Some tests have stopped the server already; a second Stop must answer S_OK too.
        if (m_Server) {
            EXPECT_EQ(m_Server->Stop(), S_OK);
        }
        m_Server.Reset();
    }
    // curl's status code and body of a request.
    std::string Curl(const std::string& arguments)
    {
        // The status follows the body after a bar, as in "<html>home index</html>|200". Without
        // --path-as-is curl would resolve "/../etc/passwd" itself and the server would never see
        // the dots. The arguments go through the shell, so a caller quotes those with spaces.
        return RunCommand("curl -s -m 10 --path-as-is -w '|%{http_code}' " + arguments + " 2>/dev/null");
    }

    ScratchDir m_Root;
    HelloPages m_Pages;
    ZefPtr<XHttpServer> m_Server;
    std::string m_Url;
};

TEST_F(HttpServerTest, CurlSeesPagesFilesAndErrors)
{
    ZEF_REQUIRE(HaveTool("curl"), "curl is not installed");
    EXPECT_EQ(Curl(m_Url + "/"), "<html>home index</html>|200");
    EXPECT_EQ(Curl(m_Url + "/Hello/index.html"), "<p>&lt;script&gt;</p>|200");
    EXPECT_EQ(Curl("-X PUT " + m_Url + "/index.html"), "<body><h1>501 Not Implemented</h1></body>|501");
    EXPECT_EQ(Curl(m_Url + "/../etc/passwd"), "<body><h1>400 Bad Request</h1></body>|400");
    EXPECT_EQ(Curl(m_Url + "/missing.html"), "<body><h1>404 Not Found</h1></body>|404");
    // The method is sent in lower case and is still taken as a POST.
    EXPECT_EQ(Curl("-X post " + m_Url + "/anything"), "<html>posted home</html>|200");
    EXPECT_EQ(Curl(m_Url + "/x?" + std::string(3000, 'a')), "<body><h1>400 Bad Request</h1></body>|400");
    EXPECT_EQ(Curl("-H 'X-Big: " + std::string(5000, 'b') + "' " + m_Url + "/"),
              "<body><h1>400 Bad Request</h1></body>|400");
    // Eight requests went out above, and those answered with an error count as well.
    EXPECT_GE(m_Server->GetRequestCount(), 8u);
    EXPECT_GT(m_Server->GetBytesSent(), 0u);
}

TEST_F(HttpServerTest, SilentAndBrokenClientsAreDropped)
{
    // A client that connects and says nothing, and one that sends bytes without a line end:
    // the server stops and joins every client thread without waiting for them.
    PlatSocketHandle silent = PlatSocketCreateTcp();
    ASSERT_NE(silent, kPlatNoSocket);
    PlatSocketConnect(silent, 0x0100007Fu, m_Server->GetPort());
    PlatSocketHandle garbage = PlatSocketCreateTcp();
    PlatSocketConnect(garbage, 0x0100007Fu, m_Server->GetPort());
    std::string noise(200, '\xff');
    PlatSocketSend(garbage, noise.data(), noise.size());
    // Gives the server up to a second (100 rounds of 10 ms) to take both clients. If Stop came
    // earlier there might be no client threads to join, and the test would show nothing.
    for (int i = 0; i < 100 && m_Server->GetClientCount() < 2; ++i)
        ::usleep(10000);
    EXPECT_EQ(m_Server->GetClientCount(), 2);
    EXPECT_EQ(m_Server->Stop(), S_OK);
    EXPECT_FALSE(m_Server->IsServing());
    PlatSocketClose(silent);
    PlatSocketClose(garbage);
}

// Bytes a client gets until the server closes the connection (or three seconds pass).
std::string ReadToClose(PlatSocketHandle s)
{
    // The "<closed>" mark tells a connection the server ended from one that was still open when
    // the time ran out. A failed receive counts as closed too.
    std::string got;
    // A round that brings data is used up as well, so at most 300 times 1024 bytes are read.
    for (int i = 0; i < 300; ++i) {
        if (PlatSocketPoll(s, kPlatPollRead, 10) == 0)
            continue;
        char buffer[1024];
        long n = PlatSocketReceive(s, buffer, sizeof(buffer));
        if (n <= 0)
            return got + "<closed>";
        got.append(buffer, size_t(n));
    }
    return got;
}

TEST_F(HttpServerTest, ClientsAreCappedAndSilentOnesTimeOut)
{
    // The fixture's server runs with its default limits, so it is stopped and started again with
    // room for two clients. The time-out has to end within the three seconds ReadToClose waits.
    // The new start may get another port, which makes m_Url stale; the test asks GetPort instead.
    EXPECT_EQ(m_Server->Stop(), S_OK);
    m_Server->SetClientLimits(2, 1000);
    ASSERT_EQ(m_Server->StartAt(0x0100007Fu, 0, (m_Root.Path + "/").c_str()), S_OK);
    PlatSocketHandle silent[3];
    for (int n = 0; n < 3; ++n) {
        silent[n] = PlatSocketCreateTcp();
        PlatSocketConnect(silent[n], 0x0100007Fu, m_Server->GetPort());
        // The first two must hold their places before the third connects, or the wrong one could
        // be turned away. The third is not waited for, as the count stays at two.
        for (int i = 0; n < 2 && i < 100 && m_Server->GetClientCount() < n + 1; ++i)
            ::usleep(1000);
    }
    // The third finds both places taken; the first two are dropped once they have said nothing
    // for the time-out.
    EXPECT_EQ(ReadToClose(silent[2]), "HTTP/1.0 503 Service Unavailable\r\nContent-Type: text/html\r\n\r\n"
                                      "<body><h1>503 Service Unavailable</h1></body><closed>");
    // A client that timed out gets no error page, just the close.
    EXPECT_EQ(ReadToClose(silent[0]), "<closed>");
    EXPECT_EQ(ReadToClose(silent[1]), "<closed>");
    for (PlatSocketHandle s : silent)
        PlatSocketClose(s);
}

TEST_F(HttpServerTest, LinksOutOfTheWebRootAreNotFollowed)
{
    // The name asked for is an ordinary one without dots, so only looking at the link itself can
    // show that it leaves the web root. The answer is the same 404 as for a missing file.
    ASSERT_EQ(::symlink("/etc/hostname", (m_Root.Path + "/outside.html").c_str()), 0);
    PlatSocketHandle s = PlatSocketCreateTcp();
    PlatSocketConnect(s, 0x0100007Fu, m_Server->GetPort());
    const std::string request = "GET /outside.html HTTP/1.0\r\n\r\n";
    // Waits up to a second for the socket to become writable, which is how a finished connect
    // shows; sending earlier could fail.
    for (int i = 0; i < 100 && (PlatSocketPoll(s, kPlatPollWrite, 10) & kPlatPollWrite) == 0; ++i) {
    }
    PlatSocketSend(s, request.data(), request.size());
    EXPECT_NE(ReadToClose(s).find("404 Not Found"), std::string::npos);
    PlatSocketClose(s);
}

// One request on a fresh connection; what comes back until the server closes.
std::string Exchange(uint16_t port, const std::string& request)
{
    PlatSocketHandle s = PlatSocketCreateTcp();
    PlatSocketConnect(s, 0x0100007Fu, port);
    for (int i = 0; i < 100 && (PlatSocketPoll(s, kPlatPollWrite, 10) & kPlatPollWrite) == 0; ++i) {
    }
    // A send may take only part of the request, or nothing while the socket's buffer is full, so
    // the loop goes on from the bytes taken and waits for room. The body of 100000 bytes is the
    // case most likely to need it.
    for (size_t sent = 0; sent < request.size();) {
        long n = PlatSocketSend(s, request.data() + sent, request.size() - sent);
        if (n > 0)
            sent += size_t(n);
        else
            PlatSocketPoll(s, kPlatPollWrite, 10);
    }
    std::string answer = ReadToClose(s);
    PlatSocketClose(s);
    return answer;
}

// A POST whose body arrives with its head, filling the whole first read, is still a POST.
TEST_F(HttpServerTest, APostWithABodyIsServed)
{
    // A header of 5000 bytes is refused in the HeadTooLong case above, so a 200 for a body of that
    // size shows that body bytes do not count towards the head's limit.
    for (size_t body : {size_t(10), size_t(5000), size_t(100000)}) {
        const std::string request =
            "POST /form HTTP/1.0\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n" + std::string(body, 'p');
        const std::string answer = Exchange(m_Server->GetPort(), request);
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix.
        EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK", 0), 0u) << body << " bytes: " << answer.substr(0, 200);
        EXPECT_NE(answer.find("<html>posted home</html>"), std::string::npos) << body << " bytes";
    }
}

// A named pipe in the web root is no file: it is refused at once, and the server still stops.
TEST_F(HttpServerTest, APipeInTheWebRootIsNotFound)
{
    const std::string fifo = m_Root.Path + "/pipe.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string answer = Exchange(m_Server->GetPort(), "GET /pipe.html HTTP/1.0\r\n\r\n");
    // Should a client thread wait in the pipe's open, a writer lets it go so the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    EXPECT_NE(answer.find("404 Not Found"), std::string::npos) << answer;
    EXPECT_EQ(m_Server->Stop(), S_OK);
}

// A web root longer than the server keeps is refused whole: cutting it would serve another
// folder (here its parent). Pages are still served.
TEST(HttpServerWebRoot, ARootTooLongServesNoFiles)
{
    ScratchDir base;
    std::string parent = base.Path + "/";
    // Sized so that a cut root would be a real folder. With a limit of 255 and a 22-character
    // base, 232 letters make parent 254 long; parent and its slash are exactly 255, and root is
    // 261. The first 255 characters of root therefore name the parent.
    parent += std::string(size_t(XHttpServer::kMaxWebRoot) - parent.size() - 1, 'd');
    const std::string root = parent + "/inner/";
    ASSERT_EQ(::mkdir(parent.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
    ASSERT_GT(root.size(), size_t(XHttpServer::kMaxWebRoot));
    ASSERT_EQ((parent + "/").size(), size_t(XHttpServer::kMaxWebRoot));
    // Both folders have a page.html with its own text, so the answer tells which folder was
    // served.
    std::ofstream(parent + "/page.html") << "parent folder";
    std::ofstream(root + "page.html") << "inner folder";

    // The pages outlive the server, which lets go of them as it goes.
    HelloPages pages;
    ZefPtr<XHttpServer> server;
    server = XHttpServer::Create();
    EXPECT_EQ(server->SetPageProvider(&pages), S_OK);
    ErrorReportCapture errors;
    // The start succeeds although the root is refused; the refusal shows only in the error report
    // and in the 404 below.
    ASSERT_EQ(server->StartAt(0x0100007Fu, 0, root.c_str()), S_OK);
    const std::string file = Exchange(server->GetPort(), "GET /page.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(file.find("parent folder"), std::string::npos) << file;
    EXPECT_NE(file.find("404 Not Found"), std::string::npos) << file;
    EXPECT_NE(Exchange(server->GetPort(), "GET /Hello/index.html HTTP/1.0\r\n\r\n").find("&lt;script&gt;"),
              std::string::npos);
    EXPECT_NE(errors.Text().find("web root is longer than 255 characters"), std::string::npos) << errors.Text();
    EXPECT_EQ(server->Stop(), S_OK);
}

TEST(HttpServerStatistics, WithoutAProcessServer)
{
    // No server is started here: the statistics page is written by a static method and must also
    // work when there is nothing to count.
    ZefPtr<XMemoryStream> page;
    page = XMemoryStream::Create();
    ASSERT_EQ(XHttpServer::WriteStatisticsPage(page.Get()), S_OK);
    void* bytes = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(page->GetBuffer(&bytes, &capacity), S_OK);
    // The length comes from GetSize, because GetBuffer tells the capacity, which may be larger
    // than the text.
    const std::string text(static_cast<const char*>(bytes), page->GetSize());
    EXPECT_NE(text.find("HTTP Server Statistics"), std::string::npos);
    EXPECT_NE(text.find("No statistics available"), std::string::npos);
}
} // namespace
