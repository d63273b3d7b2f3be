#pragma once
// Builds the mesh file content of one manifest model: a graph set holding the geometry graph
// under "geometry" (a root group "<name>.Root", the model's nodes as groups with transforms,
// each part's shapes made by the engine's mesh builder) and, when the model has clips, the clip
// library under "clips".
#include "engine/runtime/object/ZefPtr.h"
#include "tools/zefmodel/ModelManifest.h"

class XGraphSet;

// Null when the engine cannot make an object (out of memory).
ZefPtr<XGraphSet> BuildModel(const ModelSpec& model);
