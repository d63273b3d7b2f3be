/*
 * Runs the UPnP gateway client against a fake router on loopback, and feeds its two text parsers
 * directly with good and bad input. A gateway goes from searching to describing to ready, and each
 * action passes through sending and back to ready. Both sides are driven by hand: the router
 * answers when it is pumped and the gateway advances when Think is called, so a test must keep
 * calling both. Tests of the search timeout replace the clock and move it themselves instead of
 * waiting.
 */
#include "engine/kernel/net/ZefUpnpGateway.h"
#include "tests/support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Sends the search straight to the fake router's own port instead of to the multicast group, so
// the router must exist before its settings are made.
ZefUpnpSettings LoopbackSettings(const FakeUpnpGateway& router)
{
    ZefUpnpSettings settings;
    settings.SearchAddress = "127.0.0.1";
    settings.SearchPort = router.GetSearchPort();
    settings.SearchWaitMs = 2000;
    return settings;
}

// Alternates router and gateway until the gateway leaves its three busy states. After 5000 rounds
// with a pause of a millisecond each it returns whatever state it is in, so a stuck gateway fails
// the caller's comparison instead of hanging the run. That bound is longer than the search wait of
// 2000 ms.
ZefUpnpGateway::State RunUntilSettled(ZefUpnpGateway* gateway, FakeUpnpGateway* router)
{
    for (int i = 0; i < 5000; ++i) {
        router->Pump();
        const ZefUpnpGateway::State state = gateway->Think();
        if (state != ZefUpnpGateway::State::Searching && state != ZefUpnpGateway::State::Describing &&
            state != ZefUpnpGateway::State::Sending)
            return state;
        ::usleep(1000);
    }
    return gateway->GetState();
}

struct SearchCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* Name;
    const char* Answer;
    bool Accepted;
};

class UpnpSearchAnswer : public testing::TestWithParam<SearchCase>
{
};

TEST_P(UpnpSearchAnswer, TakesOnlyGatewayAnswersWithAnHttpLocation)
{
    const SearchCase& c = GetParam();
    std::string location;
    const std::string answer = c.Answer;
    EXPECT_EQ(ZefParseUpnpSearchAnswer(answer.data(), answer.size(), &location), c.Accepted);
    // The accepted cases share one address, whatever spacing surrounds it in the answer. For
    // refused answers the output is not checked.
    if (c.Accepted)
        EXPECT_EQ(location, "http://192.168.1.1:5000/rootDesc.xml");
}

// Each refused case lacks one thing an accepted answer has: a gateway type, a location, the HTTP
// scheme or a response status line. The ConnectionService case shows what is tolerated: header
// names in either letter case, no space after the colon, and spaces around the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpnpSearchAnswer,
    testing::Values(SearchCase{"Gateway",
                               "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                               "Location: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n",
                               true},
                    SearchCase{"ConnectionService",
                               "HTTP/1.1 200 OK\r\nst:urn:schemas-upnp-org:service:WANPPPConnection:1\r\n"
                               "LOCATION:  http://192.168.1.1:5000/rootDesc.xml \r\n\r\n",
                               true},
                    SearchCase{"Printer",
                               "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:Printer:1\r\n"
                               "LOCATION: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n",
                               false},
                    SearchCase{"NoLocation",
                               "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n\r\n",
                               false},
                    SearchCase{"OtherScheme",
                               "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                               "LOCATION: file:///etc/passwd\r\n\r\n",
                               false},
                    SearchCase{"ASearchNotAnAnswer",
                               "M-SEARCH * HTTP/1.1\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                               "LOCATION: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n",
                               false}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.Name); });

