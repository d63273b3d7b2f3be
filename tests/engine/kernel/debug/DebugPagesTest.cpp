// The debug pages through the HTTP server, seen by curl: the home page, a class page, an
// instance page, the instance list as CSV, and requests that name nothing alive.
#include "engine/kernel/debug/XBrowseManager.h"
#include "engine/kernel/debug/XCallbackPublisher.h"
#include "engine/kernel/debug/XHttpPageProvider.h"
#include "engine/kernel/debug/XHttpServer.h"
#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include "tests/engine/kernel/debug/DebugTestSupport.h"
#include <array>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Publishes one path straight into a memory stream through a root publisher made for this call, so
// no server or socket is involved. The text comes back even when publishing fails, which lets a
// test read the refusal page as well; a caller that cares about the outcome passes result.
std::string Page(const char* path, ZefResult* result = nullptr)
{
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XRootPublisher> root(static_cast<XRootPublisher*>(XRootPublisher::sClass.CreateInstance()));
    const ZefResult r = root->Publish(path, out.Get());
    if (result != nullptr)
        *result = r;
    // GetBuffer reports the capacity, which need not equal what was written, so the string's
    // length comes from GetSize. A null buffer becomes an empty string.
    void* data = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(out->GetBuffer(&data, &capacity), S_OK);
    return data != nullptr ? std::string(static_cast<const char*>(data), out->GetSize()) : std::string();
}

// Tests that need the runtime and the debug pages derive from this fixture. The manager tests
// further down use plain TEST and so run without its set-up.
class DebugPagesTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EXPECT_EQ(ZefStartup(), S_OK); }
    // A fatal assertion here keeps the test body from running when the pages could not be set up.
    void SetUp() override { ASSERT_EQ(ZefSetUpDebugPages(), S_OK); }
};

} // namespace

