#pragma once
// The kernel's one path to the engine's error log. Text is never used as a format; a test can
// capture what is written.

void KernelLogError(const char* text);
void KernelLogErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hook: while set, error text goes to the hook as well as to the log. Null removes it.
using KernelLogHook = void (*)(const char* text, void* user);
void KernelSetLogHook(KernelLogHook hook, void* user);