TEST(UpnpDescription, FindsTheConnectionServiceAndMakesItsAddressAbsolute)
{
    // The base has a folder in its path, so that an address relative to the root and one relative
    // to the folder give different results.
    const std::string base = "http://10.0.0.1:49000/igd/desc.xml";
    const struct
    {
        const char* Control;
        // A leading slash replaces the whole path, a plain relative address replaces what follows
        // the last slash, and an absolute one is kept with its &amp; decoded to &.
        const char* Expected;
    } cases[] = {{"/ctl/IPConn", "http://10.0.0.1:49000/ctl/IPConn"},
                 {"ctl/IPConn", "http://10.0.0.1:49000/igd/ctl/IPConn"},
                 {"http://10.0.0.1:5555/x?a=1&amp;b=2", "http://10.0.0.1:5555/x?a=1&b=2"}};
    for (const auto& c : cases) {
        const std::string xml = FakeUpnpGateway::Description(c.Control);
        std::string type;
        std::string control;
        ASSERT_TRUE(ZefFindUpnpControlUrl(xml.data(), xml.size(), base, &type, &control)) << c.Control;
        EXPECT_EQ(type, "urn:schemas-upnp-org:service:WANIPConnection:1");
        EXPECT_EQ(control, c.Expected);
    }
    // URLBase, where given, is the base; prefixes and comments do not matter.
    const std::string withBase = "<?xml version=\"1.0\"?><r:root xmlns:r=\"x\"><!-- a <note> -->"
                                 "<r:URLBase>http://10.0.0.2:80/</r:URLBase><r:device><r:serviceList><r:service>"
                                 "<r:serviceType>urn:schemas-upnp-org:service:WANPPPConnection:1</r:serviceType>"
                                 "<r:controlURL>ppp</r:controlURL></r:service></r:serviceList></r:device></r:root>";
    std::string type;
    std::string control;
    // The same base is passed in, yet the result is built on the host in URLBase. This also shows
    // that a PPP connection service is taken as well as an IP one.
    ASSERT_TRUE(ZefFindUpnpControlUrl(withBase.data(), withBase.size(), base, &type, &control));
    EXPECT_EQ(type, "urn:schemas-upnp-org:service:WANPPPConnection:1");
    EXPECT_EQ(control, "http://10.0.0.2:80/ppp");
}

TEST(UpnpDescription, RefusesBrokenOrUselessDescriptions)
{
    const std::string base = "http://10.0.0.1/desc.xml";
    const std::string good = FakeUpnpGateway::Description();
    const std::string nested(40, '<');
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "<a>";
    // The last entry needs its explicit length: 6 characters, a zero byte and 7 more make 14.
    // Built from the literal alone, the string would end at the zero byte.
    const std::string cases[] = {
        "",
        good.substr(0, good.size() / 2),                      // cut short
        "<root><service><serviceType>x</serviceType></root>", // tags do not match
        "<root><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>"
        "<controlURL>/x</controlURL></service></root>", // no connection service
        "<root><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
        "<controlURL>ftp://x/</controlURL></service></root>", // not an HTTP address
        "<root><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
        "<controlURL>/a&bogus;</controlURL></service></root>", // unknown entity
        deep + "x",                                            // too deep
        nested,
        std::string("<root>\0</root>", 14),
    };
    for (const std::string& xml : cases) {
        std::string type;
        std::string control;
        EXPECT_FALSE(ZefFindUpnpControlUrl(xml.data(), xml.size(), base, &type, &control)) << xml;
    }
}

TEST(UpnpGateway, FindsTheRouterAndAddsAndDeletesAMapping)
{
    FakeUpnpGateway router;
    // A port of 0 would mean the fake router has no search socket, and the later steps would fail
    // for that reason alone.
    ASSERT_NE(router.GetSearchPort(), 0);
    ZefUpnpGateway gateway(LoopbackSettings(router));
    // Discover only starts the search; the answer and the description are handled by the Think
    // calls that follow.
    ASSERT_TRUE(gateway.Discover());
    ASSERT_EQ(RunUntilSettled(&gateway, &router), ZefUpnpGateway::State::Ready);
    EXPECT_EQ(router.GetSearches(), 1);
    EXPECT_EQ(gateway.GetControlUrl(), router.Http().Url(FakeUpnpGateway::kControlPath));
    // The gateway's own address on the router's network, which a mapping needs as its internal
    // client. Here both are on loopback.
    EXPECT_EQ(gateway.GetLocalAddress(), 0x0100007Fu);

    // The service type found in the description is used for the body, and it must show up in the
    // SOAPAction header too.
    const std::string add = ZefUpnpAddMappingBody(gateway.GetServiceType(), 5911, "TCP", 5911, "127.0.0.1", "Vorple");
    ASSERT_TRUE(gateway.SendAction("AddPortMapping", add));
    ASSERT_EQ(RunUntilSettled(&gateway, &router), ZefUpnpGateway::State::Ready);
    EXPECT_EQ(gateway.GetActionOutcome(), ZefHttpOutcome::Ok);
    ASSERT_EQ(router.Actions().size(), 1u);
    const FakeHttpServer::Request request = router.Actions()[0];
    EXPECT_EQ(request.Method, "POST");
    EXPECT_NE(request.Head.find("SOAPAction: \"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\""),
              std::string::npos);
    // The searched text spans two elements, so it checks their order as well as their values.
    EXPECT_NE(request.Body.find("<NewExternalPort>5911</NewExternalPort><NewProtocol>TCP</NewProtocol>"),
              std::string::npos);
    EXPECT_NE(request.Body.find("<NewInternalClient>127.0.0.1</NewInternalClient>"), std::string::npos);

    // The router refuses the next one.
    router.Http().SetPage(FakeUpnpGateway::kControlPath, {500, "<s:Fault/>", {}});
    ASSERT_TRUE(
        gateway.SendAction("DeletePortMapping", ZefUpnpDeleteMappingBody(gateway.GetServiceType(), 5911, "TCP")));
    // A refused action does not fail the gateway: it returns to Ready and can send again. The
    // refusal is seen in the outcome and the HTTP status.
    ASSERT_EQ(RunUntilSettled(&gateway, &router), ZefUpnpGateway::State::Ready);
    EXPECT_EQ(gateway.GetActionOutcome(), ZefHttpOutcome::Failed);
    EXPECT_EQ(gateway.GetActionStatus(), 500);
}

