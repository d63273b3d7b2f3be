/*
 * Tests a small HTTP client in three layers: the URL parser, the response parser and the client
 * that uses a socket. The parsers are pure functions driven by case tables. The client is never
 * waited on; Start begins a request and repeated calls to Think carry it to an outcome. The tests
 * run it against a fake server in the same thread, so the server has to be pumped between those
 * calls or neither side would get further.
 */
#include "engine/kernel/net/ZefHttpClient.h"
#include "tests/support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Thinks (and lets the server answer) until the request has an outcome or about five seconds pass.
ZefHttpOutcome RunRequest(ZefHttpClient* client, FakeHttpServer* server)
{
    // Each round sleeps a millisecond, so 5000 rounds give the five seconds. Think is called
    // before Pump, and the loop ends without another pump once there is an outcome.
    for (int i = 0; i < 5000 && client->Think() == ZefHttpOutcome::Pending; ++i) {
        server->Pump();
        ::usleep(1000);
    }
    // If the rounds run out this is still Pending, which the callers see as a mismatch rather than
    // a hang.
    return client->GetOutcome();
}

struct UrlCase
{
    const char* Name;
    const char* Url;
    // When this is false the three fields below are not compared.
    bool Parses;
    const char* Host;
    uint16_t Port;
    const char* Path;
};

class HttpUrlParse : public testing::TestWithParam<UrlCase>
{
};

TEST_P(HttpUrlParse, ReadsPlainHttpAddressesOnly)
{
    const UrlCase& c = GetParam();
    ZefHttpUrl url;
    ASSERT_EQ(ZefParseHttpUrl(c.Url, &url), c.Parses);
    if (!c.Parses)
        return;
    EXPECT_EQ(url.Host, c.Host);
    EXPECT_EQ(url.Port, c.Port);
    EXPECT_EQ(url.Path, c.Path);
}

// The scheme may be in capitals, the port defaults to 80 and the path to "/". A query is kept as
// part of the path, but a fragment is dropped, as it is not sent to servers. Ports run from 1 to
// 65535; 65536 would turn into 0 in 16 bits. Blanks and line breaks are refused because they would
// end the request line early and let the rest pass as headers.
INSTANTIATE_TEST_SUITE_P(Cases, HttpUrlParse,
                         testing::Values(UrlCase{"HostAndPath", "http://www.example.org/meetline/motd/english.html",
                                                 true, "www.example.org", 80, "/meetline/motd/english.html"},
                                         UrlCase{"PortNoPath", "HTTP://10.0.0.1:5000", true, "10.0.0.1", 5000, "/"},
                                         UrlCase{"FragmentDropped", "http://a/b?c=1#frag", true, "a", 80, "/b?c=1"},
                                         UrlCase{"OtherScheme", "https://a/b", false, "", 0, ""},
                                         UrlCase{"UserDetails", "http://user@a/b", false, "", 0, ""},
                                         UrlCase{"PortZero", "http://a:0/", false, "", 0, ""},
                                         UrlCase{"PortTooLarge", "http://a:65536/", false, "", 0, ""},
                                         UrlCase{"PortNotNumber", "http://a:8x/", false, "", 0, ""},
                                         UrlCase{"Blank", "http://a/b c", false, "", 0, ""},
                                         UrlCase{"LineBreak", "http://a/b\r\nX: y", false, "", 0, ""},
                                         UrlCase{"NoHost", "http:///b", false, "", 0, ""}),
                         [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.Name); });

struct ResponseCase
{
    const char* Name;
    const char* Bytes;
    // Whether the server has closed the connection. It matters because a response without a length
    // ends only at the close.
    bool Closed;
    ZefHttpParse Expected;
    int Status;
    const char* Body;
};

class HttpResponseParse : public testing::TestWithParam<ResponseCase>
{
};

TEST_P(HttpResponseParse, ReadsStatusAndBodyWithinTheCaps)
{
    const ResponseCase& c = GetParam();
    const std::string bytes = c.Bytes;
    ZefHttpResponse response;
    // The 16 is the cap on the body. It is small so that the cases can cross it with 17 bytes.
    ASSERT_EQ(ZefParseHttpResponse(bytes.data(), bytes.size(), c.Closed, 16, &response), c.Expected);
    if (c.Expected != ZefHttpParse::Complete)
        return;
    EXPECT_EQ(response.Status, c.Status);
    EXPECT_EQ(response.Body, c.Body);
}

