#pragma once
#include <cstddef>

// The C library's heap where the standard calls do not say enough: aligned blocks and the
// usable size of a block. Blocks are freed with std::free.

// A block of at least size bytes (one byte for 0) at a power-of-two alignment that is a
// multiple of the pointer size; nullptr when the heap cannot give one.
void* PlatSystemAllocAligned(size_t size, size_t alignment);
// The bytes a block from the C heap really holds (at least what was asked for).
size_t PlatSystemBlockSize(void* block);

// Tunes the C library's heap for a program that reads its data into large buffers and lets them
// go: such blocks come from the heap proper and the memory is kept for reuse, rather than mapped
// afresh (and touched page by page) for every buffer; the heap's first tens of megabytes are
// backed by large pages where the system offers them. Called once, early in main.
void PlatTuneSystemHeap();
