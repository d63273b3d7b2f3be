#pragma once
// One-call loading and saving of binary object files (".zef").
#include "engine/runtime/base/ZefTypes.h"

class ZefObjectBase;

// Opens a path the user or the program names (a data name through the default storage, an
// absolute or ".." path as given; see ZefOpenGivenPath) and reads the file's object graph;
// *out gets the root with one reference for the caller (null on failure). An open failure is reported
// (unless open-failure reports are suppressed) and returned; a bad file gives E_FAIL.
ZefResult ZefLoadObject(const char* path, ZefObjectBase** out);

// Writes the graph under root to path (a file-system path, resolved as loading resolves it). The bytes go to a
// temporary file next to it, which replaces path only once it is complete, so a failed save leaves the previous file as
// it was.
ZefResult ZefSaveObject(const char* path, ZefObjectBase* root);