TEST(UpnpGateway, FailsWithoutARouterOrWithOneThatPointsElsewhere)
{
    // Static, so that the lambdas can read it without a capture. It is not reset between the
    // blocks, since the wait is measured from the start of each search.
    static int64_t now = 0;
    {
        // Nobody answers: the search ends at its wait.
        FakeUpnpGateway router;
        router.SetSearchAnswer("");
        ZefUpnpSettings settings = LoopbackSettings(router);
        settings.Clock = [] { return now; };
        ZefUpnpGateway gateway(settings);
        ASSERT_TRUE(gateway.Discover());
        // The clock stands still here, so no number of Think calls can end the search.
        for (int i = 0; i < 20; ++i) {
            router.Pump();
            EXPECT_EQ(gateway.Think(), ZefUpnpGateway::State::Searching);
        }
        // Moves the clock by exactly the wait: the search already fails when the elapsed time
        // equals the limit.
        now += settings.SearchWaitMs;
        EXPECT_EQ(gateway.Think(), ZefUpnpGateway::State::Failed);
    }
    {
        // The description is said to be on another machine: never fetched.
        FakeUpnpGateway router;
        // The port is the fake server's real one; only the host differs from the machine that
        // answered.
        router.SetSearchAnswer("HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                               "LOCATION: http://127.0.0.2:" +
                               std::to_string(router.Http().GetPort()) + "/desc.xml\r\n\r\n");
        ZefUpnpSettings settings = LoopbackSettings(router);
        settings.Clock = [] { return now; };
        ZefUpnpGateway gateway(settings);
        ASSERT_TRUE(gateway.Discover());
        // Waits until the router has seen the search. Without this, the checks below could pass
        // just because no answer had been sent yet.
        for (int i = 0; i < 200 && router.GetSearches() == 0; ++i) {
            router.Pump();
            (void)gateway.Think();
            ::usleep(1000);
        }
        // An answer that points elsewhere is ignored and does not end the search, so another
        // router could still answer within the wait.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(gateway.Think(), ZefUpnpGateway::State::Searching);
        now += settings.SearchWaitMs;
        EXPECT_EQ(gateway.Think(), ZefUpnpGateway::State::Failed);
        EXPECT_TRUE(router.Http().GetRequests().empty());
    }
    {
        // The control address is on another machine.
        FakeUpnpGateway router;
        // The description comes from the right host and is fetched; it is the control address
        // inside it that makes the gateway fail.
        router.Http().SetPage("/desc.xml", {200, FakeUpnpGateway::Description("http://10.9.9.9/ctl"), {}});
        ZefUpnpGateway gateway(LoopbackSettings(router));
        ASSERT_TRUE(gateway.Discover());
        EXPECT_EQ(RunUntilSettled(&gateway, &router), ZefUpnpGateway::State::Failed);
        // A gateway that has failed has no control address to send to, so the action is refused at
        // once.
        EXPECT_FALSE(gateway.SendAction("AddPortMapping", "x"));
    }
    {
        // The description is no description.
        FakeUpnpGateway router;
        // The tags match and the status is 200, so the refusal comes from the lack of a connection
        // service.
        router.Http().SetPage("/desc.xml", {200, "<html>hello</html>", {}});
        ZefUpnpGateway gateway(LoopbackSettings(router));
        ASSERT_TRUE(gateway.Discover());
        EXPECT_EQ(RunUntilSettled(&gateway, &router), ZefUpnpGateway::State::Failed);
    }
}

} // namespace