TEST_F(DebugPagesTest, ClassAndInstancePagesAreFramedAndEscaped)
{
    // The stream has to stay alive through the whole test: its text form is the name the instance
    // page looks up and the list must contain.
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    const std::string name = ZefObjectToText(static_cast<ZefObjectBase*>(stream.Get())).GetText();
    ZefResult result = E_FAIL;
    const std::string classPage = Page("/XMemoryStream/index.html", &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_NE(classPage.find("<H1>XMemoryStream</H1>"), std::string::npos);
    EXPECT_NE(classPage.find("Instances:   "), std::string::npos);
    EXPECT_NE(classPage.find("</HTML>"), std::string::npos);

    const std::string instance = Page(("/XMemoryStream/" + name + ".html").c_str(), &result);
    EXPECT_EQ(result, S_OK) << instance;
    EXPECT_NE(instance.find("No further instance detail available."), std::string::npos) << instance;

    const std::string list = Page("/XMemoryStream/all.csv", &result);
    // Searching backwards from position 0 can match only at position 0, so this is a starts-with
    // check.
    EXPECT_EQ(list.rfind("List of instances for class 'XMemoryStream'", 0), 0u) << list;
    EXPECT_NE(list.find(name), std::string::npos);
}

TEST_F(DebugPagesTest, TextsThatNameNothingAliveAreNotFound)
{
    // Each path breaks at a different point: a number at which no object lives, a prefix without
    // digits, too many digits for a 64-bit value, braced texts, an unknown class, a missing
    // extension, percent-encoded dots, and an extension the class page does not serve.
    const char* const paths[] = {
        "/XMemoryStream/0x10.html",
        "/XMemoryStream/0x.html",
        "/XMemoryStream/0xffffffffffffffffff.html",
        "/XMemoryStream/{00000000000000000000000000000000}.html",
        "/XMemoryStream/{zz}.html",
        "/NoSuchClass/index.html",
        "/ZefClass/StackTrace/0x1234.html",
        "/XMemoryStream/0x1234",
        "/%2e%2e/index.html",
        "/XContainerClass/nothing.txt",
    };
    for (const char* path : paths) {
        // Starting from S_OK means a call that left the result untouched would fail the check. The
        // tests that expect success start from E_FAIL for the same reason.
        ZefResult result = S_OK;
        Page(path, &result);
        EXPECT_TRUE(ZefFailed(result)) << path;
    }
    // A path without its leading slash is refused as a bad argument, a more exact code than the
    // plain failure accepted above.
    ZefResult result = S_OK;
    Page("relative", &result);
    EXPECT_EQ(result, E_INVALIDARG);
    // An instance of another class is refused on this class's page.
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    // The object named here is alive, so the refusal can come only from its class differing from
    // the one in the path.
    const std::string other = "/XCallbackPublisher/" +
                              std::string(ZefObjectToText(static_cast<ZefObjectBase*>(stream.Get())).GetText()) +
                              ".html";
    // The reason is written into the page while the call still fails, so both the text and the
    // result are checked.
    EXPECT_NE(Page(other.c_str(), &result).find("not an instance of this type"), std::string::npos);
    EXPECT_TRUE(ZefFailed(result));
}

// Every graph a task class's page links to is answered, wherever the link points.
TEST_F(DebugPagesTest, TheTaskClassPagesGraphLinksAreAnswered)
{
    ZefResult result = E_FAIL;
    const std::string page = Page("/XMessageRelayService/index.html", &result);
    ASSERT_EQ(result, S_OK);
    size_t links = 0;
    // The step of 5 is the length of "href=", so the search resumes just behind the match.
    for (size_t at = page.find("href="); at != std::string::npos; at = page.find("href=", at + 5)) {
        // The quote character is taken from the page, so single and double quotes both work. With
        // a match at 0 and the target /A.dot, the quote is at 5, the target starts at 6, the
        // closing quote is at 12, and 12 - 0 - 6 gives the 6 characters.
        const char quote = page[at + 5];
        const size_t end = page.find(quote, at + 6);
        ASSERT_NE(end, std::string::npos) << page;
        const std::string target = page.substr(at + 6, end - at - 6);
        // The length test must come first: for a target shorter than 4 the subtraction would wrap
        // and compare would throw.
        if (target.size() < 4 || target.compare(target.size() - 4, 4, ".dot") != 0)
            continue;
        ++links;
        result = E_FAIL;
        const std::string graph = Page(target.c_str(), &result);
        EXPECT_EQ(result, S_OK) << target;
        EXPECT_EQ(graph.rfind("digraph G {", 0), 0u) << target;
    }
    // Without this count, a page that had lost its links would pass, since the loop would have
    // nothing to check.
    EXPECT_EQ(links, 2u) << page;
}

TEST_F(DebugPagesTest, ClassGraphsAreDotThatGraphvizAccepts)
{
    ZEF_REQUIRE(HaveTool("dot"), "Graphviz (dot) is not installed");
    for (const char* path : {"/XContainerClass/GraphHierarchy.dot", "/XMessageRelayService/GraphHierarchy.dot",
                             "/XMessageRelayService/TaskHierarchy.dot"}) {
        ZefResult result = E_FAIL;
        const std::string graph = Page(path, &result);
        ASSERT_EQ(result, S_OK) << path;
        // mkstemp replaces the X characters in place, so this must be a writable array, and it is
        // declared inside the loop so that each pass starts from a fresh template.
        char name[] = "/tmp/zef_pages_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, graph.data(), graph.size()), ssize_t(graph.size()));
        close(fd);
        // The drawing is thrown away; only the exit status matters, and it is 0 when dot could
        // parse the graph.
        EXPECT_EQ(std::system((std::string("dot -Tsvg ") + name + " -o /dev/null").c_str()), 0) << path;
        unlink(name);
    }
}

TEST_F(DebugPagesTest, CurlOnTheLoopbackServer)
{
    ZEF_REQUIRE(HaveTool("curl"), "curl is not installed");
    ZefPtr<XHttpServer> server(XHttpServer::Create());
    ASSERT_EQ(server->StartAt(0x0100007Fu, 0, "/nonexistent/"), S_OK);
    const std::string url = "http://127.0.0.1:" + std::to_string(server->GetPort());
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    const std::string name = ZefObjectToText(static_cast<ZefObjectBase*>(stream.Get())).GetText();
    auto curl = [&](const std::string& path) {
        // The -w option appends a bar and the status code to the body, so the last four characters
        // of the answer read like "|200". --path-as-is stops curl from tidying the path before
        // sending it, and the single quotes keep the shell from touching it.
        return RunCommand("curl -s -m 10 --path-as-is -w '|%{http_code}' '" + url + path + "' 2>/dev/null");
    };
    const std::string home = curl("/index.html");
    EXPECT_NE(home.find("Zef debug pages"), std::string::npos) << home;
    EXPECT_EQ(home.substr(home.size() - 4), "|200");
    const std::string classPage = curl("/XMemoryStream/index.html");
    EXPECT_EQ(classPage.substr(classPage.size() - 4), "|200");
    const std::string instance = curl("/XMemoryStream/" + name + ".html");
    EXPECT_EQ(instance.substr(instance.size() - 4), "|200") << instance;
    // These must come back as a proper 404 answer, including the percent-encoded zero byte, which
    // could otherwise cut the path short.
    for (const char* bad : {"/XMemoryStream/0x10.html", "/XMemoryStream/0xdeadbeefdeadbeef.html",
                            "/XMemoryStream/0x%00.html", "/NoSuchClass/index.html"}) {
        const std::string answer = curl(bad);
        EXPECT_EQ(answer.substr(answer.size() - 4), "|404") << bad << ": " << answer;
    }
    EXPECT_EQ(server->Stop(), S_OK);
}

TEST_F(DebugPagesTest, TheClassRegistryByCategory)
{
    ZefResult result = E_FAIL;
    const std::string index = Page("/ZefClass/index.html", &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_NE(index.find("Initialised classes by category"), std::string::npos) << index.substr(0, 400);
    EXPECT_NE(index.find("<tr><td>Singleton<td>"), std::string::npos);
    const std::string all = Page("/ZefClass/all.html", &result);
    EXPECT_NE(all.find("Class details by category"), std::string::npos);
    const std::string menu = Page("/HM_Arrays.js", &result);
    // The script must begin with exactly this text, line breaks included, so a change to the
    // menu's opening lines has to be made here too.
    EXPECT_EQ(menu.rfind("HM_Array1 = [\n[120,\n", 0), 0u) << menu.substr(0, 100);
    EXPECT_NE(menu.find("['XBrowseManager','/XBrowseManager/index.html',1,0,0]"), std::string::npos);
}

// Feeds 3000 generated paths to the publisher and checks that each gives either a whole page or
// one of two failure codes.
TEST_F(DebugPagesTest, BrokenPathsNeverCrashTheRootPublisher)
{
    // Short random paths built from the characters that matter to the parsers.
    const char alphabet[] = "/0x{}.aAfF9_%?#\\\"<>htmlcsvdot";
    // The fixed seed makes every run produce the same paths, so a failure can be repeated.
    uint32_t state = 12345;
    int served = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string path = "/";
        // Lengths run from 0 to 39; the seed gives 12345 % 40 = 25 for the first path.
        const int length = int(state % 40);
        for (int j = 0; j < length; ++j) {
            state = state * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat in short
            // cycles. The 1 subtracted leaves out the string's terminating zero.
            path += alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        // This extra step is needed for length 0, where the inner loop does not run: the state
        // would stay as it is and every later length would be 0 too.
        state = state * 1103515245u + 12345u;
        // This case is tested first and replaces the generated path at 49, 99 and so on up to
        // 2999, 60 times in all. Of the others, a third go below a class, a third below the stack
        // trace page, and the rest stay as generated.
        if (i % 50 == 49)
            path = "/XMemoryStream/index.html"; // the broken ones before it leave the pages serving
        else if (i % 3 == 0)
            path = "/XMemoryStream" + path;
        else if (i % 3 == 1)
            path = "/ZefClass/StackTrace" + path;
        ZefResult result = S_OK;
        const std::string page = Page(path.c_str(), &result);
        // A path either names a page, which is then whole, or is refused as not found.
        if (ZefFailed(result)) {
            EXPECT_TRUE(result == E_FAIL || result == E_INVALIDARG) << path << ": " << result;
            continue;
        }
        ++served;
        // The size test keeps the pointer arithmetic inside the string for short paths.
        const bool html = path.size() > 5 && strcasecmp(path.c_str() + path.size() - 5, ".html") == 0;
        if (html) {
            EXPECT_NE(page.find("</HTML>"), std::string::npos) << path;
        }
        // What the path brings in is escaped wherever the page repeats it.
        const size_t angle = path.find('<');
        // At least one character must follow the bracket, since a lone one would match any tag of
        // the page. For /a<b.html the page must not contain <b.html as it stands.
        if (html && angle != std::string::npos && angle + 2 <= path.size()) {
            EXPECT_EQ(page.find(path.substr(angle)), std::string::npos) << path;
        }
    }
    // The 60 fixed class page requests alone reach this bound, so it does not depend on how many
    // generated paths happen to name a page.
    EXPECT_GE(served, 3000 / 50) << "a broken path stopped the pages serving";
}

// XImage is a prefix of XImage_View, so a lookup that took the first or shortest match would go
// wrong in one of the two orders of adding.
TEST(BrowseManager, LongestWholePathWinsWhicheverWasAddedFirst)
{
    ZefPtr<XCallbackPublisher> image(XCallbackPublisher::Create(nullptr));
    ZefPtr<XCallbackPublisher> view(XCallbackPublisher::Create(nullptr));
    for (bool viewFirst : {true, false}) {
        // Each pass gets its own manager, so the order of adding in one pass cannot affect the
        // other.
        ZefPtr<XBrowseManager> manager(static_cast<XBrowseManager*>(XBrowseManager::sClass.CreateInstance()));
        if (viewFirst) {
            EXPECT_EQ(manager->AddPublisher(view.Get(), "view", "XImage_View"), S_OK);
        }
        EXPECT_EQ(manager->AddPublisher(image.Get(), "image", "XImage"), S_OK);
        if (!viewFirst) {
            EXPECT_EQ(manager->AddPublisher(view.Get(), "view", "XImage_View"), S_OK);
        }
        // Receives what follows the matched name, with its slash.
        const char* rest = nullptr;
        XPublisher* found = manager->FindPublisher("XImage/0x1.html", &rest);
        EXPECT_EQ(found, static_cast<XPublisher*>(image.Get()));
        EXPECT_STREQ(rest, "/0x1.html");
        // FindPublisher hands out a reference that the caller has to give back.
        found->Release();
        found = manager->FindPublisher("XImage_View/a/b.bmp", &rest);
        EXPECT_EQ(found, static_cast<XPublisher*>(view.Get()));
        EXPECT_STREQ(rest, "/a/b.bmp");
        found->Release();
        // Neither a part of a registered name nor a longer name that starts with one matches; the
        // name must end where the path segment ends.
        EXPECT_EQ(manager->FindPublisher("XIm/x", &rest), nullptr);
        EXPECT_EQ(manager->FindPublisher("XImageX/x", &rest), nullptr);
        EXPECT_EQ(manager->RemovePublisher(view.Get()), S_OK);
        EXPECT_EQ(manager->RemovePublisher(view.Get()), E_FAIL);
    }
}

TEST(BrowseManager, PublishedObjectsAreFoundByName)
{
    ZefPtr<XBrowseManager> manager(static_cast<XBrowseManager*>(XBrowseManager::sClass.CreateInstance()));
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    EXPECT_EQ(manager->AddObject(stream.Get(), "scratch"), S_OK);
    ZefObjectBase* found = nullptr;
    EXPECT_EQ(manager->FindObject("scratch", &found), S_OK);
    EXPECT_EQ(found, static_cast<ZefObjectBase*>(stream.Get()));
    // The object found carries a reference of its own, separate from the one the stream pointer
    // holds.
    found->Release();
    EXPECT_EQ(manager->FindObject("other", &found), E_FAIL);
    EXPECT_EQ(manager->RemoveObject(stream.Get()), S_OK);
    // A second removal fails and, as the next check shows, leaves the count at 0.
    EXPECT_EQ(manager->RemoveObject(stream.Get()), E_FAIL);
    EXPECT_EQ(manager->GetObjectCount(), 0);
}

// The server class's own page on the debug pages: its statistics, and nothing else.
TEST_F(DebugPagesTest, TheHttpServerClassPageIsItsStatistics)
{
    // This reference is held through the whole test and given back at its end.
    XHttpPageProvider* root = ZefGetHttpPageProvider();
    ASSERT_NE(root, nullptr);
    // Works like Page, but goes through the provider already registered instead of a new root
    // publisher, and returns the result with the text as an output.
    auto publish = [root](const char* path, std::string* text) {
        ZefPtr<XMemoryStream> page;
        page = XMemoryStream::Create();
        const ZefResult r = root->PublishPage(path, page.Get());
        void* bytes = nullptr;
        uint32_t capacity = 0;
        EXPECT_EQ(page->GetBuffer(&bytes, &capacity), S_OK);
        *text = bytes != nullptr ? std::string(static_cast<const char*>(bytes), page->GetSize()) : std::string();
        return r;
    };
    std::string text;
    ASSERT_EQ(publish("/XHttpServer/index.html", &text), S_OK);
    EXPECT_NE(text.find("HTTP Server Statistics"), std::string::npos) << text;
    // No server has been started in this test yet, so the page is served but has no figures to
    // show.
    EXPECT_NE(text.find("No statistics available"), std::string::npos) << text;
    EXPECT_TRUE(ZefFailed(publish("/XHttpServer/all.html", &text)));

    XHttpServer* server = XHttpServer::StartForSwitch("0");
    ASSERT_NE(server, nullptr);
    // One request, answered and closed, counts.
    PlatSocketHandle client = PlatSocketCreateTcp();
    // The connection may still be in progress when this returns, so the poll below waits for the
    // socket to become writable before anything is sent.
    PlatSocketConnect(client, 0x0100007Fu, server->GetPort());
    PlatSocketPoll(client, kPlatPollWrite, 2000);
    const std::string request = "GET /XHttpServer/index.html HTTP/1.0\r\n\r\n";
    PlatSocketSend(client, request.data(), request.size());
    // Reads and drops the answer until the peer closes or nothing arrives within the poll's time
    // limit, so that the request is finished before the statistics are read.
    for (char scrap[1024];
         PlatSocketPoll(client, kPlatPollRead, 2000) != 0 && PlatSocketReceive(client, scrap, sizeof scrap) > 0;) {
    }
    PlatSocketClose(client);
    // Published directly and not over the socket, so reading the statistics adds no request and
    // the count is exactly 1.
    ASSERT_EQ(publish("/XHttpServer/index.html", &text), S_OK);
    EXPECT_NE(text.find("<table><tr><td># requests<td>1<tr><td>Bytes sent<td>"), std::string::npos) << text;
    // The server is ended through the core by its class GUID, not by releasing the pointer that
    // StartForSwitch returned.
    EXPECT_EQ(ZefGetCore()->ReleaseService(XHttpServer::kClassGuid), S_OK);
    root->Release();
}

// The root of the pages lives from start-up to shut-down: nothing of it is left over when the
// runtime shuts down, and the next start-up makes it anew. Runs in a child process, since it
// shuts the runtime down.
TEST(DebugPagesLifetime, TheRootPublisherGoesAtShutDownAndComesBackAtStartUp)
{
    // The parent sees only the child's exit code, so the conditions are gathered in ok and turned
    // into 0 or 1 at the end. The live count must go 1, 0, 1, 0 over the two start-ups and
    // shut-downs, and the provider is released before the second shut-down so that the test itself
    // keeps no reference.
    EXPECT_EXIT(
        {
            EXPECT_EQ(ZefStartup(), S_OK);
            bool ok = XRootPublisher::sClass.GetLiveCount() == 1;
            {
                ErrorReportCapture capture;
                EXPECT_EQ(ZefShutdown(), S_OK);
                ok = ok && XRootPublisher::sClass.GetLiveCount() == 0 && capture.Occurrences("XRootPublisher") == 0;
            }
            EXPECT_EQ(ZefStartup(), S_OK);
            XHttpPageProvider* provider = ZefGetHttpPageProvider();
            ok = ok && XRootPublisher::sClass.GetLiveCount() == 1 && provider != nullptr;
            if (provider != nullptr)
                provider->Release();
            EXPECT_EQ(ZefShutdown(), S_OK);
            ok = ok && XRootPublisher::sClass.GetLiveCount() == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
