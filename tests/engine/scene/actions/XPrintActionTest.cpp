// The print and graph-drawing actions: the indented listing of a container and what it
// references, and the DOT graph of a scene, checked line by line and by Graphviz itself.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/actions/XPrintAction.h"
#include "engine/scene/actions/XRodUvozoAction.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/RequireTool.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Copies what the stream holds into a string. The length comes from GetSize and not from the
// capacity GetBuffer reports, so spare room at the end of the buffer stays out. A null buffer
// gives an empty string, since std::string may not be built from a null pointer.
std::string Text(XMemoryStream* stream)
{
    void* buffer = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(stream->GetBuffer(&buffer, &capacity), S_OK);
    return buffer != nullptr ? std::string(static_cast<const char*>(buffer), stream->GetSize()) : std::string();
}

// Formats a pointer as upper-case hex padded with zeros to 16 digits and without a prefix: 0x1A2B
// becomes 0000000000001A2B. The callers put "0x" in front for listings, labels and URLs, and "_"
// for graph node names.
std::string Address(const void* object)
{
    char text[32];
    snprintf(text, sizeof text, "%016" PRIxPTR, reinterpret_cast<uintptr_t>(object));
    return text;
}

bool Contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// Creates an action through its class object. The cast is unchecked, so T has to be the very class
// that its sClass creates.
template <class T> ZefPtr<T> MakeAction()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Runs a new graph-drawing action over root and returns what it wrote. The checks are EXPECT and
// not ASSERT because a fatal assertion needs a function that returns void.
std::string Draw(XContainer* root)
{
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XRodUvozoAction> draw = MakeAction<XRodUvozoAction>();
    EXPECT_EQ(draw->SetTarget(out.Get()), S_OK);
    EXPECT_EQ(draw->Apply(root), S_OK);
    return Text(out.Get());
}

// What `dot -Tsvg` says of a graph: its exit status (0 accepted).
int DotStatus(const std::string& graph)
{
    // mkstemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/zef_graph_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return -1;
    // The descriptor was needed only to create the file under a unique name; the stream below
    // opens it again by that name.
    close(fd);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before dot reads it.
    std::ofstream(name, std::ios::binary) << graph;
    const std::string command = std::string("dot -Tsvg ") + name + " -o /dev/null 2>/dev/null";
    const int status = std::system(command.c_str());
    // The status is already saved, so the temporary file goes whether or not dot accepted the
    // graph.
    unlink(name);
    return status;
}

// Asks the shell whether it can find dot, without running it.
bool HaveDot()
{
    return std::system("command -v dot >/dev/null 2>&1") == 0;
}

} // namespace

TEST(PrintAction, ListsFieldsAndReferencedContainersIndented)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->m_Name = "hull";
    ZefPtr<XIndexedTriangleSet> geometry = MakeScene<XIndexedTriangleSet>();
    shape->SetGeometry(geometry.Get());
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XPrintAction> print = MakeAction<XPrintAction>();
    EXPECT_EQ(print->SetTarget(out.Get()), S_OK);
    ASSERT_EQ(print->Apply(shape.Get()), S_OK);
    const std::string listing = Text(out.Get());
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check: the result is 0 or npos.
    EXPECT_EQ(listing.rfind("XShape @ 0x" + Address(shape.Get()) + " {\r\n", 0), 0u) << listing;
    // Fields stand two spaces in from their container, and the header of a referenced container
    // four, so each level of reference adds to the indent.
    EXPECT_TRUE(Contains(listing, "\r\n  Name = hull\r\n")) << listing;
    EXPECT_TRUE(Contains(listing, "\r\n    XIndexedTriangleSet @ 0x" + Address(geometry.Get()) + " {\r\n")) << listing;
    EXPECT_TRUE(Contains(listing, "\r\n  Children") == false);
    EXPECT_EQ(listing.substr(listing.size() - 3), "}\r\n");
}

