/*
 * Keeps one process-wide input source pointer, null until set, without owning it.
 */
#include "engine/kernel/input/ZefInputSource.h"

static PlatInputSource* s_pInputSource = nullptr;

void ZefSetInputSource(PlatInputSource* source)
{
    s_pInputSource = source;
}

PlatInputSource* ZefGetInputSource()
{
    return s_pInputSource;
}
