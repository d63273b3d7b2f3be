#pragma once
// The front end's pictures on the graphical resource manager: the menu backdrop, the directional
// lights of the front end's meshes (one per scene bin, registered as "FrontendMeshLight"), and the
// divide mesh "ZN.Mesh.BlueDivide" between two depth-clear quads, whose clips it plays. Made for
// each front-end service through the scene maker the application installs; without a manager
// (no display) nothing is drawn. Main thread only.
#include "code/brantle/flow/FrontEndPresentation.h"

#include <memory>

std::unique_ptr<FrontEndScene> ZNMakeFrontEndGraphic();