// The same short body is Incomplete while the connection is open and Malformed once it is closed,
// because no more bytes can come. A declared length of 17 is TooLarge before any body arrives.
// Chunked bodies are not supported and count as malformed, as do two lengths that differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpResponseParse,
    testing::Values(
        ResponseCase{"WithLength", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, ZefHttpParse::Complete,
                     200, "hello"},
        ResponseCase{"LengthShortYet", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", false,
                     ZefHttpParse::Incomplete, 0, ""},
        ResponseCase{"LengthShortAtClose", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true,
                     ZefHttpParse::Malformed, 0, ""},
        ResponseCase{"UntilClose", "HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\ngone", true, ZefHttpParse::Complete, 404,
                     "gone"},
        ResponseCase{"UntilCloseOpen", "HTTP/1.0 200 OK\r\n\r\nab", false, ZefHttpParse::Incomplete, 0, ""},
        ResponseCase{"BareLineEnds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", false, ZefHttpParse::Complete, 200,
                     "ok"},
        ResponseCase{"HeadShortAtClose", "HTTP/1.0 200 OK\r\nContent-Le", true, ZefHttpParse::Malformed, 0, ""},
        ResponseCase{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", true, ZefHttpParse::Malformed, 0, ""},
        ResponseCase{"StatusNotNumber", "HTTP/1.0 2x0 OK\r\n\r\n", true, ZefHttpParse::Malformed, 0, ""},
        ResponseCase{"LengthNotNumber", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", true, ZefHttpParse::Malformed,
                     0, ""},
        ResponseCase{"LengthsDisagree", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", true,
                     ZefHttpParse::Malformed, 0, ""},
        ResponseCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", true,
                     ZefHttpParse::Malformed, 0, ""},
        ResponseCase{"HeaderWithoutColon", "HTTP/1.0 200 OK\r\nnonsense\r\n\r\n", true, ZefHttpParse::Malformed, 0, ""},
        ResponseCase{"LengthOverCap", "HTTP/1.0 200 OK\r\nContent-Length: 17\r\n\r\n", false, ZefHttpParse::TooLarge, 0,
                     ""},
        ResponseCase{"BodyOverCap", "HTTP/1.0 200 OK\r\n\r\n0123456789abcdefg", false, ZefHttpParse::TooLarge, 0, ""}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.Name); });

TEST(HttpResponseParse, AHeadThatNeverEndsIsTooLarge)
{
    // The filler alone is as long as the cap on the head, so with the status line in front it is
    // over. There is no blank line to end the head.
    const std::string bytes = "HTTP/1.0 200 OK\r\nX: " + std::string(kZefHttpMaxHead, 'a');
    // The response pointer is null, so this path must give its answer without writing a result.
    EXPECT_EQ(ZefParseHttpResponse(bytes.data(), bytes.size(), false, 16, nullptr), ZefHttpParse::TooLarge);
}

TEST(HttpClient, FetchesAPageAndTellsNotFoundApart)
{
    FakeHttpServer server;
    ASSERT_NE(server.GetPort(), 0);
    server.SetPage("/motd/english.html", {200, "Welcome!", {}});
    server.SetPage("/motd/gone.html", {410, "", {}});
    server.SetPage("/motd/broken.html", {500, "oops", {}});
    ZefHttpClient client;
    ZefHttpRequest request;
    request.Url = server.Url("/motd/english.html");
    // True means only that the request has begun; whether it worked is known after the Think calls
    // in RunRequest.
    ASSERT_TRUE(client.Start(request));
    EXPECT_EQ(RunRequest(&client, &server), ZefHttpOutcome::Ok);
    EXPECT_EQ(client.GetStatus(), 200);
    EXPECT_EQ(client.GetBody(), "Welcome!");
    EXPECT_EQ(client.GetLocalAddress(), 0x0100007Fu);
    ASSERT_EQ(server.GetRequests().size(), 1u);
    EXPECT_EQ(server.GetRequests()[0].Method, "GET");
    // The port belongs in the Host header because it is not 80. The line break in the searched
    // text makes sure nothing follows the port.
    EXPECT_NE(server.GetRequests()[0].Head.find("Host: 127.0.0.1:" + std::to_string(server.GetPort()) + "\r\n"),
              std::string::npos);

    // 404 and 410 both mean the page is not there, which callers can tell from a server in
    // trouble. The first path was never given to the server. The same client is used again for
    // each, so Start must clear the last result.
    const struct
    {
        const char* Path;
        ZefHttpOutcome Outcome;
    } others[] = {{"/motd/missing.html", ZefHttpOutcome::NotFound},
                  {"/motd/gone.html", ZefHttpOutcome::NotFound},
                  {"/motd/broken.html", ZefHttpOutcome::Failed}};
    for (const auto& other : others) {
        request.Url = server.Url(other.Path);
        ASSERT_TRUE(client.Start(request));
        EXPECT_EQ(RunRequest(&client, &server), other.Outcome) << other.Path;
    }
}

