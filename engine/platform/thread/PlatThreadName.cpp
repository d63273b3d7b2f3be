/*
 * Cuts names to 15 characters plus terminator, since Linux refuses a longer one instead of
 * shortening it.
 */
#include "engine/platform/thread/PlatThreadName.h"

#include <cstring>
#include <pthread.h>

void PlatSetThreadName(const char* name)
{
    if (!name)
        return;
    char shortName[16];
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}
