#include "engine/runtime/memory/PtrArray.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"

#include <cstdint>
#include <cstring>

ZefResult PtrArray::Grow(size_t n)
{
    size_t capacity = Capacity();
    size_t used = Size();
    size_t wanted = capacity + n;
    size_t half = capacity + capacity / 2;
    size_t fresh = wanted > half ? wanted : half;
    if (wanted < capacity || fresh > SIZE_MAX / sizeof(void*)) {
        ZefReportErrorF("PtrArray: cannot grow by %zu elements\n", n);
        return E_INVALIDARG;
    }
    auto** block = static_cast<void**>(ZefAlloc(fresh * sizeof(void*)));
    if (First) {
        memcpy(block, First, (used < fresh ? used : fresh) * sizeof(void*));
        ZefFree(First);
    }
    First = block;
    Last = First + used;
    End = First + fresh;
    return S_OK;
}

ZefResult PtrArray::PushBack(void* element)
{
    if (Last == End) {
        ZefResult r = Grow(1);
        if (ZefFailed(r))
            return r;
    }
    *Last++ = element;
    return S_OK;
}

void PtrArray::Free()
{
    ZefFree(First);
    First = Last = End = nullptr;
}
