#pragma once
// The one way every writer replaces a file: the bytes go to a temporary file of our own next to
// the target (so the rename stays within one file system), are flushed to the storage device
// and the temporary file is renamed over the target in one step. A failure at any step removes
// the temporary file and leaves whatever was at the target as it was.
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>

// Replaces the file at path (a file-system path) with size bytes. A failure is reported once,
// through the error funnel, as "<who>: ..." with the system's reason. S_OK; ZEF_E_OPENFAILED
// when the temporary file cannot be made; E_FAIL when writing, flushing or renaming fails.
ZefResult ZefSaveFileAtomically(const char* path, const void* bytes, size_t size, const char* who);
// The same for a cache file, which the program can always rebuild: the bytes are not flushed to
// the device before the rename (a flush takes milliseconds), so a crash of the system may leave
// the file cut short; its reader must tell that (a checksum tail) and pass it over.
ZefResult ZefSaveCacheFileAtomically(const char* path, const void* bytes, size_t size, const char* who);
