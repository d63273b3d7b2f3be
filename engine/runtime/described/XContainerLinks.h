#pragma once
// The counted object references a container's described fields hold (single container and
// interface fields, and arrays of them), for walks over object graphs that must not recurse:
// cycle checks and cutting the links of objects that only hold each other alive.
#include <cstdint>
#include <vector>

class XContainer;
class ZefObjectBase;

// Appends every non-null object the fields of object hold (once per holding slot).
void XContainerCollectLinks(XContainer* object, std::vector<ZefObjectBase*>* links);
// Lets go of every object reference the object's fields hold.
void XContainerCutLinks(XContainer* object);
// True when a chain of container links leads from root back to an object on the chain.
// Iterative: any depth of graph is walked with a work list.
bool XContainerGraphHasCycle(XContainer* root);
// Cuts the links of root and of every container it reaches, so that a graph holding cycles is
// freed when its last outside holder lets go. Iterative, like the cycle check.
void XContainerCutGraph(XContainer* root);
// Of the objects a file made (each held once by the maker's table), those that nothing outside
// the set holds or reaches: they can only keep each other alive and are garbage once the table
// lets go. Their links are cut here, so letting go frees them. Answers how many were cut.
uint32_t XContainerCutUnheld(const std::vector<XContainer*>& made);
