// The container pages of the debug server on scene-graph classes: the default field table, an
// instance's values and flags, who refers to it, the instance list as HTML and CSV, the
// container class table.
#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds scene objects through their class objects, asks the root publisher for the path of a
// debug page and searches the answered text for pieces of markup. Page does the round trip from
// path to string, and Has does the search. An object's own page is reached by putting its
// ZefObjectToText name in the path, so the object must be alive when the page is asked for. The
// debug pages have to be set up first, which the fixture does before each test.
template <class T> ZefPtr<T> PagesMake()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Each call uses a new publisher and a new stream, so no text is left over from an earlier page.
// The result is optional and is stored for failures too, and the text is copied out before the
// stream is released.
std::string Page(const std::string& path, ZefResult* result = nullptr)
{
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XRootPublisher> root(static_cast<XRootPublisher*>(XRootPublisher::sClass.CreateInstance()));
    const ZefResult r = root->Publish(path.c_str(), out.Get());
    if (result != nullptr)
        *result = r;
    void* data = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(out->GetBuffer(&data, &capacity), S_OK);
    // The length is the stream's size, since the buffer may be larger than what was written and
    // need not end in a null. A null buffer gives an empty string.
    return data != nullptr ? std::string(static_cast<const char*>(data), out->GetSize()) : std::string();
}

bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class ContainerPagesTest : public ::testing::Test
{
protected:
    // Runs before every test, so in one process the setup must also answer S_OK when it is
    // repeated.
    void SetUp() override { ASSERT_EQ(ZefSetUpDebugPages(), S_OK); }
};

} // namespace

TEST_F(ContainerPagesTest, TheClassPageListsTheDefaults)
{
    ZefResult result = E_FAIL;
    const std::string page = Page("/XShape/index.html", &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(Has(page, "<CAPTION>Default field values</CAPTION>")) << page;
    EXPECT_TRUE(Has(page, "<TD>Name</TD>"));
    EXPECT_TRUE(Has(page, "Category:    Container"));
}

TEST_F(ContainerPagesTest, AnInstanceShowsItsValuesFlagsAndWhoRefersToIt)
{
    ZefPtr<XGroup> group = PagesMake<XGroup>();
    ZefPtr<XShape> shape = PagesMake<XShape>();
    // The name holds the characters that HTML has to escape, and the quotes that CSV has to
    // double.
    shape->m_Name = "<hull & \"deck\">";
    // Bits 24 and 25 are the ones shown as "Const Dirty" on the object's page and as "CD" in the
    // list. The flags already set are kept.
    shape->SetFlags(shape->GetFlags() | (1u << 24) | (1u << 25));
    EXPECT_EQ(group->AddChild(shape.Get()), S_OK);
    const std::string name = ZefObjectToText(shape.Get()).GetText();
    ZefResult result = E_FAIL;
    const std::string page = Page("/XShape/" + name + ".html", &result);
    EXPECT_EQ(result, S_OK) << page;
    EXPECT_TRUE(Has(page, "<CAPTION>Field values</CAPTION>"));
    EXPECT_TRUE(Has(page, "<TD>Flags</TD><TD>Const Dirty "));
    EXPECT_TRUE(Has(page, "&lt;hull &amp; &quot;deck&quot;&gt;")) << page;
    // The raw name must not appear anywhere, or the browser would read it as a tag.
    EXPECT_FALSE(Has(page, "<hull"));
    const size_t references = page.find("Known references: ");
    ASSERT_NE(references, std::string::npos);
    // Only the text after the heading is searched, so a link to the group elsewhere on the page
    // cannot satisfy the check.
    EXPECT_TRUE(Has(page.substr(references), "/XGroup/" + std::string(ZefObjectToText(group.Get()).GetText())));

    const std::string list = Page("/XShape/all.html", &result);
    EXPECT_TRUE(Has(list, "<CAPTION>List of instances</CAPTION>"));
    EXPECT_TRUE(Has(list, "<TD>CD</TD>"));
    const std::string csv = Page("/XShape/all.csv", &result);
    // rfind with position 0 can match only at the very start, so this checks a prefix without
    // scanning the whole text.
    EXPECT_EQ(csv.rfind("List of instances for class 'XShape'\r\n\r\nBounds,BoundMode,Name,", 0), 0u) << csv;
    // CSV doubles the inner quotes but keeps < and & as they are, unlike the HTML page.
    EXPECT_TRUE(Has(csv, "\"<hull & \"\"deck\"\">\",")) << csv;
    // Under this class only the known list name gives a table, and any text for this other name
    // would be an error.
    EXPECT_EQ(Page("/XShape/other.csv", &result), "");
}

TEST_F(ContainerPagesTest, TheContainerClassTable)
{
    ZefResult result = E_FAIL;
    const std::string page = Page("/XContainerClass/index.html", &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(Has(page, "<CAPTION>Active Container Classes</CAPTION>"));
    EXPECT_TRUE(Has(page, ">XShape</A>"));
    Page("/XContainerClass/other.html", &result);
    EXPECT_TRUE(ZefFailed(result));
}

TEST_F(ContainerPagesTest, AnActionClassShowsItsDispatchTable)
{
    ZefResult result = E_FAIL;
    const std::string page = Page("/XSearchAction/index.html", &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(Has(page, "Action Id = ")) << page.substr(0, 2000);
    EXPECT_TRUE(Has(page, "<CAPTION>Dispatch Table Method Bindings</CAPTION>"));
    EXPECT_TRUE(Has(page, "<TD>XGroup<TD>")) << page;
    EXPECT_EQ(Page("/XSearchAction/0x1234.html", &result).find("No such object"), std::string::npos);
}
