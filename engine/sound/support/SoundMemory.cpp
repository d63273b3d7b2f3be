/*
 * Routes allocations through two independent pairs of replaceable functions, one for objects and
 * one for device memory. Each call loads the current function and runs it, and a null given to a
 * setter becomes the malloc or free default, so the loaded pointer can be called without a check.
 */
#include "engine/sound/support/SoundMemory.h"

#include <atomic>
#include <cstdlib>

namespace {
void* SoundMallocDefault(size_t size)
{
    return std::malloc(size);
}
void SoundFreeDefault(void* block)
{
    std::free(block);
}

struct SoundHookPair
{
    std::atomic<SoundAllocateFn> Allocate{&SoundMallocDefault};
    std::atomic<SoundFreeFn> Free{&SoundFreeDefault};
};
SoundHookPair g_soundObjectHooks;
SoundHookPair g_soundDeviceHooks;

void SoundInstallHooks(SoundHookPair& pair, SoundAllocateFn allocate, SoundFreeFn free)
{
    // The two stores are separate steps, and a block still held from the old allocator would go to
    // the new free function.
    pair.Allocate.store(allocate ? allocate : &SoundMallocDefault);
    pair.Free.store(free ? free : &SoundFreeDefault);
}
} // namespace

void SoundSetAllocator(SoundAllocateFn allocate, SoundFreeFn free)
{
    SoundInstallHooks(g_soundObjectHooks, allocate, free);
}

void SoundSetDeviceAllocator(SoundAllocateFn allocate, SoundFreeFn free)
{
    SoundInstallHooks(g_soundDeviceHooks, allocate, free);
}

void* SoundAlloc(size_t size)
{
    return g_soundObjectHooks.Allocate.load()(size);
}

void SoundFree(void* block)
{
    if (block)
        g_soundObjectHooks.Free.load()(block);
}

void* SoundDeviceAlloc(size_t size)
{
    return g_soundDeviceHooks.Allocate.load()(size);
}

void SoundDeviceFree(void* block)
{
    if (block)
        g_soundDeviceHooks.Free.load()(block);
}
