#pragma once
// Reads a whole file into memory: one look at its size and one read into a memory stream sized
// once, for readers that seek about a small file (pictures) or take it all.
#include "engine/runtime/base/ZefTypes.h"

class XMemoryStream;
class XStorage;

// The file the storage opens under name, whole: S_OK with *out holding a new reference; the
// storage's failure to open it, E_OUTOFMEMORY for a file over a memory stream's size, or E_FAIL
// for a short read, with *out null.
ZefResult ZefReadWholeFile(XStorage* storage, const char* name, XMemoryStream** out);
