#include "engine/render/gl/XOglApi.h"

#include "engine/platform/process/PlatProcess.h"
#include "engine/platform/window/PlatWindow.h"

#include <cstdio>

namespace {

// The system library's entry points, looked up by name: the library is opened when the first
// table is made, so a program that never draws does not load it.
XOglApi MakeDriverTable()
{
    XOglApi api;
#define ZEF_OGL_BIND(ret, name, params, args)                                                                          \
    api.name = reinterpret_cast<decltype(api.name)>(PlatGlEntryPoint("gl" #name));                                     \
    if (api.name == nullptr) {                                                                                         \
        std::fprintf(stderr, "OpenGL cannot be used: the library lacks gl" #name "\n");                                \
        PlatExitNow(127);                                                                                              \
    }
    ZEF_OGL_CORE_FUNCTIONS(ZEF_OGL_BIND)
#undef ZEF_OGL_BIND
    return api;
}

XOglApi& DriverTable()
{
    static XOglApi table = MakeDriverTable();
    return table;
}

const XOglApi* g_current = nullptr;

} // namespace

const XOglApi& ZefOgl()
{
    return g_current != nullptr ? *g_current : DriverTable();
}

XOglApi& ZefDriverOgl()
{
    return DriverTable();
}

void ZefSetOglApi(const XOglApi* api)
{
    g_current = api;
}
