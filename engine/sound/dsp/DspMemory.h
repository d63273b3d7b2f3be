#pragma once
// Memory of the sound DSP: the reverb's blocks and the shared kernel come from the sound runtime's
// device allocation callbacks, which the runtime installs here at start-up (the DSP sits below it).
// Until then the C heap serves.
#include <cstddef>

using DspAllocFn = void* (*)(size_t bytes);
using DspFreeFn = void (*)(void* block);

// Installs the allocation callbacks; a null pair restores the C heap.
void DspSetAllocator(DspAllocFn alloc, DspFreeFn free);
// A block of the given size, or null when the callback has none.
void* DspAlloc(size_t bytes);
void DspFree(void* block);
