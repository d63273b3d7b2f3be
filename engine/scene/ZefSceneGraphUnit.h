#pragma once
// The scene-graph unit: its class objects. Each class object puts itself on the list of classes
// awaiting registration when it is constructed; ZefLinkSceneGraphClasses names every one of
// them, so a program that calls it links the whole unit (a static library would otherwise drop
// the classes nobody names) and its method tables.
#include <cstdint>

class ZefClass;

// Number of class objects of the unit (the spine's and the data classes').
uint32_t ZefLinkSceneGraphClasses();
// The spine's class objects (nodes, cores, lights, the camera, the action base), in a fixed
// order; count receives their number. The data classes: ZefGetSceneDataClasses.
ZefClass* const* ZefGetSceneGraphClasses(uint32_t* count);
