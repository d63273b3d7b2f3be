#pragma once
// PtrArray: the plain pointer array of game code ({first, last, end of storage}) and its growth
// rule: at least n more elements, and at least half again the current capacity.
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>

struct PtrArray
{
    void** First = nullptr;
    void** Last = nullptr;
    void** End = nullptr;

    // Makes room for at least n more elements.
    ZefResult Grow(size_t n);
    ZefResult PushBack(void* element);
    void Free();

    size_t Size() const { return size_t(Last - First); }
    size_t Capacity() const { return size_t(End - First); }
};