TEST(HttpClient, PostsItsBodyWithItsHeaders)
{
    FakeHttpServer server;
    server.SetPage("/ctl", {200, "done", {}});
    ZefHttpClient client;
    ZefHttpRequest request;
    request.Method = "POST";
    request.Url = server.Url("/ctl");
    // The inner quotes are part of the header's value and have to arrive as they are.
    request.Headers = {{"SOAPAction", "\"urn:x#Do\""}};
    request.Body = "<body/>";
    ASSERT_TRUE(client.Start(request));
    EXPECT_EQ(RunRequest(&client, &server), ZefHttpOutcome::Ok);
    ASSERT_EQ(server.GetRequests().size(), 1u);
    EXPECT_EQ(server.GetRequests()[0].Method, "POST");
    EXPECT_EQ(server.GetRequests()[0].Body, "<body/>");
    EXPECT_NE(server.GetRequests()[0].Head.find("SOAPAction: \"urn:x#Do\"\r\n"), std::string::npos);
}

TEST(HttpClient, RefusesBadRequestsAndFailsOnBadOrLateAnswers)
{
    ZefHttpClient client;
    ZefHttpRequest request;
    request.Url = "ftp://127.0.0.1/";
    EXPECT_FALSE(client.Start(request));
    // A refused Start also sets the outcome, so a caller that only looks at GetOutcome does not
    // wait on a request that never began.
    EXPECT_EQ(client.GetOutcome(), ZefHttpOutcome::Failed);
    // The URL is a valid one now, so the refusal below can only come from the header. A line break
    // in a value would add a header of its own to the request.
    request.Url = "http://127.0.0.1:1/";
    request.Headers = {{"X", "a\r\nInjected: 1"}};
    EXPECT_FALSE(client.Start(request));

    FakeHttpServer server;
    const std::string big(100, 'x');
    server.SetPage("/big", {200, big, {}});
    server.SetPage("/garbage", {0, "", "HTTP/9 what\r\n\r\n"});
    // The request is used again, and the bad header would make each later Start fail.
    request.Headers.clear();
    // The page has 100 bytes, twice what is allowed, so the fetch fails although the server
    // answers with 200.
    request.MaxBody = 50;
    for (const char* path : {"/big", "/garbage"}) {
        request.Url = server.Url(path);
        ASSERT_TRUE(client.Start(request));
        EXPECT_EQ(RunRequest(&client, &server), ZefHttpOutcome::Failed) << path;
    }

    // A server that never answers: the request fails at its time-out.
    static int64_t now = 0;
    ZefHttpClient timed([] { return now; });
    server.SetSilent(true);
    request.Url = server.Url("/big");
    request.TimeoutMs = 1000;
    ASSERT_TRUE(timed.Start(request));
    // The clock stands still in this loop, so however long the rounds really take, the request
    // must stay pending.
    for (int i = 0; i < 50; ++i) {
        server.Pump();
        EXPECT_EQ(timed.Think(), ZefHttpOutcome::Pending);
    }
    // Exactly the time-out has passed now, and reaching it is enough; it need not be exceeded.
    now += 1000;
    EXPECT_EQ(timed.Think(), ZefHttpOutcome::Failed);
}

TEST(HttpClient, AClosedPortFails)
{
    // This one is here only to give RunRequest something to pump. It is alive while the other
    // server is created, so the two cannot share a port.
    FakeHttpServer server;
    const std::string url = server.Url("/");
    ZefHttpClient client;
    ZefHttpRequest request;
    // A port nothing listens on: taken from a server that is gone again.
    {
        FakeHttpServer gone;
        request.Url = gone.Url("/");
    }
    // A refused connection may show at once in Start or later in Think, depending on the system.
    // Both ways have to end in Failed.
    if (client.Start(request))
        EXPECT_EQ(RunRequest(&client, &server), ZefHttpOutcome::Failed);
    else
        EXPECT_EQ(client.GetOutcome(), ZefHttpOutcome::Failed);
}

} // namespace
