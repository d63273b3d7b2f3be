// The debug page "RodUvozo": the graph below any live container as Graphviz DOT, as SVG drawn by
// a local Graphviz when one is installed, and an HTML page that links (and embeds) them.
//
//   /RodUvozo/index.html      the service's heading
//   /RodUvozo/NAME.dot        the DOT text of the graph below the container NAME
//   /RodUvozo/NAME.svg        the same drawn by `dot -Tsvg` (404 without Graphviz)
//   /RodUvozo/NAME.html       links to both, the drawing embedded
// NAME is "0x" and an address or "{" an instance id "}"; it is looked up in the live instance
// lists and never used as an address itself.
#include "engine/kernel/debug/XBrowseManager.h"
#include "engine/kernel/debug/ZefPageWriting.h"
#include "engine/platform/process/PlatProcess.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XStream.h"
#include "engine/scene/actions/XRodUvozoAction.h"

#include <cstring>
#include <string>

namespace {

constexpr int kDrawTimeoutMs = 10000;
constexpr size_t kMaxDrawing = 16u << 20;

ZefResult Write(XStream* output, const std::string& text)
{
    uint32_t written = 0;
    const ZefResult result = output->Write(text.data(), uint32_t(text.size()), &written);
    return ZefFailed(result) ? result : written == text.size() ? S_OK : E_FAIL;
}

enum class Lookup
{
    Drawn,
    NotFound,
    NotAContainer,
};

// The DOT text of the graph below the named container, made while the container's class lock
// keeps it alive. The action is made first: setting up a class takes the class-list lock, which
// is never taken while an instance lock is held.
Lookup DrawGraph(const std::string& name, std::string* graph)
{
    ZefPtr<XMemoryStream> buffer(XMemoryStream::Create());
    ZefPtr<XRodUvozoAction> draw(static_cast<XRodUvozoAction*>(XRodUvozoAction::sClass.CreateInstance()));
    bool container = false;
    const bool found = ZefWithLiveInstance(name.c_str(), [&](ZefClass* cls, ZefObjectBase* object) {
        if (!cls->IsDerivedFrom(&XContainer::sClass))
            return;
        container = true;
        if (buffer.Get() == nullptr || draw.Get() == nullptr)
            return;
        // A page: a picture the walk cannot finish is shown as far as it got.
        (void)draw->SetTarget(buffer.Get());
        (void)draw->Apply(static_cast<XContainer*>(object));
        void* data = nullptr;
        uint32_t capacity = 0;
        (void)buffer->GetBuffer(&data, &capacity);
        if (data != nullptr)
            graph->assign(static_cast<const char*>(data), buffer->GetSize());
    });
    return !found ? Lookup::NotFound : container ? Lookup::Drawn : Lookup::NotAContainer;
}

ZefResult RodUvozoPage(const char* path, XStream* output)
{
    if (path == nullptr || output == nullptr)
        return E_POINTER;
    if (std::strcmp(path, "/index.html") == 0)
        return Write(output, "<H1>RodUvozo service</H1>\r\n");
    if (std::strncmp(path, "/0x", 3) != 0 && std::strncmp(path, "/{", 2) != 0)
        return E_FAIL;
    const std::string file = path + 1;
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || file.find('/') != std::string::npos)
        return E_FAIL;
    const std::string name = file.substr(0, dot), extension = file.substr(dot);
    if (extension != ".dot" && extension != ".svg" && extension != ".html")
        return S_OK;
    std::string graph;
    switch (DrawGraph(name, &graph)) {
    case Lookup::NotFound:
        // The failure is the answer; the text is a courtesy.
        (void)Write(output, "Bad address!\r\n");
        return E_FAIL;
    case Lookup::NotAContainer:
        return Write(output, "Not a container!?\r\n");
    case Lookup::Drawn:
        break;
    }
    if (extension == ".dot")
        return Write(output, graph);
    const bool haveGraphviz = PlatFindProgram("dot");
    if (extension == ".svg") {
        if (!haveGraphviz)
            return E_FAIL;
        const char* const command[] = {"dot", "-Tsvg", nullptr};
        std::string svg;
        if (!PlatRunFilter(command, graph, &svg, kDrawTimeoutMs, kMaxDrawing))
            return E_FAIL;
        return Write(output, svg);
    }
    // The name holds only hexadecimal digits, "0x" or braces: safe in an attribute.
    std::string page = "<A href=\"/RodUvozo/" + name + ".dot\">Graph (DOT)</A>\r\n";
    if (haveGraphviz)
        page += "<A href=\"/RodUvozo/" + name + ".svg\">Drawing (SVG)</A>\r\n<embed src=\"/RodUvozo/" + name +
                ".svg\" width=100% height=90% type=\"image/svg+xml\">\r\n";
    return Write(output, page);
}

struct RodUvozoRegistration
{
    RodUvozoRegistration() { ZefAddDebugPage("RodUvozo", &RodUvozoPage); }
} sRodUvozoRegistration;

} // namespace
