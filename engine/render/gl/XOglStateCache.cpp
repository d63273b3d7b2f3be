#include "engine/render/gl/XOglStateCache.h"

namespace {
XOglStateCache* g_current = nullptr;
} // namespace

XOglStateCache* ZefGetCurrentStateCache()
{
    return g_current;
}

void ZefSetCurrentStateCache(XOglStateCache* cache)
{
    g_current = cache;
}
