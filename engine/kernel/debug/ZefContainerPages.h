#pragma once
// What the debug pages show of container classes beyond the page every class has: the field
// table with defaults or an instance's values, an instance's page with the containers that refer
// to it, the instance list as HTML or CSV, and the table and Graphviz graph of the container
// classes.
#include "engine/runtime/base/ZefTypes.h"

#include <vector>

class XContainer;
class XContainerClass;
class XTextStream;
class ZefClass;

// The field table: the class's defaults (instance null) or the instance's values.
void ZefWriteFieldTable(XTextStream& text, XContainerClass* cls, XContainer* instance);
// The page of a live instance, written while its class's instance lock is held.
void ZefWriteContainerInstancePage(XTextStream& text, XContainerClass* cls, XContainer* instance,
                                   const std::vector<ZefClass*>& classes);
// The class's instances (takes the class's instance lock): HTML table or CSV.
void ZefWriteContainerInstanceList(XTextStream& text, XContainerClass* cls, bool csv);
// The page callback of the metaclass XContainerClass: "/index.html", "/GraphHierarchy.html",
// "/GraphHierarchy.dot"; E_FAIL for other paths.
ZefResult ZefWriteContainerClassPage(XTextStream& text, const char* path);
// The DOT node and edge lines of a class and everything derived from it.
void ZefWriteClassGraph(XTextStream& text, const ZefClass* root);
