#pragma once
// The scene data classes of the scene-graph unit: geometry, vertex sets and index arrays,
// render attributes, images and texture stages, shaders and fonts, sprite sets, the selector,
// reference and game-side data classes, and graph sets. ZefLinkSceneDataClasses names every
// class object (so a program that calls it links them all, with their traversal rows).
#include <cstdint>

class ZefClass;

// Number of class objects.
uint32_t ZefLinkSceneDataClasses();
// The class objects in a fixed order; count receives their number.
ZefClass* const* ZefGetSceneDataClasses(uint32_t* count);
