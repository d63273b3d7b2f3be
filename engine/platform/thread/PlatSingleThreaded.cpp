/*
 * Exposes glibc's own flag by address, so readers see later changes.
 */
#include "engine/platform/thread/PlatSingleThreaded.h"

#include <sys/single_threaded.h>

const char* PlatSingleThreadedFlag()
{
    return &__libc_single_threaded;
}
