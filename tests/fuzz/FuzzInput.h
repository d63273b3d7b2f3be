// What most fuzz programs share: a quiet start (classes registered, error reports dropped, since a
// refused input is the normal case and its report would flood the fuzzer's output) and the input
// bytes as a stream at its start.
#pragma once

#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>

// Registers the classes linked in (aborting the run when that fails) and drops error reports.
void FuzzStartQuietly();

// The input as a memory stream positioned at its first byte.
ZefPtr<XMemoryStream> FuzzInputStream(const uint8_t* data, size_t size);