TEST(PrintAction, PlainArraysStopAfterMaxElements)
{
    ZefPtr<XIndexSet> indices = MakeScene<XIndexSet>();
    // The elements are set to 1 through 7, so each printed value is also its position and the cut
    // can be read from the numbers.
    uint16_t* values = indices->m_Index.Edit(7);
    for (uint16_t i = 0; i < 7; ++i)
        values[i] = uint16_t(i + 1);
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XPrintAction> print = MakeAction<XPrintAction>();
    EXPECT_EQ(print->SetTarget(out.Get()), S_OK);
    EXPECT_EQ(print->GetMaxElements(), 5u);
    // The refused step must leave the old one in force: the two and four spaces expected below are
    // still the default indent.
    EXPECT_EQ(print->SetIndentStep(64), E_INVALIDARG);
    ASSERT_EQ(print->Apply(indices.Get()), S_OK);
    const std::string listing = Text(out.Get());
    EXPECT_TRUE(Contains(listing, "  Index (count = 7) [\r\n    ")) << listing;
    // With the limit of 5, the fifth value is followed by dots in place of 6 and 7, while the
    // header still gives the full count of 7.
    EXPECT_TRUE(Contains(listing, "5 ... ")) << listing;
    EXPECT_FALSE(Contains(listing, "6,")) << listing;
    EXPECT_TRUE(Contains(listing, "\r\n  ]\r\n")) << listing;
}

TEST(PrintAction, NullWritesNothing)
{
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XPrintAction> print = MakeAction<XPrintAction>();
    EXPECT_EQ(print->SetTarget(out.Get()), S_OK);
    // A null root counts as success with an empty stream, not as an error.
    EXPECT_EQ(print->Apply(nullptr), S_OK);
    EXPECT_EQ(out->GetSize(), 0u);
}

TEST(RodUvozoAction, GroupWithCoreAndTwoShapes)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    group->m_Name = "body";
    ZefPtr<XMatrix> core = MakeScene<XMatrix>();
    group->SetCore(core.Get());
    ZefPtr<XShape> left = MakeScene<XShape>(), right = MakeScene<XShape>();
    EXPECT_EQ(group->AddChild(left.Get()), S_OK);
    EXPECT_EQ(group->AddChild(right.Get()), S_OK);
    const std::string graph = Draw(group.Get());
    // Node names start with an underscore because an unquoted DOT name may not begin with a digit,
    // as a padded address usually does.
    const std::string g = "_" + Address(group.Get()), c = "_" + Address(core.Get());
    EXPECT_EQ(graph.rfind("strict digraph G {\r\n    rankdir=LR;\r\n", 0), 0u);
    EXPECT_TRUE(Contains(graph, "    " + g + " [label=\"body\",URL=\"/XGroup/0x" + Address(group.Get()) + ".html\""))
        << graph;
    // With the graph running left to right, nodes of the same rank share a column, so the core
    // stands in line with its group and not among the children.
    EXPECT_TRUE(Contains(graph, "    { rank=same; " + g + "; " + c + "; }\r\n")) << graph;
    // The weight asks dot to keep this edge short and straight; the edges to children below carry
    // none.
    EXPECT_TRUE(Contains(graph, "    " + g + " -> " + c + "[weight = 5];\r\n")) << graph;
    EXPECT_TRUE(Contains(graph, "    " + g + " -> _" + Address(left.Get()) + ";\r\n")) << graph;
    EXPECT_TRUE(Contains(graph, "    " + g + " -> _" + Address(right.Get()) + ";\r\n")) << graph;
    // The shapes have no name, so their label falls back to the address.
    EXPECT_TRUE(Contains(graph, "label=\"0x" + Address(left.Get()) + "\"")) << graph;
    EXPECT_EQ(graph.substr(graph.size() - 3), "}\r\n");
}

TEST(RodUvozoAction, LabelsOfPlatformSelectorsAndLongNames)
{
    ZefPtr<XPlatformSelector> selector = MakeScene<XPlatformSelector>();
    // The selector is left unnamed, and its label is made from the platform value: 3 reads "PC or
    // PS2".
    selector->m_Platform = 3;
    ZefPtr<XShape> named = MakeScene<XShape>();
    named->m_Name = std::string(70, 'n').c_str();
    EXPECT_EQ(selector->AddChild(named.Get()), S_OK);
    const std::string graph = Draw(selector.Get());
    EXPECT_TRUE(Contains(graph, "[label=\"PC or PS2\",")) << graph;
    // The 70-character name is cut to 58 characters and three dots, 61 in all. The quotes on both
    // sides of the expected text pin the exact length.
    EXPECT_TRUE(Contains(graph, "label=\"" + std::string(58, 'n') + "...\",")) << graph;
}

