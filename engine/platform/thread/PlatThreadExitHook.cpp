/*
 * Gives each thread a slot under one pthread key, whose destructor is the hook and is skipped for
 * null values.
 */
#include "engine/platform/thread/PlatThreadExitHook.h"

#include <pthread.h>

PlatThreadExitHook::PlatThreadExitHook(void (*onExit)(void* value))
{
    pthread_key_t key;
    m_valid = pthread_key_create(&key, onExit) == 0;
    m_key = m_valid ? unsigned(key) : 0;
}

bool PlatThreadExitHook::Arm(void* value)
{
    return m_valid && pthread_setspecific(pthread_key_t(m_key), value) == 0;
}
