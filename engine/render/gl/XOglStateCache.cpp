/*
 * Keeps one process-wide pointer to the current state cache, which it does not own.
 */
#include "engine/render/gl/XOglStateCache.h"

namespace {
XOglStateCache* g_OglStateCacheCurrent = nullptr;
} // namespace

XOglStateCache* ZefGetCurrentStateCache()
{
    return g_OglStateCacheCurrent;
}

void ZefSetCurrentStateCache(XOglStateCache* cache)
{
    g_OglStateCacheCurrent = cache;
}
