#pragma once
// The default traversal rows of the scene data classes (shaders, texture stages, geo-sets,
// selectors, external references), filed as more rows of the root action's method table.
#include "engine/scene/actions/XActionMethodTable.h"

class XAction;
class XContainer;

struct XSceneDataTraversal
{
    // The filed table; naming it links the rows into a program.
    static const XActionMethodTable& GetMethods();
    // Visits CoordSet, ColorSet, NormalSet, TexCoordSet and WeightSet; answers 0.
    static ZefResult ApplyToGeoSet(XAction* action, XContainer* set);
    // Visits IndexSet (nothing at all without one; a failure is returned), then as a geo-set.
    static ZefResult ApplyToIndexedGeoSet(XAction* action, XContainer* set);
    // The handler the cull-sort registers for XChildSelector: visits only the selected child of
    // the current group (none when it is not below the child count).
    static ZefResult VisitSelectedChild(XAction* action, XContainer* core);
};
