#pragma once
// The scene-graph unit: its class objects. Each class object puts itself on the list of classes
// awaiting registration when it is constructed; ZefLinkSceneGraphClasses names every one of
// them, so a program that calls it links the whole unit (a static library would otherwise drop
// the classes nobody names) and its method tables.
#include <cstdint>

class ZefClass;

// Number of class objects of the unit.
uint32_t ZefLinkSceneGraphClasses();
// The unit's class objects, in a fixed order; count receives their number.
ZefClass* const* ZefGetSceneGraphClasses(uint32_t* count);
