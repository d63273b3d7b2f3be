#include "engine/render/gl/XOglApi.h"

namespace {

XOglApi MakeDriverTable()
{
    XOglApi api;
#define ZEF_OGL_BIND(ret, name, params, args) api.name = &gl##name;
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
