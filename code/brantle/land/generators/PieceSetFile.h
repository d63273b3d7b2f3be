#pragma once
// Piece-set files: the templates of one piece set of the random landscapes, an engine object
// file (binary or XML) under the data folder, "Maps/Sets/<name>.xts", whose root is a
// ZNTemplateSet. tools/zefpieceset.py makes them from Data/Maps/Sets/*.txt.
#include "code/brantle/land/LandTemplateRecords.h"
#include "engine/runtime/object/ZefPtr.h"

class XStream;

// The most templates a set may hold, connectors or bound boxes a template may have: the growth
// tries every pair of them, so a set past these is refused rather than left to run for ever.
constexpr uint32_t kMaxPieceSetTemplates = 256;
constexpr uint32_t kMaxTemplateConnectors = 64;
constexpr uint32_t kMaxTemplateBounds = 64;

// Reads a piece set from a stream; E_FAIL with one log line naming what for a stream that is no
// object file, whose root is no ZNTemplateSet, or whose templates break the limits above or hold
// a number that is not finite.
ZefResult ReadPieceSetStream(XStream* stream, const char* what, ZefPtr<ZNTemplateSet>* set);
// Opens "<folder><name>.xts" (a bare name: letters, digits, '_') and reads it as above.
ZefResult LoadPieceSetFile(const char* name, ZefPtr<ZNTemplateSet>* set);
// The folder the piece sets are read from: "Maps/Sets/" in the data, or another (tests).
void SetPieceSetFolder(const char* folder);
