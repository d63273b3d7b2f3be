// The "RodUvozo" debug page: the graph below a live container as DOT, drawn as SVG by a local
// Graphviz, and the answers to paths that name nothing alive or no container.
#include "engine/runtime/object/ZefPtr.h"

#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/RequireTool.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Publishes paths of the "RodUvozo" page and checks both the result code and the text. The fixture
// makes a group with one shape below it, and NameOf turns a live object into the part of the path
// that names it. The extension then chooses the form of the answer: DOT text, an HTML page or an
// SVG drawing. Page returns code and text together because some failing paths still write a
// message.
template <class T> ZefPtr<T> MakeScene()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

struct Answer
{
    ZefResult Result;
    std::string Text;
};

Answer Page(const std::string& path)
{
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XRootPublisher> root(static_cast<XRootPublisher*>(XRootPublisher::sClass.CreateInstance()));
    // Publishing happens while the answer is built, so the stream must be read only after this
    // line.
    Answer answer{root->Publish(path.c_str(), out.Get()), std::string()};
    void* data = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(out->GetBuffer(&data, &capacity), S_OK);
    // A null buffer leaves the text empty, which is what the paths without a message expect.
    if (data != nullptr)
        answer.Text.assign(static_cast<const char*>(data), out->GetSize());
    return answer;
}

std::string NameOf(ZefObjectBase* object)
{
    return ZefObjectToText(object).GetText();
}

class RodUvozoPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZefSetUpDebugPages(), S_OK);
        group = MakeScene<XGroup>();
        // The angle brackets show where escaping happens: the DOT text keeps them as they are, and
        // the SVG must have them escaped.
        group->m_Name = "body <b>";
        shape = MakeScene<XShape>();
        EXPECT_EQ(group->AddChild(shape.Get()), S_OK);
    }
    // These pointers keep both objects alive for the whole test, as the page answers only for live
    // ones.
    ZefPtr<XGroup> group;
    ZefPtr<XShape> shape;
};

} // namespace

TEST_F(RodUvozoPageTest, TheDotOfALiveContainer)
{
    const Answer dot = Page("/RodUvozo/" + NameOf(group.Get()) + ".dot");
    EXPECT_EQ(dot.Result, S_OK);
    // Matches only at position 0, so nothing may be written before the graph.
    EXPECT_EQ(dot.Text.rfind("strict digraph G {\r\n", 0), 0u) << dot.Text;
    EXPECT_NE(dot.Text.find("label=\"body <b>\""), std::string::npos);
    const Answer page = Page("/RodUvozo/" + NameOf(group.Get()) + ".html");
    EXPECT_EQ(page.Result, S_OK);
    EXPECT_NE(page.Text.find(".dot\">Graph (DOT)</A>"), std::string::npos) << page.Text;
    EXPECT_NE(page.Text.find("</HTML>"), std::string::npos);
    EXPECT_EQ(Page("/RodUvozo/index.html").Result, S_OK);
}

TEST_F(RodUvozoPageTest, AnSvgDrawnByTheLocalGraphviz)
{
    // The command answers 0 only if dot is on the search path. Without Graphviz there is nothing
    // to draw the SVG with.
    ZEF_REQUIRE(std::system("command -v dot >/dev/null 2>&1") == 0, "Graphviz (dot) is not installed");
    const Answer svg = Page("/RodUvozo/" + NameOf(group.Get()) + ".svg");
    EXPECT_EQ(svg.Result, S_OK);
    EXPECT_NE(svg.Text.find("<svg"), std::string::npos);
    EXPECT_NE(svg.Text.find("body &lt;b&gt;"), std::string::npos);
}

TEST_F(RodUvozoPageTest, PathsThatNameNoLiveContainer)
{
    struct Case
    {
        std::string Path;
        bool Fails;
        // The whole expected text, not a piece of it, so an empty string means that nothing may be
        // written.
        const char* Text;
    };
    // This object is alive but is no container, so its name passes the address check and gets a
    // different answer, with a result that is not a failure.
    ZefPtr<XMemoryStream> notAContainer(XMemoryStream::Create());
    // Paths without an extension or with a further part fail silently. Addresses that name nothing
    // alive, do not parse or are too large answer "Bad address!": forty f digits are 160 bits, far
    // more than a pointer holds. An unknown extension on a live container succeeds with no text.
    const Case cases[] = {
        {"/RodUvozo/12", true, ""},
        {"/RodUvozo/0x0.dot", true, "Bad address!\r\n"},
        {"/RodUvozo/0x10.dot", true, "Bad address!\r\n"},
        {"/RodUvozo/0x" + std::string(40, 'f') + ".dot", true, "Bad address!\r\n"},
        {"/RodUvozo/{12}.dot", true, "Bad address!\r\n"},
        {"/RodUvozo/" + NameOf(group.Get()) + "/x.dot", true, ""},
        {"/RodUvozo/" + NameOf(notAContainer.Get()) + ".dot", false, "Not a container!?\r\n"},
        {"/RodUvozo/" + NameOf(group.Get()) + ".txt", false, ""},
    };
    for (const Case& c : cases) {
        const Answer answer = Page(c.Path);
        EXPECT_EQ(ZefFailed(answer.Result), c.Fails) << c.Path;
        if (!c.Fails) {
            EXPECT_EQ(answer.Text, c.Text) << c.Path;
        } else {
            EXPECT_EQ(answer.Text, c.Text) << c.Path;
        }
    }
}
