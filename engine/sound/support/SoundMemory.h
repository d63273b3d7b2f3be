#pragma once
// The runtime's two pairs of allocation hooks: object hooks for its own objects (banks, sound
// objects, instances, tables, names) and device hooks for device-side objects (sources, listener
// records, environments, sample buffers, voices). Both default to the C library. The hooks must be
// safe on the streaming thread too.
#include <cstddef>
#include <new>
#include <utility>

using SoundAllocateFn = void* (*)(size_t size);
using SoundFreeFn = void (*)(void* block);

// A missing function puts back the C library's.
void SoundSetAllocator(SoundAllocateFn allocate, SoundFreeFn free);
void SoundSetDeviceAllocator(SoundAllocateFn allocate, SoundFreeFn free);

void* SoundAlloc(size_t size);
void SoundFree(void* block);
void* SoundDeviceAlloc(size_t size);
void SoundDeviceFree(void* block);

// Objects built in object-hook memory; none when the hook has nothing.
template <class T, class... Args> T* SoundNew(Args&&... args)
{
    void* block = SoundAlloc(sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}
template <class T> void SoundDelete(T* object)
{
    if (object) {
        object->~T();
        SoundFree(object);
    }
}
// The same in device-hook memory.
template <class T, class... Args> T* SoundDeviceNew(Args&&... args)
{
    void* block = SoundDeviceAlloc(sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}
template <class T> void SoundDeviceDelete(T* object)
{
    if (object) {
        object->~T();
        SoundDeviceFree(object);
    }
}
