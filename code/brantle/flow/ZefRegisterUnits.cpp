// The classes of the engine's units and the game's. Classes queue themselves for registration
// when the program starts; this makes sure the units whose classes nothing names directly are
// part of the program.
#include "engine/kernel/app/ZefProgramEntry.h"
#include "engine/render/ZefRenderClasses.h"
#include "engine/runtime/zip/XZipManager.h"

void ZefRegisterUnits()
{
    ZefZipRegisterClasses();
    ZefRenderRegisterClasses();
}
