#pragma once
// One-call loading and saving of binary object files (".zef").
#include "engine/runtime/base/ZefTypes.h"

class ZefObjectBase;

// Opens a path the user or the program names (a data name through the default storage, an
// absolute or ".." path as given; see ZefOpenGivenPath) and reads the file's object graph;
// *out gets the root with one reference for the caller (null on failure). An open failure is reported
// (unless open-failure reports are suppressed) and returned; a bad file gives E_FAIL, and so does a
// file whose objects refer to each other in a cycle (see ZefRefuseObjectCycle).
ZefResult ZefLoadObject(const char* path, ZefObjectBase** out);
// ZefLoadObject without the cycle check, for a loader that repairs what it can (cutting the
// graphs it leaves out) and then refuses what still holds a cycle itself.
ZefResult ZefLoadObjectGraph(const char* path, ZefObjectBase** out);

// The loaders' callers let go of a loaded graph by releasing its root: a graph that reaches back to
// an object on its own path would keep itself alive for ever. Such a graph is refused: its links are
// cut, the root let go (*root null) and E_FAIL returned with one line naming what (a file or
// resource name). S_OK for any other graph (null included).
ZefResult ZefRefuseObjectCycle(ZefObjectBase** root, const char* what);

// Writes the graph under root to path (a file-system path, resolved as loading resolves it). The bytes go to a
// temporary file next to it, which replaces path only once it is complete, so a failed save leaves the previous file as
// it was.
ZefResult ZefSaveObject(const char* path, ZefObjectBase* root);
