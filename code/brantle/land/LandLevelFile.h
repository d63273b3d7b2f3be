#pragma once
// Level landscape files (".xan"): an engine object file, binary (starting "MOIK") or an XML
// object archive, whose root is a LandFrameStore.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>

class LandFrameStore;
class ZefObjectBase;
class XStream;

// Reads the object graph of a stream (binary or XML) and hands back its root; E_FAIL (with one
// log line naming what) for a stream that is no readable object file.
ZefResult ReadLandObjectStream(XStream* stream, const char* what, ZefPtr<ZefObjectBase>* root);
// Reads the object graph of a stream and hands back its root; E_FAIL (with one log line naming
// what) for a file that is no object file, fails to read, or whose root is no LandFrameStore.
ZefResult ReadLandscapeStream(XStream* stream, const char* what, ZefPtr<LandFrameStore>* root);
// Opens a data name (under the data folders) and reads it as above.
ZefResult LoadLandscapeFile(const char* path, ZefPtr<LandFrameStore>* root);

// A level or time-of-day name as data gives it: letters, digits and '_' only, 1 to 64 of them
// (never a path).
bool IsBareLandName(const std::string& name);
