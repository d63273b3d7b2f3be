#pragma once
// Instances of the game's graphical resources by name, for the flow's own screens (the loading
// screen, the screen wipe). Without a graphical resource manager (a run without a display)
// nothing is made and the callers carry on without their pictures.
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

using GraphicalInstanceHolder = ZefPtr<XGraphicalInstanceCore>;

// Releases what the holder held, then makes an instance of the named resource into it in the
// bin (kDefaultSceneBin: the resource's own) when the resource is of the kind asked. E_FAIL and
// an empty holder otherwise (no manager, unknown name, section not loaded, another kind).
ZefResult ZNSetGraphicalInstance(const char* name, GraphicalInstanceHolder* holder, SceneBinIndex bin, uint32_t kind);
// Any kind of resource (the front end's items and frames): the new instance replaces what the
// holder held only when it was made; a failure keeps the holder as it was. The creation status.
ZefResult ZNSetGraphicalInstance(const char* name, GraphicalInstanceHolder* holder, SceneBinIndex bin);

// The held instance as its kind's class (the holder was filled by ZNSetGraphicalInstance with
// that kind); null for an empty holder.
template <class Instance> Instance* ZNInstanceAs(const GraphicalInstanceHolder& holder)
{
    return static_cast<Instance*>(holder.Get());
}
