#pragma once
#include <cstddef>

// What the engine's debugging aids ask of the system.

// Stops in an attached debugger; without one the system ends the program.
void PlatDebugBreak();

// Fills frames with up to capacity return addresses of the calling thread's stack, innermost
// first, and returns how many it wrote.
int PlatCaptureStack(void** frames, int capacity);

// Writes text to the standard error stream straight through the system: no buffer, no
// allocation, so it serves reports made while the heap or the C library may be broken.
void PlatWriteStandardError(const char* text, size_t length);