TEST(RodUvozoAction, GeometryReferencesAndShaderArrays)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    ZefPtr<XIndexedTriangleSet> geometry = MakeScene<XIndexedTriangleSet>();
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    geometry->SetCoordSet(coords.Get());
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    // The temporary pointer lets go at the end of the statement, so from then on the attribute
    // lives by the array's hold on it.
    EXPECT_EQ(shader->m_Attributes.Append(MakeScene<XCullFace>().Get()), S_OK);
    shape->SetShader(shader.Get());
    shape->SetGeometry(geometry.Get());
    const std::string graph = Draw(shape.Get());
    const std::string s = "_" + Address(shader.Get());
    EXPECT_TRUE(Contains(graph, "    _" + Address(geometry.Get()) + " -> _" + Address(coords.Get()) + ";\r\n"))
        << graph;
    const XField* attributes = XSimpleShader::sClass.FindField("Attributes");
    ASSERT_NE(attributes, nullptr);
    // An array field is drawn as a small junction node of its own. Its name is the container's
    // name plus the field's index, which keeps the junctions of two array fields in one container
    // apart.
    const std::string j = s + "_" + std::to_string(attributes->GetIndex());
    EXPECT_TRUE(Contains(graph, "    " + j + " [shape=circle,width=.1,height=.1,label=\"\"]\r\n")) << graph;
    // The field's name is on the edge that leads to the junction, as the junction itself has an
    // empty label.
    EXPECT_TRUE(Contains(graph, "    " + s + " -> " + j + " [fontsize=6,label=\"Attributes\"];\r\n")) << graph;
    EXPECT_TRUE(Contains(graph, "[shape=polygon,sides=5,")) << graph;
}

TEST(RodUvozoAction, HostileNamesAndLoopsStillMakeAGraphDotAccepts)
{
    ZEF_REQUIRE(HaveDot(), "Graphviz (dot) is not installed");
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    // The last backslash matters most: written as it is, it would escape the closing quote of the
    // label and the string would run on. The space after \xff ends the hex escape, which would
    // otherwise take in the "e" of "end".
    root->m_Name = "quote \" backslash \\ brace } newline \n high \xff end\\";
    ZefPtr<XGroup> inner = MakeScene<XGroup>();
    inner->m_Name = "\\";
    EXPECT_EQ(root->AddChild(inner.Get()), S_OK);
    EXPECT_EQ(inner->AddChild(root.Get()), S_OK); // a loop, as damaged data may hold
    ZefPtr<XShape> shared = MakeScene<XShape>();
    EXPECT_EQ(root->AddChild(shared.Get()), S_OK);
    // The shape now has two parents, so the walk reaches it, its geometry and its shader by two
    // routes.
    EXPECT_EQ(inner->AddChild(shared.Get()), S_OK);
    ZefPtr<XIndexedTriangleSet> geometry = MakeScene<XIndexedTriangleSet>();
    geometry->SetCoordSet(MakeScene<XCoord3fSet>().Get());
    shared->SetGeometry(geometry.Get());
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(MakeScene<XCullFace>().Get()), S_OK);
    shared->SetShader(shader.Get());
    root->SetCore(MakeScene<XMatrix>().Get());
    const std::string graph = Draw(root.Get());
    EXPECT_EQ(DotStatus(graph), 0) << graph;
    // Index 0 is root, the first child added to inner. Root and inner hold each other, so without
    // this neither would be released.
    EXPECT_EQ(inner->m_Children.Remove(0), S_OK); // let go of the loop
}

TEST(RodUvozoAction, DotStringsEscapeQuotesBackslashesAndOddBytes)
{
    // The result includes its own quotes. The quote and the backslash each gain a backslash, while
    // the newline and the byte 0x80 each become one question mark.
    EXPECT_EQ(XRodUvozoAction::DotString("a\"b\\c\n\x80"), "\"a\\\"b\\\\c??\"");
    EXPECT_EQ(XRodUvozoAction::DotString(nullptr), "\"\"");
}
