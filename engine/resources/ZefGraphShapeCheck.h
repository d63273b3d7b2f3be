#pragma once
// A check for geometry graphs that arrive from files: the graph walks (preparation, culling,
// drawing, cloning) recurse through every child, every skin's skeleton and every shared
// sub-graph again, so a graph that contains itself, nests deeper than those walks go or whose
// shared groups multiply its paths (a group holding the next one twice, level after level)
// would stop them half-way or keep them busy for ever. Such a graph is refused before anything
// walks it.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XNode;

// Nesting of interior nodes the check lets through; models nest a few dozen levels.
constexpr uint32_t kZefMaxGraphLevels = 256;
// Paths from the root (each node visit along the way counts once) the check lets through.
constexpr uint32_t kZefMaxGraphPaths = uint32_t(1) << 18;

// S_OK for a graph the walks can take (null included); otherwise E_FAIL with one reported line
// naming what (a file or a resource name) and the fault.
ZefResult ZefCheckGraphShape(XNode* root, const char* what);

// Empties the child list (and a skin's skeleton) of every interior node under root (root
// included), so a refused graph that contains itself is freed with its last outside reference
// instead of keeping itself alive.
void ZefCutGraph(XNode* root);
