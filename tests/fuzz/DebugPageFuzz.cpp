// libFuzzer target: the paths of the debug pages. Each input is the path of one request as the
// HTTP server hands it to the pages (a '/' first, at most 255 characters); "@" in it stands for
// the name of a live object, so instance pages are reached as well as class, list and task pages.
// Every path is answered with a page or refused; none crashes, reads a freed object or reaches
// past a buffer.
#include "tests/fuzz/FuzzScratchFolder.h"

#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

XRootPublisher* g_Root = nullptr;
std::string g_LiveName; // a live stream's name as the pages write it

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The start-up's log goes to the program's scratch folder, not the user's.
    setenv("ZEF_USER_DIR", FuzzScratchFolder().c_str(), 1);
    if (ZefFailed(ZefStartup()) || ZefFailed(ZefSetUpDebugPages()))
        std::abort();
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    g_Root = static_cast<XRootPublisher*>(XRootPublisher::sClass.CreateInstance());
    if (g_Root == nullptr)
        std::abort();
    g_Root->AddRef();
    // Kept alive for the whole run, so that its pages exist.
    XMemoryStream* live = XMemoryStream::Create();
    live->AddRef();
    g_LiveName = ZefObjectToText(static_cast<ZefObjectBase*>(live)).GetText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 255)
        return 0;
    std::string path = "/";
    for (size_t i = 0; i < size && path.size() < 256; ++i) {
        const char c = char(data[i]);
        if (c == '\0')
            continue;
        if (c == '@')
            path += g_LiveName;
        else
            path += c;
    }
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    (void)g_Root->Publish(path.c_str(), out.Get());
    return 0;
}
